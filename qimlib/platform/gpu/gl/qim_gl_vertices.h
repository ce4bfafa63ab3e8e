#pragma once
// Vertices of a flexible vertex format unpacked into the separate arrays that OpenGL's client
// state draws from.

#include "platform/gpu/qim_device.h"

#include <vector>

namespace qim::platform {

struct GLVertexArrays {
    bool screen = false;     // pre-transformed: x, y in pixels, z in 0..1
    bool hasNormal = false;
    bool hasDiffuse = false;
    uint32_t texSets = 0;    // texture coordinate pairs per vertex
    uint32_t count = 0;
    std::vector<float> positions;  // 3 per vertex
    std::vector<float> normals;    // 3 per vertex, when hasNormal
    std::vector<uint8_t> colors;   // R, G, B, A per vertex; opaque white without a diffuse colour
    std::vector<float> texCoords;  // texSets pairs per vertex
};

// Unpacks `count` vertices of `stride` bytes; false when the format has no position or the stride
// is smaller than the format's vertex.
bool UnpackVertices(uint32_t format, const uint8_t *data, uint32_t count, uint32_t stride, GLVertexArrays &out);

} // namespace qim::platform

namespace qim::platform {

// Where the parts of a vertex of a flexible vertex format lie, for attribute pointers straight
// into the buffer.
struct GLVertexLayout {
    bool screen = false;
    bool hasNormal = false;
    bool hasDiffuse = false;
    uint32_t texSets = 0;
    uint32_t normal = 0, diffuse = 0, tex = 0; // byte offsets in a vertex
    uint32_t size = 0;
};

// False when the format has no position or `stride` is smaller than its vertex.
bool LayoutOf(uint32_t format, uint32_t stride, GLVertexLayout &out);

} // namespace qim::platform
