/*
 * Wraps one display device made from the current graphics card. Create picks the display mode, the
 * vertex processing and the present parameters, then logs success or reports the failure in a
 * message box and log lines. Each frame primitive forwards to the device and returns false when
 * there is none, so callers may keep calling them after creation failed. HandleLostDevice and
 * Reset both reuse params_ as filled at creation, so the device comes back with the same mode and
 * back buffer. The lost-device wait is a callback that can be replaced; the default one sleeps and
 * pumps one window message.
 */
#include "frame/qim_3ddevice.h"

#include "foundation/qim_log.h"
#include "foundation/qim_message.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_surface_image.h"
#include "platform/image/qim_image.h"
#include "platform/system/qim_clock.h"
#include "platform/window/qim_window_sdl.h"

using namespace qim::platform;

namespace {

// The default LostDeviceWait sleeps a second, then handles at most one pending window message. It
// returns false only when that message is a quit request, which is posted again first.
bool DefaultLostDeviceWait()
{
    SleepMs(1000);
    WindowMessage message;
    if (!PeekMessage(message))
        return true;
    if (message.type == MessageType::Quit) {
        // The main loop must still see the quit request.
        PostQuitMessage(int(message.wParam));
        return false;
    }
    DispatchMessage(message);
    return true;
}

// Every log write in this file goes through here, so a null log is allowed everywhere. The text
// goes in as the argument to %s, so a percent sign in it is printed as it stands.
void Line(CLog *log, const char *text)
{
    if (log)
        log->WriteLine("%s", text);
}

} // namespace

// Windowed: fullScreen_ stays false, so Create takes the desktop mode. When Create fails, device_
// stays null, which IsCreated reports.
C3DDevice::C3DDevice(CNativeWindow *window, CLog *log) : window_(window), log_(log), lostWait_(DefaultLostDeviceWait)
{
    Create();
}

// Full screen: Create needs a mode of exactly width x height in the format for bits. When there is
// none, it fails without any log line or message.
C3DDevice::C3DDevice(CNativeWindow *window, uint32_t width, uint32_t height, int bits, CLog *log)
    : window_(window), fullScreen_(true), width_(width), height_(height), bits_(bits), log_(log),
      lostWait_(DefaultLostDeviceWait)
{
    Create();
}

C3DDevice::~C3DDevice()
{
    // The screenshot file is flushed while the device still exists, and the device is released
    // before the closing log line.
    screenshotFile_.Flush();
    device_.reset();
    Line(log_, "Direct 3D Device destroyed.");
}

bool C3DDevice::Create()
{
    CGraphicsCard *card = GetCurrentGraphicsCard();
    CDisplaySystem *system = GetDisplaySystem();
    // Full screen must find its mode. Windowed uses the desktop mode when there is a card, and
    // FillPresentParams checks depth formats against that mode's format.
    if (fullScreen_) {
        if (!card || !card->FindDisplayMode(displayMode_, width_, height_, bits_))
            return false;
    } else if (card) {
        card->GetDesktopMode(displayMode_);
    }

    DeviceCaps caps;
    // The caps are queried for the globally selected device type, not taken from the card's stored
    // HAL or REF caps. A missing system or card fails here with the caps log line.
    if (!system || !card || !Succeeded(system->GetDeviceCaps(card->GetOrdinal(), GetDeviceType(), caps))) {
        Line(log_, "Direct 3D Device GetDeviceCaps() - FAILED!");
        return false;
    }
    // Mixed processing is chosen only when the device has hardware transform and lighting and its
    // vertex processing supports directional lights; anything else falls back to software.
    const VertexProcessing processing = (caps.devCaps & caps::kDevHwTransformAndLight) &&
                                                (caps.vertexProcessingCaps & caps::kVertexDirectionalLights)
                                            ? VertexProcessing::Mixed
                                            : VertexProcessing::Software;
    FillPresentParams();
    const Result result =
        system->CreateDevice(card->GetOrdinal(), GetDeviceType(), window_, processing, params_, device_);
    // A success code that yields no device still counts as failure: ReportCreateFailure then gets
    // Result::Fail, which shows no message box and writes only the generic lines.
    if (Succeeded(result) && device_) {
        Line(log_, "Direct 3D Device creation - successfull.");
        return true;
    }
    device_.reset();
    ReportCreateFailure(Succeeded(result) ? Result::Fail : result);
    return false;
}

