#pragma once
// CSurfaceImage: a window-sized picture in system memory, copied onto the back buffer as a frame's background.

#include "platform/gpu/qim_device.h"

#include <memory>
#include <string>

class CWorldBase;

class CSurfaceImage {
public:
    // The picture lands at the top-left at its own size; the rest of the surface is black.
    CSurfaceImage(CWorldBase *world, const std::string &path, uint8_t flag = 0);
    virtual ~CSurfaceImage() = default;
    CSurfaceImage(const CSurfaceImage &) = delete;
    CSurfaceImage &operator=(const CSurfaceImage &) = delete;

    qim::platform::CDeviceSurface *GetSurface() const { return surface_.get(); }
    uint32_t GetWidth() const { return width_; }
    uint32_t GetHeight() const { return height_; }
    qim::platform::Format GetFormat() const { return format_; }
    uint8_t GetFlag() const { return flag_; }
    CWorldBase *GetWorld() const { return world_; }

private:
    bool Load(const std::string &path);

    CWorldBase *world_;
    std::unique_ptr<qim::platform::CDeviceSurface> surface_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    qim::platform::Format format_ = qim::platform::Format::Unknown;
    uint8_t flag_;
};
