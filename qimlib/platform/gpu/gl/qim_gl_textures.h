#pragma once
// The GL device's textures and offscreen surfaces: textures mirrored in GL texture objects (levels
// sent when first needed), surfaces that count their writes, and the table of live textures.
// Internal to the platform, as epoxy is.

#include <epoxy/gl.h>

#include "platform/gpu/gl/qim_gl_context.h"
#include "platform/gpu/gl/qim_gl_state.h"
#include "platform/gpu/qim_memory_surface.h"

#include <memory>
#include <unordered_map>

namespace qim::platform {

class CGLTexture;

// The device's live textures by GL name: a stage holds only the name, and a texture deleted while
// still set must not be reached through it.
struct GLTextureTable {
    std::unordered_map<GLuint, CGLTexture *> live;
};

// Level 0 goes to GL when first filled (or at the first draw, if never filled), so a texture made
// from a picture is uploaded once, not blank and then again; the smaller levels only at the first
// draw that samples them (a mip filter), so pictures drawn at their size or larger never upload a
// chain they do not use.
class CGLTexture : public CMemoryTexture {
public:
    CGLTexture(std::shared_ptr<GLContextState> context, std::shared_ptr<GLTextureTable> table, uint32_t width,
               uint32_t height, uint32_t levels, Format format, Pool pool);
    ~CGLTexture() override;
    GLuint Name() const { return name_; }
    bool MipsUploaded() const { return mipsUploaded_; }

    // Gives GL the first level if it has not got it yet, and the levels below it when `mips`;
    // leaves the texture bound on the active unit.
    void Upload(bool mips);
    // Gives level 0 its GL storage without pixels, for copies into it on the graphics card.
    void DefineTop();

protected:
    void OnLevelChanged(uint32_t index) override;

private:
    // Defines the first level from its pixels; the texture is bound.
    void UploadTop(const GLFormat &gl);

    std::shared_ptr<GLContextState> context_;
    std::shared_ptr<GLTextureTable> table_;
    GLuint name_ = 0;
    bool top_ = false;
    bool mipsUploaded_ = false;
};

// An offscreen surface that counts its writes: a copy to the back buffer can tell that the pixels
// are those it looked at before.
class CGLSurface : public CMemorySurface {
public:
    CGLSurface(uint32_t width, uint32_t height, Format format, Pool pool)
        : CMemorySurface(width, height, format, pool), id_(++nextId_)
    {
    }
    Result UnlockRect() override;
    uint64_t Id() const { return id_; }
    uint64_t Version() const { return version_; }

private:
    static inline uint64_t nextId_ = 0;
    uint64_t id_;
    uint64_t version_ = 0;
};

// Makes the device's textures and surfaces and finds a live texture by its GL name.
class CGLTextures {
public:
    explicit CGLTextures(std::shared_ptr<GLContextState> context) : context_(std::move(context)) {}

    // Sizes and formats were checked by the device front.
    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, Format format, Pool pool,
                         std::unique_ptr<CDeviceTexture> &out);
    Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                       std::unique_ptr<CDeviceSurface> &out);
    // Sends the levels of the texture named `name` that a draw samples (see CGLTexture::Upload).
    void Upload(GLuint name, bool mips);

private:
    std::shared_ptr<GLContextState> context_;
    std::shared_ptr<GLTextureTable> table_ = std::make_shared<GLTextureTable>();
};

} // namespace qim::platform