void C3DDevice::FillPresentParams()
{
    // Starting from default-constructed params means no value from an earlier fill survives.
    params_ = PresentParams();
    if (fullScreen_) {
        params_.windowed = false;
        params_.backBufferFormat = displayMode_.format;
        params_.backBufferWidth = displayMode_.width;
        params_.backBufferHeight = displayMode_.height;
        params_.refreshRate = displayMode_.refreshRate;
        // Full screen takes its size, format and refresh rate from the chosen mode and uses the
        // Copy swap effect.
        params_.swapEffect = SwapEffect::Copy;
    } else {
        params_.windowed = true;
        // Windowed uses an unknown back-buffer format and the window's current size, or 0 x 0
        // without a window, with Discard.
        params_.backBufferFormat = Format::Unknown;
        params_.backBufferWidth = window_ ? uint32_t(window_->Width()) : 0;
        params_.backBufferHeight = window_ ? uint32_t(window_->Height()) : 0;
        params_.swapEffect = SwapEffect::Discard;
        params_.refreshRate = 0;
    }
    params_.backBufferCount = 1;
    params_.deviceWindow = window_;
    params_.flags = 0;
    params_.presentationInterval = PresentInterval::Default;

    // Depth formats are tried in this order and the first one the card accepts wins. If none
    // passes, or there is no card, the depth-stencil fields keep what PresentParams() gave them.
    static const Format kDepthFormats[] = {Format::D24S8, Format::D24X4S4, Format::D32,        Format::D24X8,
                                           Format::D15S1, Format::D16,     Format::D16Lockable};
    CGraphicsCard *card = GetCurrentGraphicsCard();
    for (Format depth : kDepthFormats)
        if (card && card->CheckDepthFormat(depth, displayMode_.format)) {
            params_.enableAutoDepthStencil = true;
            params_.autoDepthStencilFormat = depth;
            break;
        }
}

// Only three results get a message box and a named error with its explanation lines. Any other
// result logs just the two generic lines.
void C3DDevice::ReportCreateFailure(Result result)
{
    const char *name = nullptr;
    // Entries left null are skipped when the lines are logged below.
    const char *lines[3] = {};
    switch (result) {
    case Result::OutOfVideoMemory:
        name = "D3DERR_OUTOFVIDEOMEMORY";
        lines[0] = "Direct3D does not have enough display memory to perform the operation.";
        ShowMessage("Can not create D3D device [D3DERR_OUTOFVIDEOMEMORY]\n%s", lines[0]);
        break;
    case Result::NotAvailable:
        name = "D3DERR_NOTAVAILABLE";
        lines[0] = "This device does not support the queried technique.";
        ShowMessage("Can not create D3D device [D3DERR_NOTAVAILABLE]\n%s", lines[0]);
        break;
    case Result::InvalidCall:
        name = "D3DERR_INVALIDCALL";
        lines[0] = "The method call is invalid.";
        lines[1] = "For example, a method's parameter may have an invalid value.";
        ShowMessage("Can not create D3D device [D3DERR_INVALIDCALL]\n%s\n%s", lines[0], lines[1]);
        break;
    default:
        break;
    }
    Line(log_, "Direct 3D Device creation - FAILED!");
    Line(log_, "Error is:");
    if (name) {
        Line(log_, name);
        for (const char *line : lines)
            if (line)
                Line(log_, line);
    }
}

// Each forwarding call from here on returns false without a device; otherwise it returns true only
// when the device call succeeds.
bool C3DDevice::BeginScene() { return device_ && Succeeded(device_->BeginScene()); }
bool C3DDevice::EndScene() { return device_ && Succeeded(device_->EndScene()); }
Result C3DDevice::Present()
{
    if (!device_)
        return Result::InvalidCall;
    // The screenshot file sees the back buffer before Present swaps it away.
    screenshotFile_.BeforePresent(*device_);
    return device_->Present();
}

// Clears only the depth buffer, to 1.0, with stencil 0.
bool C3DDevice::ClearDepth() { return device_ && Succeeded(device_->Clear(kClearZBuffer, 0, 1.0f, 0)); }

bool C3DDevice::ClearColor(uint8_t r, uint8_t g, uint8_t b)
{
    // Alpha is forced opaque. For example, ClearColor(255, 128, 0) builds 0xFF000000 | 0xFF0000 |
    // 0x8000 | 0x00 = 0xFFFF8000.
    const uint32_t color = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    return device_ && Succeeded(device_->Clear(kClearTarget, color, 1.0f, 0));
}

bool C3DDevice::Clear(uint32_t color, float depth)
{
    // Unlike ClearColor, the colour goes in as given, alpha included, and depth is cleared to the
    // given value.
    return device_ && Succeeded(device_->Clear(kClearTarget | kClearZBuffer, color, depth, 0));
}

