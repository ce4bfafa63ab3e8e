/*
 * Generates lit boxes, spheres and cylinders as lists of position and normal pairs plus index
 * lists, then Build packs each into a single-frame CAnimFrames. Every triangle goes through
 * AddFront, which orders its corners by the vertex normals so that the front face agrees with the
 * CULL_CCW set on each subset. Every vertex gets the same colour. The sphere and cylinder
 * generators return null when a division count is out of range.
 */
#include "world3d/qim_lit_primitives.h"

#include "world3d/qim_generators.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.1415927f;

struct LitVertex {
    CVector3 position;
    CVector3 normal;
};

// Adds the triangle clockwise as seen from outside (where the normals point), the front face of
// the default culling.
void AddFront(std::vector<uint32_t> &indices, const std::vector<LitVertex> &v, uint32_t a, uint32_t b, uint32_t c)
{
    // facing is the geometric normal of a, b, c in that order. If it points against the summed
    // vertex normals, swapping b and c reverses the winding.
    const CVector3 facing = (v[b].position - v[a].position).Cross(v[c].position - v[a].position);
    if (facing.Dot(v[a].normal + v[b].normal + v[c].normal) < 0)
        std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
}

std::unique_ptr<CAnimFrames> Build(CWorldBase *world, const char *name, const std::vector<LitVertex> &vertices,
                                   const std::vector<uint32_t> &indices, uint32_t colour)
{
    // Each buffer is filled only if Lock succeeds; if it fails, the buffer is left unfilled but
    // the mesh is still assembled and returned.
    auto buffer = std::make_unique<CVBufferStd>(world, VERTEX_NORMAL_COLOR, int32_t(vertices.size()));
    if (buffer->Lock()) {
        for (size_t i = 0; i < vertices.size(); ++i) {
            buffer->SetPosition(int32_t(i), vertices[i].position);
            buffer->SetNormal(int32_t(i), vertices[i].normal);
            buffer->SetColor(int32_t(i), colour);
        }
        buffer->Unlock();
    }
    auto index = std::make_unique<CIBufferStd>(world, int32_t(indices.size()));
    if (index->Lock()) {
        for (size_t i = 0; i < indices.size(); ++i)
            index->SetIndex(int32_t(i), indices[i]);
        index->Unlock();
    }
    // The raw pointer is taken before the unique_ptr is moved into the subset, and the subset then
    // holds the buffer.
    index->SetVertexBuffer(buffer.get());
    auto subset = std::make_unique<CSubset>(world);
    subset->SetIndexBuffer(std::move(index));
    subset->SetVertexBufferOwned(std::move(buffer));
    subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    subset->SetDrawMode(DRAW_SOLID);
    subset->SetCull(CULL_CCW);
    subset->SetShading(SHADING_GOURAUD);
    auto frame = std::make_unique<CMeshFrame>(world);
    frame->SetName(name);
    frame->AddSubset(std::move(subset));
    auto frames = std::make_unique<CAnimFrames>(world);
    frames->SetName(name);
    frames->AddFrame(std::move(frame));
    return frames;
}

// Rejects zero, negative and too-large division counts; the bound is kMaxGeneratorDivisions.
bool Divisions(int n) { return n > 0 && n <= kMaxGeneratorDivisions; }

} // namespace

