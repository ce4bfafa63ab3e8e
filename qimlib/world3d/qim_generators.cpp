/*
 * Builds meshes in code. The public functions compute positions, and for closed shapes triangle
 * indices, then write them with one colour into a new vertex buffer. MakeFrameSet wraps that
 * buffer in a frame set holding one frame of one subset, and each function then sets draw mode,
 * culling and shading. Sphere, cylinder and grid return null for division counts out of range or
 * for more than 2^24 vertices. Box, joint and cylinder triangles are ordered by AddOutward against
 * an outward direction.
 */
#include "world3d/qim_generators.h"

#include "world3d/qim_ikjoint.h"

#include <cmath>

namespace {

// Used for the sphere's angle steps and the cylinder's segment angle.
constexpr float kPi = 3.1415927f;

// One frame with one subset owning `vertices` (and `indices`, referring to them), in a frame set
// named `name`.
std::unique_ptr<CAnimFrames> MakeFrameSet(CWorldBase *world, const char *name, std::unique_ptr<CVBuffer> vertices,
                                          std::unique_ptr<CIBuffer> indices, uint8_t primitiveType)
{
    auto subset = std::make_unique<CSubset>(world);
    // The index buffer is linked to the vertex buffer while `vertices` still owns it. After the
    // move on the next-but-one line, vertices.get() would be null.
    if (indices) {
        indices->SetVertexBuffer(vertices.get());
        subset->SetIndexBuffer(std::move(indices));
    }
    subset->SetVertexBufferOwned(std::move(vertices));
    subset->SetPrimitiveType(primitiveType);
    auto frame = std::make_unique<CMeshFrame>(world);
    frame->SetName(name);
    frame->AddSubset(std::move(subset));
    auto frames = std::make_unique<CAnimFrames>(world);
    frames->SetName(name);
    frames->AddFrame(std::move(frame));
    return frames;
}

// Relies on frame 0 and subset 0, which MakeFrameSet always creates.
CSubset &OnlySubset(CAnimFrames &frames) { return *frames.GetFrame(0)->GetSubset(0); }

void SetLooks(CAnimFrames &frames, uint8_t drawMode, uint8_t cull, uint8_t shading)
{
    CSubset &subset = OnlySubset(frames);
    subset.SetDrawMode(drawMode);
    subset.SetCull(cull);
    subset.SetShading(shading);
}

// Writes positions and one colour into a locked buffer.
void Fill(CVBuffer &buffer, const std::vector<CVector3> &positions, uint32_t colour)
{
    // If the lock fails, the buffer is left unwritten and Unlock is not called.
    if (!buffer.Lock())
        return;
    // Writes as many vertices as the shorter of positions and buffer allows. Extra positions are
    // dropped, and extra vertices keep whatever the buffer held.
    for (size_t i = 0; i < positions.size() && int32_t(i) < buffer.GetVertexCount(); ++i) {
        buffer.SetPosition(int32_t(i), positions[i]);
        buffer.SetColor(int32_t(i), colour);
    }
    buffer.Unlock();
}

void FillIndices(CIBuffer &buffer, const std::vector<uint32_t> &indices)
{
    if (!buffer.Lock())
        return;
    for (size_t i = 0; i < indices.size() && int32_t(i) < buffer.GetIndexCount(); ++i)
        buffer.SetIndex(int32_t(i), indices[i]);
    buffer.Unlock();
}

// Appends the triangle so that it is clockwise seen from the side `outward` points to (the front
// face of the default culling).
void AddOutward(std::vector<uint32_t> &indices, const std::vector<CVector3> &p, uint32_t a, uint32_t b, uint32_t c,
                const CVector3 &outward)
{
    // The cross product of the two edges gives the triangle's face normal as wound. If it points
    // against `outward`, swapping b and c reverses the winding. For a=(0,0,0), b=(1,0,0),
    // c=(0,1,0) the normal is (0,0,1); with outward (0,0,-1) the dot product is -1, so a, c, b is
    // emitted. A dot product of exactly 0 keeps the given order.
    const CVector3 normal = (p[b] - p[a]).Cross(p[c] - p[a]);
    if (normal.Dot(outward) < 0)
        std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
}

std::unique_ptr<CAnimFrames> BoxFromCorners(CWorldBase *world, const CVector3 &lo, const CVector3 &hi, uint32_t colour)
{
    // Corners 0 to 3 lie at lo.x and corners 4 to 7 at hi.x, so corner i and corner i + 4 differ
    // only in x.
    const std::vector<CVector3> p = {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z},
                                     {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}};
    // Two triangles per face, each quad given as its four corners and the face's outward side.
    const struct {
        uint32_t q[4];
        CVector3 outward;
    } faces[] = {
        {{0, 1, 5, 4}, {0, 0, -1}}, {{7, 6, 2, 3}, {0, 0, 1}}, {{3, 2, 1, 0}, {-1, 0, 0}},
        {{4, 5, 6, 7}, {1, 0, 0}},  {{1, 2, 6, 5}, {0, 1, 0}}, {{4, 7, 3, 0}, {0, -1, 0}},
    };
    std::vector<uint32_t> indices;
    // Six faces give two triangles each, 36 indices in all, which matches the index buffer's size
    // below.
    for (const auto &face : faces) {
        AddOutward(indices, p, face.q[0], face.q[1], face.q[2], face.outward);
        // Each quad is split along its q[0] to q[2] diagonal.
        AddOutward(indices, p, face.q[0], face.q[2], face.q[3], face.outward);
    }
    auto vertices = std::make_unique<CVBufferStd>(world, VERTEX_COLOR, 8);
    Fill(*vertices, p, colour);
    auto index = std::make_unique<CIBufferStd>(world, 36);
    FillIndices(*index, indices);
    auto frames = MakeFrameSet(world, "BOX", std::move(vertices), std::move(index), PRIMITIVE_TRIANGLE_LIST);
    // Wireframe with no culling, so every edge shows whatever the winding.
    OnlySubset(*frames).SetDrawMode(DRAW_WIREFRAME);
    OnlySubset(*frames).SetCull(CULL_NONE);
    return frames;
}

