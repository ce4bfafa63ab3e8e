/*
 * Creates device textures from image files or blank, fills their mip levels, and gives locked
 * access to level 0. The file constructor resolves the name, loads the image, turns the colour key
 * transparent, creates the texture and fills every level through FillLevels. Lock sets bits_ and
 * pitch_, which GetBits, GetPitch and SetPixel rely on, and Unlock clears them. ReadTexture and
 * WriteTexture move the raw layout of width, height and little-endian pixel rows through that same
 * lock.
 */
#include "frame/qim_texture.h"

#include "foundation/qim_message.h"
#include "foundation/qim_path.h"
#include "frame/qim_3ddevice.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "platform/files/qim_fs.h"
#include "platform/image/qim_image.h"
#include "platform/system/qim_assert.h"
#include "platform/system/qim_byte_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace qim::platform;

namespace {

// Larger images are rejected before any texture is created, and ReadTexture applies the same limit
// to its sizes.
constexpr uint32_t kMaxTextureSide = 16384;
constexpr uint32_t kColorKey = 0xFF000000u;

// Null when there is no world or the world has no device; callers treat both the same way.
CDisplayDevice *DeviceOf(CWorldBase *world)
{
    C3DDevice *device = world ? world->GetDevice() : nullptr;
    return device ? device->GetDevice() : nullptr;
}

// Copies the picture into level 0 and builds each smaller level by taking every second pixel of
// the one above, straight into the locked levels: a level stays locked until the next one is made
// from it, so no pixels are copied through buffers of their own.
bool FillLevels(CDeviceTexture *texture, const CImage &image)
{
    SurfaceDesc desc;
    LockedRect locked;
    // Level 0 is unlocked right after its copy, because level 1 is built from the image's own
    // pixels rather than from level 0.
    if (!Succeeded(texture->GetLevelDesc(0, desc)) || !Succeeded(texture->LockRect(0, locked, nullptr, 0)))
        return false;
    uint32_t width = image.Width(), height = image.Height();
    // Copies only the overlap of image and level. If level 0 is 512x256 for a 300x200 image, rows
    // past 200 and columns past 300 are left untouched.
    for (uint32_t y = 0; y < desc.height && y < height; ++y)
        std::memcpy(static_cast<uint8_t *>(locked.bits) + size_t(y) * size_t(locked.pitch),
                    image.Pixels().data() + size_t(y) * width, size_t(std::min(desc.width, width)) * 4);
    texture->UnlockRect(0);
    const uint32_t *above = image.Pixels().data();
    size_t abovePitch = width; // in pixels
    for (uint32_t index = 1; index < texture->GetLevelCount(); ++index) {
        LockedRect level;
        // On failure the level above, still locked from the previous pass, is released. Level 0
        // was unlocked earlier, hence index > 1.
        if (!Succeeded(texture->GetLevelDesc(index, desc)) || !Succeeded(texture->LockRect(index, level, nullptr, 0))) {
            if (index > 1)
                texture->UnlockRect(index - 1);
            return false;
        }
        // Halving stops at 1, so a 5x1 level is followed by 2x1 and then 1x1.
        const uint32_t nextWidth = width > 1 ? width / 2 : 1, nextHeight = height > 1 ? height / 2 : 1;
        for (uint32_t y = 0; y < desc.height && y < nextHeight; ++y) {
            auto *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(level.bits) + size_t(y) * size_t(level.pitch));
            // Point sampling reads row 2y and column 2x of the level above, each clamped to its
            // last row or column.
            const uint32_t *source = above + size_t(std::min(y * 2, height - 1)) * abovePitch;
            for (uint32_t x = 0; x < desc.width && x < nextWidth; ++x)
                row[x] = source[std::min(x * 2, width - 1)];
        }
        // The previous level can be released only now, because this pass has just read from it.
        if (index > 1)
            texture->UnlockRect(index - 1);
        // The next level reads only what this one holds.
        above = static_cast<const uint32_t *>(level.bits);
        // The pitch is in bytes, so it is divided by 4 to index 32-bit pixels.
        abovePitch = size_t(level.pitch) / 4;
        // The next pass's size is capped by what this level really holds, so it never reads past
        // the level.
        width = std::min(nextWidth, desc.width);
        height = std::min(nextHeight, desc.height);
    }
    // The last level filled is still locked when the loop ends.
    if (texture->GetLevelCount() > 1)
        texture->UnlockRect(texture->GetLevelCount() - 1);
    return true;
}

