/*
 * Parses a version 46 level from memory into the plain record vectors of CQ3BspLumps. Read checks
 * the header and turns the lump directory into bounded byte ranges. It then decodes each lump's
 * fixed-size records with little-endian loads into copies, and finally calls Check to verify every
 * cross-reference between records. Each failure goes through Fail, which clears all records so a
 * rejected file leaves nothing partial; Load only adds reading the file into memory first.
 */
#include "importers/quake3/qim_q3_file.h"

#include "platform/files/qim_fs.h"
#include "platform/system/qim_byte_reader.h"

#include <cstring>

namespace {

using qim::platform::LoadF32LE;
using qim::platform::ReadResult;
using qim::platform::LoadI32LE;

// One lump's bytes; its records are the length divided by the record size, rounded down.
struct Lump {
    const uint8_t *data = nullptr;
    size_t size = 0;
    // Trailing bytes that do not fill a record are ignored: a 100-byte plane lump holds 6 planes.
    size_t Count(size_t recordSize) const { return size / recordSize; }
    const uint8_t *Record(size_t index, size_t recordSize) const { return data + index * recordSize; }
};

// A range [first, first + count) inside `size` elements, without overflow.
bool RangeFits(int32_t first, int32_t count, size_t size)
{
    // Widening to 64 bits keeps first + count from overflowing, so first = 2^31-1 with count = 1
    // is still compared correctly.
    return first >= 0 && count >= 0 && uint64_t(first) + uint64_t(count) <= uint64_t(size);
}

bool IndexFits(int32_t index, size_t size) { return index >= 0 && uint64_t(index) < uint64_t(size); }

} // namespace

void CQ3BspFile::Clear()
{
    // Resets only the CQ3BspLumps part by assigning a fresh one; lightMapCount belongs to this
    // class and is reset by hand.
    static_cast<CQ3BspLumps &>(*this) = CQ3BspLumps();
    lightMapCount = 0;
}

ReadResult CQ3BspFile::Fail(const char *why)
{
    Clear();
    return ReadResult::Failure(why);
}

ReadResult CQ3BspFile::Load(const std::string &path)
{
    Clear();
    qim::platform::FileContents bytes;
    if (!qim::platform::ReadWholeFile(path, bytes))
        return ReadResult::Failure("");
    // Read copies everything it keeps, so the file's bytes can be freed once it returns.
    return Read(reinterpret_cast<const uint8_t *>(bytes.data.get()), bytes.size);
}

