// epoxy must come before SDL so that SDL's own GL declarations stay out.
#include <epoxy/gl.h>

#include "platform/qim_gl_device.h"

#include "platform/qim_buffer_upload.h"
#include "platform/qim_clock.h"
#include "platform/qim_frame_pacer.h"
#include "platform/qim_gl_buffers.h"
#include "platform/qim_gl_context.h"
#include "platform/qim_gl_shaders.h"
#include "platform/qim_gl_state.h"
#include "platform/qim_gl_vertices.h"
#include "platform/qim_image.h"
#include "platform/qim_memory_buffer.h"
#include "platform/qim_memory_surface.h"
#include "platform/qim_pixels.h"
#include "platform/qim_window_sdl.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace qim::platform {

namespace {

// Largest side taken for textures, offscreen surfaces and the frame; larger sizes give InvalidCall
// before any GL call.
constexpr uint32_t kMaxSide = 16384;

// Methods that talk to GL call this first or are reached only after it succeeded; false becomes
// DeviceLost or NotAvailable, or the GL work is skipped.
bool MakeCurrent(const GLContextState &state) { return MakeGLCurrent(state); }

class CGLTexture;

// How GL keeps a texture's pixels. 8-bit RGBA is asked for unsized, so that the driver may keep the
// BGRA bytes as given and upload them as a plain copy instead of swapping every pixel's channels.
GLint StorageOf(const GLFormat &gl) { return gl.internalFormat == GL_RGBA8 ? GL_RGBA : gl.internalFormat; }

// The device's live textures by GL name: a stage holds only the name, and a texture deleted while
// still set must not be reached through it.
struct GLTextureTable {
    // Each texture adds itself here on creation and removes itself on destruction, so a lookup by
    // name reaches only living textures; a stage may still hold the name of one that is gone.
    std::unordered_map<GLuint, CGLTexture *> live;
};

// Level 0 goes to GL when first filled (or at the first draw, if never filled), so a texture made
// from a picture is uploaded once, not blank and then again; the smaller levels only at the first
// draw that samples them (a mip filter), so pictures drawn at their size or larger never upload a
// chain they do not use.
class CGLTexture : public CMemoryTexture {
public:
    CGLTexture(std::shared_ptr<GLContextState> context, std::shared_ptr<GLTextureTable> table, uint32_t width,
               uint32_t height, uint32_t levels, Format format, Pool pool)
        : CMemoryTexture(width, height, levels, format, pool), context_(std::move(context)), table_(std::move(table))
    {
        GLFormat gl {};
        // When the format has no GL form or the context cannot be made current, name_ stays 0;
        // CreateTexture reports that as OutOfVideoMemory.
        if (!GLFormatOf(format, gl) || !MakeCurrent(*context_))
            return;
        glGenTextures(1, &name_);
        // GL may hand a deleted name to a new texture, so the epoch tells ApplyStages that a
        // binding it already made may now point at another object.
        ++context_->textureEpoch;
        table_->live[name_] = this;
        glBindTexture(GL_TEXTURE_2D, name_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // MAX_LEVEL 0 keeps the texture complete with one level, so it samples even under a mip
        // filter before the smaller levels exist; Upload raises it once they are in.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        // A single-level texture has no chain to send, so it counts as done from the start.
        mipsUploaded_ = GetLevelCount() <= 1;
    }
    ~CGLTexture() override
    {
        // Taken out of the table even when the context is gone, so the table never points at a
        // destroyed texture.
        if (name_)
            table_->live.erase(name_);
        if (name_ && MakeCurrent(*context_)) {
            glDeleteTextures(1, &name_);
            // A deleted name may come back for another texture, so stage bindings made before must
            // be redone.
            ++context_->textureEpoch;
        }
    }
    GLuint Name() const { return name_; }
    bool MipsUploaded() const { return mipsUploaded_; }

    // Gives GL the first level if it has not got it yet, and the levels below it when `mips`;
    // leaves the texture bound on the active unit.
    void Upload(bool mips)
    {
        GLFormat gl {};
        // Nothing to do when the top is in and either the chain is in too or not asked for, or
        // when there is no name or GL format.
        if ((top_ && (mipsUploaded_ || !mips)) || !name_ || !GLFormatOf(Level(0).GetFormat(), gl))
            return;
        glBindTexture(GL_TEXTURE_2D, name_);
        // Alignment 1 lets rows of any byte width be read with no padding, e.g. a 3-pixel row of
        // 2-byte pixels as 6 bytes rather than 8.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (!top_)
            UploadTop(gl);
        // A draw without a mip filter stops after the top; the chain waits for a draw that samples
        // it.
        if (mipsUploaded_ || !mips)
            return;
        // Each smaller level is defined whole, since none exists in GL yet; later changes to it
        // come through OnLevelChanged as replacements.
        for (uint32_t i = 1; i < GetLevelCount(); ++i) {
            const CPixelBlock &level = Level(i);
            glTexImage2D(GL_TEXTURE_2D, GLint(i), StorageOf(gl), GLsizei(level.Width()), GLsizei(level.Height()), 0,
                         gl.format, gl.type, level.Data());
        }
        // Only now may sampling reach below level 0; e.g. 4 levels give MAX_LEVEL 3.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(GetLevelCount() - 1));
        mipsUploaded_ = true;
    }

protected:
    // Sends level `index` to GL after its memory copy changed: level 0 is defined on its first
    // send and replaced after that, a smaller level is replaced in place once the chain is in. The
    // active unit's binding is put back afterwards.
    void OnLevelChanged(uint32_t index) override
    {
        // A smaller level not yet in GL goes with the others when first sampled.
        if (index > 0 && !mipsUploaded_)
            return;
        GLFormat gl {};
        const CPixelBlock &level = Level(index);
        if (!name_ || !GLFormatOf(level.GetFormat(), gl) || !MakeCurrent(*context_))
            return;
        // The device assumes bindings it made stay as they are, so the one found here is restored
        // after the upload.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, name_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Before level 0 exists in GL it must be defined; glTexSubImage2D only writes into a level
        // that already exists.
        if (index == 0 && !top_)
            UploadTop(gl);
        else
            glTexSubImage2D(GL_TEXTURE_2D, GLint(index), 0, 0, GLsizei(level.Width()), GLsizei(level.Height()),
                            gl.format, gl.type, level.Data());
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    }

private:
    // Defines the first level from its pixels; the texture is bound.
    void UploadTop(const GLFormat &gl)
    {
        const CPixelBlock &top = Level(0);
        glTexImage2D(GL_TEXTURE_2D, 0, StorageOf(gl), GLsizei(top.Width()), GLsizei(top.Height()), 0, gl.format,
                     gl.type, top.Data());
        // From here on changes to level 0 go through glTexSubImage2D, and Upload skips the top.
        top_ = true;
    }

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
    // Ids come from a counter shared by all surfaces and start at 1, so the id 0 that
    // UpdateSurface records for other surfaces never matches one.
    CGLSurface(uint32_t width, uint32_t height, Format format, Pool pool)
        : CMemorySurface(width, height, format, pool), id_(++nextId_)
    {
    }
    Result UnlockRect() override
    {
        // Only a successful unlock counts as a write; the new version makes UpdateSurface look at
        // the pixels again.
        const Result result = CMemorySurface::UnlockRect();
        if (Succeeded(result))
            ++version_;
        return result;
    }
    uint64_t Id() const { return id_; }
    uint64_t Version() const { return version_; }

private:
    static inline uint64_t nextId_ = 0;
    uint64_t id_;
    uint64_t version_ = 0;
};

// The back buffer as a surface: a target for copies, not lockable.
class CGLBackBuffer : public CDeviceSurface {
public:
    // Holds only a description: the frame's pixels live in the device's colour texture, and
    // UpdateSurface knows the back buffer by this object's pointer.
    CGLBackBuffer(uint32_t width, uint32_t height, Format format) : desc_{format, Pool::Default, width, height} {}
    SurfaceDesc GetDesc() const override { return desc_; }
    // The frame is read through ReadBackBuffer and written through UpdateSurface, never through a
    // lock.
    Result LockRect(LockedRect &, const Rect *, uint32_t) override { return Result::InvalidCall; }
    Result UnlockRect() override { return Result::InvalidCall; }

private:
    SurfaceDesc desc_;
};

// One texture stage as set by the caller, kept until ApplyStages turns it into GL state; texture
// is a GL name, 0 for none.
struct StageState {
    uint32_t values[size_t(TextureStageState::Count)] = {};
    uint32_t sampler[size_t(SamplerState::Count)] = {};
    GLuint texture = 0;
};

// Display device on an OpenGL context. Setters record state; ApplyStages, WorldProjection and
// ApplyLights send it to GL at the next draw, and only when it changed. Draws use buffer objects
// (caller memory goes through a stream ring) or vertices unpacked into client arrays. Everything
// is drawn into an offscreen framebuffer, which Present puts onto the window.
class CGLDevice : public CDisplayDevice {
public:
    CGLDevice(std::shared_ptr<GLContextState> context, CNativeWindow *window, Format displayFormat)
        : context_(std::move(context)), window_(window), displayFormat_(displayFormat)
    {
        // A non-empty QIM_SCREENSHOT names the file each presented frame is captured to.
        if (const char *path = std::getenv("QIM_SCREENSHOT"); path && *path)
            screenshotPath_ = path;
        // The old path: vertices unpacked on the CPU into client arrays. Kept for drivers without
        // BGRA colour arrays and to compare pictures against.
        if (const char *cpu = std::getenv("QIM_GL_CLIENT_ARRAYS"); cpu && *cpu && *cpu != '0')
            clientArrays_ = true;
    }
    ~CGLDevice() override
    {
        // A frame captured but not yet written, because of the quarter-second limit between
        // writes, is saved on the way out.
        if (!screenshotPath_.empty() && !lastFrame_.Empty() && !lastFrameSaved_)
            SaveLastFrame();
        // The back buffer's surface goes before the GL objects; DestroyTargets skips GL when the
        // context cannot be made current.
        backBuffer_.reset();
        DestroyTargets();
        if (MakeCurrent(*context_)) {
            // GL ignores name 0 in a delete, so this also covers a device that never made its
            // stream buffers.
            const GLuint streams[2] = {streamVertices_, streamIndices_};
            glDeleteBuffers(2, streams);
        }
    }

