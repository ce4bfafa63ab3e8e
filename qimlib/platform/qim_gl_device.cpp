// epoxy must come before SDL so that SDL's own GL declarations stay out.
#include <epoxy/gl.h>

#include "platform/qim_gl_device.h"

#include "platform/qim_clock.h"
#include "platform/qim_display_system.h"
#include "platform/qim_gl_vertices.h"
#include "platform/qim_memory_buffer.h"
#include "platform/qim_memory_surface.h"
#include "platform/qim_pixels.h"
#include "platform/qim_window_sdl.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>

namespace qim::platform {

struct GLContextState {
    SDL_GLContext context = nullptr;
    SDL_Window *window = nullptr;
    bool alive = false;
};

namespace {

constexpr uint32_t kMaxSide = 16384;

// Mesa's driver must stay loaded until exit: unloading it hides its allocations from the leak checker.
int PinDriver(dl_phdr_info *info, size_t, void *)
{
    const char *name = info->dlpi_name;
    if (name && *name &&
        (std::strstr(name, "_dri.so") || std::strstr(name, "libGLX_mesa") || std::strstr(name, "libEGL_mesa") ||
         std::strstr(name, "libgallium")))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

bool MakeCurrent(const GLContextState &state)
{
    return state.alive && SDL_GL_GetCurrentContext() == state.context
               ? true
               : state.alive && SDL_GL_MakeCurrent(state.window, state.context) == 0;
}

struct GLFormat {
    GLint internalFormat;
    GLenum format;
    GLenum type;
};

bool GLFormatOf(Format format, GLFormat &out)
{
    switch (format) {
    case Format::A8R8G8B8: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
    case Format::X8R8G8B8: out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
    case Format::R5G6B5: out = {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
    case Format::X1R5G5B5: out = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    default: return false;
    }
}

GLenum CompareOf(uint32_t value)
{
    switch (CompareFunc(value)) {
    case CompareFunc::Never: return GL_NEVER;
    case CompareFunc::Less: return GL_LESS;
    case CompareFunc::Equal: return GL_EQUAL;
    case CompareFunc::LessEqual: return GL_LEQUAL;
    case CompareFunc::Greater: return GL_GREATER;
    case CompareFunc::NotEqual: return GL_NOTEQUAL;
    case CompareFunc::GreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum BlendOf(uint32_t value)
{
    switch (Blend(value)) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

float FloatBits(uint32_t value)
{
    float result;
    std::memcpy(&result, &value, 4);
    return result;
}

Matrix Multiply(const Matrix &a, const Matrix &b)
{
    Matrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    return out;
}

// Applied after the engine's projection: rows are stored top first, so y turns over, and depth
// 0..1 becomes GL's -1..1 (z' = 2z - w).
Matrix GLClipFromEngineClip()
{
    Matrix flip;
    flip.m[1][1] = -1.0f;
    flip.m[2][2] = 2.0f;
    flip.m[3][2] = -1.0f;
    return flip;
}

void ColorOf(uint32_t argb, GLfloat out[4])
{
    out[0] = ((argb >> 16) & 0xFF) / 255.0f;
    out[1] = ((argb >> 8) & 0xFF) / 255.0f;
    out[2] = (argb & 0xFF) / 255.0f;
    out[3] = ((argb >> 24) & 0xFF) / 255.0f;
}

GLenum PrimitiveOf(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

class CGLTexture : public CMemoryTexture {
public:
    CGLTexture(std::shared_ptr<GLContextState> context, uint32_t width, uint32_t height, uint32_t levels,
               Format format, Pool pool)
        : CMemoryTexture(width, height, levels, format, pool), context_(std::move(context))
    {
        GLFormat gl {};
        if (!GLFormatOf(format, gl) || !MakeCurrent(*context_))
            return;
        glGenTextures(1, &name_);
        glBindTexture(GL_TEXTURE_2D, name_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (uint32_t i = 0; i < GetLevelCount(); ++i) {
            const CPixelBlock &level = Level(i);
            glTexImage2D(GL_TEXTURE_2D, GLint(i), gl.internalFormat, GLsizei(level.Width()), GLsizei(level.Height()), 0,
                         gl.format, gl.type, level.Data());
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(GetLevelCount() - 1));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    ~CGLTexture() override
    {
        if (name_ && MakeCurrent(*context_))
            glDeleteTextures(1, &name_);
    }
    GLuint Name() const { return name_; }

protected:
    void OnLevelChanged(uint32_t index) override
    {
        GLFormat gl {};
        const CPixelBlock &level = Level(index);
        if (!name_ || !GLFormatOf(level.GetFormat(), gl) || !MakeCurrent(*context_))
            return;
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, name_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, GLint(index), 0, 0, GLsizei(level.Width()), GLsizei(level.Height()), gl.format,
                        gl.type, level.Data());
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    }

private:
    std::shared_ptr<GLContextState> context_;
    GLuint name_ = 0;
};

// The back buffer as a surface: a target for copies, not lockable.
class CGLBackBuffer : public CDeviceSurface {
public:
    CGLBackBuffer(uint32_t width, uint32_t height, Format format) : desc_{format, Pool::Default, width, height} {}
    SurfaceDesc GetDesc() const override { return desc_; }
    Result LockRect(LockedRect &, const Rect *, uint32_t) override { return Result::InvalidCall; }
    Result UnlockRect() override { return Result::InvalidCall; }

private:
    SurfaceDesc desc_;
};

struct StageState {
    uint32_t values[size_t(TextureStageState::Count)] = {};
    uint32_t sampler[size_t(SamplerState::Count)] = {};
    GLuint texture = 0;
};

class CGLDevice : public CDisplayDevice {
public:
    CGLDevice(std::shared_ptr<GLContextState> context, CNativeWindow *window, Format displayFormat)
        : context_(std::move(context)), window_(window), displayFormat_(displayFormat)
    {
        if (const char *path = std::getenv("QIM_SCREENSHOT"); path && *path)
            screenshotPath_ = path;
    }
    ~CGLDevice() override
    {
        if (!screenshotPath_.empty() && !lastFrame_.Empty() && !lastFrameSaved_)
            SaveLastFrame();
        backBuffer_.reset();
        DestroyTargets();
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
        const Result result = CreateTargets(params);
        if (!Succeeded(result))
            return result;
        ResetState();
        return Result::Ok;
    }

    Result TestCooperativeLevel() override { return context_->alive ? Result::Ok : Result::DeviceLost; }

    Result Reset(PresentParams &params) override
    {
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        DestroyTargets();
        const Result result = CreateTargets(params);
        if (Succeeded(result))
            ResetState();
        return result;
    }

    Result BeginScene() override
    {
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
        if (!screenshotPath_.empty())
            CaptureForScreenshot();
        int vx, vy, vw, vh, dw, dh;
        window_->GetFrameViewport(vx, vy, vw, vh);
        window_->GetDrawableSize(dw, dh);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, dw, dh);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const bool sameSize = uint32_t(vw) == width_ && uint32_t(vh) == height_;
        // Rows are stored top first; the window's first row is its bottom one.
        glBlitFramebuffer(0, 0, GLint(width_), GLint(height_), vx, vy + vh, vx + vw, vy, GL_COLOR_BUFFER_BIT,
                          sameSize ? GL_NEAREST : GL_LINEAR);
        SDL_GL_SwapWindow(context_->window);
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
            glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                         ((color >> 24) & 0xFF) / 255.0f);
            mask |= GL_COLOR_BUFFER_BIT;
        }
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
        glDepthMask(renderStates_[size_t(RenderState::ZWriteEnable)] ? GL_TRUE : GL_FALSE);
        return Result::Ok;
    }

    Result SetRenderState(RenderState state, uint32_t value) override
    {
        if (size_t(state) >= size_t(RenderState::Count))
            return Result::InvalidCall;
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        renderStates_[size_t(state)] = value;
        Apply(state);
        return Result::Ok;
    }

    Result SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) override
    {
        if (sampler >= kMaxTextureStages || size_t(state) >= size_t(SamplerState::Count))
            return Result::InvalidCall;
        stages_[sampler].sampler[size_t(state)] = value;
        return Result::Ok;
    }

    Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override
    {
        if (stage >= kMaxTextureStages || size_t(state) >= size_t(TextureStageState::Count))
            return Result::InvalidCall;
        stages_[stage].values[size_t(state)] = value;
        return Result::Ok;
    }

    Result SetTexture(uint32_t stage, CDeviceTexture *texture) override
    {
        if (stage >= kMaxTextureStages)
            return Result::InvalidCall;
        auto *gl = dynamic_cast<CGLTexture *>(texture);
        if (texture && !gl)
            return Result::InvalidCall;
        stages_[stage].texture = gl ? gl->Name() : 0;
        return Result::Ok;
    }

    Result SetStreamSource(uint32_t stream, CDeviceVertexBuffer *buffer, uint32_t offset, uint32_t stride) override
    {
        auto *memory = dynamic_cast<CMemoryVertexBuffer *>(buffer);
        if (stream != 0 || (buffer && !buffers_->Contains(memory)))
            return Result::InvalidCall;
        stream_ = memory;
        streamOffset_ = offset;
        streamStride_ = stride;
        return Result::Ok;
    }

    Result SetFVF(uint32_t format) override
    {
        fvf_ = format;
        return Result::Ok;
    }

    Result SetVertexShader(CDeviceVertexShader *shader) override
    {
        return shader == nullptr ? Result::Ok : Result::InvalidCall;
    }

    Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices, uint32_t stride) override;

    Result SetTransform(TransformState state, const Matrix &matrix) override
    {
        if (size_t(state) > size_t(TransformState::Projection))
            return Result::InvalidCall;
        transforms_[size_t(state)] = matrix;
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
        lights_[index] = light;
        return Result::Ok;
    }

    Result LightEnable(uint32_t index, bool enable) override
    {
        if (index >= kMaxLights)
            return Result::InvalidCall;
        lightEnabled_[index] = enable;
        return Result::Ok;
    }

    Result SetMaterial(const Material &material) override
    {
        material_ = material;
        return Result::Ok;
    }

    Result CreateVertexBuffer(uint32_t length, uint32_t, uint32_t format, Pool,
                              std::unique_ptr<CDeviceVertexBuffer> &out) override
    {
        out.reset();
        if (length == 0 || length > kMaxBufferLength)
            return Result::InvalidCall;
        out = std::make_unique<CMemoryVertexBuffer>(buffers_, length, format);
        return Result::Ok;
    }

    Result CreateIndexBuffer(uint32_t length, uint32_t, IndexFormat format, Pool,
                             std::unique_ptr<CDeviceIndexBuffer> &out) override
    {
        out.reset();
        if (length == 0 || length > kMaxBufferLength)
            return Result::InvalidCall;
        out = std::make_unique<CMemoryIndexBuffer>(buffers_, length, format);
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
        if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || !GLFormatOf(format, gl))
            return Result::InvalidCall;
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        auto texture = std::make_unique<CGLTexture>(context_, width, height, levels, format, pool);
        if (texture->Name() == 0)
            return Result::OutOfVideoMemory;
        out = std::move(texture);
        return Result::Ok;
    }

    Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                       std::unique_ptr<CDeviceSurface> &out) override
    {
        out.reset();
        if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || BytesPerPixel(format) == 0)
            return Result::InvalidCall;
        out = std::make_unique<CMemorySurface>(width, height, format, pool);
        return Result::Ok;
    }