// Shows a message for the failure codes it knows; any other code shows nothing.
void ShowCreateTextureError(Result result)
{
    switch (result) {
    case Result::NotAvailable:
        ShowMessage("D3DERR_NOTAVAILABLE - This device does not support the queried technique.");
        break;
    case Result::OutOfVideoMemory:
        ShowMessage("D3DERR_OUTOFVIDEOMEMORY - Microsoft\xAE Direct3D\xAE does not have enough display memory to "
                    "perform the operation.");
        break;
    case Result::InvalidCall:
        ShowMessage("D3DERR_INVALIDCALL - The method call is invalid. For example, a method's parameter may have an "
                    "invalid value.");
        break;
    case Result::OutOfMemory:
        ShowMessage("E_OUTOFMEMORY - Direct3D could not allocate sufficient memory to complete the call.");
        break;
    default:
        break;
    }
}

} // namespace

// A name with an extension counts only if that exact file exists. Otherwise the first existing one
// of .bmp, .jpg and .tga wins, so "wall" with both wall.bmp and wall.jpg present gives wall.bmp.
std::string CTexture::FindFile(const std::string &name)
{
    if (CPath(name).HasExtension())
        return FileExists(name) ? name : std::string();
    for (const char *extension : {".bmp", ".jpg", ".tga"})
        if (FileExists(name + extension))
            return name + extension;
    return std::string();
}

CTexture::CTexture(CWorldBase *world, const char *fileName, const std::string &file) : world_(world)
{
    // A null name becomes empty. The texture keeps this name even when another file is read.
    std::string name = fileName ? fileName : "";
    SetName(name.c_str());
    fileName_ = name;
    if (!file.empty()) {
        // A file found by the caller replaces the name for loading only. A name that already has
        // an extension is loaded as given.
        name = file;
    } else if (!CPath(name).HasExtension()) {
        if (std::string found = FindFile(name); !found.empty())
            name = std::move(found);
    }
    CImage image;
    CDisplayDevice *device = DeviceOf(world);
    // Any failure here, whether no device or an unreadable or oversized image, ends at the message
    // below.
    if (device && LoadImageFile(name, image) && image.Width() <= kMaxTextureSide && image.Height() <= kMaxTextureSide) {
        // Opaque black is the colour key: it becomes transparent.
        // Written unconditionally, so that the loop runs on whole vectors.
        for (uint32_t &pixel : image.Pixels())
            pixel = pixel == kColorKey ? 0 : pixel;
        // The image sizes are kept separately from the surface sizes, which ReadLevelSizes reads
        // after creation and which may differ.
        const uint32_t width = image.Width(), height = image.Height();
        if (Succeeded(device->CreateTexture(width, height, 0, 0, Format::A8R8G8B8, Pool::Managed, texture_)) &&
            texture_ && FillLevels(texture_.get(), image)) {
            imageWidth_ = width;
            imageHeight_ = height;
            imageDepth_ = 1;
            sourceRect_ = Rect{0, 0, int32_t(imageWidth_), int32_t(imageHeight_)};
            ReadLevelSizes();
            return;
        }
        // A texture that was created but could not be filled is dropped, so a failed load leaves
        // no device texture and zero sizes.
        texture_.reset();
    }
    ShowMessage("Cannot load texture: %s", name.c_str());
}

CTexture::CTexture(CWorldBase *world, uint32_t width, uint32_t height) : CNamed2("GENERATED"), world_(world)
{
    fileName_ = "GENERATED";
    imageWidth_ = width;
    imageHeight_ = height;
    imageDepth_ = 1;
    sourceRect_ = Rect{0, 0, int32_t(width), int32_t(height)};
    // Registration happens before the device texture exists, so a texture whose creation fails is
    // still in the manager.
    if (world && world->GetTexturesManager())
        world->GetTexturesManager()->Add(this);
    CDisplayDevice *device = DeviceOf(world);
    // With no device the result is InvalidCall, which also picks the error message below.
    const Result result = device ? device->CreateTexture(width, height, 0, 0, Format::A8R8G8B8, Pool::Managed, texture_)
                                 : Result::InvalidCall;
    if (Succeeded(result) && texture_) {
        ReadLevelSizes();
        return;
    }
    texture_.reset();
    ShowCreateTextureError(result);
}

// Unlocks first so the device texture is never destroyed while locked. It then leaves its manager
// so the manager keeps no pointer to it.
CTexture::~CTexture()
{
    if (locked_)
        Unlock();
    if (manager_)
        manager_->Remove(this);
    texture_.reset();
}

// The surface sizes stay unchanged when the level description cannot be read.
void CTexture::ReadLevelSizes()
{
    SurfaceDesc desc;
    if (Succeeded(texture_->GetLevelDesc(0, desc))) {
        surfaceWidth_ = desc.width;
        surfaceHeight_ = desc.height;
    }
    levelCount_ = texture_->GetLevelCount();
}

bool CTexture::Lock()
{
    // A second Lock while locked fails instead of nesting, so one Unlock always ends the lock.
    if (!texture_ || locked_)
        return false;
    LockedRect locked;
    if (!Succeeded(texture_->LockRect(0, locked, nullptr, 0)))
        return false;
    bits_ = static_cast<uint32_t *>(locked.bits);
    pitch_ = locked.pitch;
    locked_ = true;
    return true;
}

