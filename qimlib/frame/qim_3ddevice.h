#pragma once
// C3DDevice: the world's display device: creation with its messages and log lines, the frame
// primitives, the background copy and the handling of a lost device.

#include "frame/qim_screenshot_file.h"
#include "platform/gpu/qim_device.h"

#include <functional>
#include <memory>
#include <string>

class CLog;
class CSurfaceImage;
namespace qim::platform {
class CNativeWindow;
}

class C3DDevice {
public:
    // Windowed: the back buffer has the window's size and the desktop's format.
    C3DDevice(qim::platform::CNativeWindow *window, CLog *log);
    // Full screen: the frame of width x height in the display mode of `bits`.
    C3DDevice(qim::platform::CNativeWindow *window, uint32_t width, uint32_t height, int bits, CLog *log);
    virtual ~C3DDevice();
    C3DDevice(const C3DDevice &) = delete;
    C3DDevice &operator=(const C3DDevice &) = delete;

    bool IsCreated() const { return device_ != nullptr; }
    qim::platform::CDisplayDevice *GetDevice() const { return device_.get(); }
    const qim::platform::DisplayMode &GetDisplayMode() const { return displayMode_; }
    const qim::platform::PresentParams &GetPresentParams() const { return params_; }
    bool IsFullScreen() const { return fullScreen_; }
    qim::platform::CNativeWindow *GetWindow() const { return window_; }

    bool BeginScene();
    bool EndScene();
    qim::platform::Result Present();
    bool ClearDepth();
    bool ClearColor(uint8_t r, uint8_t g, uint8_t b);
    bool Clear(uint32_t color, float depth);
    bool SetRenderState(qim::platform::RenderState state, uint32_t value);

    // The 3D pipeline's state; each fails when there is no device.
    bool SetSamplerState(uint32_t sampler, qim::platform::SamplerState state, uint32_t value);
    bool SetTextureStageState(uint32_t stage, qim::platform::TextureStageState state, uint32_t value);
    bool SetTexture(uint32_t stage, qim::platform::CDeviceTexture *texture);
    bool SetTransform(qim::platform::TransformState state, const qim::platform::Matrix &matrix);
    bool GetTransform(qim::platform::TransformState state, qim::platform::Matrix &out);
    bool SetLight(uint32_t index, const qim::platform::Light &light);
    bool LightEnable(uint32_t index, bool enable);
    bool SetMaterial(const qim::platform::Material &material);
    // Copies the image onto the back buffer at 0,0; without a copy the back buffer is cleared to black.
    bool CopyToBackBuffer(CSurfaceImage *image);

    // Waits while the device is lost and resets it when it can be; returns the last result.
    qim::platform::Result HandleLostDevice();
    // Resets the device after the application was reactivated.
    bool Reset();

    // Saves the back buffer as drawn so far as a PNG file. (QIM_SCREENSHOT keeps the presented
    // frame in a file of its own, see CScreenshotFile.)
    bool SaveScreenshot(const std::string &path);

    // One wait of the lost-device loop: by default a second's sleep and one window message.
    // Returning false ends the waiting (a quit request arrived).
    using LostDeviceWait = std::function<bool()>;
    void SetLostDeviceWait(LostDeviceWait wait) { lostWait_ = std::move(wait); }

private:
    bool Create();
    void FillPresentParams();
    void ReportCreateFailure(qim::platform::Result result);

    qim::platform::PresentParams params_;
    // The presented frame for QIM_SCREENSHOT; written out before the device closes.
    CScreenshotFile screenshotFile_;
    std::unique_ptr<qim::platform::CDisplayDevice> device_;
    qim::platform::DisplayMode displayMode_;
    qim::platform::CNativeWindow *window_ = nullptr;
    bool fullScreen_ = false;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    int bits_ = 0;
    CLog *log_ = nullptr;
    LostDeviceWait lostWait_;
};