    Result Init(const PresentParams &params)
    {
        if (!MakeCurrent(*context_))
            return Result::NotAvailable;
        // A window that just changed size: bind again and show one black frame so the driver
        // takes the new size before the first real frame.
        SDL_GL_MakeCurrent(context_->window, context_->context);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(context_->window);
        // ReadLimits comes before the targets and state, so the unit and light counts and the
        // choice of client arrays are known when the first state goes to GL.
        ReadLimits();
        const Result result = CreateTargets(params);
        if (!Succeeded(result))
            return result;
        ResetState();
        ConfigurePacing(params);
        return Result::Ok;
    }

    // Lost only once the context is marked dead; a device outliving its display system fails here.
    Result TestCooperativeLevel() override { return context_->alive ? Result::Ok : Result::DeviceLost; }

    Result Reset(PresentParams &params) override
    {
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        // A reset that keeps the frame's size and formats (a window that comes to the front) keeps
        // its buffers: they are cleared as new ones would be, not made again.
        if (SameTargets(params)) {
            // The frame's framebuffer, full viewport and open write masks, so the clear reaches
            // every pixel whatever state the caller left.
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
            glViewport(0, 0, GLsizei(width_), GLsizei(height_));
            glDisable(GL_SCISSOR_TEST);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glDepthMask(GL_TRUE);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | (hasDepth_ ? GL_DEPTH_BUFFER_BIT : 0));
            ResetState();
            ConfigurePacing(params);
            return Result::Ok;
        }
        // Any change of size, format or depth throws the old buffers away before the new ones are
        // made.
        DestroyTargets();
        const Result result = CreateTargets(params);
        if (Succeeded(result)) {
            ResetState();
            ConfigurePacing(params);
        }
        return result;
    }

    Result BeginScene() override
    {
        // Scenes do not nest: BeginScene while one is open is refused, as is EndScene without one.
        if (inScene_)
            return Result::InvalidCall;
        inScene_ = true;
        return Result::Ok;
    }

    Result EndScene() override
    {
        if (!inScene_)
            return Result::InvalidCall;
        inScene_ = false;
        return Result::Ok;
    }

    Result Present() override
    {
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        // Captured from the offscreen framebuffer before it goes to the window, so the file holds
        // the frame at its own size.
        if (!screenshotPath_.empty())
            CaptureForScreenshot();
        // The viewport is where the window shows the frame inside its drawable area; the drawable
        // size is the whole window in pixels.
        int vx, vy, vw, vh, dw, dh;
        window_->GetFrameViewport(vx, vy, vw, vh);
        window_->GetDrawableSize(dw, dh);
        // Reads the frame's framebuffer and draws into the window's own, name 0.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, dw, dh);
        glDisable(GL_SCISSOR_TEST);
        // Only the bars around a frame that does not fill the window need clearing.
        if (vx > 0 || vy > 0 || vx + vw < dw || vy + vh < dh) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // Point sampling only when the viewport equals the frame, e.g. a 640x480 frame in a
        // 640x480 viewport; any scaling samples linearly.
        DrawFrameToWindow(vx, vy, vw, vh, uint32_t(vw) == width_ && uint32_t(vh) == height_);
        SDL_GL_SwapWindow(context_->window);
        // The pacer is told of every swap; how it paces was chosen by ConfigurePacing.
        pacer_.AfterSwap();
        // Back to the frame's framebuffer and size, which the window pass replaced, so the next
        // draw or clear lands in the frame.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, GLsizei(width_), GLsizei(height_));
        return Result::Ok;
    }

    Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override
    {
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        GLbitfield mask = 0;
        if (flags & kClearTarget) {
            // color is A8R8G8B8: red in bits 16-23, green 8-15, blue 0-7, alpha 24-31; e.g.
            // 0xFF336699 clears to 0.2, 0.4, 0.6 with alpha 1.
            glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                         ((color >> 24) & 0xFF) / 255.0f);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        // A depth or stencil clear without that buffer is dropped, not refused.
        if ((flags & kClearZBuffer) && hasDepth_) {
            glClearDepth(std::clamp(z, 0.0f, 1.0f));
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if ((flags & kClearStencil) && hasStencil_) {
            glClearStencil(GLint(stencil));
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        // Clears ignore the write masks of drawing.
        glDepthMask(GL_TRUE);
        glClear(mask);
        // The mask drawing uses comes back from ZWriteEnable. The colour mask is not touched here.
        glDepthMask(renderStates_[size_t(RenderState::ZWriteEnable)] ? GL_TRUE : GL_FALSE);
        return Result::Ok;
    }

    Result SetRenderState(RenderState state, uint32_t value) override
    {
        // Values are kept even for states Apply does not map, because the draw paths read them
        // (lighting, ambient, points).
        if (size_t(state) >= size_t(RenderState::Count))
            return Result::InvalidCall;
        // An unchanged value skips GL, and the context check, entirely.
        if (renderStates_[size_t(state)] == value)
            return Result::Ok;
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        renderStates_[size_t(state)] = value;
        // These three feed the material and light model that WorldProjection writes, and it writes
        // them again only when marked.
        if (state == RenderState::Lighting || state == RenderState::SpecularEnable || state == RenderState::Ambient)
            materialDirty_ = true;
        Apply(state);
        return Result::Ok;
    }

    Result SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) override
    {
        if (sampler >= kMaxTextureStages || size_t(state) >= size_t(SamplerState::Count))
            return Result::InvalidCall;
        // Only recorded; ApplyStages sends stage and sampler state at the next draw, and only
        // after some value really changed.
        uint32_t &slot = stages_[sampler].sampler[size_t(state)];
        stagesDirty_ |= slot != value;
        slot = value;
        return Result::Ok;
    }

    Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override
    {
        if (stage >= kMaxTextureStages || size_t(state) >= size_t(TextureStageState::Count))
            return Result::InvalidCall;
        uint32_t &slot = stages_[stage].values[size_t(state)];
        stagesDirty_ |= slot != value;
        slot = value;
        return Result::Ok;
    }

    Result SetTexture(uint32_t stage, CDeviceTexture *texture) override
    {
        if (stage >= kMaxTextureStages)
            return Result::InvalidCall;
        auto *gl = dynamic_cast<CGLTexture *>(texture);
        // Only a texture of this GL device type is accepted; null clears the stage.
        if (texture && !gl)
            return Result::InvalidCall;
        const GLuint name = gl ? gl->Name() : 0;
        // The stage keeps the GL name, not the object; ApplyStages looks the name up in the live
        // table to upload the texture before binding it.
        stagesDirty_ |= stages_[stage].texture != name;
        stages_[stage].texture = name;
        return Result::Ok;
    }

    Result SetStreamSource(uint32_t stream, CDeviceVertexBuffer *buffer, uint32_t offset, uint32_t stride) override
    {
        auto *memory = dynamic_cast<CMemoryVertexBuffer *>(buffer);
        // Stream 0 is the only one, and the buffer must be one the device's registry holds; null
        // unsets the stream.
        if (stream != 0 || (buffer && !buffers_->Contains(memory)))
            return Result::InvalidCall;
        stream_ = memory;
        // offset is a byte offset into the buffer and stride the size of one vertex; the draws
        // check both against its length.
        streamOffset_ = offset;
        streamStride_ = stride;
        return Result::Ok;
    }

    Result SetFVF(uint32_t format) override
    {
        // Any value is taken here; LayoutOf or UnpackVertices refuse an unusable one at the draw.
        fvf_ = format;
        return Result::Ok;
    }

    Result SetVertexShader(CDeviceVertexShader *shader) override;
    Result CreateVertexDeclaration(const VertexElement *elements, uint32_t count,
                                   std::unique_ptr<CDeviceVertexDeclaration> &out) override;
    Result SetVertexDeclaration(CDeviceVertexDeclaration *declaration) override;
    Result CreateVertexShader(const void *code, uint32_t bytes, std::unique_ptr<CDeviceVertexShader> &out) override;
    Result CreatePixelShader(const void *code, uint32_t bytes, std::unique_ptr<CDevicePixelShader> &out) override;
    Result SetPixelShader(CDevicePixelShader *shader) override;
    Result SetVertexShaderConstantF(uint32_t start, const float *data, uint32_t count) override;
    Result SetPixelShaderConstantF(uint32_t start, const float *data, uint32_t count) override;

    Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices, uint32_t stride) override;

    Result SetTransform(TransformState state, const Matrix &matrix) override
    {
        // Values past Projection are refused; transforms_ holds one matrix for each accepted
        // value.
        if (size_t(state) > size_t(TransformState::Projection))
            return Result::InvalidCall;
        transforms_[size_t(state)] = matrix;
        // Lights are kept in view space: a new view places them again.
        if (state == TransformState::View)
            lightsDirty_ = true;
        return Result::Ok;
    }

    Result GetTransform(TransformState state, Matrix &out) override
    {
        if (size_t(state) > size_t(TransformState::Projection))
            return Result::InvalidCall;
        out = transforms_[size_t(state)];
        return Result::Ok;
    }

    Result SetLight(uint32_t index, const Light &light) override
    {
        if (index >= kMaxLights)
            return Result::InvalidCall;
        // Stored only; ApplyLights sends the lights at the next lit draw in world space.
        lights_[index] = light;
        lightsDirty_ = true;
        return Result::Ok;
    }

    Result LightEnable(uint32_t index, bool enable) override
    {
        if (index >= kMaxLights)
            return Result::InvalidCall;
        // Setting the state a light already has leaves the lights unmarked.
        lightsDirty_ |= lightEnabled_[index] != enable;
        lightEnabled_[index] = enable;
        return Result::Ok;
    }

    Result SetMaterial(const Material &material) override
    {
        material_ = material;
        materialDirty_ = true;
        return Result::Ok;
    }