    Result GetRenderTarget(uint32_t index, CDeviceSurface *&out) override
    {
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
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_BGRA, GL_UNSIGNED_BYTE, image.Pixels().data());
        for (uint32_t &pixel : image.Pixels())
            pixel |= 0xFF000000u;
        out = std::move(image);
        return Result::Ok;
    }

private:
    Result CreateTargets(const PresentParams &params);
    void DestroyTargets();
    void ResetState();
    void Apply(RenderState state);
    void ApplyStages();
    void ScreenProjection();
    void WorldProjection(bool hasNormal, bool hasDiffuse);
    void ApplyLights();
    void ApplyPoints(bool points);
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
    bool inScene_ = false;
    uint32_t renderStates_[size_t(RenderState::Count)] = {};
    StageState stages_[kMaxTextureStages];
    uint32_t fvf_ = 0;
    Matrix transforms_[3];
    Light lights_[kMaxLights];
    bool lightEnabled_[kMaxLights] = {};
    Material material_;
    std::shared_ptr<CBufferRegistry> buffers_ = std::make_shared<CBufferRegistry>();
    CMemoryVertexBuffer *stream_ = nullptr;
    uint32_t streamOffset_ = 0;
    uint32_t streamStride_ = 0;
    CMemoryIndexBuffer *indices_ = nullptr;
    GLVertexArrays arrays_;
    std::vector<uint32_t> indexScratch_;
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
    const Format format = params.backBufferFormat == Format::Unknown ? displayFormat_ : params.backBufferFormat;
    if (BytesPerPixel(format) == 0)
        return Result::InvalidCall;
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenTextures(1, &colorTexture_);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width_), GLsizei(height_), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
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
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        DestroyTargets();
        return Result::NotAvailable;
    }
    glViewport(0, 0, GLsizei(width_), GLsizei(height_));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | (hasDepth_ ? GL_DEPTH_BUFFER_BIT : 0));
    backBuffer_ = std::make_unique<CGLBackBuffer>(width_, height_, format);
    window_->SetFrameSize(int(width_), int(height_));
    return Result::Ok;
}

