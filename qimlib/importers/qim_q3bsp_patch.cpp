/*
 * Turns Quake 3 level faces into triangle meshes in engine space. ConvertQ3Vertex rescales and
 * reorders each stored vertex. BuildQ3FaceMesh converts a face's vertex range, then indexes it
 * from the mesh-vertex list, fans a polygon, or hands a patch's control grid to TessellateQ3Patch.
 * A patch grid of odd width and height is cut into 3x3 pieces that share their edge rows and
 * columns. Each piece is sampled as a quadratic Bézier surface, at a level Q3PatchLevel picks from
 * the longest piece edge unless the caller forces one.
 */
#include "importers/qim_q3bsp_patch.h"

#include <algorithm>
#include <cmath>

// Divides by 64 file units per unit, takes the file's z as the engine's y, and takes the negated
// file y as the engine's z: (128, 64, 32) becomes (2, 0.5, -1). The first texture coordinate is
// negated too; light-map coordinates pass through unchanged.
CBspDrawVertex ConvertQ3Vertex(const CQ3BspVertex &vertex)
{
    const float unit = 64.0f;
    CBspDrawVertex out;
    out.position = CVector3(vertex.position[0] / unit, vertex.position[2] / unit, -(vertex.position[1] / unit));
    out.s = -vertex.texture[0];
    out.t = vertex.texture[1];
    out.ls = vertex.lightMap[0];
    out.lt = vertex.lightMap[1];
    return out;
}

namespace {

// Pieces overlap by one row and one column, so only odd sizes of at least 3 tile exactly: 5 x 3
// gives two pieces across and one down.
bool UsableSize(int width, int height)
{
    return width >= 3 && height >= 3 && width % 2 == 1 && height % 2 == 1;
}

// Weights of the three control points of a quadratic Bézier curve at t.
void Weights(float t, float w[3])
{
    const float u = 1.0f - t;
    w[0] = u * u;
    w[1] = 2.0f * t * u;
    w[2] = t * t;
}

// A tensor-product sum: row r of the 3x3 piece takes weight wv[r] and column c takes weight wu[c],
// and every attribute is the weighted sum of the nine points. The texture fields accumulate onto
// CBspDrawVertex's default values.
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

} // namespace

// Too few control points or an unusable grid size gives the coarsest level.
int Q3PatchLevel(const std::vector<CBspDrawVertex> &controls, int width, int height)
{
    if (!UsableSize(width, height) || controls.size() < size_t(width) * size_t(height))
        return kQ3PatchMinLevel;
    // The longest span between corner points of one piece, in engine units: four subdivisions a unit.
    float span = 0;
    for (int r = 0; r + 2 < height; r += 2)
        for (int c = 0; c + 2 < width; c += 2) {
            const CVector3 &a = controls[size_t(r) * size_t(width) + size_t(c)].position;
            const CVector3 &b = controls[size_t(r) * size_t(width) + size_t(c + 2)].position;
            const CVector3 &d = controls[size_t(r + 2) * size_t(width) + size_t(c)].position;
            span = std::max({span, (b - a).Length(), (d - a).Length()});
        }
    // The negated test also sends a NaN span to the finest level.
    if (!(span < 1000.0f))
        return kQ3PatchMaxLevel;
    // Example: a longest edge of 2.3 units gives ceil(9.2) = 10 steps along each piece side before
    // clamping.
    return std::clamp(int(std::ceil(span * 4.0f)), kQ3PatchMinLevel, kQ3PatchMaxLevel);
}