    Result CreateVertexBuffer(uint32_t length, uint32_t, uint32_t format, Pool,
                              std::unique_ptr<CDeviceVertexBuffer> &out) override
    {
        // out is emptied first, so a refused call never leaves an earlier object in it.
        out.reset();
        if (length == 0 || length > kMaxBufferLength)
            return Result::InvalidCall;
        // The usage and pool arguments are not read; every buffer is a memory copy with a GL
        // buffer object beside it.
        out = std::make_unique<CGLVertexBuffer>(context_, buffers_, length, format);
        return Result::Ok;
    }

    Result CreateIndexBuffer(uint32_t length, uint32_t, IndexFormat format, Pool,
                             std::unique_ptr<CDeviceIndexBuffer> &out) override
    {
        out.reset();
        if (length == 0 || length > kMaxBufferLength)
            return Result::InvalidCall;
        out = std::make_unique<CGLIndexBuffer>(context_, buffers_, length, format);
        return Result::Ok;
    }

    Result SetIndices(CDeviceIndexBuffer *buffer) override
    {
        auto *memory = dynamic_cast<CMemoryIndexBuffer *>(buffer);
        if (buffer && !buffers_->Contains(memory))
            return Result::InvalidCall;
        indices_ = memory;
        return Result::Ok;
    }

    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    Result DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                uint32_t startIndex, uint32_t primitiveCount) override;
    Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount,
                                  const void *indices, IndexFormat indexFormat, const void *vertices,
                                  uint32_t stride) override;

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t, Format format, Pool pool,
                         std::unique_ptr<CDeviceTexture> &out) override
    {
        out.reset();
        GLFormat gl {};
        // A texture too large, empty or of a format without GL form is refused before the context
        // is touched.
        if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || !GLFormatOf(format, gl))
            return Result::InvalidCall;
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        auto texture = std::make_unique<CGLTexture>(context_, textures_, width, height, levels, format, pool);
        // A zero name means the texture could not get a GL object, reported as lack of video
        // memory.
        if (texture->Name() == 0)
            return Result::OutOfVideoMemory;
        out = std::move(texture);
        return Result::Ok;
    }

    Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                       std::unique_ptr<CDeviceSurface> &out) override
    {
        out.reset();
        // Offscreen surfaces live in memory only and need no context; a format of unknown pixel
        // size is refused.
        if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || BytesPerPixel(format) == 0)
            return Result::InvalidCall;
        out = std::make_unique<CGLSurface>(width, height, format, pool);
        return Result::Ok;
    }

    Result GetRenderTarget(uint32_t index, CDeviceSurface *&out) override
    {
        // Only target 0, the back buffer's surface, exists; the device owns it, and CreateTargets
        // replaces it with a new object.
        out = index == 0 ? backBuffer_.get() : nullptr;
        return out ? Result::Ok : Result::InvalidCall;
    }

    Result UpdateSurface(CDeviceSurface *source, const Rect *sourceRect, CDeviceSurface *target,
                         const Point *targetPoint) override;

    Result ReadBackBuffer(CImage &out) override
    {
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        CImage image(width_, height_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        // Alignment 4 suits the 4-byte BGRA pixels, so rows come out with no padding.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // GL row 0 holds the frame's top row, since rows are stored top first, so the image needs
        // no flip.
        glReadPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_BGRA, GL_UNSIGNED_BYTE, image.Pixels().data());
        for (uint32_t &pixel : image.Pixels())
            pixel |= 0xFF000000u;
        out = std::move(image);
        return Result::Ok;
    }

    StreamCounters GetStreamCounters() const override { return streamCounters_; }

private:
    void ReadLimits();
    void ConfigurePacing(const PresentParams &params);
    // State shared by both ways of drawing: target, projection, lights, stages, points.
    void PrepareDraw(PrimitiveType type, bool screen, bool hasNormal, bool hasDiffuse);
    // Copies `bytes` into the stream buffer of `target`; where they went, in `offset`.
    bool Stream(GLenum target, const void *data, uint32_t bytes, uintptr_t &offset);
    // Where a buffer draw reads its indices: GL buffer name, GL index type, byte offset into the
    // buffer, and a value GL adds to every index.
    struct IndexSource {
        GLuint buffer = 0;
        GLenum type = GL_UNSIGNED_INT;
        uintptr_t offset = 0;
        int32_t baseVertex = 0;
    };
    // Draws from a buffer object with attribute pointers straight into its vertices at `base`.
    Result SubmitBuffer(PrimitiveType type, uint32_t primitiveCount, GLuint buffer, uintptr_t base, uint32_t stride,
                        const GLVertexLayout &layout, const IndexSource *indices);
    Result CreateTargets(const PresentParams &params);
    void DrawFrameToWindow(int x, int y, int width, int height, bool sameSize);
    // Whether the targets made for `params` would be the ones there are.
    bool SameTargets(const PresentParams &params) const;
    void DestroyTargets();
    void ResetState();
    void Apply(RenderState state);
    void ApplyStages();
    void ScreenProjection();
    void WorldProjection(bool hasNormal, bool hasDiffuse);
    void ApplyLights();
    void ApplyPoints(bool points);
    GLStageZero StageZero() const;
    // Draws the unpacked vertices, through `indices` when given.
    Result Submit(PrimitiveType type, uint32_t primitiveCount, const std::vector<uint32_t> *indices);
    void CaptureForScreenshot();
    void SaveLastFrame();

    std::shared_ptr<GLContextState> context_;
    CNativeWindow *window_;
    Format displayFormat_;
    std::unique_ptr<CGLBackBuffer> backBuffer_;
    GLuint framebuffer_ = 0;
    GLuint colorTexture_ = 0;
    GLuint depthBuffer_ = 0;
    GLuint whiteTexture_ = 0;
    bool hasDepth_ = false;
    bool hasStencil_ = false;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    Format targetFormat_ = Format::Unknown;
    Format depthFormat_ = Format::Unknown;
    bool inScene_ = false;
    // Last value set for each render state, by enum value; Apply and the draw paths read from
    // here.
    uint32_t renderStates_[size_t(RenderState::Count)] = {};
    StageState stages_[kMaxTextureStages];
    uint32_t fvf_ = 0;
    Matrix transforms_[3];
    Light lights_[kMaxLights];
    bool lightEnabled_[kMaxLights] = {};
    Material material_;
    std::shared_ptr<CBufferRegistry> buffers_ = std::make_shared<CBufferRegistry>();
    // Textures hold this table too, so one destroyed after the device still removes itself from a
    // living table.
    std::shared_ptr<GLTextureTable> textures_ = std::make_shared<GLTextureTable>();
    // What the last copy of a surface to the back buffer found: whether its pixels were all opaque
    // (then they go to GL as they are), else the opaque copy made of them.
    struct SurfaceCopy {
        uint64_t id = 0;
        uint64_t version = 0;
        Rect area{0, 0, 0, 0};
        bool opaque = false;
        std::vector<uint32_t> pixels;
    } surfaceCopy_;
    CMemoryVertexBuffer *stream_ = nullptr;
    uint32_t streamOffset_ = 0;
    uint32_t streamStride_ = 0;
    CMemoryIndexBuffer *indices_ = nullptr;
    GLVertexArrays arrays_;
    std::vector<uint32_t> indexScratch_;
    bool clientArrays_ = false;
    // Limits read once when the device is made.
    GLint maxLights_ = 8;
    GLint textureUnits_ = 1;
    GLint texCoordUnits_ = 1;
    bool baseVertex_ = false;
    // With stagesEpoch_, lets ApplyStages skip when no stage changed and no texture was made or
    // deleted since it last ran.
    bool stagesDirty_ = true;
    uint32_t stagesEpoch_ = 0;
    bool lightsDirty_ = true;
    bool materialDirty_ = true;
    bool colorMaterialUsed_ = false;
    // Built from context_, which is declared earlier and so is already set when this runs.
    std::shared_ptr<CGLShaderPrograms> shaders_ = std::make_shared<CGLShaderPrograms>(context_);
    uint32_t vertexShaderId_ = 0;
    uint32_t pixelShaderId_ = 0;
    float vsConstants_[kMaxShaderConstants][4] = {};
    float psConstants_[kMaxShaderConstants][4] = {};
    GLuint streamVertices_ = 0;
    GLuint streamIndices_ = 0;
    CStreamRing vertexRing_;
    CStreamRing indexRing_;
    StreamCounters streamCounters_;
    CFramePacer pacer_{PacerClockUs, SleepUntilInput};
    std::string screenshotPath_;
    CImage lastFrame_;
    bool lastFrameSaved_ = false;
    uint32_t lastSaveMs_ = 0;
    bool savedOnce_ = false;
};

Result CGLDevice::CreateTargets(const PresentParams &params)
{
    width_ = params.backBufferWidth;
    height_ = params.backBufferHeight;
    if (width_ == 0 || height_ == 0 || width_ > kMaxSide || height_ > kMaxSide)
        return Result::InvalidCall;
    // Format Unknown asks for the display's format.
    const Format format = params.backBufferFormat == Format::Unknown ? displayFormat_ : params.backBufferFormat;
    if (BytesPerPixel(format) == 0)
        return Result::InvalidCall;
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenTextures(1, &colorTexture_);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    // The colour target is RGBA8 in GL whatever format was asked; that format only describes the
    // back buffer and is checked by SameTargets and UpdateSurface.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width_), GLsizei(height_), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // Nearest sampling by default; DrawFrameToWindow sets the filters again on every present.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // A frame scaled onto the window must not blend in the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
    // A 1x1 opaque white texture, which ApplyStages binds for stage 0 when it has no texture.
    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    hasDepth_ = hasStencil_ = false;
    if (params.enableAutoDepthStencil) {
        GLenum depthFormat = 0;
        switch (params.autoDepthStencilFormat) {
        // D24S8 puts depth and stencil in one renderbuffer; D24X8 and D16 give depth alone; any
        // other format is refused.
        case Format::D24S8: depthFormat = GL_DEPTH24_STENCIL8; hasStencil_ = true; break;
        case Format::D24X8: depthFormat = GL_DEPTH_COMPONENT24; break;
        case Format::D16: depthFormat = GL_DEPTH_COMPONENT16; break;
        default: return Result::InvalidCall;
        }
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, GLsizei(width_), GLsizei(height_));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        if (hasStencil_)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        hasDepth_ = true;
    }
    // Creation calls are not checked one by one; the framebuffer's status catches an unusable
    // result, and then every object is deleted.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        DestroyTargets();
        return Result::NotAvailable;
    }
    glViewport(0, 0, GLsizei(width_), GLsizei(height_));
    glClearColor(0, 0, 0, 1);
    // New targets start black with depth cleared, whatever GL's storage held.
    glClear(GL_COLOR_BUFFER_BIT | (hasDepth_ ? GL_DEPTH_BUFFER_BIT : 0));
    backBuffer_ = std::make_unique<CGLBackBuffer>(width_, height_, format);
    targetFormat_ = format;
    depthFormat_ = hasDepth_ ? params.autoDepthStencilFormat : Format::Unknown;
    // The window is told the frame's size; Present later asks it where to show the frame.
    window_->SetFrameSize(int(width_), int(height_));
    return Result::Ok;
}