ReadResult CQ3BspFile::Read(const uint8_t *data, size_t size)
{
    Clear();
    // The header is 8 bytes of tag and version plus 17 directory entries of offset and length, 144
    // bytes in all.
    if (!data || size < kQ3BspHeaderSize)
        return Fail("too short for a level header");
    if (std::memcmp(data, "IBSP", 4) != 0)
        return Fail("not a Quake 3 level (no IBSP tag)");
    if (LoadI32LE(data + 4) != kQ3BspVersion)
        return Fail("not of version 46");
    Lump lumps[Q3_LUMP_COUNT];
    for (int i = 0; i < Q3_LUMP_COUNT; ++i) {
        // Entry i holds its offset at 8 + 8i and its length at 12 + 8i; both must be non-negative
        // and must end within the file.
        const int32_t offset = LoadI32LE(data + 8 + 8 * i);
        const int32_t length = LoadI32LE(data + 12 + 8 * i);
        if (!RangeFits(offset, length, size))
            return Fail("a lump lies outside the file");
        lumps[i] = {data + offset, size_t(length)};
    }

    const Lump &entityLump = lumps[Q3_LUMP_ENTITIES];
    // strnlen stops at the first NUL or at the lump's end, so text without a terminator is still
    // bounded.
    entities.assign(reinterpret_cast<const char *>(entityLump.data),
                    strnlen(reinterpret_cast<const char *>(entityLump.data), entityLump.size));

    const Lump &textureLump = lumps[Q3_LUMP_TEXTURES];
    textures.resize(textureLump.Count(kQ3TextureSize));
    for (size_t i = 0; i < textures.size(); ++i) {
        const uint8_t *p = textureLump.Record(i, kQ3TextureSize);
        // A name fills a 64-byte field and needs no NUL when it uses the whole field; flags and
        // contents follow it.
        textures[i].name.assign(reinterpret_cast<const char *>(p), strnlen(reinterpret_cast<const char *>(p), 64));
        textures[i].flags = LoadI32LE(p + 64);
        textures[i].contents = LoadI32LE(p + 68);
    }
    const Lump &planeLump = lumps[Q3_LUMP_PLANES];
    planes.resize(planeLump.Count(kQ3PlaneSize));
    for (size_t i = 0; i < planes.size(); ++i) {
        const uint8_t *p = planeLump.Record(i, kQ3PlaneSize);
        planes[i] = {{LoadF32LE(p), LoadF32LE(p + 4), LoadF32LE(p + 8)}, LoadF32LE(p + 12)};
    }
    const Lump &nodeLump = lumps[Q3_LUMP_NODES];
    nodes.resize(nodeLump.Count(kQ3NodeSize));
    for (size_t i = 0; i < nodes.size(); ++i) {
        const uint8_t *p = nodeLump.Record(i, kQ3NodeSize);
        // Only the plane and the two child indices are read; the rest of the 36-byte record is
        // skipped.
        nodes[i] = {LoadI32LE(p), LoadI32LE(p + 4), LoadI32LE(p + 8)};
    }
    const Lump &leafLump = lumps[Q3_LUMP_LEAVES];
    leaves.resize(leafLump.Count(kQ3LeafSize));
    for (size_t i = 0; i < leaves.size(); ++i) {
        const uint8_t *p = leafLump.Record(i, kQ3LeafSize);
        CQ3BspLeaf &leaf = leaves[i];
        leaf.cluster = LoadI32LE(p);
        leaf.area = LoadI32LE(p + 4);
        for (int k = 0; k < 3; ++k) {
            leaf.mins[k] = LoadI32LE(p + 8 + 4 * k);
            leaf.maxs[k] = LoadI32LE(p + 20 + 4 * k);
        }
        leaf.firstLeafFace = LoadI32LE(p + 32);
        leaf.leafFaceCount = LoadI32LE(p + 36);
        leaf.firstLeafBrush = LoadI32LE(p + 40);
        leaf.leafBrushCount = LoadI32LE(p + 44);
    }
    // Leaf faces, leaf brushes and mesh vertices are all arrays of 32-bit integers.
    auto readInts = [](const Lump &lump, std::vector<int32_t> &out) {
        out.resize(lump.Count(4));
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = LoadI32LE(lump.Record(i, 4));
    };
    readInts(lumps[Q3_LUMP_LEAF_FACES], leafFaces);
    readInts(lumps[Q3_LUMP_LEAF_BRUSHES], leafBrushes);
    readInts(lumps[Q3_LUMP_MESH_VERTICES], meshVertices);
    const Lump &brushLump = lumps[Q3_LUMP_BRUSHES];
    brushes.resize(brushLump.Count(kQ3BrushSize));
    for (size_t i = 0; i < brushes.size(); ++i) {
        const uint8_t *p = brushLump.Record(i, kQ3BrushSize);
        brushes[i] = {LoadI32LE(p), LoadI32LE(p + 4), LoadI32LE(p + 8)};
    }
    const Lump &sideLump = lumps[Q3_LUMP_BRUSH_SIDES];
    brushSides.resize(sideLump.Count(kQ3BrushSideSize));
    for (size_t i = 0; i < brushSides.size(); ++i) {
        const uint8_t *p = sideLump.Record(i, kQ3BrushSideSize);
        brushSides[i] = {LoadI32LE(p), LoadI32LE(p + 4)};
    }
    const Lump &vertexLump = lumps[Q3_LUMP_VERTICES];
    vertices.resize(vertexLump.Count(kQ3VertexSize));
    for (size_t i = 0; i < vertices.size(); ++i) {
        // Vertex layout in bytes: position 0-11, texture 12-19, light map 20-27, normal 28-39,
        // color 40-43.
        const uint8_t *p = vertexLump.Record(i, kQ3VertexSize);
        CQ3BspVertex &v = vertices[i];
        for (int k = 0; k < 3; ++k) {
            v.position[k] = LoadF32LE(p + 4 * k);
            v.normal[k] = LoadF32LE(p + 28 + 4 * k);
        }
        v.texture[0] = LoadF32LE(p + 12);
        v.texture[1] = LoadF32LE(p + 16);
        v.lightMap[0] = LoadF32LE(p + 20);
        v.lightMap[1] = LoadF32LE(p + 24);
        std::memcpy(v.color, p + 40, 4);
    }
    const Lump &faceLump = lumps[Q3_LUMP_FACES];
    faces.resize(faceLump.Count(kQ3FaceSize));
    for (size_t i = 0; i < faces.size(); ++i) {
        // Bytes 32 to 95 of the 104-byte face record are not read.
        const uint8_t *p = faceLump.Record(i, kQ3FaceSize);
        CQ3BspFace &f = faces[i];
        f.texture = LoadI32LE(p);
        f.effect = LoadI32LE(p + 4);
        f.type = LoadI32LE(p + 8);
        f.firstVertex = LoadI32LE(p + 12);
        f.vertexCount = LoadI32LE(p + 16);
        f.firstMeshVertex = LoadI32LE(p + 20);
        f.meshVertexCount = LoadI32LE(p + 24);
        f.lightMap = LoadI32LE(p + 28);
        f.patchWidth = LoadI32LE(p + 96);
        f.patchHeight = LoadI32LE(p + 100);
    }
    const Lump &lightLump = lumps[Q3_LUMP_LIGHT_MAPS];
    // Only whole 49152-byte blocks count, and a partial last block is not copied.
    lightMapCount = int32_t(lightLump.Count(kQ3LightMapSize));
    lightMaps.assign(lightLump.data, lightLump.data + size_t(lightMapCount) * kQ3LightMapSize);
    const Lump &visLump = lumps[Q3_LUMP_VISIBILITY];
    // An empty visibility lump is allowed and leaves hasVisibility false. Otherwise 8 header bytes
    // give the cluster count and the row length, followed by one row per cluster; for example, 10
    // clusters need rows of at least 2 bytes.
    if (visLump.size != 0) {
        if (visLump.size < 8)
            return Fail("the visibility lump is cut short");
        const int32_t clusters = LoadI32LE(visLump.data);
        const int32_t bytesPerCluster = LoadI32LE(visLump.data + 4);
        if (clusters < 0 || bytesPerCluster < 0 ||
            uint64_t(clusters) * uint64_t(bytesPerCluster) > uint64_t(visLump.size - 8))
            return Fail("the visibility lump holds fewer bits than its counts announce");
        // Every cluster needs a bit in every row.
        if (uint64_t(bytesPerCluster) * 8 < uint64_t(clusters))
            return Fail("the visibility rows are shorter than the cluster count");
        hasVisibility = true;
        visibility.clusterCount = clusters;
        visibility.bytesPerCluster = bytesPerCluster;
        // Only clusters x bytesPerCluster bytes are kept; anything after them in the lump is
        // ignored.
        visibility.bits.assign(visLump.data + 8, visLump.data + 8 + size_t(clusters) * size_t(bytesPerCluster));
    }
    // The records are stored before Check runs, and any failure in Check clears them again.
    return Check();
}

