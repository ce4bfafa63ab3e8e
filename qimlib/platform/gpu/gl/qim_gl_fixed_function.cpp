/*
 * Mirrors a fixed-function render-state model onto GL's legacy pipeline, keeping render states,
 * texture stages, samplers, transforms, lights and the material in arrays. Render states reach GL
 * as soon as they change, through Apply, while stage, light and material changes only raise dirty
 * flags that Prepare consumes before each draw. Open must run first with the context current: it
 * reads the driver's limits and makes a one-texel white texture; Reset then rebuilds every default
 * and applies all render states. Prepare picks a pixel-space projection or the stored transforms
 * with lighting, then binds the texture stages and sets up points. VertexLighting and StageZero
 * report the current state without calling GL.
 */
#include "platform/gpu/gl/qim_gl_fixed_function.h"

#include "platform/gpu/gl/qim_gl_state.h"
#include "platform/gpu/gl/qim_gl_textures.h"

#include <algorithm>
#include <cstring>

namespace qim::platform {

// The textures reference is kept, not copied, so that object must outlive this one.
CGLFixedFunction::CGLFixedFunction(std::shared_ptr<GLContextState> context, CGLTextures &textures)
    : context_(std::move(context)), textures_(textures)
{
}

CGLFixedFunction::~CGLFixedFunction()
{
    // whiteTexture_ stays 0 until Open runs, so the texture is deleted only if it was made and the
    // context can still be made current.
    if (whiteTexture_ && MakeGLCurrent(*context_))
        glDeleteTextures(1, &whiteTexture_);
}

void CGLFixedFunction::Open()
{
    // These limits bound the loops in ApplyLights, ApplyStages and VertexLighting, so no light or
    // texture unit beyond the driver's count is ever touched.
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights_);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &textureUnits_);
    // With every bit set, the single BGRA texel is opaque white whatever the byte order.
    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    // Capping the level at 0 makes the one-level texture complete, whatever minification filter a
    // stage later sets on it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void CGLFixedFunction::Reset(bool hasDepth)
{
    // hasDepth_ gates ZEnable in Apply, so the depth test stays off on a surface without depth
    // even when the state asks for it.
    hasDepth_ = hasDepth;
    // The lambda only writes the stored array, and GL sees the values in the Apply loop below;
    // states not listed here keep whatever value they already held.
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
    // Point states hold float bit patterns in 32-bit slots and are read back through FloatBits;
    // memcpy copies the bits of 1.0f without breaking aliasing rules.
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
    // Diffuse is set to white so that lit, uncoloured geometry keeps its full brightness.
    material_ = Material();
    material_.diffuse = {1, 1, 1, 1};
    // All three flags are raised so that the first Prepare uploads the stages, the lights and the
    // material.
    stagesDirty_ = lightsDirty_ = materialDirty_ = true;
    // Every state is applied in enum order; the AlphaFunc/AlphaRef and SrcBlend/DestBlend pairs
    // each send the same pair to GL twice.
    for (size_t i = 0; i < size_t(RenderState::Count); ++i)
        Apply(RenderState(i));
    // Stage 0 modulates the texture by the current colour and takes the texture's alpha, every
    // later stage starts disabled, and each stage reads the texture coordinate set with its own
    // number.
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
    // GL lighting stays off until WorldProjection switches it on for a draw that asks for it.
    glDisable(GL_LIGHTING);
    glDisable(GL_SCISSOR_TEST);
    // The front face is counter-clockwise, which is what the culling cases in Apply are measured
    // against.
    glFrontFace(GL_CCW);
    // glProvokingVertex exists only from GL 3.2 (epoxy reports 32) or with the extension; with the
    // first-vertex convention, flat shading takes its colour from a primitive's first vertex.
    if (epoxy_gl_version() >= 32 || epoxy_has_gl_extension("GL_ARB_provoking_vertex"))
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
}

