/*
 * Turns the faces of a Quake 3 level into triangle lists in engine axes. BuildQ3FaceMesh copies a
 * face's slice of the vertex lump through ConvertQ3Vertex. It then reads the face's mesh-vertex
 * indices, builds a fan for a polygon, or hands a patch to TessellateQ3Patch. For a patch without
 * a fixed level, Q3PatchLevels first measures how much every row and column of control points
 * bends, to pick the subdivisions across and down. The tessellator evaluates each 3 x 3 piece of
 * the grid on its own, so neighbouring pieces each emit their shared edge vertices.
 */
#include "importers/quake3/qim_q3_patch.h"

#include <algorithm>
#include <cmath>

CBspDrawVertex ConvertQ3Vertex(const CQ3BspVertex &vertex)
{
    // 64 file units make one engine unit, the same scale kQ3PatchTolerance is given in; a point at
    // 128 lands at 2.
    const float unit = 64.0f;
    CBspDrawVertex out;
    // The file is right-handed with z up, the engine left-handed with y up: swapping y and z turns
    // one into the other without mirroring the level, so its textures stay as stored too.
    out.position = CVector3(vertex.position[0] / unit, vertex.position[2] / unit, vertex.position[1] / unit);
    // Texture and light-map coordinates pass through unchanged.
    out.s = vertex.texture[0];
    out.t = vertex.texture[1];
    out.ls = vertex.lightMap[0];
    out.lt = vertex.lightMap[1];
    return out;
}

namespace {

// A patch grid is made of 3 x 3 pieces sharing their edge rows and columns, so each side needs an
// odd count of at least 3: 3 gives one piece, 5 gives two, and 4 is refused.
bool UsableSize(int width, int height)
{
    return width >= 3 && height >= 3 && width % 2 == 1 && height % 2 == 1;
}

// Weights of the three control points of a quadratic Bézier curve at t.
void Weights(float t, float w[3])
{
    // The three weights sum to (u + t)² = 1; at t = 0.5 they are 0.25, 0.5, 0.25.
    const float u = 1.0f - t;
    w[0] = u * u;
    w[1] = 2.0f * t * u;
    w[2] = t * t;
}

// Weights each of the piece's nine control points by its row weight (wv, down) times its column
// weight (wu, across), so the nine products also sum to 1; texture and light-map coordinates are
// blended alongside position, starting from their zero defaults.
CBspDrawVertex Blend(const CBspDrawVertex *const p[3][3], const float wu[3], const float wv[3])
{
    CBspDrawVertex out;
    float x = 0, y = 0, z = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const float w = wv[r] * wu[c];
            const CBspDrawVertex &v = *p[r][c];
            x += w * v.position.x;
            y += w * v.position.y;
            z += w * v.position.z;
            out.s += w * v.s;
            out.t += w * v.t;
            out.ls += w * v.ls;
            out.lt += w * v.lt;
        }
    out.position = CVector3(x, y, z);
    return out;
}

// Steps a quadratic Bézier curve needs to stay within the tolerance of itself: its chord strays
// |p0 - 2 p1 + p2| / 4 at most, and n steps cut that by n².
int CurveSteps(const CVector3 &p0, const CVector3 &p1, const CVector3 &p2)
{
    // For p0 = p2 = (0,0,0) and p1 = (0,1,0), p0 - 2 p1 + p2 has length 2 and bend is 0.5; 0.5 /
    // 0.0625 = 8, whose root 2.83 rounds up to 3 steps.
    const float bend = (p0 - p1 * 2.0f + p2).Length() * 0.25f;
    // Written as a negated comparison so a NaN bend also takes the maximum instead of reaching the
    // int conversion.
    if (!(bend < 1.0e6f))
        return kQ3PatchMaxLevel;
    // The small epsilon keeps a root that is n plus rounding noise from rounding up to n + 1; the
    // result is clamped to 1..8.
    return std::clamp(int(std::ceil(std::sqrt(bend / kQ3PatchTolerance) - 1.0e-4f)), kQ3PatchMinLevel,
                      kQ3PatchMaxLevel);
}

} // namespace

// Unusable sizes or too few control points give the defaults 1 and 1; otherwise the largest step
// count over all curves, so one tight curve sets the level for every piece in that direction.
CQ3PatchLevels Q3PatchLevels(const std::vector<CBspDrawVertex> &controls, int width, int height)
{
    CQ3PatchLevels levels;
    if (!UsableSize(width, height) || controls.size() < size_t(width) * size_t(height))
        return levels;
    // Control points are stored row after row, `width` to a row.
    const auto at = [&](int r, int c) -> const CVector3 & {
        return controls[size_t(r) * size_t(width) + size_t(c)].position;
    };
    // Every row of a piece bends across, every column down.
    for (int r = 0; r < height; ++r)
        for (int c = 0; c + 2 < width; c += 2)
            levels.across = std::max(levels.across, CurveSteps(at(r, c), at(r, c + 1), at(r, c + 2)));
    for (int c = 0; c < width; ++c)
        for (int r = 0; r + 2 < height; r += 2)
            levels.down = std::max(levels.down, CurveSteps(at(r, c), at(r + 1, c), at(r + 2, c)));
    return levels;
}

bool TessellateQ3Patch(const std::vector<CBspDrawVertex> &controls, int width, int height, int level,
                       CBspFaceMesh &out)
{
    // The one level is used both across and down.
    return TessellateQ3Patch(controls, width, height, level, level, out);
}