// Accepts 1 to kMaxGeneratorDivisions.
bool Divisions(int n) { return n > 0 && n <= kMaxGeneratorDivisions; }

} // namespace

std::unique_ptr<CAnimFrames> CreateLine(CWorldBase *world, const CVector3 &from, const CVector3 &to, uint32_t colour)
{
    auto vertices = std::make_unique<CVBufferStd>(world, VERTEX_COLOR, 2);
    Fill(*vertices, {from, to}, colour);
    // Two vertices drawn as a strip make one segment, with no index buffer.
    return MakeFrameSet(world, "LINE", std::move(vertices), nullptr, PRIMITIVE_LINE_STRIP);
}

std::unique_ptr<CAnimFrames> CreateSphere(CWorldBase *world, float radius, int rings, int segments, uint32_t colour,
                                          bool indexed, uint8_t drawMode, uint8_t cull, uint8_t shading)
{
    // The vertex count (rings + 1) * (segments + 1) is checked in 64 bits. At the largest division
    // count, 4097 * 4097 = 16,785,409 is above 2^24 = 16,777,216, so both at maximum is refused.
    if (!Divisions(rings) || !Divisions(segments) || int64_t(rings + 1) * (segments + 1) > (1 << 24))
        return nullptr;
    // Phi steps from 0 to pi and theta from 0 to 2 pi. With rings = 2, phi is 0, pi/2 and pi,
    // giving y = radius, 0 and -radius.
    const float dPhi = kPi / float(rings), dTheta = 2.0f * kPi / float(segments);
    std::vector<CVector3> p;
    for (int i = 0; i <= rings; ++i) {
        const float phi = float(i) * dPhi;
        for (int j = 0; j <= segments; ++j) {
            const float theta = float(j) * dTheta;
            // Ring 0 has phi 0, so all segments + 1 of its points coincide at the pole (0, radius,
            // 0), and likewise for the last ring at the south pole.
            p.emplace_back(std::cos(theta) * radius * std::sin(phi), radius * std::cos(phi),
                           std::sin(theta) * radius * std::sin(phi));
        }
    }
    auto vertices = std::make_unique<CVBufferStd>(world, VERTEX_COLOR_1000, int32_t(p.size()));
    Fill(*vertices, p, colour);
    std::unique_ptr<CIBuffer> index;
    if (indexed) {
        std::vector<uint32_t> indices;
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segments; ++j) {
                // r0 starts ring i and r1 starts ring i + 1, each row holding segments + 1
                // vertices. With segments = 4, i = 1 and j = 2: r0 = 5, r1 = 10, k = 2, giving
                // triangles 7, 13, 12 and 7, 8, 13.
                const uint32_t r0 = uint32_t((segments + 1) * i), r1 = r0 + uint32_t(segments) + 1, k = uint32_t(j);
                indices.insert(indices.end(), {r0 + k, r1 + k + 1, r1 + k, r0 + k, r0 + k + 1, r1 + k + 1});
            }
        index = std::make_unique<CIBufferStd>(world, int32_t(indices.size()));
        FillIndices(*index, indices);
    }
    // Without indices, the vertices are drawn as a point list.
    auto frames = MakeFrameSet(world, "SPHERE", std::move(vertices), std::move(index),
                               indexed ? PRIMITIVE_TRIANGLE_LIST : PRIMITIVE_POINT_LIST);
    SetLooks(*frames, drawMode, cull, shading);
    // Renames the frame set only; its single frame keeps the name "SPHERE".
    frames->SetName("SPHERE [GENERATED]");
    return frames;
}