void CGLFixedFunction::Apply(RenderState state)
{
    // Paired states ignore this value and read both of their slots, so whichever one of the pair
    // changes, GL gets both.
    const uint32_t value = renderStates_[size_t(state)];
    switch (state) {
    case RenderState::ZEnable:
        // The test is enabled only when it is requested and the surface has a depth buffer.
        value && hasDepth_ ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        break;
    case RenderState::ZFunc:
        glDepthFunc(CompareOf(value));
        break;
    case RenderState::ZWriteEnable:
        glDepthMask(value ? GL_TRUE : GL_FALSE);
        break;
    case RenderState::FillMode:
        // Any value other than Point or Wireframe falls through to solid fill.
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
            // Any other value, including no culling, turns culling off.
            glDisable(GL_CULL_FACE);
        }
        break;
    case RenderState::AlphaTestEnable:
        value ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
        break;
    case RenderState::AlphaFunc:
    case RenderState::AlphaRef:
        // The reference is the low byte scaled to 0..1: for example 0x80 gives 128/255, about
        // 0.502.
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
        // The three offset modes switch together, so the bias applies alike to filled, line and
        // point polygon modes.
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

void CGLFixedFunction::ApplyStages()
{
    // Unchanged stages over the same texture objects are set already.
    if (!stagesDirty_ && stagesEpoch_ == context_->textureEpoch)
        return;
    // The epoch is recorded so that rebinding is skipped until a stage changes or the context's
    // texture epoch moves on.
    stagesDirty_ = false;
    stagesEpoch_ = context_->textureEpoch;
    const GLint units = textureUnits_;
    // Once a stage's colour operation is Disable, every later stage is switched off as well, even
    // if it is set up to draw.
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
        // The unit gets GL_TEXTURE_2D disabled and nothing bound, so no leftover binding from an
        // earlier draw is sampled.
        if (!enabled || texture == 0) {
            glDisable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, 0);
            continue;
        }
        glEnable(GL_TEXTURE_2D);
        const uint32_t minFilter = s.sampler[size_t(SamplerState::MinFilter)];
        const uint32_t magFilter = s.sampler[size_t(SamplerState::MagFilter)];
        const uint32_t mipFilter = s.sampler[size_t(SamplerState::MipFilter)];
        // Upload is told whether mipmaps are wanted (any mip filter but None), and it runs before
        // the bind and before the parameters are set.
        textures_.Upload(texture, mipFilter != uint32_t(TextureFilter::None));
        glBindTexture(GL_TEXTURE_2D, texture);
        // Anything at or above Linear counts as linear. For example, min Linear with mip Point
        // gives GL_LINEAR_MIPMAP_NEAREST, and mip None keeps plain GL_LINEAR.
        const bool linearMin = minFilter >= uint32_t(TextureFilter::Linear);
        GLint min = linearMin ? GL_LINEAR : GL_NEAREST;
        if (mipFilter == uint32_t(TextureFilter::Point))
            min = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (mipFilter >= uint32_t(TextureFilter::Linear))
            min = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                        magFilter >= uint32_t(TextureFilter::Linear) ? GL_LINEAR : GL_NEAREST);
        // Unknown address modes fall back to repeat, the same as Wrap.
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
        // GL_COMBINE lets the colour and the alpha channel carry separate operations, and
        // CombineChannel fills them in for this unit.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        CombineChannel(false, colorOp, s.values[size_t(TextureStageState::ColorArg1)],
                       s.values[size_t(TextureStageState::ColorArg2)], stage);
        CombineChannel(true, s.values[size_t(TextureStageState::AlphaOp)],
                       s.values[size_t(TextureStageState::AlphaArg1)], s.values[size_t(TextureStageState::AlphaArg2)],
                       stage);
    }
    // Unit 0 is left active for the texture calls that follow.
    glActiveTexture(GL_TEXTURE0);
}

