// epoxy must come before SDL so that SDL's own GL declarations stay out.
#include <epoxy/gl.h>

#include "platform/gpu/gl/qim_gl_device.h"

#include "platform/gpu/gl/qim_gl_context.h"
#include "platform/gpu/gl/qim_gl_drawing.h"
#include "platform/gpu/gl/qim_gl_fixed_function.h"
#include "platform/gpu/gl/qim_gl_frame.h"
#include "platform/gpu/gl/qim_gl_frame_capture.h"
#include "platform/gpu/gl/qim_gl_shaders.h"
#include "platform/gpu/gl/qim_gl_textures.h"

namespace qim::platform {

namespace {

// False when the context is marked dead or cannot be made current. Callers turn that into
// NotAvailable or DeviceLost.
bool MakeCurrent(const GLContextState &state) { return MakeGLCurrent(state); }

// The device: the front's calls handed to the part that owns the state they touch.
class CGLDevice : public CDisplayDevice {
public:
    // Members are built in declaration order, and each initializer uses earlier members: textures_
    // needs context_, state_ needs textures_, and drawing_ needs frame_ and state_. The field
    // order below must therefore not change.
    CGLDevice(std::shared_ptr<GLContextState> context, CNativeWindow *window, Format displayFormat)
        : context_(std::move(context)), textures_(context_), frame_(context_, window, displayFormat),
          state_(context_, textures_), drawing_(context_, frame_, state_)
    {
    }

    // Limits are read and the state and drawing parts opened before the frame is created.
    // ResetState reads the frame's depth buffer, so it follows Create, and pacing is set last. A
    // failed Create returns early, and CreateGLDevice then discards the device.
    Result Init(const PresentParams &params)
    {
        if (!MakeCurrent(*context_))
            return Result::NotAvailable;
        frame_.ShowBlack();
        frame_.ReadLimits();
        state_.Open();
        drawing_.Open();
        const Result result = frame_.Create(params);
        if (!Succeeded(result))
            return result;
        ResetState();
        frame_.ConfigurePacing(params);
        return Result::Ok;
    }

    // Only reads the alive flag the display system clears; no GL call is made.
    Result TestCooperativeLevel() override { return context_->alive ? Result::Ok : Result::DeviceLost; }

    Result Reset(PresentParams &params) override
    {
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        // A reset that keeps the frame's size and formats (a window that comes to the front) keeps
        // its buffers: they are cleared as new ones would be, not made again.
        if (frame_.Same(params)) {
            frame_.ClearAsNew();
            ResetState();
            frame_.ConfigurePacing(params);
            return Result::Ok;
        }
        // Otherwise the old frame is destroyed before the new one is made. If Create fails, the
        // frame stays destroyed and no state is reset.
        frame_.Destroy();
        const Result result = frame_.Create(params);
        if (Succeeded(result)) {
            ResetState();
            frame_.ConfigurePacing(params);
        }
        return result;
    }

    Result BeginScene() override
    {
        // inScene_ only checks pairing and does no GL work. A second BeginScene, or an EndScene
        // without one, is InvalidCall.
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
        // Calls that touch GL make the context current first and report DeviceLost when that
        // fails.
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        frame_.Present();
        return Result::Ok;
    }

    Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override
    {
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        // The state's depth-write setting is passed along with the clear.
        frame_.Clear(flags, color, z, stencil, state_.DepthWrites());
        return Result::Ok;
    }

    Result SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) override
    {
        // Sampler and stage state goes to state_ without the context being made current here.
        return state_.SetSamplerState(sampler, state, value);
    }

    Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override
    {
        return state_.SetTextureStageState(stage, state, value);
    }

    Result SetFVF(uint32_t format) override
    {
        // Always succeeds here; drawing_ keeps the format.
        drawing_.SetFVF(format);
        return Result::Ok;
    }

    Result SetVertexShader(CDeviceVertexShader *shader) override { return drawing_.SetVertexShader(shader); }
    Result SetVertexDeclaration(CDeviceVertexDeclaration *declaration) override
    {
        return drawing_.SetVertexDeclaration(declaration);
    }
    Result CreateVertexShader(const void *code, uint32_t bytes, std::unique_ptr<CDeviceVertexShader> &out) override
    {
        return drawing_.CreateVertexShader(code, bytes, out);
    }
    Result CreatePixelShader(const void *code, uint32_t bytes, std::unique_ptr<CDevicePixelShader> &out) override
    {
        return drawing_.CreatePixelShader(code, bytes, out);
    }
    Result SetPixelShader(CDevicePixelShader *shader) override { return drawing_.SetPixelShader(shader); }

    Result SetMaterial(const Material &material) override
    {
        state_.SetMaterial(material);
        return Result::Ok;
    }

    Result SetIndices(CDeviceIndexBuffer *buffer) override { return drawing_.SetIndices(buffer); }

    Result GetRenderTarget(uint32_t index, CDeviceSurface *&out) override
    {
        // Only target 0, the back buffer, exists; any other index gives null and InvalidCall.
        out = index == 0 ? frame_.BackBuffer() : nullptr;
        return out ? Result::Ok : Result::InvalidCall;
    }

    Result UpdateSurface(CDeviceSurface *source, const Rect *sourceRect, CDeviceSurface *target,
                         const Point *targetPoint) override
    {
        const Result result = frame_.UpdateSurface(source, sourceRect, target, targetPoint);
        // state_.StagesChanged runs only after a successful copy.
        if (Succeeded(result))
            state_.StagesChanged();
        return result;
    }

    Result ReadBackBuffer(CImage &out) override
    {
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        return frame_.ReadBack(out);
    }

