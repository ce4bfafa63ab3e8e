/*
 * Serialises a CQ3BspLumps level into little-endian IBSP bytes. Lump turns one lump index into its
 * record bytes, and WriteQ3Bsp reserves the header and directory, then appends each lump in index
 * order. Each lump's offset and length are written into its directory slot as it is appended.
 */
#include "authoring/qim_q3_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

void PutI32(std::vector<uint8_t> &out, int32_t value)
{
    const uint32_t v = uint32_t(value);
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

void PutF32(std::vector<uint8_t> &out, float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    PutI32(out, bits);
}

std::vector<uint8_t> Lump(int lump, const CQ3BspLumps &l)
{
    std::vector<uint8_t> out;
    switch (lump) {
    // Entity text is copied byte for byte.
    case Q3_LUMP_ENTITIES: out.assign(l.entities.begin(), l.entities.end()); break;
    case Q3_LUMP_TEXTURES:
        for (const CQ3BspTexture &t : l.textures) {
            // The name is zero-filled and cut at 64 bytes, so a 64-character name has no
            // terminating NUL.
            char name[64] = {};
            std::memcpy(name, t.name.data(), std::min<size_t>(t.name.size(), 64));
            out.insert(out.end(), name, name + 64);
            PutI32(out, t.flags);
            PutI32(out, t.contents);
        }
        break;
    case Q3_LUMP_PLANES:
        for (const CQ3BspPlane &p : l.planes) {
            for (float v : p.normal)
                PutF32(out, v);
            PutF32(out, p.distance);
        }
        break;
    case Q3_LUMP_NODES:
        for (const CQ3BspNode &n : l.nodes) {
            PutI32(out, n.plane);
            PutI32(out, n.front);
            PutI32(out, n.back);
            // Six zero ints follow the plane and children, so each node record is 36 bytes.
            for (int k = 0; k < 6; ++k)
                PutI32(out, 0);
        }
        break;
    case Q3_LUMP_LEAVES:
        for (const CQ3BspLeaf &f : l.leaves) {
            PutI32(out, f.cluster);
            PutI32(out, f.area);
            for (int32_t v : f.mins)
                PutI32(out, v);
            for (int32_t v : f.maxs)
                PutI32(out, v);
            // With cluster, area, the mins and the maxs, each leaf record is 12 ints.
            for (int32_t v : {f.firstLeafFace, f.leafFaceCount, f.firstLeafBrush, f.leafBrushCount})
                PutI32(out, v);
        }
        break;
    case Q3_LUMP_LEAF_FACES:
        for (int32_t v : l.leafFaces)
            PutI32(out, v);
        break;
    case Q3_LUMP_LEAF_BRUSHES:
        for (int32_t v : l.leafBrushes)
            PutI32(out, v);
        break;
    case Q3_LUMP_BRUSHES:
        for (const CQ3BspBrush &b : l.brushes)
            for (int32_t v : {b.firstSide, b.sideCount, b.texture})
                PutI32(out, v);
        break;
    case Q3_LUMP_BRUSH_SIDES:
        for (const CQ3BspBrushSide &s : l.brushSides) {
            PutI32(out, s.plane);
            PutI32(out, s.texture);
        }
        break;
    case Q3_LUMP_VERTICES:
        for (const CQ3BspVertex &v : l.vertices) {
            for (float f : v.position)
                PutF32(out, f);
            for (float f : v.texture)
                PutF32(out, f);
            for (float f : v.lightMap)
                PutF32(out, f);
            for (float f : v.normal)
                PutF32(out, f);
            // The vertex colour is written as 4 raw bytes after the float fields.
            out.insert(out.end(), v.color, v.color + 4);
        }
        break;
    case Q3_LUMP_MESH_VERTICES:
        for (int32_t v : l.meshVertices)
            PutI32(out, v);
        break;
    case Q3_LUMP_FACES:
        for (const CQ3BspFace &f : l.faces) {
            for (int32_t v : {f.texture, f.effect, f.type, f.firstVertex, f.vertexCount, f.firstMeshVertex,
                              f.meshVertexCount, f.lightMap})
                PutI32(out, v);
            // Light-map position, size, origin, vectors and normal: not read.
            for (int k = 0; k < 16; ++k)
                PutI32(out, 0);
            PutI32(out, f.patchWidth);
            PutI32(out, f.patchHeight);
        }
        break;
    case Q3_LUMP_LIGHT_MAPS: out = l.lightMaps; break;
    case Q3_LUMP_VISIBILITY:
        // Without visibility the lump is empty, so its directory entry has length 0.
        if (l.hasVisibility) {
            PutI32(out, l.visibility.clusterCount);
            PutI32(out, l.visibility.bytesPerCluster);
            out.insert(out.end(), l.visibility.bits.begin(), l.visibility.bits.end());
        }
        break;
    // An index with no case gives an empty lump.
    default: break;
    }
    return out;
}

} // namespace

std::vector<uint8_t> WriteQ3Bsp(const CQ3BspLumps &level)
{
    std::vector<uint8_t> out = {'I', 'B', 'S', 'P'};
    PutI32(out, kQ3BspVersion);
    // The header is zero-filled up to its full size, so every directory slot exists before it is
    // filled in below.
    out.resize(kQ3BspHeaderSize);
    for (int lump = 0; lump < Q3_LUMP_COUNT; ++lump) {
        std::vector<uint8_t> bytes = Lump(lump, level);
        // Padding goes before each lump so every offset is a multiple of 4; the recorded length
        // excludes this padding, and nothing is padded after the last lump.
        while (out.size() % 4 != 0)
            out.push_back(0);
        std::vector<uint8_t> entry;
        PutI32(entry, int32_t(out.size()));
        PutI32(entry, int32_t(bytes.size()));
        // The lump's offset and length overwrite its 8-byte directory slot in the header.
        std::copy(entry.begin(), entry.end(), out.begin() + std::ptrdiff_t(Q3BspLumpEntry(lump)));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}
