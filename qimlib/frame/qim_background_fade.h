#pragma once
// CBackgroundFade: a background picture that gives way to the next one by blending into it: the
// old picture (or the plain colour there was) kept as a texture and drawn over the new one.

#include "platform/gpu/qim_device.h"

#include <cstdint>
#include <memory>

class C3DDevice;
class CSurfaceImage;

class CBackgroundFade {
public:
    // Keeps `old` (null: the plain `color` the frame was cleared to) to blend away over `seconds`.
    // False, and nothing kept, when there is nothing to blend or the picture cannot be copied.
    bool Begin(C3DDevice &device, const CSurfaceImage *old, uint32_t color, float seconds);
    void End();
    bool IsActive() const { return active_; }
    // Moves on by `seconds`, except for the first call after Begin; ends once the time has passed.
    void Advance(float seconds);
    // How far it has gone, 0 to 1.
    float GetFraction() const;
    // Draws what was kept over the new background.
    void Render(C3DDevice &device) const;

private:
    std::unique_ptr<qim::platform::CDeviceTexture> picture_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t color_ = 0;
    float seconds_ = 0.0f;
    float elapsed_ = 0.0f;
    bool active_ = false;
    bool fresh_ = false;
};