bool C3DDevice::SetRenderState(RenderState state, uint32_t value)
{
    return device_ && Succeeded(device_->SetRenderState(state, value));
}

bool C3DDevice::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value)
{
    return device_ && Succeeded(device_->SetSamplerState(sampler, state, value));
}

bool C3DDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value)
{
    return device_ && Succeeded(device_->SetTextureStageState(stage, state, value));
}

bool C3DDevice::SetTexture(uint32_t stage, CDeviceTexture *texture)
{
    return device_ && Succeeded(device_->SetTexture(stage, texture));
}

bool C3DDevice::SetTransform(TransformState state, const Matrix &matrix)
{
    return device_ && Succeeded(device_->SetTransform(state, matrix));
}

bool C3DDevice::GetTransform(TransformState state, Matrix &out)
{
    return device_ && Succeeded(device_->GetTransform(state, out));
}

bool C3DDevice::SetLight(uint32_t index, const Light &light)
{
    return device_ && Succeeded(device_->SetLight(index, light));
}

bool C3DDevice::LightEnable(uint32_t index, bool enable)
{
    return device_ && Succeeded(device_->LightEnable(index, enable));
}

bool C3DDevice::SetMaterial(const Material &material) { return device_ && Succeeded(device_->SetMaterial(material)); }

bool C3DDevice::CopyToBackBuffer(CSurfaceImage *image)
{
    if (!device_)
        return false;
    CDeviceSurface *target = nullptr;
    // The whole image surface (null source rectangle) goes to render target 0 at 0,0. A missing
    // target, image or surface, or a failed copy, falls through to the black clear.
    if (Succeeded(device_->GetRenderTarget(0, target)) && target && image && image->GetSurface()) {
        const Point origin{0, 0};
        if (Succeeded(device_->UpdateSurface(image->GetSurface(), nullptr, target, &origin)))
            return true;
    }
    // No picture: a black frame rather than whatever the back buffer held.
    ClearColor(0, 0, 0);
    // It returns false even when the black clear succeeded, so callers learn that the picture was
    // not copied.
    return false;
}

Result C3DDevice::HandleLostDevice()
{
    if (!device_)
        return Result::InvalidCall;
    // The first test happens before any wait, so a device that is fine returns at once with that
    // result.
    Result result = device_->TestCooperativeLevel();
    for (;;) {
        while (result == Result::DeviceLost) {
            // A null callback makes this loop test again with no pause. A callback that returns
            // false ends the handling with DeviceLost.
            if (lostWait_ && !lostWait_())
                return result;
            result = device_->TestCooperativeLevel();
        }
        // Only a device that waits for its reset is reset; anything else ends the handling.
        if (result != Result::DeviceNotReset)
            return result;
        // Resets with the same params_ that creation used.
        result = device_->Reset(params_);
        if (Succeeded(result))
            return result;
        // A failed reset is treated as lost again, so the loop waits and tests anew. For example,
        // Lost, Lost, NotReset, then a failed Reset leads back to waiting.
        result = Result::DeviceLost;
    }
}

bool C3DDevice::Reset()
{
    if (!device_)
        return false;
    // Texture stages 0 to 7 and stream 0 are unbound before the reset; the results of these calls
    // are not checked.
    for (uint32_t stage = 0; stage < 8; ++stage)
        device_->SetTexture(stage, nullptr);
    device_->SetStreamSource(0, nullptr, 0, 0);
    const Result result = device_->Reset(params_);
    if (Succeeded(result))
        return true;
    // Each known failure gets its explanation lines; any other failure returns false silently.
    switch (result) {
    case Result::OutOfMemory:
        Line(log_, "Direct3D could not allocate sufficient memory to complete the call.");
        break;
    case Result::OutOfVideoMemory:
        Line(log_, "Direct3D does not have enough display memory to perform the operation.");
        break;
    case Result::DriverInternalError:
        Line(log_, "Internal driver error.");
        Line(log_, "Applications should generally shut down when receiving this error.");
        Line(log_, "For more information, see Driver Internal Errors.");
        break;
    case Result::DeviceLost:
        Line(log_, "The device has been lost but cannot be reset at this time.");
        Line(log_, "Therefore, rendering is not possible.");
        break;
    case Result::InvalidCall:
        Line(log_, "The method call is invalid.");
        Line(log_, "For example, a method's parameter may have an invalid value.");
        break;
    default:
        break;
    }
    return false;
}

bool C3DDevice::SaveScreenshot(const std::string &path)
{
    CImage image;
    // Fails at the first failing step; no file is written when reading the back buffer fails.
    return device_ && Succeeded(device_->ReadBackBuffer(image)) && WritePng(path, image);
}
