/*
 * Builds a window-sized system-memory surface in the display format and fills it from an image
 * file once, at construction. Creation and load failures are reported through ShowMessage; a
 * failed creation leaves the surface null, so Load then returns false.
 */
#include "frame/qim_surface_image.h"

#include "foundation/qim_message.h"
#include "frame/qim_3ddevice.h"
#include "frame/qim_world_base.h"
#include "platform/gpu/qim_pixels.h"
#include "platform/image/qim_image.h"

#include <algorithm>
#include <cstring>

using namespace qim::platform;

CSurfaceImage::CSurfaceImage(CWorldBase *world, const std::string &path, uint8_t flag) : world_(world), flag_(flag)
{
    C3DDevice *device = world ? world->GetDevice() : nullptr;
    if (world) {
        // Negative window sizes become 0.
        width_ = uint32_t(std::max(world->GetWindowWidth(), 0));
        height_ = uint32_t(std::max(world->GetWindowHeight(), 0));
    }
    if (device)
        format_ = device->GetDisplayMode().format;
    // Without a world or device no surface is requested and the result counts as an invalid call,
    // so the same message is shown.
    const Result result = device && device->GetDevice()
                              ? device->GetDevice()->CreateOffscreenPlainSurface(width_, height_, format_,
                                                                                 Pool::SystemMem, surface_)
                              : Result::InvalidCall;
    if (result == Result::InvalidCall)
        ShowMessage("The method call is invalid. For example, a method's \t\t\tparameter may have an invalid value.");
    if (!Succeeded(result))
        surface_.reset();
    if (!Load(path))
        ShowMessage("Cannot load surface file: %s", path.c_str());
}

bool CSurfaceImage::Load(const std::string &path)
{
    if (!surface_)
        return false;
    CImage image;
    if (!LoadImageFile(path, image))
        return false;
    LockedRect locked;
    if (!Succeeded(surface_->LockRect(locked, nullptr, 0)))
        return false;
    const SurfaceDesc desc = surface_->GetDesc();
    const uint32_t bpp = BytesPerPixel(desc.format);
    // For 32-bit formats rows are copied word by word; other formats go through StorePixel one
    // pixel at a time. X8R8G8B8 gets its unused byte set to full.
    const bool wide = desc.format == Format::A8R8G8B8 || desc.format == Format::X8R8G8B8;
    const uint32_t alpha = desc.format == Format::X8R8G8B8 ? 0xFF000000u : 0;
    for (uint32_t y = 0; y < desc.height; ++y) {
        uint8_t *row = static_cast<uint8_t *>(locked.bits) + size_t(y) * size_t(locked.pitch);
        uint32_t x = 0;
        if (wide && y < image.Height()) {
            // The decoded words are already the surface's layout: whole rows, no per-pixel packing.
            const uint32_t *from = image.Pixels().data() + size_t(y) * image.Width();
            for (const uint32_t end = std::min(desc.width, image.Width()); x < end; ++x) {
                const uint32_t pixel = from[x] | alpha;
                std::memcpy(row + size_t(x) * 4, &pixel, 4);
            }
        }
        for (; x < desc.width; ++x) {
            // Pixels outside the picture become opaque black; for 32-bit formats this loop only
            // fills what lies right of the picture and the rows below it.
            const uint32_t pixel = (x < image.Width() && y < image.Height()) ? image.At(x, y) : 0xFF000000u;
            StorePixel(pixel, desc.format, row + size_t(x) * bpp);
        }
    }
    surface_->UnlockRect();
    return true;
}
