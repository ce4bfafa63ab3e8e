#pragma once
// CObjMeshDescription and WriteObj: a mesh written as Wavefront OBJ text with its material
// library, for tests, benchmarks and sample data.

#include "foundation/qim_vector.h"

#include <cstdint>
#include <string>
#include <vector>

struct CObjMeshDescription {
    struct Material {
        std::string name;
        float diffuse[3] = {1, 1, 1};
        std::string diffuseMap; // empty: none
    };
    struct Corner {
        int32_t vertex, texCoord, normal; // 1-based; 0 leaves the number out
    };
    struct Face {
        int material;
        std::vector<Corner> corners;
    };
    std::vector<CVector3> positions;
    std::vector<CVector2> texCoords;
    std::vector<CVector3> normals;
    std::vector<Material> materials;
    std::vector<Face> faces;
};

// The OBJ text; it names the library `libraryName` when there are materials, and selects a
// material before each run of faces that use it.
std::string WriteObj(const CObjMeshDescription &mesh, const std::string &libraryName);
std::string WriteMtl(const CObjMeshDescription &mesh);
// Writes `objPath` and, when the mesh has materials, the library beside it (same title, ".mtl").
bool SaveObj(const CObjMeshDescription &mesh, const std::string &objPath);

// A sphere of `segments` around and half as many rings, with a normal per point and texture
// coordinates that wrap once (a seam of its own), so corners name different position, texture
// and normal numbers. The upper half is painted `rgb`; the lower half shows `image` when one is
// given (else it is painted too).
CObjMeshDescription MakeObjSphere(float radius, int segments, const float rgb[3], const std::string &image);