// The frame goes onto the window as one textured quad in fixed function, every state it needs set
// and all of them put back afterwards. A framebuffer blit would do the same, but Mesa's software
// driver builds its blit shaders on first use, which held the first frame up by about 50 ms; the
// quad costs a third of that.
void CGLDevice::DrawFrameToWindow(int x, int y, int width, int height, bool sameSize)
{
    // Saves all attribute state, the texture bindings and enables of each unit among them, so the
    // state the device cached still holds after this pass.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // The current program is not attribute state, so it is saved and restored by hand.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glUseProgram(0);
    glViewport(x, y, width, height);
    for (GLenum cap : {GL_ALPHA_TEST, GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST,
                       GL_LIGHTING, GL_FOG, GL_COLOR_SUM, GL_POLYGON_STIPPLE})
        glDisable(cap);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Units above 0 are switched off so no other stage changes the quad.
    for (GLint unit = textureUnits_ - 1; unit > 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        glDisable(GL_TEXTURE_2D);
    }
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    const GLint filter = sameSize ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // REPLACE sends the frame's pixels out as they are, not modulated by the current colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // All three matrices become identity, so corners at -1..1 fill the viewport exactly.
    for (GLenum matrix : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(matrix);
        glPushMatrix();
        glLoadIdentity();
    }
    // Rows are stored top first; the window's first row is its bottom one.
    glBegin(GL_QUADS);
    // Texture row v = 0 is the frame's top row and is placed at the top of the window, y = 1.
    glTexCoord2f(0, 1), glVertex2f(-1, -1);
    glTexCoord2f(1, 1), glVertex2f(1, -1);
    glTexCoord2f(1, 0), glVertex2f(1, 1);
    glTexCoord2f(0, 0), glVertex2f(-1, 1);
    glEnd();
    for (GLenum matrix : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(matrix);
        glPopMatrix();
    }
    glUseProgram(GLuint(program));
    glPopAttrib();
}

bool CGLDevice::SameTargets(const PresentParams &params) const
{
    // Resolves an Unknown format as CreateTargets does, so asking for Unknown again matches the
    // display format it produced.
    const Format format = params.backBufferFormat == Format::Unknown ? displayFormat_ : params.backBufferFormat;
    const Format depth = params.enableAutoDepthStencil ? params.autoDepthStencilFormat : Format::Unknown;
    // Depth must match in presence and in format; e.g. a reset that turns auto depth off at the
    // same size makes the targets anew.
    return framebuffer_ && backBuffer_ && params.backBufferWidth == width_ && params.backBufferHeight == height_ &&
           format == targetFormat_ && depth == depthFormat_ && hasDepth_ == bool(params.enableAutoDepthStencil);
}

void CGLDevice::DestroyTargets()
{
    // Without a current context the names are left as they are; only a current context can delete
    // them.
    if (!MakeCurrent(*context_))
        return;
    // Unbinding first leaves the window's framebuffer bound rather than a deleted one.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (framebuffer_)
        glDeleteFramebuffers(1, &framebuffer_);
    if (colorTexture_)
        glDeleteTextures(1, &colorTexture_);
    if (depthBuffer_)
        glDeleteRenderbuffers(1, &depthBuffer_);
    if (whiteTexture_)
        glDeleteTextures(1, &whiteTexture_);
    // Zeroed so SameTargets sees no framebuffer and a second call deletes nothing.
    framebuffer_ = colorTexture_ = depthBuffer_ = whiteTexture_ = 0;
}

void CGLDevice::ResetState()
{
    // Writes defaults straight into renderStates_, bypassing SetRenderState's skip of unchanged
    // values; the Apply loop below then sends every one.
    auto set = [this](RenderState state, uint32_t value) { renderStates_[size_t(state)] = value; };
    set(RenderState::ZEnable, hasDepth_ ? 1 : 0);
    set(RenderState::FillMode, uint32_t(FillMode::Solid));
    set(RenderState::ShadeMode, uint32_t(ShadeMode::Gouraud));
    set(RenderState::ZWriteEnable, 1);
    set(RenderState::AlphaTestEnable, 0);
    set(RenderState::SrcBlend, uint32_t(Blend::One));
    set(RenderState::DestBlend, uint32_t(Blend::Zero));
    set(RenderState::CullMode, uint32_t(CullMode::CounterClockwise));
    set(RenderState::ZFunc, uint32_t(CompareFunc::LessEqual));
    set(RenderState::AlphaRef, 0);
    set(RenderState::AlphaFunc, uint32_t(CompareFunc::Always));
    set(RenderState::AlphaBlendEnable, 0);
    set(RenderState::FogEnable, 0);
    set(RenderState::SpecularEnable, 0);
    set(RenderState::Lighting, 1);
    set(RenderState::Ambient, 0);
    set(RenderState::DepthBias, 0);
    set(RenderState::PointSpriteEnable, 0);
    set(RenderState::PointScaleEnable, 0);
    // Float states are stored as the bits of a float, e.g. 1.0f as 0x3F800000.
    const float one = 1.0f;
    uint32_t oneBits;
    std::memcpy(&oneBits, &one, 4);
    set(RenderState::PointSize, oneBits);
    set(RenderState::PointSizeMin, oneBits);
    set(RenderState::PointScaleA, oneBits);
    set(RenderState::PointScaleB, 0);
    set(RenderState::PointScaleC, 0);
    for (Matrix &matrix : transforms_)
        matrix = Matrix();
    for (uint32_t i = 0; i < kMaxLights; ++i) {
        lights_[i] = Light();
        lightEnabled_[i] = false;
    }
    material_ = Material();
    material_.diffuse = {1, 1, 1, 1};
    stream_ = nullptr;
    indices_ = nullptr;
    vertexShaderId_ = pixelShaderId_ = 0;
    // The next draw then sends stages, lights and material whatever GL held.
    stagesDirty_ = lightsDirty_ = materialDirty_ = true;
    // Every state goes through Apply, those it ignores included, so GL matches renderStates_ after
    // a reset.
    for (size_t i = 0; i < size_t(RenderState::Count); ++i)
        Apply(RenderState(i));
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        StageState &s = stages_[stage];
        s = StageState();
        const bool first = stage == 0;
        // Stage 0 modulates the texture by the incoming colour and takes the texture's alpha;
        // later stages are off, so by default only stage 0 draws.
        s.values[size_t(TextureStageState::ColorOp)] = uint32_t(first ? TextureOp::Modulate : TextureOp::Disable);
        s.values[size_t(TextureStageState::ColorArg1)] = uint32_t(TextureArg::Texture);
        s.values[size_t(TextureStageState::ColorArg2)] = uint32_t(TextureArg::Current);
        s.values[size_t(TextureStageState::AlphaOp)] = uint32_t(first ? TextureOp::SelectArg1 : TextureOp::Disable);
        s.values[size_t(TextureStageState::AlphaArg1)] = uint32_t(TextureArg::Texture);
        s.values[size_t(TextureStageState::AlphaArg2)] = uint32_t(TextureArg::Current);
        // Each stage reads the coordinate set of its own number.
        s.values[size_t(TextureStageState::TexCoordIndex)] = stage;
        s.sampler[size_t(SamplerState::AddressU)] = uint32_t(TextureAddress::Wrap);
        s.sampler[size_t(SamplerState::AddressV)] = uint32_t(TextureAddress::Wrap);
        s.sampler[size_t(SamplerState::MagFilter)] = uint32_t(TextureFilter::Point);
        s.sampler[size_t(SamplerState::MinFilter)] = uint32_t(TextureFilter::Point);
        s.sampler[size_t(SamplerState::MipFilter)] = uint32_t(TextureFilter::None);
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_SCISSOR_TEST);
    // Counter-clockwise front faces, the winding Apply's CullMode mapping is built on.
    glFrontFace(GL_CCW);
    // Flat shading then takes each primitive's colour from its first vertex; without GL 3.2 or the
    // extension GL's default, the last vertex, stays.
    if (epoxy_gl_version() >= 32 || epoxy_has_gl_extension("GL_ARB_provoking_vertex"))
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
}

