/*
 * Reads flexible-vertex-format vertices by computing where each part lies. The position comes
 * first, as 3 floats or 4 with the screen flag, followed by an optional normal (12 bytes), diffuse
 * (4), specular (4) and 8 bytes per texture pair. UnpackVertices copies the parts into separate
 * arrays, and LayoutOf only reports the offsets. Both must give the same offsets as VertexSize.
 */
#include "platform/gpu/gl/qim_gl_vertices.h"

#include <cstring>

namespace qim::platform {

bool UnpackVertices(uint32_t format, const uint8_t *data, uint32_t count, uint32_t stride, GLVertexArrays &out)
{
    const uint32_t size = VertexSize(format);
    // Null data is accepted only with a zero count, which yields empty arrays.
    if (size == 0 || stride < size || (!data && count > 0))
        return false;
    out.screen = (format & fvf::kXyzRhw) != 0;
    out.hasNormal = (format & fvf::kNormal) != 0;
    out.hasDiffuse = (format & fvf::kDiffuse) != 0;
    // Bits 8 to 11 hold the number of texture pairs.
    out.texSets = (format >> 8) & 0xF;
    out.count = count;
    // The parts of a vertex, in the order of the vertex format.
    uint32_t offset = out.screen ? 16 : 12;
    const uint32_t normalOffset = offset;
    if (out.hasNormal)
        offset += 12;
    const uint32_t diffuseOffset = offset;
    if (out.hasDiffuse)
        offset += 4;
    // Specular is skipped but still takes space. For example, position, normal, diffuse and one
    // pair give normal 12, diffuse 24 and tex 28.
    if (format & fvf::kSpecular)
        offset += 4;
    const uint32_t texOffset = offset;

    out.positions.resize(size_t(count) * 3);
    out.normals.resize(out.hasNormal ? size_t(count) * 3 : 0);
    // Colours are always filled, so a draw can use a colour array even without a diffuse part.
    out.colors.resize(size_t(count) * 4);
    out.texCoords.resize(size_t(count) * out.texSets * 2);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *vertex = data + size_t(i) * stride;
        // Only x, y and z are copied, so the fourth float of a screen vertex is dropped.
        std::memcpy(&out.positions[size_t(i) * 3], vertex, 12);
        if (out.hasNormal)
            std::memcpy(&out.normals[size_t(i) * 3], vertex + normalOffset, 12);
        uint32_t argb = 0xFFFFFFFFu;
        if (out.hasDiffuse)
            std::memcpy(&argb, vertex + diffuseOffset, 4);
        uint8_t *color = &out.colors[size_t(i) * 4];
        // ARGB becomes R, G, B, A bytes; for example 0x80FF8000 becomes 255, 128, 0, 128.
        color[0] = uint8_t(argb >> 16);
        color[1] = uint8_t(argb >> 8);
        color[2] = uint8_t(argb);
        color[3] = uint8_t(argb >> 24);
        if (out.texSets)
            std::memcpy(&out.texCoords[size_t(i) * out.texSets * 2], vertex + texOffset, size_t(out.texSets) * 8);
    }
    return true;
}

bool LayoutOf(uint32_t format, uint32_t stride, GLVertexLayout &out)
{
    out.size = VertexSize(format);
    if (out.size == 0 || stride < out.size)
        return false;
    out.screen = (format & fvf::kXyzRhw) != 0;
    out.hasNormal = (format & fvf::kNormal) != 0;
    out.hasDiffuse = (format & fvf::kDiffuse) != 0;
    out.texSets = (format >> 8) & 0xF;
    uint32_t offset = out.screen ? 16 : 12;
    // The normal and diffuse offsets are set even when those parts are absent, and then only mark
    // where they would start.
    out.normal = offset;
    if (out.hasNormal)
        offset += 12;
    out.diffuse = offset;
    if (out.hasDiffuse)
        offset += 4;
    if (format & fvf::kSpecular)
        offset += 4;
    out.tex = offset;
    return true;
}

} // namespace qim::platform