void CGLDevice::DestroyTargets()
{
    if (!MakeCurrent(*context_))
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (framebuffer_)
        glDeleteFramebuffers(1, &framebuffer_);
    if (colorTexture_)
        glDeleteTextures(1, &colorTexture_);
    if (depthBuffer_)
        glDeleteRenderbuffers(1, &depthBuffer_);
    if (whiteTexture_)
        glDeleteTextures(1, &whiteTexture_);
    framebuffer_ = colorTexture_ = depthBuffer_ = whiteTexture_ = 0;
}

void CGLDevice::ResetState()
{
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
    for (size_t i = 0; i < size_t(RenderState::Count); ++i)
        Apply(RenderState(i));
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        StageState &s = stages_[stage];
        s = StageState();
        const bool first = stage == 0;
        s.values[size_t(TextureStageState::ColorOp)] = uint32_t(first ? TextureOp::Modulate : TextureOp::Disable);
        s.values[size_t(TextureStageState::ColorArg1)] = uint32_t(TextureArg::Texture);
        s.values[size_t(TextureStageState::ColorArg2)] = uint32_t(TextureArg::Current);
        s.values[size_t(TextureStageState::AlphaOp)] = uint32_t(first ? TextureOp::SelectArg1 : TextureOp::Disable);
        s.values[size_t(TextureStageState::AlphaArg1)] = uint32_t(TextureArg::Texture);
        s.values[size_t(TextureStageState::AlphaArg2)] = uint32_t(TextureArg::Current);
        s.values[size_t(TextureStageState::TexCoordIndex)] = stage;
        s.sampler[size_t(SamplerState::AddressU)] = uint32_t(TextureAddress::Wrap);
        s.sampler[size_t(SamplerState::AddressV)] = uint32_t(TextureAddress::Wrap);
        s.sampler[size_t(SamplerState::MagFilter)] = uint32_t(TextureFilter::Point);
        s.sampler[size_t(SamplerState::MinFilter)] = uint32_t(TextureFilter::Point);
        s.sampler[size_t(SamplerState::MipFilter)] = uint32_t(TextureFilter::None);
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_SCISSOR_TEST);
    glFrontFace(GL_CCW);
    if (epoxy_gl_version() >= 32 || epoxy_has_gl_extension("GL_ARB_provoking_vertex"))
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
}