void CGLDevice::Apply(RenderState state)
{
    const uint32_t value = renderStates_[size_t(state)];
    switch (state) {
    case RenderState::ZEnable:
        // The test needs both the state and a depth buffer; e.g. ZEnable 1 without auto depth
        // leaves it off.
        value && hasDepth_ ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        break;
    case RenderState::ZFunc:
        glDepthFunc(CompareOf(value));
        break;
    case RenderState::ZWriteEnable:
        glDepthMask(value ? GL_TRUE : GL_FALSE);
        break;
    case RenderState::FillMode:
        glPolygonMode(GL_FRONT_AND_BACK, value == uint32_t(FillMode::Point)       ? GL_POINT
                                         : value == uint32_t(FillMode::Wireframe) ? GL_LINE
                                                                                  : GL_FILL);
        break;
    case RenderState::ShadeMode:
        glShadeModel(value == uint32_t(ShadeMode::Flat) ? GL_FLAT : GL_SMOOTH);
        break;
    case RenderState::CullMode:
        // Rows are stored top first, so a turn that is clockwise on screen is counter-clockwise to GL.
        if (value == uint32_t(CullMode::Clockwise)) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
        } else if (value == uint32_t(CullMode::CounterClockwise)) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
        break;
    case RenderState::AlphaTestEnable:
        value ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
        break;
    case RenderState::AlphaFunc:
    case RenderState::AlphaRef:
        // AlphaFunc and AlphaRef share one GL call, so a change to either resends both; the
        // reference's low byte maps onto 0..1, e.g. 128 gives about 0.502.
        glAlphaFunc(CompareOf(renderStates_[size_t(RenderState::AlphaFunc)]),
                    (renderStates_[size_t(RenderState::AlphaRef)] & 0xFF) / 255.0f);
        break;
    case RenderState::AlphaBlendEnable:
        value ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        break;
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
        // Source and destination share one GL call, so a change to either resends both.
        glBlendFunc(BlendOf(renderStates_[size_t(RenderState::SrcBlend)]),
                    BlendOf(renderStates_[size_t(RenderState::DestBlend)]));
        break;
    case RenderState::DepthBias: {
        // The bias is a float added to depths of 0..1; GL counts in steps of the 24-bit depth buffer.
        const float bias = FloatBits(value);
        // A bias of 0 switches offsetting off for fill, line and point polygons alike.
        for (GLenum mode : {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT})
            bias != 0.0f ? glEnable(mode) : glDisable(mode);
        if (bias != 0.0f)
            glPolygonOffset(0.0f, bias * 16777215.0f);
        break;
    }
    default:
        // Fog, lighting, ambient and point sprites are applied by the 3D pipeline's draws.
        break;
    }
}

void CGLDevice::ApplyStages()
{
    // Unchanged stages over the same texture objects are set already.
    if (!stagesDirty_ && stagesEpoch_ == context_->textureEpoch)
        return;
    stagesDirty_ = false;
    stagesEpoch_ = context_->textureEpoch;
    // Stages past the units the GL offers are never set.
    const GLint units = textureUnits_;
    bool enabled = true;
    for (uint32_t stage = 0; stage < kMaxTextureStages && GLint(stage) < units; ++stage) {
        const StageState &s = stages_[stage];
        glActiveTexture(GL_TEXTURE0 + stage);
        const uint32_t colorOp = s.values[size_t(TextureStageState::ColorOp)];
        // Once a stage is disabled, enabled stays false, so every later stage is switched off too.
        enabled = enabled && colorOp != uint32_t(TextureOp::Disable);
        // The first stage without a texture reads opaque white, as the original's empty stage did:
        // the vertex colour comes through with an opaque alpha (vertex colours may carry alpha 0).
        // Later stages without a texture pass the colour on.
        const GLuint texture = s.texture != 0 ? s.texture : stage == 0 ? whiteTexture_ : 0;
        if (!enabled || texture == 0) {
            glDisable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, 0);
            continue;
        }
        glEnable(GL_TEXTURE_2D);
        const uint32_t minFilter = s.sampler[size_t(SamplerState::MinFilter)];
        const uint32_t magFilter = s.sampler[size_t(SamplerState::MagFilter)];
        const uint32_t mipFilter = s.sampler[size_t(SamplerState::MipFilter)];
        // The live table turns the name back into its texture so level 0, and with a mip filter
        // the chain, is in GL before sampling; the white texture is not in the table.
        if (auto found = textures_->live.find(texture); found != textures_->live.end())
            found->second->Upload(mipFilter != uint32_t(TextureFilter::None));
        glBindTexture(GL_TEXTURE_2D, texture);
        // Any filter value at or above Linear counts as linear.
        const bool linearMin = minFilter >= uint32_t(TextureFilter::Linear);
        GLint min = linearMin ? GL_LINEAR : GL_NEAREST;
        // Mip filter None keeps a plain min filter; Point takes the nearest level, Linear blends
        // two; e.g. min Linear with mip Point gives GL_LINEAR_MIPMAP_NEAREST.
        if (mipFilter == uint32_t(TextureFilter::Point))
            min = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (mipFilter >= uint32_t(TextureFilter::Linear))
            min = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                        magFilter >= uint32_t(TextureFilter::Linear) ? GL_LINEAR : GL_NEAREST);
        auto wrap = [](uint32_t address) {
            switch (TextureAddress(address)) {
            case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
            case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
            case TextureAddress::Border: return GL_CLAMP_TO_BORDER;
            // Any other value, Wrap included, repeats.
            default: return GL_REPEAT;
            }
        };
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(s.sampler[size_t(SamplerState::AddressU)]));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(s.sampler[size_t(SamplerState::AddressV)]));
        // The combine environment lets each stage set its colour and alpha operations apart, which
        // CombineChannel fills from the op and its two arguments.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        CombineChannel(false, colorOp, s.values[size_t(TextureStageState::ColorArg1)],
                       s.values[size_t(TextureStageState::ColorArg2)], stage);
        CombineChannel(true, s.values[size_t(TextureStageState::AlphaOp)],
                       s.values[size_t(TextureStageState::AlphaArg1)], s.values[size_t(TextureStageState::AlphaArg2)],
                       stage);
    }
    // Leaves unit 0 active for the GL calls that follow.
    glActiveTexture(GL_TEXTURE0);
}

void CGLDevice::ScreenProjection()
{
    // Screen pixels straight onto the frame's rows (top first); depth 0..1 onto GL's -1..1.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // y 0..height maps upward onto -1..1, so screen row 0 lands on GL row 0, where the frame keeps
    // its top row; near 0 and far -1 turn z into 2z - 1.
    glOrtho(0.0, double(width_), 0.0, double(height_), 0.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    // Identity modelview: screen positions already come in pixels.
    glLoadIdentity();
}

void CGLDevice::WorldProjection(bool hasNormal, bool hasDiffuse)
{
    glMatrixMode(GL_PROJECTION);
    const Matrix projection = Multiply(transforms_[size_t(TransformState::Projection)], GLClipFromEngineClip());
    // Row-vector matrices stored row by row read as GL's column-major transposes: load them as they are.
    glLoadMatrixf(&projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&transforms_[size_t(TransformState::View)].m[0][0]);
    const bool lighting = renderStates_[size_t(RenderState::Lighting)] != 0;
    if (lighting) {
        // Lights are given in world space: GL takes them through the view alone.
        if (lightsDirty_) {
            ApplyLights();
            lightsDirty_ = false;
        }
        glDisable(GL_COLOR_MATERIAL);
        // A colour material rewrites the diffuse colour it tracks: after one, the material is set again.
        if (materialDirty_ || colorMaterialUsed_) {
            const bool specular = renderStates_[size_t(RenderState::SpecularEnable)] != 0;
            const GLfloat none[4] = {0, 0, 0, 0};
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material_.ambient.r);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material_.diffuse.r);
            // Specular goes to GL only while SpecularEnable is set; otherwise it is black and the
            // lights add no highlight.
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? &material_.specular.r : none);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material_.emissive.r);
            // GL takes shininess in 0..128 only, e.g. a power of 200 becomes 128.
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.power, 0.0f, 128.0f));
            GLfloat ambient[4];
            ColorOf(renderStates_[size_t(RenderState::Ambient)], ambient);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
            // A local viewer and a separate specular colour, which GL adds after texturing rather
            // than before.
            glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
            glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
            glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
            materialDirty_ = false;
        }
        // A vertex colour stands for the diffuse colour of the material.
        colorMaterialUsed_ = hasDiffuse;
        if (hasDiffuse) {
            glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        }
        // Vertices without normals are lit by the ambient and emissive parts only.
        hasNormal ? glEnable(GL_NORMALIZE) : glDisable(GL_NORMALIZE);
        glEnable(GL_LIGHTING);
    } else {
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_NORMALIZE);
    }
    // Multiplied in only after the lights were placed, so it moves the vertices but not the
    // lights.
    glMultMatrixf(&transforms_[size_t(TransformState::World)].m[0][0]);
}

void CGLDevice::ApplyLights()
{
    const GLint available = maxLights_;
    // Lights past the GL's count are never sent, even when enabled.
    for (uint32_t i = 0; i < kMaxLights && GLint(i) < available; ++i) {
        const GLenum id = GL_LIGHT0 + i;
        if (!lightEnabled_[i]) {
            glDisable(id);
            continue;
        }
        const Light &light = lights_[i];
        glLightfv(id, GL_AMBIENT, &light.ambient.r);
        glLightfv(id, GL_DIFFUSE, &light.diffuse.r);
        glLightfv(id, GL_SPECULAR, &light.specular.r);
        if (light.type == LightType::Directional) {
            // GL points at the light; the record says where the light travels.
            const GLfloat towards[4] = {-light.direction.x, -light.direction.y, -light.direction.z, 0.0f};
            glLightfv(id, GL_POSITION, towards);
            // A directional light gets no cone and no falloff with distance.
            glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
        } else {
            const GLfloat position[4] = {light.position.x, light.position.y, light.position.z, 1.0f};
            glLightfv(id, GL_POSITION, position);
            // All three at zero would leave GL dividing by zero; that case becomes a constant 1,
            // no falloff, and negative factors become 0.
            const bool noAttenuation =
                light.attenuation0 == 0.0f && light.attenuation1 == 0.0f && light.attenuation2 == 0.0f;
            glLightf(id, GL_CONSTANT_ATTENUATION, noAttenuation ? 1.0f : std::max(light.attenuation0, 0.0f));
            glLightf(id, GL_LINEAR_ATTENUATION, std::max(light.attenuation1, 0.0f));
            glLightf(id, GL_QUADRATIC_ATTENUATION, std::max(light.attenuation2, 0.0f));
            if (light.type == LightType::Spot) {
                const GLfloat direction[3] = {light.direction.x, light.direction.y, light.direction.z};
                glLightfv(id, GL_SPOT_DIRECTION, direction);
                // phi is the whole cone angle in radians, GL's cutoff half of it in degrees up to
                // 90; e.g. phi 1.0 gives about 28.6.
                const float cutoff = std::clamp(light.phi * 0.5f * 57.29578f, 0.0f, 90.0f);
                glLightf(id, GL_SPOT_CUTOFF, cutoff);
                // The falloff serves as GL's spot exponent, held to its range 0..128.
                glLightf(id, GL_SPOT_EXPONENT, std::clamp(light.falloff, 0.0f, 128.0f));
            } else {
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            }
        }
        glEnable(id);
    }
}

