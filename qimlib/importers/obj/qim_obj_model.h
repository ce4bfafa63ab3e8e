#pragma once
// OBJ_Model and its parts: what the Wavefront OBJ and MTL readers collect before a mesh frame is
// built from it.

#include "foundation/qim_vector.h"
#include "platform/system/qim_large_memory.h"

#include <cstdint>
#include <string>
#include <vector>

class CLog;

// Value of an index the face did not give (and of one that did not parse).
constexpr int32_t kObjNoIndex = -100000;

// One corner of a face: 1-based numbers into the model's positions, normals and texture
// coordinates. Relative (negative) numbers are made absolute when read.
struct OBJ_Index {
    int32_t vertex = kObjNoIndex;
    int32_t normal = kObjNoIndex;
    int32_t texture = kObjNoIndex;
};

// A face: a run of its subset's corners.
struct OBJ_Face {
    uint32_t first = 0;
    uint32_t count = 0;
};

// A run of vertex lines. Its positions, normals and texture coordinates are ranges of the model's
// arrays, so that faces may also name those of other groups.
struct OBJ_VB {
    uint32_t firstPosition = 0, positionCount = 0;
    uint32_t firstNormal = 0, normalCount = 0;
    uint32_t firstTexCoord = 0, texCoordCount = 0;
};

struct OBJ_Subset {
    std::string materialName;
    qim::platform::LargeVector<OBJ_Face> faces;
    qim::platform::LargeVector<OBJ_Index> corners;
    // Sum over the faces of (corners - 2).
    int32_t triangleCount = 0;
    // The group current when the subset began (-1 before any).
    int32_t vertexGroup = 0;
};

struct OBJ_Material {
    std::string fileName; // the library that defined it
    std::string name;
    float ambient[3] = {0, 0, 0};
    float diffuse[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    float glossiness = 0;
    float transparency = 0;
    // "d": 1 is opaque.
    float opacity = 1;
    int32_t illumination = 0;
    std::string diffuseMap;
};

class OBJ_Model {
public:
    std::vector<OBJ_VB> groups;
    std::vector<OBJ_Material> materials;
    std::vector<OBJ_Subset> subsets;
    // Large models hold millions of these.
    qim::platform::LargeVector<CVector3> positions;
    qim::platform::LargeVector<CVector3> normals;
    qim::platform::LargeVector<CVector2> texCoords;

    // First material of that name; null when none.
    const OBJ_Material *FindMaterial(const std::string &name) const;
    // Counts, materials, subsets and groups, under the file's path.
    void Dump(CLog &log, const std::string &path) const;
};
