#pragma once
// CQ3BspFile: the records of a compiled Quake 3 level (17 lumps), as stored in the file, with
// every offset, count and index checked before anything is kept.

#include "platform/system/qim_read_result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum Q3BspLump : int {
    Q3_LUMP_ENTITIES = 0,
    Q3_LUMP_TEXTURES = 1,
    Q3_LUMP_PLANES = 2,
    Q3_LUMP_NODES = 3,
    Q3_LUMP_LEAVES = 4,
    Q3_LUMP_LEAF_FACES = 5,
    Q3_LUMP_LEAF_BRUSHES = 6,
    Q3_LUMP_MODELS = 7,
    Q3_LUMP_BRUSHES = 8,
    Q3_LUMP_BRUSH_SIDES = 9,
    Q3_LUMP_VERTICES = 10,
    Q3_LUMP_MESH_VERTICES = 11,
    Q3_LUMP_EFFECTS = 12,
    Q3_LUMP_FACES = 13,
    Q3_LUMP_LIGHT_MAPS = 14,
    Q3_LUMP_LIGHT_VOLUMES = 15,
    Q3_LUMP_VISIBILITY = 16,
    Q3_LUMP_COUNT = 17,
};

// Face types: polygon, Bézier patch, triangle mesh, billboard.
enum Q3BspFaceType : int32_t { Q3_FACE_POLYGON = 1, Q3_FACE_PATCH = 2, Q3_FACE_MESH = 3, Q3_FACE_BILLBOARD = 4 };

constexpr int32_t kQ3BspVersion = 46;
constexpr size_t kQ3BspHeaderSize = 8 + 8 * Q3_LUMP_COUNT;
constexpr size_t kQ3TextureSize = 72;
constexpr size_t kQ3PlaneSize = 16;
constexpr size_t kQ3NodeSize = 36;
constexpr size_t kQ3LeafSize = 48;
constexpr size_t kQ3BrushSize = 12;
constexpr size_t kQ3BrushSideSize = 8;
constexpr size_t kQ3VertexSize = 44;
constexpr size_t kQ3FaceSize = 104;
constexpr int kQ3LightMapSide = 128;
constexpr size_t kQ3LightMapSize = kQ3LightMapSide * kQ3LightMapSide * 3;

struct CQ3BspTexture {
    std::string name;
    int32_t flags = 0, contents = 0;
};
struct CQ3BspPlane {
    float normal[3] = {0, 0, 0};
    float distance = 0;
};
// A negative child -(l + 1) is leaf l.
struct CQ3BspNode {
    int32_t plane = 0, front = 0, back = 0;
};
struct CQ3BspLeaf {
    int32_t cluster = 0, area = 0;
    int32_t mins[3] = {0, 0, 0}, maxs[3] = {0, 0, 0};
    int32_t firstLeafFace = 0, leafFaceCount = 0, firstLeafBrush = 0, leafBrushCount = 0;
};
struct CQ3BspBrush {
    int32_t firstSide = 0, sideCount = 0, texture = 0;
};
struct CQ3BspBrushSide {
    int32_t plane = 0, texture = 0;
};
struct CQ3BspVertex {
    float position[3] = {0, 0, 0};
    float texture[2] = {0, 0};
    float lightMap[2] = {0, 0};
    float normal[3] = {0, 0, 0};
    uint8_t color[4] = {0, 0, 0, 0};
};
struct CQ3BspFace {
    int32_t texture = 0, effect = 0, type = 0;
    int32_t firstVertex = 0, vertexCount = 0;
    int32_t firstMeshVertex = 0, meshVertexCount = 0;
    int32_t lightMap = -1;
    // Control points of a patch, across and down.
    int32_t patchWidth = 0, patchHeight = 0;
};
struct CQ3BspVisibility {
    int32_t clusterCount = 0, bytesPerCluster = 0;
    std::vector<uint8_t> bits;
};

// The records of a level's lumps, as the file holds them.
struct CQ3BspLumps {
    // The entity lump's text, up to its first NUL.
    std::string entities;
    std::vector<CQ3BspTexture> textures;
    std::vector<CQ3BspPlane> planes;
    std::vector<CQ3BspNode> nodes;
    std::vector<CQ3BspLeaf> leaves;
    std::vector<int32_t> leafFaces;
    std::vector<int32_t> leafBrushes;
    std::vector<CQ3BspBrush> brushes;
    std::vector<CQ3BspBrushSide> brushSides;
    std::vector<CQ3BspVertex> vertices;
    // Offsets from a face's first vertex.
    std::vector<int32_t> meshVertices;
    std::vector<CQ3BspFace> faces;
    // 128 x 128 R, G, B texels per block.
    std::vector<uint8_t> lightMaps;
    bool hasVisibility = false;
    CQ3BspVisibility visibility;
};

class CQ3BspFile : public CQ3BspLumps {
public:
    // Reads a level held in memory. A failure says why when the data is no level of version 46 or
    // any lump, count or index does not fit; the records are left empty then.
    qim::platform::ReadResult Read(const uint8_t *data, size_t size);
    // The same from a file; a failure without a reason when it cannot be opened.
    qim::platform::ReadResult Load(const std::string &path);

    int32_t lightMapCount = 0;

    // Faces of each type, as read.
    int32_t CountFaces(int32_t type) const;

private:
    void Clear();
    qim::platform::ReadResult Fail(const char *why);
    qim::platform::ReadResult Check();
};