std::unique_ptr<CAnimFrames> CreateBox(CWorldBase *world, float minX, float minY, float minZ, float maxX, float maxY,
                                       float maxZ, uint32_t colour)
{
    return BoxFromCorners(world, {minX, minY, minZ}, {maxX, maxY, maxZ}, colour);
}

std::unique_ptr<CAnimFrames> CreateBoxOfSize(CWorldBase *world, float width, float height, float depth, uint32_t colour)
{
    // Centres the box on the origin with the given full extents.
    return BoxFromCorners(world, {-width / 2, -height / 2, -depth / 2}, {width / 2, height / 2, depth / 2}, colour);
}

std::unique_ptr<CAnimFrames> CreateBoxOfBounds(CWorldBase *world, const CBoundingBox &bounds, uint32_t colour)
{
    return BoxFromCorners(world, bounds.min, bounds.max, colour);
}

std::unique_ptr<CAnimFrames> CreateIKJointMesh(CWorldBase *world, const CIKJoint &joint, uint32_t colour)
{
    // The joint mesh is a double pyramid: base at the origin, a square of half-width s at distance
    // s along the axis, and a tip at the rest length. A length of 2 gives s = 0.2 and the tip at
    // 2.
    const float length = joint.GetRestLength(), s = 0.1f * length;
    std::vector<CVector3> p(6);
    switch (joint.GetAxis()) {
    case JOINT_AXIS_X:
        p = {{0, 0, 0}, {s, -s, 0}, {s, 0, -s}, {s, s, 0}, {s, 0, s}, {length, 0, 0}};
        break;
    case JOINT_AXIS_Y:
        p = {{0, 0, 0}, {s, s, 0}, {0, s, -s}, {-s, s, 0}, {0, s, s}, {0, length, 0}};
        break;
    // Any axis other than X or Y gets the Z layout.
    default:
        p = {{0, 0, 0}, {0, s, s}, {s, 0, s}, {0, -s, s}, {-s, 0, s}, {0, 0, length}};
        break;
    }
    auto vertices = std::make_unique<CVBufferUP>(world, VERTEX_COLOR, 6);
    Fill(*vertices, p, colour);
    auto index = std::make_unique<CIBufferUP>(world, 24);
    // The first four triangles fan from vertex 0 over the square and the last four from tip 5:
    // eight triangles, 24 indices.
    FillIndices(*index, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 2, 2, 5, 3, 3, 5, 4, 4, 5, 1});
    auto frames = MakeFrameSet(world, "IKJOINT", std::move(vertices), std::move(index), PRIMITIVE_TRIANGLE_LIST);
    OnlySubset(*frames).SetDrawMode(DRAW_WIREFRAME);
    OnlySubset(*frames).SetCull(CULL_NONE);
    return frames;
}