void CTexture::Unlock()
{
    // The state is cleared even when nothing was locked, so Unlock can be called unconditionally.
    if (texture_ && locked_)
        texture_->UnlockRect(0);
    locked_ = false;
    bits_ = nullptr;
    pitch_ = 0;
}

uint32_t *CTexture::GetBits() const
{
    QIM_ASSERT(locked_);
    return bits_;
}

int CTexture::GetPitch() const
{
    QIM_ASSERT(locked_);
    return pitch_;
}

void CTexture::SetPixel(uint32_t x, uint32_t y, uint32_t value)
{
    QIM_ASSERT(locked_);
    // The bounds are the surface sizes, which may be larger than the image sizes.
    if (!locked_ || x >= surfaceWidth_ || y >= surfaceHeight_)
        return;
    // pitch_ is in bytes, so dividing by 4 gives the row length in pixels. With pitch 1024, pixel
    // (3, 2) lands at index 3 + 2*256 = 515.
    bits_[x + size_t(y) * size_t(pitch_ / 4)] = value;
}

void CTexture::FillRect(const Rect &rect, uint32_t color)
{
    // Refused while Lock holds the whole level.
    if (!texture_ || locked_)
        return;
    LockedRect locked;
    if (!Succeeded(texture_->LockRect(0, locked, &rect, 0)))
        return;
    // The locked pointer starts at the rectangle's top-left corner, so x and y count from 0 inside
    // the rectangle.
    for (int32_t y = 0; y < rect.bottom - rect.top; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.bits) + size_t(y) * size_t(locked.pitch));
        for (int32_t x = 0; x < rect.right - rect.left; ++x)
            row[x] = color;
    }
    texture_->UnlockRect(0);
}

CTexture *ReadTexture(CWorldBase *world, std::FILE *file)
{
    QIM_ASSERT(file != nullptr);
    uint32_t width = 0, height = 0;
    // The header is two little-endian 32-bit sizes, width first.
    if (!file || !qim::platform::ReadLE(file, width) || !qim::platform::ReadLE(file, height))
        return nullptr;
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide)
        return nullptr;
    // A negative count means the length is unknown and skips this check. Otherwise a 4x4 texture
    // needs 64 bytes after the header.
    const long long left = qim::platform::BytesLeft(file);
    const size_t rowBytes = size_t(width) * 4;
    if (left >= 0 && static_cast<unsigned long long>(left) < rowBytes * height)
        return nullptr;
    // The texture is returned even if locking fails or a row comes up short. Rows that were never
    // read keep whatever the new texture held.
    auto *texture = new CTexture(world, width, height);
    std::vector<uint8_t> row(rowBytes);
    const bool locked = texture->Lock();
    for (uint32_t y = 0; y < height; ++y) {
        if (std::fread(row.data(), 1, rowBytes, file) != rowBytes)
            break;
        // Rows are still read while unlocked, so the file position ends after the pixel data.
        if (!locked)
            continue;
        uint32_t *target = reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(texture->GetBits()) +
                                                        size_t(y) * size_t(texture->GetPitch()));
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t *p = row.data() + size_t(x) * 4;
            const uint32_t value = qim::platform::LoadU32LE(p);
            // Subtracts one from the top byte, so 0xFF112233 becomes 0xFE112233.
            target[x] = value - 0x01000000u;
        }
    }
    if (locked)
        texture->Unlock();
    return texture;
}

bool WriteTexture(CTexture *texture, std::FILE *file)
{
    QIM_ASSERT(texture != nullptr && file != nullptr);
    if (!texture || !file)
        return false;
    // The image sizes are written, not the surface sizes, and the pixels are read through the
    // level-0 lock at the texture's pitch.
    const uint32_t width = texture->GetWidth(), height = texture->GetHeight();
    if (!qim::platform::WriteLE(file, width) || !qim::platform::WriteLE(file, height))
        return false;
    // When the texture cannot be locked, the header alone counts as success.
    if (!texture->Lock())
        return true;
    bool ok = true;
    std::vector<uint8_t> row(size_t(width) * 4);
    for (uint32_t y = 0; y < height && ok; ++y) {
        const uint32_t *source = reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(texture->GetBits()) +
                                                                    size_t(y) * size_t(texture->GetPitch()));
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t v = source[x];
            // Bytes go out lowest first, the order in which ReadTexture's LoadU32LE reads them
            // back.
            row[size_t(x) * 4 + 0] = uint8_t(v);
            row[size_t(x) * 4 + 1] = uint8_t(v >> 8);
            row[size_t(x) * 4 + 2] = uint8_t(v >> 16);
            row[size_t(x) * 4 + 3] = uint8_t(v >> 24);
        }
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    texture->Unlock();
    return ok;
}