void CGLFixedFunction::ScreenProjection(uint32_t width, uint32_t height)
{
    // Screen pixels straight onto the frame's rows (top first); depth 0..1 onto GL's -1..1.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With near 0 and far -1, depth maps as z*2-1: depth 0 goes to -1, 0.5 to 0 and 1 to 1. Y 0
    // goes to the bottom clip edge and y height to the top.
    glOrtho(0.0, double(width), 0.0, double(height), 0.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void CGLFixedFunction::WorldProjection(bool hasNormal, bool hasDiffuse)
{
    glMatrixMode(GL_PROJECTION);
    // The projection is rebuilt on every world draw, so a changed projection transform needs no
    // dirty flag.
    const Matrix projection = Multiply(transforms_[size_t(TransformState::Projection)], GLClipFromEngineClip());
    // Row-vector matrices stored row by row read as GL's column-major transposes: load them as they are.
    glLoadMatrixf(&projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    // The modelview holds only the view at this point, so lights sent by ApplyLights are placed by
    // the view; the world matrix is multiplied in at the end.
    glLoadMatrixf(&transforms_[size_t(TransformState::View)].m[0][0]);
    const bool lighting = renderStates_[size_t(RenderState::Lighting)] != 0;
    if (lighting) {
        // Lights are given in world space: GL takes them through the view alone.
        if (lightsDirty_) {
            ApplyLights();
            lightsDirty_ = false;
        }
        // Colour material is switched off before the material is written, so the glMaterial values
        // below are not overwritten by the vertex colour.
        glDisable(GL_COLOR_MATERIAL);
        // A colour material rewrites the diffuse colour it tracks: after one, the material is set again.
        if (materialDirty_ || colorMaterialUsed_) {
            const bool specular = renderStates_[size_t(RenderState::SpecularEnable)] != 0;
            const GLfloat none[4] = {0, 0, 0, 0};
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material_.ambient.r);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material_.diffuse.r);
            // With SpecularEnable off, the material's specular is sent as zero, so lights add no
            // highlight.
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? &material_.specular.r : none);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material_.emissive.r);
            // Shininess is clamped to the 0..128 range GL accepts.
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.power, 0.0f, 128.0f));
            GLfloat ambient[4];
            ColorOf(renderStates_[size_t(RenderState::Ambient)], ambient);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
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
    // The world matrix goes on last, after the lights were placed, so it transforms the geometry
    // and not the lights.
    glMultMatrixf(&transforms_[size_t(TransformState::World)].m[0][0]);
}

void CGLFixedFunction::ApplyLights()
{
    // Only lights below both kMaxLights and the driver's count are set; any others are never
    // touched.
    const GLint available = maxLights_;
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
        // A w of 0 makes the light directional; a 180-degree cutoff turns spot shaping off, and a
        // constant attenuation of 1 leaves the intensity unscaled.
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
            // GL divides by c + l*d + q*d², so all-zero factors are replaced by a constant 1;
            // negative factors are clamped to 0.
            const bool noAttenuation =
                light.attenuation0 == 0.0f && light.attenuation1 == 0.0f && light.attenuation2 == 0.0f;
            glLightf(id, GL_CONSTANT_ATTENUATION, noAttenuation ? 1.0f : std::max(light.attenuation0, 0.0f));
            glLightf(id, GL_LINEAR_ATTENUATION, std::max(light.attenuation1, 0.0f));
            glLightf(id, GL_QUADRATIC_ATTENUATION, std::max(light.attenuation2, 0.0f));
            if (light.type == LightType::Spot) {
                const GLfloat direction[3] = {light.direction.x, light.direction.y, light.direction.z};
                glLightfv(id, GL_SPOT_DIRECTION, direction);
                // phi is taken as the full cone angle in radians: it is halved, turned into
                // degrees and clamped to GL's 0..90. For example, phi 1.0 gives a cutoff of about
                // 28.65 degrees.
                const float cutoff = std::clamp(light.phi * 0.5f * 57.29578f, 0.0f, 90.0f);
                glLightf(id, GL_SPOT_CUTOFF, cutoff);
                // falloff serves as the spot exponent, clamped to 0..128.
                glLightf(id, GL_SPOT_EXPONENT, std::clamp(light.falloff, 0.0f, 128.0f));
            } else {
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            }
        }
        glEnable(id);
    }
}

