#pragma once
// Surfaces and textures whose pixels live in ordinary memory; both device implementations build on them.

#include "platform/gpu/qim_device.h"

#include <functional>
#include <vector>

namespace qim::platform {

// One block of pixels with its lock state.
class CPixelBlock {
public:
    CPixelBlock(uint32_t width, uint32_t height, Format format);

    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    Format GetFormat() const { return format_; }
    int32_t Pitch() const { return pitch_; }
    uint8_t *Data() { return bytes_.data(); }
    const uint8_t *Data() const { return bytes_.data(); }
    bool IsLocked() const { return locked_; }

    Result Lock(LockedRect &out, const Rect *rect);
    Result Unlock();

private:
    uint32_t width_;
    uint32_t height_;
    Format format_;
    int32_t pitch_;
    std::vector<uint8_t> bytes_;
    bool locked_ = false;
};

// Mip level sizes: each level halves the one before, down to 1 x 1.
uint32_t FullMipLevelCount(uint32_t width, uint32_t height);

class CMemorySurface : public CDeviceSurface {
public:
    CMemorySurface(uint32_t width, uint32_t height, Format format, Pool pool);

    SurfaceDesc GetDesc() const override;
    Result LockRect(LockedRect &out, const Rect *rect, uint32_t flags) override;
    Result UnlockRect() override;

    CPixelBlock &Pixels() { return pixels_; }
    const CPixelBlock &Pixels() const { return pixels_; }

private:
    CPixelBlock pixels_;
    Pool pool_;
};

class CMemoryTexture : public CDeviceTexture {
public:
    CMemoryTexture(uint32_t width, uint32_t height, uint32_t levels, Format format, Pool pool);

    uint32_t GetLevelCount() const override { return uint32_t(levels_.size()); }
    Result GetLevelDesc(uint32_t level, SurfaceDesc &out) const override;
    Result LockRect(uint32_t level, LockedRect &out, const Rect *rect, uint32_t flags) override;
    Result UnlockRect(uint32_t level) override;

    const CPixelBlock &Level(uint32_t level) const { return levels_[level]; }

protected:
    // Called after a level was unlocked (its pixels may have changed).
    virtual void OnLevelChanged(uint32_t level) { (void)level; }

private:
    std::vector<CPixelBlock> levels_;
    Pool pool_;
};

} // namespace qim::platform