void CGLDevice::Apply(RenderState state)
{
    const uint32_t value = renderStates_[size_t(state)];
    switch (state) {
    case RenderState::ZEnable:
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
        glAlphaFunc(CompareOf(renderStates_[size_t(RenderState::AlphaFunc)]),
                    (renderStates_[size_t(RenderState::AlphaRef)] & 0xFF) / 255.0f);
        break;
    case RenderState::AlphaBlendEnable:
        value ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        break;
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
        glBlendFunc(BlendOf(renderStates_[size_t(RenderState::SrcBlend)]),
                    BlendOf(renderStates_[size_t(RenderState::DestBlend)]));
        break;
    case RenderState::DepthBias: {
        // The bias is a float added to depths of 0..1; GL counts in steps of the 24-bit depth buffer.
        const float bias = FloatBits(value);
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

GLint CombineSource(uint32_t arg, uint32_t stage)
{
    switch (TextureArg(arg & 0xF)) {
    case TextureArg::Texture: return GL_TEXTURE;
    case TextureArg::Diffuse: return GL_PRIMARY_COLOR;
    case TextureArg::TFactor: return GL_CONSTANT;
    case TextureArg::Current: return stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
    }
    return GL_PREVIOUS;
}

// One channel of a stage's combiner; false when the operation disables the stage.
void CombineChannel(bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2, uint32_t stage)
{
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum source0 = alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB;
    const GLenum source1 = alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB;
    const GLenum operand0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB;
    const GLenum operand1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
    const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    const GLint operand = alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
    GLint mode = GL_MODULATE;
    GLfloat factor = 1.0f;
    GLint first = CombineSource(arg1, stage), second = CombineSource(arg2, stage);
    switch (TextureOp(op)) {
    case TextureOp::SelectArg1: mode = GL_REPLACE; break;
    case TextureOp::SelectArg2: mode = GL_REPLACE; first = second; break;
    case TextureOp::Modulate2x: factor = 2.0f; break;
    case TextureOp::Modulate4x: factor = 4.0f; break;
    case TextureOp::Add: mode = GL_ADD; break;
    case TextureOp::Disable: mode = GL_REPLACE; first = GL_PREVIOUS; break;
    default: break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, mode);
    glTexEnvi(GL_TEXTURE_ENV, source0, first);
    glTexEnvi(GL_TEXTURE_ENV, operand0, operand);
    glTexEnvi(GL_TEXTURE_ENV, source1, second);
    glTexEnvi(GL_TEXTURE_ENV, operand1, operand);
    glTexEnvf(GL_TEXTURE_ENV, scale, factor);
}

void CGLDevice::ApplyStages()
{
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    bool enabled = true;
    for (uint32_t stage = 0; stage < kMaxTextureStages && GLint(stage) < units; ++stage) {
        const StageState &s = stages_[stage];
        glActiveTexture(GL_TEXTURE0 + stage);
        const uint32_t colorOp = s.values[size_t(TextureStageState::ColorOp)];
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
        glBindTexture(GL_TEXTURE_2D, texture);
        const uint32_t minFilter = s.sampler[size_t(SamplerState::MinFilter)];
        const uint32_t magFilter = s.sampler[size_t(SamplerState::MagFilter)];
        const uint32_t mipFilter = s.sampler[size_t(SamplerState::MipFilter)];
        const bool linearMin = minFilter >= uint32_t(TextureFilter::Linear);
        GLint min = linearMin ? GL_LINEAR : GL_NEAREST;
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
            default: return GL_REPEAT;
            }
        };
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(s.sampler[size_t(SamplerState::AddressU)]));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(s.sampler[size_t(SamplerState::AddressV)]));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        CombineChannel(false, colorOp, s.values[size_t(TextureStageState::ColorArg1)],
                       s.values[size_t(TextureStageState::ColorArg2)], stage);
        CombineChannel(true, s.values[size_t(TextureStageState::AlphaOp)],
                       s.values[size_t(TextureStageState::AlphaArg1)], s.values[size_t(TextureStageState::AlphaArg2)],
                       stage);
    }
    glActiveTexture(GL_TEXTURE0);
}