void CGLDevice::ApplyPoints(bool points)
{
    const bool sprites = points && renderStates_[size_t(RenderState::PointSpriteEnable)] != 0;
    float size = std::max(FloatBits(renderStates_[size_t(RenderState::PointSize)]), 0.0f);
    const float minimum = std::max(FloatBits(renderStates_[size_t(RenderState::PointSizeMin)]), 0.0f);
    if (points && renderStates_[size_t(RenderState::PointScaleEnable)] != 0) {
        // Scaled points are sized in world units seen at distance 1 over the frame's height.
        size *= float(height_);
        const GLfloat factors[3] = {FloatBits(renderStates_[size_t(RenderState::PointScaleA)]),
                                    FloatBits(renderStates_[size_t(RenderState::PointScaleB)]),
                                    FloatBits(renderStates_[size_t(RenderState::PointScaleC)])};
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, factors);
    } else {
        const GLfloat constant[3] = {1.0f, 0.0f, 0.0f};
        // Factors 1, 0, 0 make GL's attenuation 1, so the size stays as set.
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, constant);
    }
    glPointParameterf(GL_POINT_SIZE_MIN, minimum);
    // Never below one pixel, e.g. a size of 0 draws at 1.
    glPointSize(std::max(size, 1.0f));
    // Coordinate replacement is set per unit; only unit 0 gets it.
    glActiveTexture(GL_TEXTURE0);
    if (sprites) {
        glEnable(GL_POINT_SPRITE);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    } else {
        glDisable(GL_POINT_SPRITE);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_FALSE);
    }
}

void CGLDevice::ReadLimits()
{
    // These fixed-function limits bound the loops over lights, texture units and coordinate sets.
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights_);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &textureUnits_);
    glGetIntegerv(GL_MAX_TEXTURE_COORDS, &texCoordUnits_);
    baseVertex_ = epoxy_gl_version() >= 32 || epoxy_has_gl_extension("GL_ARB_draw_elements_base_vertex");
    const bool bgra = epoxy_gl_version() >= 32 || epoxy_has_gl_extension("GL_ARB_vertex_array_bgra");
    const bool buffers = epoxy_gl_version() >= 15 || epoxy_has_gl_extension("GL_ARB_vertex_buffer_object");
    // Without BGRA colour arrays, buffer objects or base-vertex draws the buffer path cannot run,
    // so vertices are unpacked on the CPU instead.
    if (!bgra || !buffers || !baseVertex_)
        clientArrays_ = true;
    // The stream buffers are made once, and only for the buffer path; a later call finds them
    // made.
    if (!clientArrays_ && !streamVertices_) {
        glGenBuffers(1, &streamVertices_);
        glGenBuffers(1, &streamIndices_);
    }
}

void CGLDevice::ConfigurePacing(const PresentParams &params)
{
    // Immediate presentation, or presentation UnpacedPresentation reports as unpaced, turns off
    // both swap sync and pacing.
    if (UnpacedPresentation() || params.presentationInterval == PresentInterval::Immediate) {
        SDL_GL_SetSwapInterval(0);
        pacer_.Start(CFramePacer::Mode::Off);
        return;
    }
    SDL_DisplayMode mode {};
    const int display = SDL_GetWindowDisplayIndex(context_->window);
    // A display whose refresh rate cannot be read gives the pacer 0.
    const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0;
    pacer_.SetRefreshRate(known ? uint32_t(mode.refresh_rate) : 0);
    // Adaptive first: a late frame shows at once instead of waiting a whole refresh.
    const bool vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    // Probe when either swap interval took, else Sleep.
    pacer_.Start(vsync ? CFramePacer::Mode::Probe : CFramePacer::Mode::Sleep);
}

GLStageZero CGLDevice::StageZero() const
{
    // As the combiner runs stage 0: an empty stage samples white, so only a disabled one samples
    // nothing; the alpha comes from the arguments the alpha operation reads.
    const uint32_t *v = stages_[0].values;
    GLStageZero stage;
    // e.g. AlphaOp SelectArg1 with AlphaArg1 Texture gives texture alpha only; Modulate of Texture
    // and Diffuse gives both.
    stage.textured = v[size_t(TextureStageState::ColorOp)] != uint32_t(TextureOp::Disable);
    const uint32_t op = v[size_t(TextureStageState::AlphaOp)];
    const uint32_t arg1 = v[size_t(TextureStageState::AlphaArg1)], arg2 = v[size_t(TextureStageState::AlphaArg2)];
    const auto reads = [](uint32_t arg, uint32_t what) { return arg == what; };
    const uint32_t texture = uint32_t(TextureArg::Texture);
    const uint32_t diffuse = uint32_t(TextureArg::Diffuse), current = uint32_t(TextureArg::Current);
    // A disabled stage, or one with alpha off, passes the vertex alpha.
    if (!stage.textured || op == uint32_t(TextureOp::Disable)) {
        stage.textureAlpha = false;
        stage.vertexAlpha = true;
    } else if (op == uint32_t(TextureOp::SelectArg1) || op == uint32_t(TextureOp::SelectArg2)) {
        const uint32_t arg = op == uint32_t(TextureOp::SelectArg1) ? arg1 : arg2;
        stage.textureAlpha = reads(arg, texture);
        stage.vertexAlpha = reads(arg, diffuse) || reads(arg, current);
    } else {
        stage.textureAlpha = reads(arg1, texture) || reads(arg2, texture);
        stage.vertexAlpha = reads(arg1, diffuse) || reads(arg1, current) || reads(arg2, diffuse) || reads(arg2, current);
    }
    return stage;
}

void CGLDevice::PrepareDraw(PrimitiveType type, bool screen, bool hasNormal, bool hasDiffuse)
{
    // Every draw binds the frame and its viewport, so it never depends on what another pass left
    // bound.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, GLsizei(width_), GLsizei(height_));
    if (screen) {
        // Pre-transformed vertices are never lit.
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        ScreenProjection();
    } else {
        WorldProjection(hasNormal, hasDiffuse);
    }
    // Stages go after the projection and before points; ApplyPoints works on unit 0, which
    // ApplyStages leaves active.
    ApplyStages();
    ApplyPoints(type == PrimitiveType::PointList);
    // Pre-transformed vertices skip vertex shading, as they skip the fixed transforms.
    GLVertexLighting lighting;
    lighting.lit = !screen && renderStates_[size_t(RenderState::Lighting)] != 0;
    lighting.colourMaterial = hasDiffuse;
    lighting.normals = hasNormal;
    // A light past any of the three limits stays off in the vertex lighting description.
    for (uint32_t i = 0; i < GLVertexLighting::kLights && i < kMaxLights && GLint(i) < maxLights_; ++i)
        lighting.lights[i] = lightEnabled_[i];
    // Screen-space vertices drop the vertex shader but keep the pixel shader; both constant sets
    // go with every draw.
    shaders_->Use(screen ? 0 : vertexShaderId_, pixelShaderId_, vsConstants_, psConstants_, StageZero(), lighting);
}

