#pragma once
// The triangles a level face draws, in the engine's axes: polygons and meshes from the mesh-vertex
// lump (or as a fan), Bézier patches tessellated from their 3 x 3 control pieces.

#include "foundation/qim_vector.h"
#include "importers/quake3/qim_q3_file.h"

#include <cstdint>
#include <vector>

struct CBspDrawVertex {
    CVector3 position;
    float s = 0, t = 0;   // texture
    float ls = 0, lt = 0; // light map
};

// A triangle list over its own vertices.
struct CBspFaceMesh {
    std::vector<CBspDrawVertex> vertices;
    std::vector<uint32_t> indices;
};

// Position ÷ 64 with (x, y, z) turned to (x, z, -y); texture s negated; light map as stored.
CBspDrawVertex ConvertQ3Vertex(const CQ3BspVertex &vertex);

// Subdivisions of each 3 x 3 piece of a patch, across (along a row of control points) and down
// (along a column), chosen from its curvature: enough that the drawn surface stays within
// kQ3PatchTolerance (4 file units, 1/16 of an engine unit) of the curve, so flat directions take
// one step and tight bends up to eight.
constexpr int kQ3PatchMinLevel = 1;
constexpr int kQ3PatchMaxLevel = 8;
constexpr float kQ3PatchTolerance = 4.0f / 64.0f;
struct CQ3PatchLevels {
    int across = kQ3PatchMinLevel;
    int down = kQ3PatchMinLevel;
};
CQ3PatchLevels Q3PatchLevels(const std::vector<CBspDrawVertex> &controls, int width, int height);

// Tessellates width x height control points (both odd, at least 3, row after row) as
// bi-quadratic Bézier pieces of `across` x `down` subdivisions: (across + 1) (down + 1) vertices,
// row after row, and 2 across down triangles per piece; piece corners land exactly on their
// control points. False for unusable sizes.
bool TessellateQ3Patch(const std::vector<CBspDrawVertex> &controls, int width, int height, int across, int down,
                       CBspFaceMesh &out);
// The same number of subdivisions both ways.
bool TessellateQ3Patch(const std::vector<CBspDrawVertex> &controls, int width, int height, int level,
                       CBspFaceMesh &out);

// The face's triangles: a polygon or mesh from its mesh vertices, a polygon without them as a
// fan, a patch tessellated at `patchLevel` (0: chosen from its curvature). False (and nothing) for
// other types and for patches of unusable sizes. The face must have passed the reader's checks.
bool BuildQ3FaceMesh(const CQ3BspFile &file, const CQ3BspFace &face, int patchLevel, CBspFaceMesh &out);