    Result CopyBackBufferToTexture(CDeviceTexture *target) override
    {
        auto *gl = dynamic_cast<CGLTexture *>(target);
        SurfaceDesc desc;
        // Checked before the context is made current, so a mismatch is InvalidCall even on a lost
        // device. Example: a 1024x768 frame and a 512x512 texture fail the size test.
        if (!gl || !Succeeded(gl->GetLevelDesc(0, desc)) || desc.width != frame_.Width() ||
            desc.height != frame_.Height() || (desc.format != Format::A8R8G8B8 && desc.format != Format::X8R8G8B8))
            return Result::InvalidCall;
        if (!MakeCurrent(*context_))
            return Result::DeviceLost;
        gl->DefineTop();
        const Result result = CopyFramebufferToTexture(frame_.Framebuffer(), frame_.Width(), frame_.Height(), gl->Name());
        // StagesChanged runs whatever the copy returned.
        state_.StagesChanged();
        return result;
    }

    StreamCounters GetStreamCounters() const override { return drawing_.GetStreamCounters(); }

protected:
    Result DoSetRenderState(RenderState state, uint32_t value) override { return state_.SetRenderState(state, value); }

    Result DoSetTexture(uint32_t stage, CDeviceTexture *texture) override
    {
        auto *gl = dynamic_cast<CGLTexture *>(texture);
        // Null unbinds the stage (name 0). A texture that is not a CGLTexture is refused.
        if (texture && !gl)
            return Result::InvalidCall;
        state_.SetTexture(stage, gl ? gl->Name() : 0);
        return Result::Ok;
    }

    Result DoSetStreamSource(CDeviceVertexBuffer *buffer, uint32_t offset, uint32_t stride) override
    {
        return drawing_.SetStreamSource(buffer, offset, stride);
    }

    Result DoCreateVertexDeclaration(uint32_t fvf, std::unique_ptr<CDeviceVertexDeclaration> &out) override
    {
        // The declaration is built from the FVF code alone and never fails here.
        out = std::make_unique<CGLVertexDeclaration>(fvf);
        return Result::Ok;
    }

    Result DoSetVertexShaderConstantF(uint32_t start, const float *data, uint32_t count) override
    {
        drawing_.SetVertexShaderConstantF(start, data, count);
        return Result::Ok;
    }

    Result DoSetPixelShaderConstantF(uint32_t start, const float *data, uint32_t count) override
    {
        drawing_.SetPixelShaderConstantF(start, data, count);
        return Result::Ok;
    }

    Result DoDrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices,
                             uint32_t stride) override
    {
        return drawing_.DrawPrimitiveUP(type, primitiveCount, vertices, stride);
    }

    Result DoSetTransform(TransformState state, const Matrix &matrix) override
    {
        state_.SetTransform(state, matrix);
        return Result::Ok;
    }

    Result DoGetTransform(TransformState state, Matrix &out) override
    {
        out = state_.GetTransform(state);
        return Result::Ok;
    }

    Result DoSetLight(uint32_t index, const Light &light) override
    {
        state_.SetLight(index, light);
        return Result::Ok;
    }

    Result DoLightEnable(uint32_t index, bool enable) override
    {
        state_.LightEnable(index, enable);
        return Result::Ok;
    }

    Result DoCreateVertexBuffer(uint32_t length, uint32_t format, std::unique_ptr<CDeviceVertexBuffer> &out) override
    {
        return drawing_.CreateVertexBuffer(length, format, out);
    }

    Result DoCreateIndexBuffer(uint32_t length, IndexFormat format, std::unique_ptr<CDeviceIndexBuffer> &out) override
    {
        return drawing_.CreateIndexBuffer(length, format, out);
    }

    Result DoDrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override
    {
        // Draw calls go to drawing_ unchanged; this class adds no checks of its own to them.
        return drawing_.DrawPrimitive(type, startVertex, primitiveCount);
    }

    Result DoDrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                  uint32_t startIndex, uint32_t primitiveCount) override
    {
        return drawing_.DrawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex, primitiveCount);
    }

    Result DoDrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                    uint32_t primitiveCount, const void *indices, IndexFormat indexFormat,
                                    const void *vertices, uint32_t stride) override
    {
        return drawing_.DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices, indexFormat,
                                               vertices, stride);
    }

    Result DoCreateTexture(uint32_t width, uint32_t height, uint32_t levels, Format format, Pool pool,
                           std::unique_ptr<CDeviceTexture> &out) override
    {
        return textures_.CreateTexture(width, height, levels, format, pool, out);
    }

    Result DoCreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                         std::unique_ptr<CDeviceSurface> &out) override
    {
        return textures_.CreateOffscreenPlainSurface(width, height, format, pool, out);
    }

private:
    void ResetState()
    {
        // drawing_ resets before state_, and state_ is told whether the frame has a depth buffer.
        drawing_.Reset();
        state_.Reset(frame_.HasDepth());
    }

    std::shared_ptr<GLContextState> context_;
    CGLTextures textures_;
    CGLFrame frame_;
    CGLFixedFunction state_;
    CGLDrawing drawing_;
    bool inScene_ = false;
};

} // namespace

Result CreateGLDevice(std::shared_ptr<GLContextState> context, CNativeWindow *window, Format displayFormat,
                      const PresentParams &params, std::unique_ptr<CDisplayDevice> &out)
{
    // The device is built and initialised before out is touched. On failure it is destroyed here
    // and out keeps its old value.
    auto device = std::make_unique<CGLDevice>(std::move(context), window, displayFormat);
    const Result result = device->Init(params);
    if (!Succeeded(result))
        return result;
    out = std::move(device);
    return Result::Ok;
}

} // namespace qim::platform