void CGLFixedFunction::ApplyPoints(bool points, uint32_t height)
{
    // Sprites apply only to point lists; any other primitive turns them off.
    const bool sprites = points && renderStates_[size_t(RenderState::PointSpriteEnable)] != 0;
    // Negative sizes are clamped to 0 before any scaling.
    float size = std::max(FloatBits(renderStates_[size_t(RenderState::PointSize)]), 0.0f);
    const float minimum = std::max(FloatBits(renderStates_[size_t(RenderState::PointSizeMin)]), 0.0f);
    if (points && renderStates_[size_t(RenderState::PointScaleEnable)] != 0) {
        // Scaled points are sized in world units seen at distance 1 over the frame's height.
        size *= float(height);
        const GLfloat factors[3] = {FloatBits(renderStates_[size_t(RenderState::PointScaleA)]),
                                    FloatBits(renderStates_[size_t(RenderState::PointScaleB)]),
                                    FloatBits(renderStates_[size_t(RenderState::PointScaleC)])};
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, factors);
    } else {
        // Factors of 1, 0, 0 leave the point size unscaled by distance.
        const GLfloat constant[3] = {1.0f, 0.0f, 0.0f};
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, constant);
    }
    glPointParameterf(GL_POINT_SIZE_MIN, minimum);
    // Sizes below 1 are raised to 1.
    glPointSize(std::max(size, 1.0f));
    // Coordinate replacement is per-unit texture state, so unit 0 is chosen: sprites replace the
    // coordinates that stage 0 reads.
    glActiveTexture(GL_TEXTURE0);
    if (sprites) {
        glEnable(GL_POINT_SPRITE);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    } else {
        glDisable(GL_POINT_SPRITE);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_FALSE);
    }
}
GLVertexLighting CGLFixedFunction::VertexLighting(bool screen, bool hasNormal, bool hasDiffuse) const
{
    GLVertexLighting lighting;
    // Screen-space vertices are never lit, whatever the Lighting state says.
    lighting.lit = !screen && renderStates_[size_t(RenderState::Lighting)] != 0;
    lighting.colourMaterial = hasDiffuse;
    lighting.normals = hasNormal;
    // Lights past any of the three limits keep GLVertexLighting's default value.
    for (uint32_t i = 0; i < GLVertexLighting::kLights && i < kMaxLights && GLint(i) < maxLights_; ++i)
        lighting.lights[i] = lightEnabled_[i];
    return lighting;
}

GLStageZero CGLFixedFunction::StageZero() const
{
    // As the combiner runs stage 0: an empty stage samples white, so only a disabled one samples
    // nothing; the alpha comes from the arguments the alpha operation reads.
    const uint32_t *v = stages_[0].values;
    GLStageZero stage;
    // With Reset's defaults (Modulate, SelectArg1 over Texture), stage 0 counts as textured with
    // alpha from the texture and not from the vertex.
    stage.textured = v[size_t(TextureStageState::ColorOp)] != uint32_t(TextureOp::Disable);
    const uint32_t op = v[size_t(TextureStageState::AlphaOp)];
    const uint32_t arg1 = v[size_t(TextureStageState::AlphaArg1)], arg2 = v[size_t(TextureStageState::AlphaArg2)];
    const auto reads = [](uint32_t arg, uint32_t what) { return arg == what; };
    const uint32_t texture = uint32_t(TextureArg::Texture);
    const uint32_t diffuse = uint32_t(TextureArg::Diffuse), current = uint32_t(TextureArg::Current);
    // A disabled stage or alpha operation passes the vertex alpha through unchanged.
    if (!stage.textured || op == uint32_t(TextureOp::Disable)) {
        stage.textureAlpha = false;
        stage.vertexAlpha = true;
    } else if (op == uint32_t(TextureOp::SelectArg1) || op == uint32_t(TextureOp::SelectArg2)) {
        const uint32_t arg = op == uint32_t(TextureOp::SelectArg1) ? arg1 : arg2;
        stage.textureAlpha = reads(arg, texture);
        stage.vertexAlpha = reads(arg, diffuse) || reads(arg, current);
    } else {
        // Any other operation is taken to read both of its arguments.
        stage.textureAlpha = reads(arg1, texture) || reads(arg2, texture);
        stage.vertexAlpha = reads(arg1, diffuse) || reads(arg1, current) || reads(arg2, diffuse) || reads(arg2, current);
    }
    return stage;
}