void CGLDevice::ScreenProjection()
{
    // Screen pixels straight onto the frame's rows (top first); depth 0..1 onto GL's -1..1.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, double(width_), 0.0, double(height_), 0.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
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
        ApplyLights();
        const bool specular = renderStates_[size_t(RenderState::SpecularEnable)] != 0;
        const GLfloat none[4] = {0, 0, 0, 0};
        glDisable(GL_COLOR_MATERIAL);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material_.ambient.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material_.diffuse.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? &material_.specular.r : none);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material_.emissive.r);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.power, 0.0f, 128.0f));
        // A vertex colour stands for the diffuse colour of the material.
        if (hasDiffuse) {
            glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        }
        GLfloat ambient[4];
        ColorOf(renderStates_[size_t(RenderState::Ambient)], ambient);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        // Vertices without normals are lit by the ambient and emissive parts only.
        hasNormal ? glEnable(GL_NORMALIZE) : glDisable(GL_NORMALIZE);
        glEnable(GL_LIGHTING);
    } else {
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_NORMALIZE);
    }
    glMultMatrixf(&transforms_[size_t(TransformState::World)].m[0][0]);
}

void CGLDevice::ApplyLights()
{
    GLint available = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &available);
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
            glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
        } else {
            const GLfloat position[4] = {light.position.x, light.position.y, light.position.z, 1.0f};
            glLightfv(id, GL_POSITION, position);
            const bool noAttenuation =
                light.attenuation0 == 0.0f && light.attenuation1 == 0.0f && light.attenuation2 == 0.0f;
            glLightf(id, GL_CONSTANT_ATTENUATION, noAttenuation ? 1.0f : std::max(light.attenuation0, 0.0f));
            glLightf(id, GL_LINEAR_ATTENUATION, std::max(light.attenuation1, 0.0f));
            glLightf(id, GL_QUADRATIC_ATTENUATION, std::max(light.attenuation2, 0.0f));
            if (light.type == LightType::Spot) {
                const GLfloat direction[3] = {light.direction.x, light.direction.y, light.direction.z};
                glLightfv(id, GL_SPOT_DIRECTION, direction);
                const float cutoff = std::clamp(light.phi * 0.5f * 57.29578f, 0.0f, 90.0f);
                glLightf(id, GL_SPOT_CUTOFF, cutoff);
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
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, constant);
    }
    glPointParameterf(GL_POINT_SIZE_MIN, minimum);
    glPointSize(std::max(size, 1.0f));
    glActiveTexture(GL_TEXTURE0);
    if (sprites) {
        glEnable(GL_POINT_SPRITE);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    } else {
        glDisable(GL_POINT_SPRITE);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_FALSE);
    }
}

Result CGLDevice::Submit(PrimitiveType type, uint32_t primitiveCount, const std::vector<uint32_t> *indices)
{
    if (!MakeCurrent(*context_))
        return Result::DeviceLost;
    const GLVertexArrays &a = arrays_;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, GLsizei(width_), GLsizei(height_));
    if (a.screen) {
        // Pre-transformed vertices are never lit.
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        ScreenProjection();
    } else {
        WorldProjection(a.hasNormal, a.hasDiffuse);
    }
    ApplyStages();
    ApplyPoints(type == PrimitiveType::PointList);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, a.positions.data());
    if (a.hasNormal) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, a.normals.data());
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, a.colors.data());
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_COORDS, &units);
    for (uint32_t unit = 0; unit < kMaxTextureStages && GLint(unit) < units; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        const uint32_t set = stages_[unit].values[size_t(TextureStageState::TexCoordIndex)] & 0xFFFF;
        if (set < a.texSets) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, GLsizei(a.texSets * 8), a.texCoords.data() + size_t(set) * 2);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glMultiTexCoord4f(GL_TEXTURE0 + unit, 0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    const uint32_t count = VertexCountOf(type, primitiveCount);
    if (indices)
        glDrawElements(PrimitiveOf(type), GLsizei(count), GL_UNSIGNED_INT, indices->data());
    else
        glDrawArrays(PrimitiveOf(type), 0, GLsizei(count));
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
    if (!UnpackVertices(fvf_, static_cast<const uint8_t *>(vertices), VertexCountOf(type, primitiveCount), stride,
                        arrays_))
        return Result::InvalidCall;
    return Submit(type, primitiveCount, nullptr);
}