std::unique_ptr<CAnimFrames> CreateNullMesh(CWorldBase *world, float x, float y, float z, uint32_t colour)
{
    // Three axis-aligned segments of full lengths x, y and z crossing at the origin, drawn as
    // line-list pairs.
    auto vertices = std::make_unique<CVBufferStd>(world, VERTEX_COLOR, 6);
    Fill(*vertices,
         {{-x / 2, 0, 0}, {x / 2, 0, 0}, {0, -y / 2, 0}, {0, y / 2, 0}, {0, 0, -z / 2}, {0, 0, z / 2}}, colour);
    auto frames = MakeFrameSet(world, "NULL", std::move(vertices), nullptr, PRIMITIVE_LINE_LIST);
    OnlySubset(*frames).SetDrawMode(DRAW_WIREFRAME);
    OnlySubset(*frames).SetCull(CULL_NONE);
    return frames;
}

std::unique_ptr<CAnimFrames> CreateCylinder(CWorldBase *world, float radius, float height, int segments, int stacks,
                                            uint32_t colour, int axis)
{
    // The check covers the ring vertices, segments * (stacks + 1). The two cap centres come on top
    // of that.
    if (!Divisions(segments) || !Divisions(stacks) || int64_t(segments) * (stacks + 1) > (1 << 24))
        return nullptr;
    const float dTheta = 2.0f * kPi / float(segments);
    // A point at angle theta of the ring at axis coordinate a, and the axis direction itself.
    auto place = [&](float theta, float a) -> CVector3 {
        const float s = std::sin(theta) * radius, c = std::cos(theta) * radius;
        switch (axis) {
        case CYLINDER_AXIS_X: return {-a, s, c};
        case CYLINDER_AXIS_Z: return {s, c, -a};
        default: return {s, a, c};
        }
    };
    const CVector3 along = place(0, 1) - place(0, 0);
    std::vector<CVector3> p;
    // Vertex 0 is the centre of the -height/2 cap and the last vertex the centre of the +height/2
    // cap.
    p.push_back(along * (-height / 2));
    for (int k = 0; k <= stacks; ++k)
        for (int j = 0; j < segments; ++j)
            p.push_back(place(float(j) * dTheta, -height / 2 + float(k) * height / float(stacks)));
    p.push_back(along * (height / 2));
    const uint32_t first = 0, last = uint32_t(p.size() - 1);
    // Taking j modulo segments closes each ring without a seam vertex. With 8 segments, ring(0, 8)
    // is 1, the same as ring(0, 0).
    auto ring = [&](int k, int j) { return uint32_t(1 + k * segments + (j % segments)); };
    std::vector<uint32_t> indices;
    for (int j = 0; j < segments; ++j)
        AddOutward(indices, p, first, ring(0, j), ring(0, j + 1), -along);
    for (int k = 0; k < stacks; ++k)
        for (int j = 0; j < segments; ++j) {
            // Outward from the axis, through the middle of the quad.
            const CVector3 mid = (p[ring(k, j)] + p[ring(k + 1, j + 1)]) * 0.5f;
            // Removing the component along the axis leaves the radial direction of the quad's
            // middle.
            const CVector3 outward = mid - along * mid.Dot(along);
            AddOutward(indices, p, ring(k, j + 1), ring(k + 1, j + 1), ring(k + 1, j), outward);
            AddOutward(indices, p, ring(k, j + 1), ring(k + 1, j), ring(k, j), outward);
        }
    for (int j = 0; j < segments; ++j)
        AddOutward(indices, p, last, ring(stacks, j), ring(stacks, j + 1), along);
    auto vertices = std::make_unique<CVBufferUP>(world, VERTEX_COLOR, int32_t(p.size()), true);
    Fill(*vertices, p, colour);
    auto index = std::make_unique<CIBufferUP>(world, int32_t(indices.size()));
    FillIndices(*index, indices);
    auto frames = MakeFrameSet(world, "CYLINDER", std::move(vertices), std::move(index), PRIMITIVE_TRIANGLE_LIST);
    OnlySubset(*frames).SetDrawMode(DRAW_WIREFRAME);
    OnlySubset(*frames).SetCull(CULL_CCW);
    return frames;
}

