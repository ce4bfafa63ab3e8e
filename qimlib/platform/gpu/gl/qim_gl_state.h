#pragma once
// Our render-state, blend, compare, primitive and format values, colours, matrices and texture
// stage operations as OpenGL takes them. Internal to the platform, as epoxy is.

#include <epoxy/gl.h>

#include "platform/gpu/qim_device.h"

namespace qim::platform {

struct GLFormat {
    GLint internalFormat;
    GLenum format;
    GLenum type;
};

// False for formats OpenGL cannot hold as a texture.
bool GLFormatOf(Format format, GLFormat &out);
GLenum CompareOf(uint32_t value);
GLenum BlendOf(uint32_t value);
// A float render state, stored as its bits.
float FloatBits(uint32_t value);
Matrix Multiply(const Matrix &a, const Matrix &b);
// Applied after the engine's projection: rows are stored top first, so y turns over, and depth
// 0..1 becomes GL's -1..1 (z' = 2z - w).
Matrix GLClipFromEngineClip();
// An A8R8G8B8 colour as GL's R, G, B, A floats.
void ColorOf(uint32_t argb, GLfloat out[4]);
GLenum PrimitiveOf(PrimitiveType type);
// Sets one channel (colour or alpha) of the bound unit's combiner from a stage's operation and arguments.
void CombineChannel(bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2, uint32_t stage);

} // namespace qim::platform
