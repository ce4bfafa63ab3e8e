#pragma once
// The fixed-function state of a GL device as OpenGL takes it: render states, texture stages and
// their samplers, transforms and projections, lights, material and point sizes, applied lazily
// before each draw. Internal to the platform, as epoxy is.

#include <epoxy/gl.h>

#include "platform/gpu/gl/qim_gl_context.h"
#include "platform/gpu/gl/qim_gl_shaders.h"
#include "platform/gpu/qim_device.h"

#include <memory>

namespace qim::platform {

class CGLTextures;

class CGLFixedFunction {
public:
    CGLFixedFunction(std::shared_ptr<GLContextState> context, CGLTextures &textures);
    ~CGLFixedFunction();
    CGLFixedFunction(const CGLFixedFunction &) = delete;
    CGLFixedFunction &operator=(const CGLFixedFunction &) = delete;

    // Reads the limits and makes the white texture an empty first stage samples; the context is current.
    void Open();
    // Every state back to its default; `hasDepth` says whether depth testing starts on.
    void Reset(bool hasDepth);

    // Arguments were checked by the device front, except where these say otherwise.
    Result SetRenderState(RenderState state, uint32_t value);
    // InvalidCall for a stage or state out of range.
    Result SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value);
    Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value);
    void SetTexture(uint32_t stage, GLuint name);
    void SetTransform(TransformState state, const Matrix &matrix);
    const Matrix &GetTransform(TransformState state) const { return transforms_[size_t(state)]; }
    void SetLight(uint32_t index, const Light &light);
    void LightEnable(uint32_t index, bool enable);
    void SetMaterial(const Material &material);

    bool DepthWrites() const { return renderStates_[size_t(RenderState::ZWriteEnable)] != 0; }
    // The texture binding of the active unit changed behind the stages' back.
    void StagesChanged() { stagesDirty_ = true; }
    // Sets projection, lighting, stages and points for a draw into a frame of `height` rows.
    void Prepare(PrimitiveType type, bool screen, bool hasNormal, bool hasDiffuse, uint32_t width, uint32_t height);
    // What stage 0 does, for the stand-in of a missing pixel shader.
    GLStageZero StageZero() const;
    // The fixed-function lighting a vertex shader stands in for.
    GLVertexLighting VertexLighting(bool screen, bool hasNormal, bool hasDiffuse) const;
    // The texture coordinate set the unit reads.
    uint32_t TexCoordSet(uint32_t unit) const
    {
        return stages_[unit].values[size_t(TextureStageState::TexCoordIndex)] & 0xFFFF;
    }

private:
    struct StageState {
        uint32_t values[size_t(TextureStageState::Count)] = {};
        uint32_t sampler[size_t(SamplerState::Count)] = {};
        GLuint texture = 0;
    };

    void Apply(RenderState state);
    void ApplyStages();
    void ScreenProjection(uint32_t width, uint32_t height);
    void WorldProjection(bool hasNormal, bool hasDiffuse);
    void ApplyLights();
    void ApplyPoints(bool points, uint32_t height);

    std::shared_ptr<GLContextState> context_;
    CGLTextures &textures_;
    GLuint whiteTexture_ = 0;
    bool hasDepth_ = false;
    uint32_t renderStates_[size_t(RenderState::Count)] = {};
    StageState stages_[kMaxTextureStages];
    Matrix transforms_[3];
    Light lights_[kMaxLights];
    bool lightEnabled_[kMaxLights] = {};
    Material material_;
    // Limits read once when the device is made.
    GLint maxLights_ = 8;
    GLint textureUnits_ = 1;
    bool stagesDirty_ = true;
    uint32_t stagesEpoch_ = 0;
    bool lightsDirty_ = true;
    bool materialDirty_ = true;
    bool colorMaterialUsed_ = false;
};

} // namespace qim::platform