std::unique_ptr<CAnimFrames> CreateSquare(CWorldBase *world, const CVector3 &p1, const CVector3 &p2,
                                          const CVector3 &p3, const CVector3 &p4, uint32_t colour, uint8_t drawMode,
                                          uint8_t cull, uint8_t shading)
{
    auto vertices = std::make_unique<CVBufferStd>(world, VERTEX_COLOR, 6);
    // The quad becomes two unindexed triangles, p1 p2 p3 and p1 p3 p4.
    Fill(*vertices, {p1, p2, p3, p1, p3, p4}, colour);
    auto frames = MakeFrameSet(world, "SQUARE", std::move(vertices), nullptr, PRIMITIVE_TRIANGLE_LIST);
    SetLooks(*frames, drawMode, cull, shading);
    return frames;
}

std::unique_ptr<CAnimFrames> CreatePlaneSquare(CWorldBase *world, const CPlane &plane, uint32_t colour,
                                               uint8_t drawMode, uint8_t cull, uint8_t shading)
{
    const CVector3 n = plane.GetNormal();
    const float d = plane.GetDistance();
    CVector3 corners[4];
    // The coordinate to solve for is chosen by which normal component is nonzero, trying z, then
    // x, then y, and n . p + d = 0 is solved for it. For n = (0,0,1) and d = -5, every corner gets
    // z = 5 over x and y in -10 to 10.
    if (n.z != 0) {
        const float xy[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
        for (int i = 0; i < 4; ++i)
            corners[i] = {xy[i][0], xy[i][1], (-n.x * xy[i][0] - n.y * xy[i][1] - d) / n.z};
    } else if (n.x != 0) {
        const float yz[4][2] = {{-10, 10}, {-10, -10}, {10, -10}, {10, 10}};
        for (int i = 0; i < 4; ++i)
            corners[i] = {(-n.y * yz[i][0] - n.z * yz[i][1] - d) / n.x, yz[i][0], yz[i][1]};
    } else if (n.y != 0) {
        const float xz[4][2] = {{-10, 10}, {10, 10}, {10, -10}, {-10, -10}};
        for (int i = 0; i < 4; ++i)
            corners[i] = {xz[i][0], (-n.x * xz[i][0] - n.z * xz[i][1] - d) / n.y, xz[i][1]};
    } else {
        // A zero normal leaves no coordinate to solve, so there is no mesh.
        return nullptr;
    }
    return CreateSquare(world, corners[0], corners[1], corners[2], corners[3], colour, drawMode, cull, shading);
}

std::unique_ptr<CAnimFrames> CreateGrid(CWorldBase *world, int a, int b, int c, float sx, float sy, float sz)
{
    if (a < 0 || b < 0 || c < 0 || a > kMaxGeneratorDivisions || b > kMaxGeneratorDivisions ||
        c > kMaxGeneratorDivisions)
        return nullptr;
    // Each of the c + 1 z layers holds 2(a + 1) + 2(b + 1) vertices, and each of the b + 1 y
    // layers holds 2(a + 1) + 2(c + 1). With a = b = c = 1, that is 16 + 16 = 32 vertices, or 16
    // lines.
    const int64_t count = int64_t(2 * (a + 1) + 2 * (b + 1)) * (c + 1) + int64_t(2 * (a + 1) + 2 * (c + 1)) * (b + 1);
    if (count > (1 << 24))
        return nullptr;
    // Starting at minus half the extent centres the lattice. With a = 4 and sx = 1, x runs from -2
    // to 2.
    const float x0 = -float(a) * sx / 2, y0 = -float(b) * sy / 2, z0 = -float(c) * sz / 2;
    const float x1 = -x0, y1 = -y0, z1 = -z0;
    std::vector<CVector3> p;
    // In each z layer, lines run along y at every x and along x at every y.
    for (int k = 0; k <= c; ++k) {
        const float z = z0 + float(k) * sz;
        for (int i = 0; i <= a; ++i) {
            const float x = x0 + float(i) * sx;
            p.insert(p.end(), {{x, y0, z}, {x, y1, z}});
        }
        for (int j = 0; j <= b; ++j) {
            const float y = y0 + float(j) * sy;
            p.insert(p.end(), {{x0, y, z}, {x1, y, z}});
        }
    }
    // In each y layer, lines run along z at every x and along x at every z.
    for (int j = 0; j <= b; ++j) {
        const float y = y0 + float(j) * sy;
        for (int i = 0; i <= a; ++i) {
            const float x = x0 + float(i) * sx;
            p.insert(p.end(), {{x, y, z0}, {x, y, z1}});
        }
        for (int k = 0; k <= c; ++k) {
            const float z = z0 + float(k) * sz;
            p.insert(p.end(), {{x0, y, z}, {x1, y, z}});
        }
    }
    auto vertices = std::make_unique<CVBufferStd>(world, VERTEX_COLOR_1000, int32_t(p.size()));
    // Grid lines are always white; the function takes no colour.
    Fill(*vertices, p, 0xFFFFFFFFu);
    auto frames = MakeFrameSet(world, "GRID [GENERATED]", std::move(vertices), nullptr, PRIMITIVE_LINE_LIST);
    OnlySubset(*frames).SetDrawMode(DRAW_WIREFRAME);
    OnlySubset(*frames).SetCull(CULL_NONE);
    return frames;
}

std::unique_ptr<CAnimFrames> CreatePointSet(CWorldBase *world, const std::vector<CVector3> &points, uint32_t colour)
{
    auto vertices = std::make_unique<CVBufferStd>(world, VERTEX_COLOR_1000, int32_t(points.size()));
    Fill(*vertices, points, colour);
    auto frames = MakeFrameSet(world, "POINTSET [GENERATED]", std::move(vertices), nullptr, PRIMITIVE_POINT_LIST);
    OnlySubset(*frames).SetDrawMode(DRAW_SOLID);
    OnlySubset(*frames).SetCull(CULL_NONE);
    return frames;
}

std::unique_ptr<CAnimFrames> CreatePolySet(CWorldBase *world, const CPolygonSet &polygons, uint32_t colour,
                                           uint8_t drawMode, uint8_t cull, uint8_t shading)
{
    std::vector<CVector3> p;
    for (int i = 0; i < polygons.GetCount(); ++i) {
        const CPolygon *polygon = polygons.GetPolygon(i);
        // Null polygons and polygons of fewer than three vertices add nothing, so the vertex count
        // is three times the number of polygons kept.
        if (!polygon || polygon->GetVertexCount() < 3)
            continue;
        for (int k = 0; k < 3; ++k)
            p.push_back(polygon->GetPosition(k));
    }
    auto vertices = std::make_unique<CVBufferUP>(world, VERTEX_COLOR_1000, int32_t(p.size()));
    Fill(*vertices, p, colour);
    auto frames = MakeFrameSet(world, "POLYSET [GENERATED]", std::move(vertices), nullptr, PRIMITIVE_TRIANGLE_LIST);
    SetLooks(*frames, drawMode, cull, shading);
    return frames;
}

std::unique_ptr<CAnimFrames> CreateRect2D(CWorldBase *world, float left, float top, float right, float bottom,
                                          uint32_t colour)
{
    // Eight corners in pairs make the four edges of a line list: top, right, bottom, left.
    const float corners[8][2] = {{left, top},     {right, top},    {right, top},   {right, bottom},
                                 {right, bottom}, {left, bottom},  {left, bottom}, {left, top}};
    auto vertices = std::make_unique<CVBufferUP>(world, VERTEX_SCREEN_COLOR, 8);
    // If the lock fails, the frame set is still returned with the vertices unwritten.
    if (vertices->Lock()) {
        // On the near plane, unprojected.
        for (int i = 0; i < 8; ++i) {
            vertices->SetScreenPosition(i, corners[i][0], corners[i][1], 0.0f, 1.0f);
            vertices->SetColor(i, colour);
        }
        vertices->Unlock();
    }
    auto frames = MakeFrameSet(world, "RECT2D [GENERATED]", std::move(vertices), nullptr, PRIMITIVE_LINE_LIST);
    OnlySubset(*frames).SetDrawMode(DRAW_WIREFRAME);
    OnlySubset(*frames).SetCull(CULL_NONE);
    return frames;
}