ReadResult CQ3BspFile::Check()
{
    // The index i is needed because a child node must have a higher index than its parent. A
    // negative child is leaf -(child + 1), so -1 is leaf 0.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const CQ3BspNode &node = nodes[i];
        if (!IndexFits(node.plane, planes.size()))
            return Fail("a node names a plane that does not exist");
        for (int32_t child : {node.front, node.back}) {
            // Children come after their parent, so every walk down the tree ends.
            if (child >= 0 ? (uint64_t(child) <= i || uint64_t(child) >= nodes.size())
                           : !IndexFits(-(child + 1), leaves.size()))
                return Fail("a node names a child that does not exist");
        }
    }
    for (const CQ3BspLeaf &leaf : leaves) {
        if (!RangeFits(leaf.firstLeafFace, leaf.leafFaceCount, leafFaces.size()) ||
            !RangeFits(leaf.firstLeafBrush, leaf.leafBrushCount, leafBrushes.size()))
            return Fail("a leaf lists more faces or brushes than the file holds");
        if (hasVisibility && leaf.cluster >= visibility.clusterCount)
            return Fail("a leaf lies in a cluster the visibility data does not have");
    }
    // Each entry of the leaf face and leaf brush lists must name an existing face or brush.
    for (int32_t face : leafFaces)
        if (!IndexFits(face, faces.size()))
            return Fail("a leaf face names a face that does not exist");
    for (int32_t brush : leafBrushes)
        if (!IndexFits(brush, brushes.size()))
            return Fail("a leaf brush names a brush that does not exist");
    for (const CQ3BspBrush &brush : brushes)
        if (!RangeFits(brush.firstSide, brush.sideCount, brushSides.size()) ||
            !IndexFits(brush.texture, textures.size()))
            return Fail("a brush names sides or a texture that do not exist");
    for (const CQ3BspBrushSide &side : brushSides)
        if (!IndexFits(side.plane, planes.size()))
            return Fail("a brush side names a plane that does not exist");
    for (const CQ3BspFace &face : faces) {
        // Billboards and unknown types are never drawn, so nothing of theirs is used.
        if (face.type != Q3_FACE_POLYGON && face.type != Q3_FACE_PATCH && face.type != Q3_FACE_MESH)
            continue;
        if (!IndexFits(face.texture, textures.size()))
            return Fail("a face names a texture that does not exist");
        if (!RangeFits(face.firstVertex, face.vertexCount, vertices.size()))
            return Fail("a face names vertices that do not exist");
        // Only indices at or past lightMapCount fail here; negative indices are accepted.
        if (face.lightMap >= lightMapCount)
            return Fail("a face names a light map that does not exist");
        // Patches use their vertices as a control grid and have no mesh vertices to check.
        if (face.type == Q3_FACE_PATCH)
            continue;
        if (!RangeFits(face.firstMeshVertex, face.meshVertexCount, meshVertices.size()))
            return Fail("a face names mesh vertices that do not exist");
        // Mesh vertices are offsets from firstVertex, so each must lie below vertexCount.
        for (int32_t k = 0; k < face.meshVertexCount; ++k)
            if (!IndexFits(meshVertices[size_t(face.firstMeshVertex + k)], size_t(face.vertexCount)))
                return Fail("a mesh vertex lies outside its face");
    }
    return {};
}

// Counts the records whose type equals the argument, including types that Check skips.
int32_t CQ3BspFile::CountFaces(int32_t type) const
{
    int32_t count = 0;
    for (const CQ3BspFace &face : faces)
        count += face.type == type;
    return count;
}