Result CGLDevice::Submit(PrimitiveType type, uint32_t primitiveCount, const std::vector<uint32_t> *indices)
{
    if (!MakeCurrent(*context_))
        return Result::DeviceLost;
    // Uses arrays_, filled just before by UnpackVertices, as client-side pointers.
    const GLVertexArrays &a = arrays_;
    PrepareDraw(type, a.screen, a.hasNormal, a.hasDiffuse);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, a.positions.data());
    if (a.hasNormal) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, a.normals.data());
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        // Without normals the current normal is zero, so only ambient and emissive light reaches
        // the vertices.
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, a.colors.data());
    const GLint units = texCoordUnits_;
    for (uint32_t unit = 0; unit < kMaxTextureStages && GLint(unit) < units; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        // The low 16 bits of TexCoordIndex pick the set; the higher bits are not read.
        const uint32_t set = stages_[unit].values[size_t(TextureStageState::TexCoordIndex)] & 0xFFFF;
        // A unit whose set the vertices lack gets the constant coordinate 0, 0, 0, 1.
        if (set < a.texSets) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            // Sets interleave as pairs of floats, 8 bytes each; e.g. with 2 sets the stride is 16
            // and set 1 starts 2 floats in.
            glTexCoordPointer(2, GL_FLOAT, GLsizei(a.texSets * 8), a.texCoords.data() + size_t(set) * 2);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glMultiTexCoord4f(GL_TEXTURE0 + unit, 0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    GLVertexSource source;
    source.position = a.positions.data();
    source.normal = a.hasNormal ? a.normals.data() : nullptr;
    source.color = a.colors.data();
    source.tex = a.texCoords.data();
    source.texStride = GLsizei(a.texSets * 8);
    source.texSets = a.texSets;
    shaders_->BindInputs(source);
    const uint32_t count = VertexCountOf(type, primitiveCount);
    CountDraw(type, primitiveCount);
    if (indices)
        glDrawElements(PrimitiveOf(type), GLsizei(count), GL_UNSIGNED_INT, indices->data());
    else
        glDrawArrays(PrimitiveOf(type), 0, GLsizei(count));
    shaders_->Finish();
    // Every array is switched off again, so the next draw, on either path, starts with none
    // enabled.
    for (uint32_t unit = 0; unit < kMaxTextureStages && GLint(unit) < units; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    return Result::Ok;
}

Result CGLDevice::SetVertexShader(CDeviceVertexShader *shader)
{
    auto *gl = dynamic_cast<CGLVertexShader *>(shader);
    if (shader && !gl)
        return Result::InvalidCall;
    // Only the shader's id is kept; PrepareDraw hands it to the shader programs.
    vertexShaderId_ = gl ? gl->Object().Id() : 0;
    return Result::Ok;
}

Result CGLDevice::SetPixelShader(CDevicePixelShader *shader)
{
    auto *gl = dynamic_cast<CGLPixelShader *>(shader);
    if (shader && !gl)
        return Result::InvalidCall;
    pixelShaderId_ = gl ? gl->Object().Id() : 0;
    return Result::Ok;
}

Result CGLDevice::CreateVertexDeclaration(const VertexElement *elements, uint32_t count,
                                          std::unique_ptr<CDeviceVertexDeclaration> &out)
{
    out.reset();
    uint32_t format = 0;
    // A declaration is kept as the equivalent FVF code; one FVFOfDeclaration cannot express is
    // refused.
    if (!elements || !FVFOfDeclaration(elements, count, format))
        return Result::InvalidCall;
    out = std::make_unique<CGLVertexDeclaration>(format);
    return Result::Ok;
}

Result CGLDevice::SetVertexDeclaration(CDeviceVertexDeclaration *declaration)
{
    auto *gl = dynamic_cast<CGLVertexDeclaration *>(declaration);
    if (declaration && !gl)
        return Result::InvalidCall;
    // Null leaves the last FVF in place.
    if (gl)
        fvf_ = gl->GetFVF();
    return Result::Ok;
}

Result CGLDevice::CreateVertexShader(const void *code, uint32_t bytes, std::unique_ptr<CDeviceVertexShader> &out)
{
    out.reset();
    std::unique_ptr<CGLShaderObject> object;
    const Result result = CGLShaderPrograms::Create(shaders_, ShaderStage::Vertex, code, bytes, object);
    if (Succeeded(result))
        out = std::make_unique<CGLVertexShader>(std::move(object));
    return result;
}

Result CGLDevice::CreatePixelShader(const void *code, uint32_t bytes, std::unique_ptr<CDevicePixelShader> &out)
{
    out.reset();
    std::unique_ptr<CGLShaderObject> object;
    const Result result = CGLShaderPrograms::Create(shaders_, ShaderStage::Pixel, code, bytes, object);
    if (Succeeded(result))
        out = std::make_unique<CGLPixelShader>(std::move(object));
    return result;
}

Result CGLDevice::SetVertexShaderConstantF(uint32_t start, const float *data, uint32_t count)
{
    // Checking count against the room left after start cannot overflow as start + count could;
    // each constant is 4 floats, 16 bytes, e.g. start 2 and count 3 fill slots 2 to 4.
    if (!data || start >= kMaxShaderConstants || count > kMaxShaderConstants - start)
        return Result::InvalidCall;
    std::memcpy(vsConstants_[start], data, size_t(count) * 16);
    return Result::Ok;
}

Result CGLDevice::SetPixelShaderConstantF(uint32_t start, const float *data, uint32_t count)
{
    if (!data || start >= kMaxShaderConstants || count > kMaxShaderConstants - start)
        return Result::InvalidCall;
    std::memcpy(psConstants_[start], data, size_t(count) * 16);
    return Result::Ok;
}

bool CGLDevice::Stream(GLenum target, const void *data, uint32_t bytes, uintptr_t &offset)
{
    if (bytes == 0 || bytes > kMaxBufferLength)
        return false;
    CStreamRing &ring = target == GL_ARRAY_BUFFER ? vertexRing_ : indexRing_;
    // Reserve picks where in the ring the bytes go; when it calls for orphaning, the whole
    // capacity gets new storage before the write.
    const CStreamRing::Slot slot = ring.Reserve(bytes);
    glBindBuffer(target, target == GL_ARRAY_BUFFER ? streamVertices_ : streamIndices_);
    // Orphaning: the driver gives fresh storage; draws still reading the old one keep it.
    if (slot.orphan)
        glBufferData(target, GLsizeiptr(ring.Capacity()), nullptr, GL_STREAM_DRAW);
    glBufferSubData(target, GLintptr(slot.offset), GLsizeiptr(bytes), data);
    offset = slot.offset;
    ++streamCounters_.uploads;
    streamCounters_.bytes += bytes;
    // Allocations is recomputed from both rings, not added to.
    streamCounters_.allocations = vertexRing_.Allocations() + indexRing_.Allocations();
    return true;
}

Result CGLDevice::SubmitBuffer(PrimitiveType type, uint32_t primitiveCount, GLuint buffer, uintptr_t base,
                               uint32_t stride, const GLVertexLayout &l, const IndexSource *indices)
{
    PrepareDraw(type, l.screen, l.hasNormal, l.hasDiffuse);
    // With a buffer bound, GL reads attribute pointers as byte offsets into it: base plus the
    // attribute's offset within a vertex.
    const auto at = [base](uint32_t offset) { return reinterpret_cast<const void *>(base + offset); };
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, GLsizei(stride), at(0));
    if (l.hasNormal) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, GLsizei(stride), at(l.normal));
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    if (l.hasDiffuse) {
        // The colour is stored as A8R8G8B8, bytes B, G, R, A: GL reads that order directly.
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(stride), at(l.diffuse));
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        // Vertices without colour draw in opaque white.
        glColor4ub(255, 255, 255, 255);
    }
    const GLint units = texCoordUnits_;
    for (uint32_t unit = 0; unit < kMaxTextureStages && GLint(unit) < units; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        const uint32_t set = stages_[unit].values[size_t(TextureStageState::TexCoordIndex)] & 0xFFFF;
        if (set < l.texSets) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            // Sets sit 8 bytes apart from the layout's first, e.g. set 1 at l.tex + 8.
            glTexCoordPointer(2, GL_FLOAT, GLsizei(stride), at(l.tex + set * 8));
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glMultiTexCoord4f(GL_TEXTURE0 + unit, 0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    GLVertexSource source;
    source.position = at(0);
    source.positionStride = source.normalStride = source.colorStride = source.texStride = GLsizei(stride);
    source.normal = l.hasNormal ? at(l.normal) : nullptr;
    source.color = l.hasDiffuse ? at(l.diffuse) : nullptr;
    source.colorBgra = true;
    source.tex = at(l.tex);
    source.texSets = l.texSets;
    shaders_->BindInputs(source);
    const uint32_t count = VertexCountOf(type, primitiveCount);
    CountDraw(type, primitiveCount);
    if (indices) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->buffer);
        // GL adds baseVertex to each index it reads, without rewriting the buffer.
        glDrawElementsBaseVertex(PrimitiveOf(type), GLsizei(count), indices->type,
                                 reinterpret_cast<const void *>(indices->offset), indices->baseVertex);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else {
        glDrawArrays(PrimitiveOf(type), 0, GLsizei(count));
    }
    shaders_->Finish();
    // The array target is unbound before any client-array draw, whose pointers GL would otherwise
    // read as offsets into this buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (uint32_t unit = 0; unit < kMaxTextureStages && GLint(unit) < units; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    return Result::Ok;
}

Result CGLDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices, uint32_t stride)
{
    if (!vertices || primitiveCount == 0)
        return Result::InvalidCall;
    const uint32_t count = VertexCountOf(type, primitiveCount);
    if (!clientArrays_) {
        GLVertexLayout layout;
        // A 64-bit product, so count times stride cannot wrap before the length check.
        const uint64_t bytes = uint64_t(count) * stride;
        if (!LayoutOf(fvf_, stride, layout) || bytes > kMaxBufferLength)
            return Result::InvalidCall;
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        uintptr_t offset = 0;
        // The caller's vertices are copied into the stream ring and drawn from there, so the draw
        // does not read the caller's memory.
        if (!Stream(GL_ARRAY_BUFFER, vertices, uint32_t(bytes), offset))
            return Result::InvalidCall;
        return SubmitBuffer(type, primitiveCount, streamVertices_, offset, stride, layout, nullptr);
    }
    if (!UnpackVertices(fvf_, static_cast<const uint8_t *>(vertices), count, stride, arrays_))
        return Result::InvalidCall;
    return Submit(type, primitiveCount, nullptr);
}

Result CGLDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    // The stream must still be registered with the device, unlocked and given a stride.
    if (!buffers_->Contains(stream_) || stream_->Bytes().IsLocked() || streamStride_ == 0 || primitiveCount == 0)
        return Result::InvalidCall;
    const uint32_t count = VertexCountOf(type, primitiveCount);
    // e.g. offset 0, start vertex 10, stride 32 and a 3-vertex list: first is 320, and 320 + 96 =
    // 416 bytes must fit the buffer.
    const uint64_t first = streamOffset_ + uint64_t(startVertex) * streamStride_;
    if (first + uint64_t(count) * streamStride_ > stream_->GetLength())
        return Result::InvalidCall;
    // The buffer path needs a GL object with a name; otherwise the memory copy is unpacked.
    auto *gl = clientArrays_ ? nullptr : dynamic_cast<CGLVertexBuffer *>(stream_);
    if (gl && gl->Name()) {
        GLVertexLayout layout;
        if (!LayoutOf(fvf_, streamStride_, layout))
            return Result::InvalidCall;
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        return SubmitBuffer(type, primitiveCount, gl->Name(), uintptr_t(first), streamStride_, layout, nullptr);
    }
    if (!UnpackVertices(fvf_, stream_->Bytes().Data() + first, count, streamStride_, arrays_))
        return Result::InvalidCall;
    return Submit(type, primitiveCount, nullptr);
}