bool TessellateQ3Patch(const std::vector<CBspDrawVertex> &controls, int width, int height, int level,
                       CBspFaceMesh &out)
{
    // out is emptied first, so a false return never leaves an earlier mesh behind.
    out = CBspFaceMesh();
    if (!UsableSize(width, height) || controls.size() < size_t(width) * size_t(height) || level < 1 ||
        level > 64)
        return false;
    const int across = (width - 1) / 2, down = (height - 1) / 2;
    // side is the number of samples along a piece edge: level 4 gives a 5 x 5 grid of 25 vertices
    // and 4 x 4 quads, which is 96 indices.
    const size_t side = size_t(level) + 1;
    out.vertices.reserve(size_t(across) * size_t(down) * side * side);
    out.indices.reserve(size_t(across) * size_t(down) * size_t(level) * size_t(level) * 6);
    // Weights for each sample step are computed once and shared by the rows (v) and the columns
    // (u) of every piece.
    std::vector<float> weights(side * 3);
    for (size_t i = 0; i < side; ++i)
        // The last step is exactly 1, so piece corners land on their control points.
        Weights(i == side - 1 ? 1.0f : float(i) / float(level), &weights[i * 3]);
    for (int pr = 0; pr < down; ++pr)
        for (int pc = 0; pc < across; ++pc) {
            const CBspDrawVertex *p[3][3];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    p[r][c] = &controls[size_t(2 * pr + r) * size_t(width) + size_t(2 * pc + c)];
            // Each piece gets its own vertices, so points on an edge shared by two pieces are
            // emitted twice; base offsets this piece's indices.
            const uint32_t base = uint32_t(out.vertices.size());
            for (size_t v = 0; v < side; ++v)
                for (size_t u = 0; u < side; ++u)
                    out.vertices.push_back(Blend(p, &weights[u * 3], &weights[v * 3]));
            for (uint32_t v = 0; v < uint32_t(level); ++v)
                for (uint32_t u = 0; u < uint32_t(level); ++u) {
                    const uint32_t a = base + v * uint32_t(side) + u;
                    const uint32_t below = a + uint32_t(side);
                    // Each quad splits along the diagonal from a+1 to below into two triangles
                    // with the same winding.
                    out.indices.insert(out.indices.end(), {a, below, a + 1, a + 1, below, below + 1});
                }
        }
    return true;
}

bool BuildQ3FaceMesh(const CQ3BspFile &file, const CQ3BspFace &face, int patchLevel, CBspFaceMesh &out)
{
    out = CBspFaceMesh();
    // Billboards and unknown types produce nothing.
    if (face.type != Q3_FACE_POLYGON && face.type != Q3_FACE_MESH && face.type != Q3_FACE_PATCH)
        return false;
    if (face.firstVertex < 0 || face.vertexCount < 0 ||
        uint64_t(face.firstVertex) + uint64_t(face.vertexCount) > file.vertices.size())
        return false;
    std::vector<CBspDrawVertex> vertices(size_t(face.vertexCount));
    for (int32_t i = 0; i < face.vertexCount; ++i)
        vertices[size_t(i)] = ConvertQ3Vertex(file.vertices[size_t(face.firstVertex + i)]);
    if (face.type == Q3_FACE_PATCH) {
        // A positive patchLevel overrides the computed one; TessellateQ3Patch still rejects levels
        // above 64 and bad grid sizes.
        const int level = patchLevel > 0 ? patchLevel : Q3PatchLevel(vertices, face.patchWidth, face.patchHeight);
        return TessellateQ3Patch(vertices, face.patchWidth, face.patchHeight, level, out);
    }
    const bool meshVertices = face.meshVertexCount > 0 && face.firstMeshVertex >= 0 &&
                              uint64_t(face.firstMeshVertex) + uint64_t(face.meshVertexCount) <=
                                  file.meshVertices.size();
    if (meshVertices) {
        out.indices.reserve(size_t(face.meshVertexCount));
        // Only whole triples are read, and one or two trailing entries are dropped. Entries are
        // offsets from the face's first vertex, so each is checked against vertexCount, and any
        // bad one leaves out empty.
        for (int32_t k = 0; k + 2 < face.meshVertexCount; k += 3)
            for (int32_t j = 0; j < 3; ++j) {
                const int32_t index = file.meshVertices[size_t(face.firstMeshVertex + k + j)];
                if (index < 0 || index >= face.vertexCount) {
                    out.indices.clear();
                    return false;
                }
                out.indices.push_back(uint32_t(index));
            }
    } else if (face.type == Q3_FACE_POLYGON) {
        // Without usable mesh vertices a polygon becomes a fan from vertex 0: five vertices give
        // (0,1,2), (0,2,3), (0,3,4). A mesh face in that case keeps its vertices but gets no
        // indices.
        for (int32_t i = 1; i + 1 < face.vertexCount; ++i)
            out.indices.insert(out.indices.end(), {0u, uint32_t(i), uint32_t(i + 1)});
    }
    out.vertices = std::move(vertices);
    return true;
}
