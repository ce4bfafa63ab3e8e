/*
 * Translates the engine's render-state values, formats, colours and matrices into what OpenGL
 * takes, and sets up one channel of the bound texture unit's combiner for a texture stage. Most
 * functions are pure lookups with a fallback for unknown input, for example GL_ALWAYS, GL_ONE or
 * GL_TRIANGLES. CombineChannel writes GL state, and CombineSource picks its operands.
 */
#include "platform/gpu/gl/qim_gl_state.h"

#include <cstring>

namespace qim::platform {

namespace {

// Only the low 4 bits of `arg` choose the source, and any value not listed becomes GL_PREVIOUS.
GLint CombineSource(uint32_t arg, uint32_t stage)
{
    switch (TextureArg(arg & 0xF)) {
    case TextureArg::Texture: return GL_TEXTURE;
    case TextureArg::Diffuse: return GL_PRIMARY_COLOR;
    case TextureArg::TFactor: return GL_CONSTANT;
    // Stage 0 has no earlier stage, so its current colour is the vertex colour.
    case TextureArg::Current: return stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
    }
    return GL_PREVIOUS;
}

} // namespace

bool GLFormatOf(Format format, GLFormat &out)
{
    switch (format) {
    // Little-endian A8R8G8B8 pixels lie in memory as B, G, R, A, which GL reads as GL_BGRA with
    // unsigned bytes. The X variant keeps the same bytes but has an RGB8 internal format, so the
    // unused byte is ignored.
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

// memcpy reads the bits without breaking aliasing rules; for example 0x3F800000 gives 1.0f.
float FloatBits(uint32_t value)
{
    float result;
    std::memcpy(&result, &value, 4);
    return result;
}

// The ordinary product a × b: out[r][c] is the sum over k of a[r][k] · b[k][c].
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

// For a row vector (x, y, z, w), column 2 gives z' = 2z − w, so z = 0 maps to −w (−1 after the
// divide) and z = w maps to w (+1). The −1 in [1][1] turns y over.
Matrix GLClipFromEngineClip()
{
    Matrix flip;
    flip.m[1][1] = -1.0f;
    flip.m[2][2] = 2.0f;
    flip.m[3][2] = -1.0f;
    return flip;
}

// For example, 0x80FF0000 gives r = 1, g = 0, b = 0 and a = 128/255 ≈ 0.502.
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

// These settings take effect only while the unit's texture environment mode is GL_COMBINE. The
// scale is written on every call, so a 2x or 4x set for an earlier operation does not linger.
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
    // GL_REPLACE reads only source 0, so the second argument is moved there.
    case TextureOp::SelectArg2: mode = GL_REPLACE; first = second; break;
    case TextureOp::Modulate2x: factor = 2.0f; break;
    case TextureOp::Modulate4x: factor = 4.0f; break;
    case TextureOp::Add: mode = GL_ADD; break;
    // Disable passes the previous stage's result through unchanged.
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

} // namespace qim::platform