Result CGLFixedFunction::SetRenderState(RenderState state, uint32_t value)
{
    // An unchanged value returns at once, without making the context current.
    if (renderStates_[size_t(state)] == value)
        return Result::Ok;
    // The failure returns before the value is stored, so the old value stays and the call can be
    // repeated.
    if (!MakeGLCurrent(*context_))
        return Result::DeviceLost;
    renderStates_[size_t(state)] = value;
    // These three states feed the material block in WorldProjection, which runs only while the
    // flag is raised.
    if (state == RenderState::Lighting || state == RenderState::SpecularEnable || state == RenderState::Ambient)
        materialDirty_ = true;
    Apply(state);
    return Result::Ok;
}

namespace {

// Stores a stage's value; a change marks the stages for applying again.
Result Store(uint32_t &slot, uint32_t value, bool &dirty)
{
    // The flag is only ORed, so a mark from an earlier change survives a later store of the same
    // value.
    dirty |= slot != value;
    slot = value;
    return Result::Ok;
}

} // namespace

Result CGLFixedFunction::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value)
{
    // Out-of-range stages or states are rejected here; SetTexture, SetLight and LightEnable index
    // directly and expect the caller to stay in range.
    if (sampler >= kMaxTextureStages || size_t(state) >= size_t(SamplerState::Count))
        return Result::InvalidCall;
    return Store(stages_[sampler].sampler[size_t(state)], value, stagesDirty_);
}

Result CGLFixedFunction::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value)
{
    if (stage >= kMaxTextureStages || size_t(state) >= size_t(TextureStageState::Count))
        return Result::InvalidCall;
    return Store(stages_[stage].values[size_t(state)], value, stagesDirty_);
}

void CGLFixedFunction::SetTexture(uint32_t stage, GLuint name)
{
    // Only a different texture name marks the stages dirty.
    stagesDirty_ |= stages_[stage].texture != name;
    stages_[stage].texture = name;
}

void CGLFixedFunction::SetTransform(TransformState state, const Matrix &matrix)
{
    // World and projection need no flag, because WorldProjection reloads them on every draw.
    transforms_[size_t(state)] = matrix;
    // Lights are kept in view space: a new view places them again.
    if (state == TransformState::View)
        lightsDirty_ = true;
}

void CGLFixedFunction::SetLight(uint32_t index, const Light &light)
{
    // Every call marks the lights dirty, even when the record is unchanged.
    lights_[index] = light;
    lightsDirty_ = true;
}

void CGLFixedFunction::LightEnable(uint32_t index, bool enable)
{
    // Only an actual toggle marks the lights dirty.
    lightsDirty_ |= lightEnabled_[index] != enable;
    lightEnabled_[index] = enable;
}

void CGLFixedFunction::SetMaterial(const Material &material)
{
    material_ = material;
    materialDirty_ = true;
}

void CGLFixedFunction::Prepare(PrimitiveType type, bool screen, bool hasNormal, bool hasDiffuse, uint32_t width,
                               uint32_t height)
{
    // Screen-space vertices are placed in frame pixels, so the projection takes the frame's width
    // and height.
    if (screen) {
        // Pre-transformed vertices are never lit.
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        ScreenProjection(width, height);
    } else {
        WorldProjection(hasNormal, hasDiffuse);
    }
    // Stages and points are set after the projection on both paths, so every draw gets them.
    ApplyStages();
    ApplyPoints(type == PrimitiveType::PointList, height);
}

} // namespace qim::platform
