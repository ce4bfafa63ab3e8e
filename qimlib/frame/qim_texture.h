#pragma once
// CTexture: a device texture loaded from an image file or generated blank, with pixel access and the
// raw texture file format.

#include "foundation/qim_named.h"
#include "platform/gpu/qim_device.h"

#include <cstdio>
#include <memory>
#include <string>

class CWorldBase;
class CTexturesManager;

class CTexture : public CNamed2 {
public:
    // Loads the file; a name without extension is tried with ".bmp", ".jpg" and ".tga" in turn.
    CTexture(CWorldBase *world, const char *fileName) : CTexture(world, fileName, std::string()) {}
    // Named `fileName` but read from `file`, found by the caller (empty: looked for as above).
    CTexture(CWorldBase *world, const char *fileName, const std::string &file);
    CTexture(CWorldBase *world, const std::string &fileName) : CTexture(world, fileName.c_str()) {}
    // A blank texture named "GENERATED", registered with the world's texture manager.
    CTexture(CWorldBase *world, uint32_t width, uint32_t height);
    // The file a texture of that name reads, looked for as the loader does; empty when there is none.
    static std::string FindFile(const std::string &name);
    ~CTexture() override;
    CTexture(const CTexture &) = delete;
    CTexture &operator=(const CTexture &) = delete;

    bool Lock();
    void Unlock();
    bool IsLocked() const { return locked_; }
    // Valid only while locked.
    uint32_t *GetBits() const;
    int GetPitch() const;
    // Writes one pixel of the locked level 0; positions outside the texture are ignored.
    void SetPixel(uint32_t x, uint32_t y, uint32_t value);
    // Locks just the rectangle, fills it, unlocks.
    void FillRect(const qim::platform::Rect &rect, uint32_t color);

    qim::platform::CDeviceTexture *GetD3DTexture() const { return texture_.get(); }
    uint32_t GetWidth() const { return imageWidth_; }
    uint32_t GetHeight() const { return imageHeight_; }
    uint32_t GetDepth() const { return imageDepth_; }
    uint32_t GetSurfaceWidth() const { return surfaceWidth_; }
    uint32_t GetSurfaceHeight() const { return surfaceHeight_; }
    uint32_t GetLevelCount() const { return levelCount_; }
    const qim::platform::Rect &GetSourceRect() const { return sourceRect_; }
    const std::string &GetFileName() const { return fileName_; }
    CWorldBase *GetWorld() const { return world_; }

    // Set by the texture manager that holds the texture.
    void SetManager(CTexturesManager *manager) { manager_ = manager; }
    CTexturesManager *GetManager() const { return manager_; }
    // Owned by a holder (a sprite frame) that deletes it: an owning manager that goes first lets it
    // go instead of deleting it.
    void SetHeld(bool held) { held_ = held; }
    bool IsHeld() const { return held_; }

private:
    void ReadLevelSizes();

    CWorldBase *world_;
    CTexturesManager *manager_ = nullptr;
    std::string fileName_ = "undefined_filename";
    uint32_t imageWidth_ = 0;
    uint32_t imageHeight_ = 0;
    uint32_t imageDepth_ = 0;
    qim::platform::Rect sourceRect_;
    uint32_t surfaceWidth_ = 0;
    uint32_t surfaceHeight_ = 0;
    uint32_t levelCount_ = 0;
    std::unique_ptr<qim::platform::CDeviceTexture> texture_;
    int pitch_ = 0;
    uint32_t *bits_ = nullptr;
    bool locked_ = false;
    bool held_ = false;
};

// Reads a raw texture (width, height, then A8R8G8B8 rows) into a new generated texture; every
// pixel's alpha drops by one as read. Null when the sizes are unusable or the file holds fewer pixels.
CTexture *ReadTexture(CWorldBase *world, std::FILE *file);
// Writes the texture in the raw layout; only the sizes when it cannot be locked.
bool WriteTexture(CTexture *texture, std::FILE *file);
