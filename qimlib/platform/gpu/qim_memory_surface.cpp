/*
 * Holds pixels in plain memory for surfaces and textures. A CPixelBlock owns tightly packed rows
 * and one lock flag. A surface wraps one block, and a texture keeps one block per mip level, each
 * half the size of the one before. A texture calls OnLevelChanged after a successful unlock.
 */
#include "platform/gpu/qim_memory_surface.h"

namespace qim::platform {

// Pitch is width times bytes per pixel, with no row padding; a format of 0 bytes per pixel gives
// an empty block.
CPixelBlock::CPixelBlock(uint32_t width, uint32_t height, Format format)
    : width_(width), height_(height), format_(format), pitch_(int32_t(width * BytesPerPixel(format))),
      bytes_(size_t(pitch_) * height)
{
}

Result CPixelBlock::Lock(LockedRect &out, const Rect *rect)
{
    if (locked_)
        return Result::InvalidCall;
    size_t offset = 0;
    if (rect) {
        // Right and bottom are exclusive, and the rect must be non-empty and inside the block.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            uint32_t(rect->right) > width_ || uint32_t(rect->bottom) > height_)
            return Result::InvalidCall;
        // Rows keep the full pitch: in a 16-wide A8R8G8B8 block, top 2 and left 3 give 2 * 64 + 3
        // * 4 = 140.
        offset = size_t(rect->top) * size_t(pitch_) + size_t(rect->left) * BytesPerPixel(format_);
    }
    // One flag locks the whole block, so a second lock fails even on a disjoint rect.
    locked_ = true;
    out.pitch = pitch_;
    out.bits = bytes_.data() + offset;
    return Result::Ok;
}

Result CPixelBlock::Unlock()
{
    if (!locked_)
        return Result::InvalidCall;
    locked_ = false;
    return Result::Ok;
}

// For 8 x 2 the loop steps through 4 x 1, 2 x 1 and 1 x 1 and returns 4.
uint32_t FullMipLevelCount(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

CMemorySurface::CMemorySurface(uint32_t width, uint32_t height, Format format, Pool pool)
    : pixels_(width, height, format), pool_(pool)
{
}

SurfaceDesc CMemorySurface::GetDesc() const
{
    return SurfaceDesc{pixels_.GetFormat(), pool_, pixels_.Width(), pixels_.Height()};
}

Result CMemorySurface::LockRect(LockedRect &out, const Rect *rect, uint32_t) { return pixels_.Lock(out, rect); }

Result CMemorySurface::UnlockRect() { return pixels_.Unlock(); }

CMemoryTexture::CMemoryTexture(uint32_t width, uint32_t height, uint32_t levels, Format format, Pool pool)
    : pool_(pool)
{
    // Zero levels asks for the full chain down to 1 x 1.
    const uint32_t count = levels == 0 ? FullMipLevelCount(width, height) : levels;
    levels_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        levels_.emplace_back(width, height, format);
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
}

Result CMemoryTexture::GetLevelDesc(uint32_t level, SurfaceDesc &out) const
{
    if (level >= levels_.size())
        return Result::InvalidCall;
    const CPixelBlock &block = levels_[level];
    out = SurfaceDesc{block.GetFormat(), pool_, block.Width(), block.Height()};
    return Result::Ok;
}

Result CMemoryTexture::LockRect(uint32_t level, LockedRect &out, const Rect *rect, uint32_t)
{
    if (level >= levels_.size())
        return Result::InvalidCall;
    return levels_[level].Lock(out, rect);
}

Result CMemoryTexture::UnlockRect(uint32_t level)
{
    if (level >= levels_.size())
        return Result::InvalidCall;
    const Result result = levels_[level].Unlock();
    // Only a successful unlock notifies; unlocking a level that is not locked returns the error
    // without a notice.
    if (Succeeded(result))
        OnLevelChanged(level);
    return result;
}

} // namespace qim::platform