Result CGLDevice::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                       uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount)
{
    if (!buffers_->Contains(stream_) || stream_->Bytes().IsLocked() || !buffers_->Contains(indices_) ||
        indices_->Bytes().IsLocked() || streamStride_ == 0 || primitiveCount == 0 || vertexCount == 0)
        return Result::InvalidCall;
    const uint32_t indexSize = IndexSize(indices_->GetFormat());
    const uint32_t count = VertexCountOf(type, primitiveCount);
    // e.g. startIndex 6 and 6 indices of 2 bytes need (6 + 6) * 2 = 24 bytes.
    if ((uint64_t(startIndex) + count) * indexSize > indices_->GetLength())
        return Result::InvalidCall;
    // Only vertices minIndex .. minIndex + vertexCount - 1 count as given.
    const uint64_t first = streamOffset_ + uint64_t(minIndex) * streamStride_;
    if (first + uint64_t(vertexCount) * streamStride_ > stream_->GetLength())
        return Result::InvalidCall;
    auto *glVertices = clientArrays_ ? nullptr : dynamic_cast<CGLVertexBuffer *>(stream_);
    auto *glIndices = clientArrays_ ? nullptr : dynamic_cast<CGLIndexBuffer *>(indices_);
    if (glVertices && glIndices && glVertices->Name() && glIndices->Name()) {
        GLVertexLayout layout;
        if (!LayoutOf(fvf_, streamStride_, layout))
            return Result::InvalidCall;
        // Indices that reach outside the vertices given draw nothing. When every index of the
        // buffer lies inside, the drawn ones need no reading.
        const int64_t low = int64_t(glIndices->MinIndex()) + baseVertex;
        const int64_t high = int64_t(glIndices->MaxIndex()) + baseVertex;
        // Otherwise ReadIndices reads the drawn indices, and a false result refuses the draw.
        if ((low < int64_t(minIndex) || high >= int64_t(minIndex) + vertexCount) &&
            !ReadIndices(indices_->Bytes().Data() + size_t(startIndex) * indexSize, indices_->GetFormat(), count,
                         baseVertex, minIndex, vertexCount, indexScratch_))
            return Result::InvalidCall;
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        IndexSource source;
        source.buffer = glIndices->Name();
        source.type = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        source.offset = uintptr_t(startIndex) * indexSize;
        source.baseVertex = baseVertex;
        // The vertex pointers start at the stream offset, not at minIndex; GL adds baseVertex to
        // each index and reads the vertex there.
        return SubmitBuffer(type, primitiveCount, glVertices->Name(), streamOffset_, streamStride_, layout, &source);
    }
    // Indices that reach outside the vertices given draw nothing.
    if (!ReadIndices(indices_->Bytes().Data() + size_t(startIndex) * indexSize, indices_->GetFormat(), count,
                     baseVertex, minIndex, vertexCount, indexScratch_))
        return Result::InvalidCall;
    if (!UnpackVertices(fvf_, stream_->Bytes().Data() + first, vertexCount, streamStride_, arrays_))
        return Result::InvalidCall;
    return Submit(type, primitiveCount, &indexScratch_);
}

Result CGLDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                         uint32_t primitiveCount, const void *indices, IndexFormat indexFormat,
                                         const void *vertices, uint32_t stride)
{
    if (!indices || !vertices || primitiveCount == 0 || vertexCount == 0)
        return Result::InvalidCall;
    const uint32_t count = VertexCountOf(type, primitiveCount);
    // The caller's indices are read into indexScratch_ as 4-byte values, with no base vertex
    // added.
    if (!ReadIndices(static_cast<const uint8_t *>(indices), indexFormat, count, 0, minIndex, vertexCount,
                     indexScratch_))
        return Result::InvalidCall;
    // Only vertexCount vertices from minIndex on are copied or unpacked.
    const uint8_t *from = static_cast<const uint8_t *>(vertices) + size_t(minIndex) * stride;
    if (!clientArrays_) {
        GLVertexLayout layout;
        const uint64_t bytes = uint64_t(vertexCount) * stride;
        // The scratch indices are 4 bytes each whatever the caller's format, hence count * 4.
        if (!LayoutOf(fvf_, stride, layout) || bytes > kMaxBufferLength || uint64_t(count) * 4 > kMaxBufferLength)
            return Result::InvalidCall;
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        uintptr_t vertexOffset = 0;
        IndexSource source;
        if (!Stream(GL_ARRAY_BUFFER, from, uint32_t(bytes), vertexOffset) ||
            !Stream(GL_ELEMENT_ARRAY_BUFFER, indexScratch_.data(), uint32_t(count * 4), source.offset))
            return Result::InvalidCall;
        source.buffer = streamIndices_;
        source.type = GL_UNSIGNED_INT;
        return SubmitBuffer(type, primitiveCount, streamVertices_, vertexOffset, stride, layout, &source);
    }
    if (!UnpackVertices(fvf_, from, vertexCount, stride, arrays_))
        return Result::InvalidCall;
    return Submit(type, primitiveCount, &indexScratch_);
}

Result CGLDevice::UpdateSurface(CDeviceSurface *source, const Rect *sourceRect, CDeviceSurface *target,
                                const Point *targetPoint)
{
    auto *from = dynamic_cast<CMemorySurface *>(source);
    // Only a memory surface onto the back buffer; it must sit in system memory and share the back
    // buffer's format.
    if (!from || target != backBuffer_.get() || !backBuffer_)
        return Result::InvalidCall;
    const SurfaceDesc fromDesc = from->GetDesc();
    if (fromDesc.pool != Pool::SystemMem || fromDesc.format != backBuffer_->GetDesc().format)
        return Result::InvalidCall;
    Rect area{0, 0, int32_t(fromDesc.width), int32_t(fromDesc.height)};
    if (sourceRect)
        area = *sourceRect;
    // Without a target point the area lands where it came from.
    const Point at = targetPoint ? *targetPoint : Point{area.left, area.top};
    // e.g. a 100x50 area placed at 600, 450 on a 640x480 frame is refused, since 600 + 100 > 640.
    if (area.left < 0 || area.top < 0 || area.right > int32_t(fromDesc.width) || area.bottom > int32_t(fromDesc.height) ||
        area.left >= area.right || area.top >= area.bottom || at.x < 0 || at.y < 0 ||
        uint32_t(at.x + (area.right - area.left)) > width_ || uint32_t(at.y + (area.bottom - area.top)) > height_)
        return Result::InvalidCall;
    if (!MakeCurrent(*context_))
        return Result::DeviceLost;
    const uint32_t w = uint32_t(area.right - area.left), h = uint32_t(area.bottom - area.top);
    const CPixelBlock &block = from->Pixels();
    const uint32_t bpp = BytesPerPixel(fromDesc.format);
    const uint8_t *first = block.Data() + size_t(area.top) * size_t(block.Pitch()) + size_t(area.left) * bpp;
    // A background is copied every frame but changes seldom: its pixels are looked at again only
    // after a write, and opaque 32-bit ones go to GL without a copy.
    auto *counted = dynamic_cast<CGLSurface *>(from);
    SurfaceCopy &copy = surfaceCopy_;
    // Same surface, no unlock since, same area: the opaque finding and converted pixels from last
    // time still hold.
    const bool seen = counted && copy.id == counted->Id() && copy.version == counted->Version() &&
                      copy.area.left == area.left && copy.area.top == area.top && copy.area.right == area.right &&
                      copy.area.bottom == area.bottom;
    if (!seen) {
        // A surface that does not count its writes records id 0, which no counted surface has, so
        // it is looked at on every call.
        copy.id = counted ? counted->Id() : 0;
        copy.version = counted ? counted->Version() : 0;
        copy.area = area;
        copy.pixels.clear();
        copy.opaque = false;
        // Only 32-bit pixels can go to GL as they are; every other format is converted.
        if (fromDesc.format == Format::A8R8G8B8 || fromDesc.format == Format::X8R8G8B8) {
            copy.opaque = true;
            for (uint32_t y = 0; y < h && copy.opaque; ++y) {
                const uint8_t *row = first + size_t(y) * size_t(block.Pitch());
                for (uint32_t x = 0; x < w; ++x)
                    if (row[size_t(x) * 4 + 3] != 0xFF) {
                        copy.opaque = false;
                        break;
                    }
            }
        }
    }
    const void *upload = first;
    if (!copy.opaque) {
        // An uncounted surface is converted on every call; a counted one reuses its conversion
        // until its version or area changes.
        if (copy.pixels.empty() || !counted) {
            copy.pixels.resize(size_t(w) * h);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    copy.pixels[size_t(y) * w + x] =
                        LoadPixel(first + size_t(y) * size_t(block.Pitch()) + size_t(x) * bpp, fromDesc.format) |
                        0xFF000000u;
        }
        upload = copy.pixels.data();
    }
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    // For the direct upload the row length, in pixels, lets GL step over the surface's pitch, e.g.
    // a pitch of 2560 bytes gives 640.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (copy.opaque)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(block.Pitch() / 4));
    glTexSubImage2D(GL_TEXTURE_2D, 0, at.x, at.y, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, upload);
    // Row length back to 0, so later uploads read packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    stagesDirty_ = true; // the binding of the active unit changed
    return Result::Ok;
}

void CGLDevice::CaptureForScreenshot()
{
    // The frame is captured on every present; only the file writes are spaced out.
    if (!Succeeded(ReadBackBuffer(lastFrame_)))
        return;
    lastFrameSaved_ = false;
    const uint32_t now = TimeMs();
    // Written a few times a second at most, so a run that is stopped from outside leaves a recent frame.
    if (!savedOnce_ || now - lastSaveMs_ >= 250)
        SaveLastFrame();
}

void CGLDevice::SaveLastFrame()
{
    const std::string temporary = screenshotPath_ + ".part";
    // Written beside the target and renamed over it, so the target is replaced by a finished
    // image; after a failure the flag stays false and the destructor tries again.
    if (WritePng(temporary, lastFrame_) && std::rename(temporary.c_str(), screenshotPath_.c_str()) == 0) {
        lastFrameSaved_ = true;
        savedOnce_ = true;
        lastSaveMs_ = TimeMs();
    }
}

} // namespace

Result CreateGLDevice(std::shared_ptr<GLContextState> context, CNativeWindow *window, Format displayFormat,
                      const PresentParams &params, std::unique_ptr<CDisplayDevice> &out)
{
    // A device whose Init fails is destroyed here and out keeps what it held.
    auto device = std::make_unique<CGLDevice>(std::move(context), window, displayFormat);
    const Result result = device->Init(params);
    if (!Succeeded(result))
        return result;
    out = std::move(device);
    return Result::Ok;
}

} // namespace qim::platform
