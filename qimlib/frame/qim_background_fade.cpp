/*
 * Keeps the old background, either as an opaque texture copied from its surface or as just its
 * colour, and draws it over the new background with falling opacity. Begin sets up the copy and
 * the size, Advance moves time on, Render draws, and End drops everything. Render draws nothing
 * once the fade is inactive.
 */
#include "frame/qim_background_fade.h"

#include "frame/qim_3ddevice.h"
#include "frame/qim_screen_quad.h"
#include "frame/qim_surface_image.h"
#include "platform/gpu/qim_pixels.h"

#include <algorithm>

using namespace qim::platform;

namespace {

// The surface's pixels in a texture of its size; null when either cannot be had.
std::unique_ptr<CDeviceTexture> CopyToTexture(CDisplayDevice &device, CDeviceSurface &surface)
{
    const SurfaceDesc desc = surface.GetDesc();
    // A format BytesPerPixel cannot size gives 0 and aborts before anything is locked.
    const uint32_t bpp = BytesPerPixel(desc.format);
    std::unique_ptr<CDeviceTexture> texture;
    if (bpp == 0 || !Succeeded(device.CreateTexture(desc.width, desc.height, 1, 0, Format::A8R8G8B8, Pool::Managed,
                                                    texture)) ||
        !texture)
        return nullptr;
    LockedRect from, to;
    if (!Succeeded(surface.LockRect(from, nullptr, 0)))
        return nullptr;
    // When the texture lock fails, the surface lock already taken is released before returning.
    if (!Succeeded(texture->LockRect(0, to, nullptr, 0))) {
        surface.UnlockRect();
        return nullptr;
    }
    for (uint32_t y = 0; y < desc.height; ++y) {
        // Rows are addressed through each lock's own pitch, because padding may differ between
        // source and texture.
        const uint8_t *in = static_cast<const uint8_t *>(from.bits) + size_t(y) * size_t(from.pitch);
        auto *out = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(to.bits) + size_t(y) * size_t(to.pitch));
        for (uint32_t x = 0; x < desc.width; ++x)
            out[x] = LoadPixel(in + size_t(x) * bpp, desc.format) | 0xFF000000u;
    }
    texture->UnlockRect(0);
    surface.UnlockRect();
    return texture;
}

} // namespace

bool CBackgroundFade::Begin(C3DDevice &device, const CSurfaceImage *old, uint32_t color, float seconds)
{
    // Any earlier fade ends first, so a failed Begin leaves nothing active.
    End();
    CDisplayDevice *d = device.GetDevice();
    // Written as !(seconds > 0) so that zero, negative and NaN durations are all rejected.
    if (!d || !(seconds > 0.0f))
        return false;
    if (old && old->GetSurface()) {
        picture_ = CopyToTexture(*d, *old->GetSurface());
        if (!picture_)
            return false;
        const SurfaceDesc desc = old->GetSurface()->GetDesc();
        width_ = desc.width;
        height_ = desc.height;
    } else {
        // With no picture, the size comes from render target 0, so the colour quad covers the
        // whole target.
        CDeviceSurface *target = nullptr;
        if (!Succeeded(d->GetRenderTarget(0, target)) || !target)
            return false;
        width_ = target->GetDesc().width;
        height_ = target->GetDesc().height;
    }
    color_ = color;
    seconds_ = seconds;
    elapsed_ = 0.0f;
    active_ = true;
    // fresh_ makes the first Advance after Begin a no-op, so the frame that started the fade uses
    // up no time.
    fresh_ = true;
    return true;
}

void CBackgroundFade::End()
{
    picture_.reset();
    active_ = false;
    fresh_ = false;
    elapsed_ = 0.0f;
}

void CBackgroundFade::Advance(float seconds)
{
    if (!active_)
        return;
    if (fresh_) {
        fresh_ = false;
        return;
    }
    if (seconds > 0.0f)
        elapsed_ += seconds;
    // The fade ends as soon as elapsed reaches the duration. For example, 0.4 + 0.4 + 0.4 against
    // 1.0 ends on the third step.
    if (elapsed_ >= seconds_)
        End();
}

float CBackgroundFade::GetFraction() const
{
    // Example: 0.25 s elapsed of 1.0 s gives 0.25. An inactive fade reports 1.
    return active_ && seconds_ > 0.0f ? std::clamp(elapsed_ / seconds_, 0.0f, 1.0f) : 1.0f;
}

void CBackgroundFade::Render(C3DDevice &device) const
{
    CDisplayDevice *d = device.GetDevice();
    if (!active_ || !d)
        return;
    ScreenQuad quad;
    quad.right = float(width_);
    quad.bottom = float(height_);
    const float opacity = 1.0f - GetFraction();
    // The picture is drawn with a white tint, so only its opacity changes and its own colours
    // show.
    if (picture_)
        DrawScreenQuad(*d, picture_.get(), quad, WithOpacity(0xFFFFFF, opacity));
    else
        DrawScreenQuad(*d, nullptr, quad, WithOpacity(color_, opacity));
}