Result CGLDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    if (!buffers_->Contains(stream_) || stream_->Bytes().IsLocked() || streamStride_ == 0 || primitiveCount == 0)
        return Result::InvalidCall;
    const uint32_t count = VertexCountOf(type, primitiveCount);
    const uint64_t first = streamOffset_ + uint64_t(startVertex) * streamStride_;
    if (first + uint64_t(count) * streamStride_ > stream_->GetLength())
        return Result::InvalidCall;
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
    if ((uint64_t(startIndex) + count) * indexSize > indices_->GetLength())
        return Result::InvalidCall;
    const uint64_t first = streamOffset_ + uint64_t(minIndex) * streamStride_;
    if (first + uint64_t(vertexCount) * streamStride_ > stream_->GetLength())
        return Result::InvalidCall;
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
    if (!ReadIndices(static_cast<const uint8_t *>(indices), indexFormat, VertexCountOf(type, primitiveCount), 0,
                     minIndex, vertexCount, indexScratch_))
        return Result::InvalidCall;
    if (!UnpackVertices(fvf_, static_cast<const uint8_t *>(vertices) + size_t(minIndex) * stride, vertexCount, stride,
                        arrays_))
        return Result::InvalidCall;
    return Submit(type, primitiveCount, &indexScratch_);
}

Result CGLDevice::UpdateSurface(CDeviceSurface *source, const Rect *sourceRect, CDeviceSurface *target,
                                const Point *targetPoint)
{
    auto *from = dynamic_cast<CMemorySurface *>(source);
    if (!from || target != backBuffer_.get() || !backBuffer_)
        return Result::InvalidCall;
    const SurfaceDesc fromDesc = from->GetDesc();
    if (fromDesc.pool != Pool::SystemMem || fromDesc.format != backBuffer_->GetDesc().format)
        return Result::InvalidCall;
    Rect area{0, 0, int32_t(fromDesc.width), int32_t(fromDesc.height)};
    if (sourceRect)
        area = *sourceRect;
    const Point at = targetPoint ? *targetPoint : Point{area.left, area.top};
    if (area.left < 0 || area.top < 0 || area.right > int32_t(fromDesc.width) || area.bottom > int32_t(fromDesc.height) ||
        area.left >= area.right || area.top >= area.bottom || at.x < 0 || at.y < 0 ||
        uint32_t(at.x + (area.right - area.left)) > width_ || uint32_t(at.y + (area.bottom - area.top)) > height_)
        return Result::InvalidCall;
    if (!MakeCurrent(*context_))
        return Result::DeviceLost;
    const uint32_t w = uint32_t(area.right - area.left), h = uint32_t(area.bottom - area.top);
    std::vector<uint32_t> pixels(size_t(w) * h);
    const CPixelBlock &block = from->Pixels();
    const uint32_t bpp = BytesPerPixel(fromDesc.format);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] =
                LoadPixel(block.Data() + size_t(area.top + int32_t(y)) * size_t(block.Pitch()) +
                              size_t(area.left + int32_t(x)) * bpp,
                          fromDesc.format) |
                0xFF000000u;
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, at.x, at.y, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return Result::Ok;
}

void CGLDevice::CaptureForScreenshot()
{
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
    if (WritePng(temporary, lastFrame_) && std::rename(temporary.c_str(), screenshotPath_.c_str()) == 0) {
        lastFrameSaved_ = true;
        savedOnce_ = true;
        lastSaveMs_ = TimeMs();
    }
}