bool TessellateQ3Patch(const std::vector<CBspDrawVertex> &controls, int width, int height, int across, int down,
                       CBspFaceMesh &out)
{
    // Cleared first so a false return leaves an empty mesh.
    out = CBspFaceMesh();
    // Subdivisions are accepted from 1 to 64, wider than the 1..8 Q3PatchLevels picks, so a fixed
    // patchLevel up to 64 also works.
    if (!UsableSize(width, height) || controls.size() < size_t(width) * size_t(height) || across < 1 ||
        across > 64 || down < 1 || down > 64)
        return false;
    // A 5 x 3 grid is 2 pieces across and 1 down; at across 4 and down 4 each piece has 25
    // vertices and 96 indices, so the patch has 50 and 192.
    const int piecesAcross = (width - 1) / 2, piecesDown = (height - 1) / 2;
    const size_t columns = size_t(across) + 1, rows = size_t(down) + 1;
    out.vertices.reserve(size_t(piecesAcross) * size_t(piecesDown) * columns * rows);
    out.indices.reserve(size_t(piecesAcross) * size_t(piecesDown) * size_t(across) * size_t(down) * 6);
    // The last step is exactly 1, so piece corners land on their control points.
    const auto weightsOf = [](size_t steps) {
        // Three weights per step, stored flat so Blend can take a pointer to each triple.
        std::vector<float> weights((steps + 1) * 3);
        for (size_t i = 0; i <= steps; ++i)
            Weights(i == steps ? 1.0f : float(i) / float(steps), &weights[i * 3]);
        return weights;
    };
    const std::vector<float> weightsU = weightsOf(size_t(across)), weightsV = weightsOf(size_t(down));
    for (int pr = 0; pr < piecesDown; ++pr)
        for (int pc = 0; pc < piecesAcross; ++pc) {
            // Piece (pr, pc) starts at control row 2 pr and column 2 pc, so adjacent pieces share
            // their edge control points.
            const CBspDrawVertex *p[3][3];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    p[r][c] = &controls[size_t(2 * pr + r) * size_t(width) + size_t(2 * pc + c)];
            // Each piece gets its own vertex block, so its indices are offset by the vertices
            // already emitted.
            const uint32_t base = uint32_t(out.vertices.size());
            for (size_t v = 0; v < rows; ++v)
                for (size_t u = 0; u < columns; ++u)
                    out.vertices.push_back(Blend(p, &weightsU[u * 3], &weightsV[v * 3]));
            for (uint32_t v = 0; v < uint32_t(down); ++v)
                for (uint32_t u = 0; u < uint32_t(across); ++u) {
                    // a is grid vertex (v, u) of this piece and below the one a row down; the
                    // triangles a, below, a+1 and a+1, below, below+1 cover that cell with the
                    // same winding.
                    const uint32_t a = base + v * uint32_t(columns) + u;
                    const uint32_t below = a + uint32_t(columns);
                    out.indices.insert(out.indices.end(), {a, below, a + 1, a + 1, below, below + 1});
                }
        }
    return true;
}

// The face type and its vertex range are checked before any indexing; the range sum is taken in 64
// bits so it cannot overflow.
bool BuildQ3FaceMesh(const CQ3BspFile &file, const CQ3BspFace &face, int patchLevel, CBspFaceMesh &out)
{
    out = CBspFaceMesh();
    if (face.type != Q3_FACE_POLYGON && face.type != Q3_FACE_MESH && face.type != Q3_FACE_PATCH)
        return false;
    if (face.firstVertex < 0 || face.vertexCount < 0 ||
        uint64_t(face.firstVertex) + uint64_t(face.vertexCount) > file.vertices.size())
        return false;
    // The face's vertices are converted into a local copy first, since every branch indexes into
    // it.
    std::vector<CBspDrawVertex> vertices(size_t(face.vertexCount));
    for (int32_t i = 0; i < face.vertexCount; ++i)
        vertices[size_t(i)] = ConvertQ3Vertex(file.vertices[size_t(face.firstVertex + i)]);
    if (face.type == Q3_FACE_PATCH) {
        // A positive patchLevel fixes both directions; zero or less picks them from the curvature.
        if (patchLevel > 0)
            return TessellateQ3Patch(vertices, face.patchWidth, face.patchHeight, patchLevel, out);
        const CQ3PatchLevels levels = Q3PatchLevels(vertices, face.patchWidth, face.patchHeight);
        return TessellateQ3Patch(vertices, face.patchWidth, face.patchHeight, levels.across, levels.down, out);
    }
    // Mesh vertices are used only when their whole range lies inside the lump; otherwise a polygon
    // falls back to a fan, and a mesh gets no indices yet still returns true.
    const bool meshVertices = face.meshVertexCount > 0 && face.firstMeshVertex >= 0 &&
                              uint64_t(face.firstMeshVertex) + uint64_t(face.meshVertexCount) <=
                                  file.meshVertices.size();
    if (meshVertices) {
        out.indices.reserve(size_t(face.meshVertexCount));
        // Only whole triples are read, so one or two trailing indices are dropped; each index
        // counts from the face's first vertex.
        for (int32_t k = 0; k + 2 < face.meshVertexCount; k += 3)
            for (int32_t j = 0; j < 3; ++j) {
                const int32_t index = file.meshVertices[size_t(face.firstMeshVertex + k + j)];
                // Any index outside the face's own vertices discards every index and fails the
                // face.
                if (index < 0 || index >= face.vertexCount) {
                    out.indices.clear();
                    return false;
                }
                out.indices.push_back(uint32_t(index));
            }
    } else if (face.type == Q3_FACE_POLYGON) {
        // Fan around vertex 0: five vertices give (0,1,2), (0,2,3), (0,3,4); fewer than three give
        // none.
        for (int32_t i = 1; i + 1 < face.vertexCount; ++i)
            out.indices.insert(out.indices.end(), {0u, uint32_t(i), uint32_t(i + 1)});
    }
    // Patches return earlier; this move serves only polygons and meshes.
    out.vertices = std::move(vertices);
    return true;
}