std::unique_ptr<CAnimFrames> CreateLitBox(CWorldBase *world, float width, float height, float depth, uint32_t colour)
{
    // Half extents, so the box spans from -h to +h on each axis.
    const CVector3 h{width / 2, height / 2, depth / 2};
    // Each face: its normal and the two axes across it.
    const CVector3 axes[6][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    const auto scale = [&](const CVector3 &v) { return CVector3{v.x * h.x, v.y * h.y, v.z * h.z}; };
    std::vector<LitVertex> vertices;
    std::vector<uint32_t> indices;
    for (const auto &face : axes) {
        const uint32_t base = uint32_t(vertices.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto &c : corners)
            vertices.push_back({scale(face[0] + face[1] * c[0] + face[2] * c[1]), face[0]});
        // Two triangles per face, over corners 0-1-2 and 0-2-3. AddFront fixes their winding, so
        // the axes table does not have to be ordered by handedness.
        AddFront(indices, vertices, base, base + 1, base + 2);
        AddFront(indices, vertices, base, base + 2, base + 3);
    }
    return Build(world, "BOX", vertices, indices, colour);
}

std::unique_ptr<CAnimFrames> CreateLitSphere(CWorldBase *world, float radius, int rings, int segments, uint32_t colour)
{
    // The vertex count (rings+1)*(segments+1) is computed in 64 bits and capped at 1<<24. For
    // example, 4096 by 4096 would give 4097*4097 = 16,785,409 vertices, which is over 16,777,216.
    if (!Divisions(rings) || !Divisions(segments) || int64_t(rings + 1) * (segments + 1) > (1 << 24))
        return nullptr;
    std::vector<LitVertex> vertices;
    for (int i = 0; i <= rings; ++i) {
        // phi runs from 0 to pi, from +y (cos 1) down to -y. theta makes a full turn, and j =
        // segments lands on the same point as j = 0, so the seam gets its own vertices.
        const float phi = kPi * float(i) / float(rings);
        for (int j = 0; j <= segments; ++j) {
            const float theta = 2.0f * kPi * float(j) / float(segments);
            const CVector3 n{std::cos(theta) * std::sin(phi), std::cos(phi), std::sin(theta) * std::sin(phi)};
            // On a unit sphere a point is its own outward normal, so the radius scales only the
            // position.
            vertices.push_back({n * radius, n});
        }
    }
    std::vector<uint32_t> indices;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            // r0 is vertex j of ring i and r1 is the same vertex on ring i+1, since each ring
            // holds segments+1 vertices. For example, with segments 8, ring 1 vertex 2 is index 11
            // and the vertex below it is 20.
            const uint32_t r0 = uint32_t((segments + 1) * i + j), r1 = r0 + uint32_t(segments) + 1;
            // The pole rows hold a ring of equal points: skip the triangles that collapse there.
            if (i != 0)
                AddFront(indices, vertices, r0, r0 + 1, r1 + 1);
            // On the last ring row the second triangle would collapse at the south pole. With
            // rings 1 both triangles are skipped, so the sphere has no triangles at all.
            if (i != rings - 1)
                AddFront(indices, vertices, r0, r1 + 1, r1);
        }
    return Build(world, "SPHERE", vertices, indices, colour);
}

std::unique_ptr<CAnimFrames> CreateLitCylinder(CWorldBase *world, float radius, float height, int segments,
                                               uint32_t colour)
{
    if (!Divisions(segments))
        return nullptr;
    std::vector<LitVertex> vertices;
    std::vector<uint32_t> indices;
    const float half = height / 2;
    // The side: two rings with normals away from the axis, the seam repeated.
    for (int j = 0; j <= segments; ++j) {
        const float theta = 2.0f * kPi * float(j) / float(segments);
        // The side starts at +z (theta 0) and turns towards +x, with a horizontal normal, so the
        // side shades smoothly.
        const CVector3 n{std::sin(theta), 0, std::cos(theta)};
        vertices.push_back({{n.x * radius, -half, n.z * radius}, n});
        vertices.push_back({{n.x * radius, half, n.z * radius}, n});
    }
    for (int j = 0; j < segments; ++j) {
        // Side vertices alternate bottom and top: a is the bottom of column j, a+1 its top, and
        // a+2 and a+3 are the next column.
        const uint32_t a = uint32_t(2 * j);
        AddFront(indices, vertices, a, a + 1, a + 3);
        AddFront(indices, vertices, a, a + 3, a + 2);
    }
    // The caps: a centre and a ring each, facing along the axis.
    for (const float y : {-half, half}) {
        const CVector3 n{0, y < 0 ? -1.0f : 1.0f, 0};
        // Cap vertices are separate from the side ones so that they carry the axial normal. Their
        // ring has no repeated seam vertex, and the last triangle wraps back through % segments.
        const uint32_t centre = uint32_t(vertices.size());
        vertices.push_back({{0, y, 0}, n});
        for (int j = 0; j < segments; ++j) {
            const float theta = 2.0f * kPi * float(j) / float(segments);
            vertices.push_back({{std::sin(theta) * radius, y, std::cos(theta) * radius}, n});
        }
        for (int j = 0; j < segments; ++j)
            AddFront(indices, vertices, centre, centre + 1 + uint32_t(j), centre + 1 + uint32_t((j + 1) % segments));
    }
    return Build(world, "CYLINDER", vertices, indices, colour);
}