// Sizes offered for a display: its own modes and the classic ones.
std::vector<DisplayMode> DisplaySizes(int display, const DisplayMode &desktop)
{
    std::vector<DisplayMode> sizes;
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode {};
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w > 0 && mode.h > 0)
            sizes.push_back(DisplayMode{uint32_t(mode.w), uint32_t(mode.h), uint32_t(std::max(mode.refresh_rate, 0)),
                                        Format::Unknown});
    }
    if (desktop.width > 0 && desktop.height > 0)
        sizes.push_back(DisplayMode{desktop.width, desktop.height, desktop.refreshRate, Format::Unknown});
    for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}})
        sizes.push_back(DisplayMode{w, h, desktop.refreshRate, Format::Unknown});
    std::sort(sizes.begin(), sizes.end(), [](const DisplayMode &a, const DisplayMode &b) {
        if (a.width != b.width)
            return a.width < b.width;
        if (a.height != b.height)
            return a.height < b.height;
        return a.refreshRate < b.refreshRate;
    });
    sizes.erase(std::unique(sizes.begin(), sizes.end(),
                            [](const DisplayMode &a, const DisplayMode &b) {
                                return a.width == b.width && a.height == b.height && a.refreshRate == b.refreshRate;
                            }),
                sizes.end());
    return sizes;
}

bool IsDisplayFormat(Format format)
{
    return format == Format::A8R8G8B8 || format == Format::X8R8G8B8 || format == Format::R5G6B5 ||
           format == Format::X1R5G5B5;
}

// Numbers "a.b.c" last found in a version text (the driver's own version follows GL's).
void DriverNumbers(const char *text, uint32_t out[3])
{
    out[0] = out[1] = out[2] = 0;
    if (!text)
        return;
    const char *p = text;
    while (*p) {
        unsigned a = 0, b = 0, c = 0;
        int used = 0;
        if (std::sscanf(p, "%u.%u.%u%n", &a, &b, &c, &used) == 3 && used > 0) {
            out[0] = a, out[1] = b, out[2] = c;
            p += used;
        } else {
            ++p;
        }
    }
}

} // namespace

std::unique_ptr<CGLDisplaySystem> CGLDisplaySystem::Create(CNativeWindow *window)
{
    if (!window || !window->IsOpenGL() || !window->Sdl())
        return nullptr;
    auto context = std::make_shared<GLContextState>();
    context->context = SDL_GL_CreateContext(window->Sdl());
    if (!context->context) {
        if (std::getenv("QIM_DEBUG"))
            std::fprintf(stderr, "OpenGL context: %s\n", SDL_GetError());
        return nullptr;
    }
    dl_iterate_phdr(PinDriver, nullptr);
    context->window = window->Sdl();
    context->alive = true;
    if (epoxy_gl_version() < 21 ||
        !(epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object"))) {
        SDL_GL_DeleteContext(context->context);
        return nullptr;
    }
    SDL_GL_SetSwapInterval(0);
    std::unique_ptr<CGLDisplaySystem> system(new CGLDisplaySystem);
    system->context_ = std::move(context);
    system->window_ = window;
    system->ReadCapabilities();
    const int displays = std::max(SDL_GetNumVideoDisplays(), 1);
    for (int display = 0; display < displays; ++display) {
        SDL_DisplayMode mode {};
        DisplayMode desktop{1024, 768, 0, Format::X8R8G8B8};
        if (SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.w > 0 && mode.h > 0)
            desktop = DisplayMode{uint32_t(mode.w), uint32_t(mode.h), uint32_t(std::max(mode.refresh_rate, 0)),
                                  Format::X8R8G8B8};
        system->desktops_.push_back(desktop);
        system->sizes_.push_back(DisplaySizes(display, desktop));
    }
    return system;
}

CGLDisplaySystem::~CGLDisplaySystem()
{
    if (context_ && context_->alive) {
        SDL_GL_MakeCurrent(context_->window, nullptr);
        SDL_GL_DeleteContext(context_->context);
        context_->alive = false;
    }
}

void CGLDisplaySystem::ReadCapabilities()
{
    const auto text = [](GLenum name) {
        const auto *value = reinterpret_cast<const char *>(glGetString(name));
        return std::string(value ? value : "");
    };
    identifier_.description = text(GL_RENDERER);
    identifier_.driver = text(GL_VENDOR) + " " + text(GL_VERSION);
    uint32_t numbers[3];
    DriverNumbers(text(GL_VERSION).c_str(), numbers);
    const uint64_t product = uint64_t(epoxy_gl_version() / 10);
    identifier_.driverVersion = (product << 48) | (uint64_t(numbers[0] & 0xFFFF) << 32) |
                                (uint64_t(numbers[1] & 0xFFFF) << 16) | uint64_t(numbers[2] & 0xFFFF);

    const auto integer = [](GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return uint32_t(std::max(value, 0));
    };
    DeviceCaps &c = caps_;
    c.deviceType = DeviceKind::Hal;
    c.devCaps = caps::kDevHwTransformAndLight;
    c.vertexProcessingCaps = caps::kVertexDirectionalLights;
    c.maxTextureWidth = c.maxTextureHeight = integer(GL_MAX_TEXTURE_SIZE);
    c.maxVolumeExtent = integer(GL_MAX_3D_TEXTURE_SIZE);
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
        GLfloat anisotropy = 0;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        c.maxAnisotropy = uint32_t(anisotropy);
    }
    c.textureFilterCaps = caps::kFilterMagPoint | caps::kFilterMagLinear | caps::kFilterMinPoint |
                          caps::kFilterMinLinear | caps::kFilterMipPoint | caps::kFilterMipLinear;
    if (c.maxAnisotropy > 1)
        c.textureFilterCaps |= caps::kFilterMagAnisotropic | caps::kFilterMinAnisotropic;
    c.cubeTextureFilterCaps = c.textureFilterCaps;
    c.volumeTextureFilterCaps = c.textureFilterCaps;
    c.maxTextureBlendStages = c.maxSimultaneousTextures = std::min(integer(GL_MAX_TEXTURE_UNITS), kMaxTextureStages);
    c.maxActiveLights = integer(GL_MAX_LIGHTS);
    c.maxUserClipPlanes = integer(GL_MAX_CLIP_PLANES);
    GLfloat pointSizes[2] = {0, 0};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointSizes);
    c.maxPointSize = pointSizes[1];
    c.maxVertexIndex = integer(GL_MAX_ELEMENTS_INDICES);
    c.numSimultaneousRTs = integer(GL_MAX_DRAW_BUFFERS);
    c.masterAdapterOrdinal = 0;
    c.numberOfAdaptersInGroup = 1;
}

uint32_t CGLDisplaySystem::GetAdapterCount() { return uint32_t(sizes_.size()); }

Result CGLDisplaySystem::GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier &out)
{
    if (adapter >= sizes_.size())
        return Result::InvalidCall;
    out = identifier_;
    return Result::Ok;
}

Result CGLDisplaySystem::GetDeviceCaps(uint32_t adapter, DeviceKind kind, DeviceCaps &out)
{
    if (adapter >= sizes_.size())
        return Result::InvalidCall;
    if (kind == DeviceKind::Hal) {
        out = caps_;
    } else {
        // There is no separate reference rasterizer: its record stays empty.
        out = DeviceCaps();
        out.deviceType = kind;
    }
    out.adapterOrdinal = adapter;
    out.adapterOrdinalInGroup = 0;
    return Result::Ok;
}

uint32_t CGLDisplaySystem::GetAdapterModeCount(uint32_t adapter, Format format)
{
    if (adapter >= sizes_.size() || !IsDisplayFormat(format))
        return 0;
    return uint32_t(sizes_[adapter].size());
}

Result CGLDisplaySystem::EnumAdapterModes(uint32_t adapter, Format format, uint32_t index, DisplayMode &out)
{
    if (adapter >= sizes_.size() || !IsDisplayFormat(format) || index >= sizes_[adapter].size())
        return Result::InvalidCall;
    out = sizes_[adapter][index];
    out.format = format;
    return Result::Ok;
}

Result CGLDisplaySystem::GetAdapterDisplayMode(uint32_t adapter, DisplayMode &out)
{
    if (adapter >= desktops_.size())
        return Result::InvalidCall;
    out = desktops_[adapter];
    return Result::Ok;
}

Result CGLDisplaySystem::CheckDepthStencilMatch(uint32_t adapter, DeviceKind, Format adapterFormat,
                                                Format renderTargetFormat, Format depthStencilFormat)
{
    if (adapter >= sizes_.size() || !IsDisplayFormat(adapterFormat) || !IsDisplayFormat(renderTargetFormat))
        return Result::InvalidCall;
    switch (depthStencilFormat) {
    case Format::D24S8:
    case Format::D24X8:
    case Format::D16:
        return Result::Ok;
    default:
        return Result::NotAvailable;
    }
}

Result CGLDisplaySystem::CreateDevice(uint32_t adapter, DeviceKind kind, CNativeWindow *focusWindow,
                                      VertexProcessing, PresentParams &params, std::unique_ptr<CDisplayDevice> &out)
{
    out.reset();
    if (adapter >= sizes_.size() || kind != DeviceKind::Hal || !context_->alive)
        return Result::NotAvailable;
    CNativeWindow *window = params.deviceWindow ? params.deviceWindow : focusWindow;
    if (window != window_)
        return Result::InvalidCall;
    if (!params.windowed)
        window->EnterFullScreen();
    auto device = std::make_unique<CGLDevice>(context_, window, desktops_[adapter].format);
    const Result result = device->Init(params);
    if (!Succeeded(result))
        return result;
    out = std::move(device);
    return Result::Ok;
}

std::unique_ptr<CDisplaySystem> CreateGLDisplaySystem(CNativeWindow *window)
{
    return CGLDisplaySystem::Create(window);
}

} // namespace qim::platform
