/*
 * Checks the mesh generators: each returns a named mesh with one frame and one subset, whose
 * vertex buffer, index buffer, primitive type, draw mode and cull setting match a table of
 * expected values. Further tests trace the geometry of the sphere, box, cylinder, joint marker,
 * plane square, grid and screen rectangle, check that out-of-range sizes give no mesh, and rebuild
 * polygons from index and vertex buffers. Only, Positions and Indices read a mesh's single subset
 * and copy its buffers, locking and then unlocking them. ExpectOutward uses these to check the
 * triangle winding against a centre point.
 */
#include "geometry/qim_mesh_polygons.h"
#include "geometry_test_support.h"
#include "world3d/qim_generators.h"
#include "world3d/qim_ikjoint.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

using GeneratorTest = RecordingWorldTest;

// The counts are checked with non-fatal EXPECTs, and the first subset of the first frame is
// returned either way.
CSubset &Only(CAnimFrames &frames)
{
    EXPECT_EQ(frames.GetFramesCount(), 1);
    EXPECT_EQ(frames.GetFrame(0)->GetSubsetsCount(), 1);
    return *frames.GetFrame(0)->GetSubset(0);
}

std::vector<CVector3> Positions(CVBuffer &buffer)
{
    std::vector<CVector3> out;
    // A buffer must be locked before it is read; if the lock fails the result is an empty vector,
    // which later size checks catch.
    if (!buffer.Lock())
        return out;
    for (int i = 0; i < buffer.GetVertexCount(); ++i)
        out.push_back(buffer.GetPosition(i));
    // The buffer is unlocked before returning, so the next helper call can lock it again.
    buffer.Unlock();
    return out;
}

std::vector<uint32_t> Indices(CIBuffer &buffer)
{
    std::vector<uint32_t> out;
    if (!buffer.Lock())
        return out;
    for (int i = 0; i < buffer.GetIndexCount(); ++i)
        out.push_back(buffer.GetIndex(i));
    buffer.Unlock();
    return out;
}

// Every triangle is clockwise seen from outside: its normal (b - a) x (c - a) points away from `centre`.
void ExpectOutward(CAnimFrames &frames, const CVector3 &centre)
{
    CSubset &subset = Only(frames);
    const std::vector<CVector3> p = Positions(*subset.GetDrawnVertices());
    const std::vector<uint32_t> idx = Indices(*subset.GetIndexBuffer());
    // The indices form a triangle list, so their count must be a multiple of 3.
    ASSERT_EQ(idx.size() % 3, 0u);
    for (size_t t = 0; t < idx.size(); t += 3) {
        const CVector3 a = p[idx[t]], b = p[idx[t + 1]], c = p[idx[t + 2]];
        const CVector3 normal = (b - a).Cross(c - a);
        const CVector3 middle = (a + b + c) * (1.0f / 3.0f);
        // Example: for a box around the origin, a triangle on the +x face has its middle at x > 0
        // and, wound clockwise, a normal along +x, so the dot product is positive. The test only
        // holds for shapes that are convex around `centre`.
        EXPECT_GT(normal.Dot(middle - centre), 0.0f) << "triangle " << t / 3;
    }
}

} // namespace

TEST_F(GeneratorTest, EveryGeneratorBuildsItsBuffersAndStates)
{
    CIKJoint joint(world.get(), JOINT_AXIS_Y);
    joint.SetRestLength(2);
    CPolygonSet polygons;
    auto triangle = std::make_unique<CPolygon>();
    for (CVector3 p : {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(0, 2, 0)})
        triangle->AddVertex(p);
    polygons.Add(std::move(triangle));
    polygons.Add(std::make_unique<CPolygon>()); // too few vertices: left out

    struct Case {
        std::unique_ptr<CAnimFrames> frames;
        const char *name;
        int32_t vertices, type;
        bool userPointer;
        int32_t indices;
        uint8_t primitive, drawMode, cull;
    };
    // Columns after the name: vertex count, vertex type, user-pointer buffers, index count (0 for
    // none), primitive type, draw mode, cull. The counts follow the other tests. The sphere with 3
    // and 5 has 4 × 6 = 24 vertices and 6 × 3 × 5 = 90 indices. The cylinder with 6 and 2 has 6 ×
    // (2 + 1) + 2 = 20 vertices, the same form as 8 × 4 + 2 below. The box's 36 indices are 12
    // triangles.
    Case cases[] = {
        {CreateLine(world.get(), {0, 0, 0}, {1, 1, 1}, 0xFFFF0000), "LINE", 2, 0, false, 0, 2, 2, 1},
        {CreateSphere(world.get(), 1, 3, 5, 0xFFFFFFFF, true, 2, 1, 2), "SPHERE [GENERATED]", 24, 1000, false, 90, 4, 2, 1},
        {CreateSphere(world.get(), 1, 3, 5, 0xFFFFFFFF, false, 0, 2, 0), "SPHERE [GENERATED]", 24, 1000, false, 0, 0, 0, 2},
        {CreateBox(world.get(), 0, 0, 0, 1, 2, 3, 0xFF00FF00), "BOX", 8, 0, false, 36, 4, 1, 2},
        {CreateIKJointMesh(world.get(), joint, 0xFFFFFFFF), "IKJOINT", 6, 0, true, 24, 4, 1, 2},
        {CreateNullMesh(world.get(), 1, 1, 1, 0xFFFFFFFF), "NULL", 6, 0, false, 0, 1, 1, 2},
        {CreateCylinder(world.get(), 1, 2, 6, 2, 0xFFFFFFFF, CYLINDER_AXIS_Y), "CYLINDER", 20, 0, true, 108, 4, 1, 1},
        {CreateSquare(world.get(), {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, 0xFFFFFFFF, 2, 2, 0), "SQUARE", 6, 0,
         false, 0, 4, 2, 2},
        {CreateGrid(world.get(), 1, 2, 3, 1, 1, 1), "GRID [GENERATED]", 76, 1000, false, 0, 1, 1, 2},
        {CreatePointSet(world.get(), {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 0xFFFFFFFF), "POINTSET [GENERATED]", 3, 1000,
         false, 0, 0, 2, 2},
        {CreatePolySet(world.get(), polygons, 0xFFFFFFFF, 1, 0, 0), "POLYSET [GENERATED]", 3, 1000, true, 0, 4, 1, 0},
        {CreateRect2D(world.get(), 10, 20, 30, 40, 0xFFFFFFFF), "RECT2D [GENERATED]", 8, 1035, true, 0, 1, 1, 2},
    };
    for (Case &c : cases) {
        ASSERT_TRUE(c.frames) << c.name;
        EXPECT_EQ(c.frames->GetName(), c.name);
        CSubset &subset = Only(*c.frames);
        CVBuffer *vertices = subset.GetDrawnVertices();
        ASSERT_NE(vertices, nullptr) << c.name;
        EXPECT_TRUE(subset.OwnsVertexBuffer()) << c.name;
        EXPECT_EQ(vertices->GetVertexCount(), c.vertices) << c.name;
        EXPECT_EQ(vertices->GetVertexType(), c.type) << c.name;
        EXPECT_EQ(vertices->IsUserPointer(), c.userPointer) << c.name;
        CIBuffer *indices = subset.GetIndexBuffer();
        EXPECT_EQ(indices ? indices->GetIndexCount() : 0, c.indices) << c.name;
        if (indices) {
            // The index buffer must refer to the subset's own vertex buffer.
            EXPECT_EQ(indices->GetVertexBuffer(), subset.GetVertexBuffer()) << c.name;
            EXPECT_EQ(indices->IsUserPointer(), c.userPointer) << c.name;
            // Every index must name an existing vertex.
            for (uint32_t index : Indices(*indices))
                EXPECT_LT(index, uint32_t(c.vertices)) << c.name;
        }
        EXPECT_EQ(subset.GetPrimitiveType(), c.primitive) << c.name;
        EXPECT_EQ(subset.GetDrawMode(), c.drawMode) << c.name;
        EXPECT_EQ(subset.GetCull(), c.cull) << c.name;
    }
    // Only the cylinder links its vertices to joints.
    EXPECT_TRUE(Only(*cases[6].frames).GetVertexBuffer()->HasLinks());
    EXPECT_FALSE(Only(*cases[3].frames).GetVertexBuffer()->HasLinks());
}

TEST_F(GeneratorTest, SphereStartsAtTheNorthPole)
{
    auto sphere = CreateSphere(world.get(), 2, 2, 4, 0xFF123456, true, 2, 1, 0);
    const std::vector<CVector3> p = Positions(*Only(*sphere).GetVertexBuffer());
    // Radius 2 with 2 and 4 gives 3 rows of 5 vertices, 15 in all; the first row of 5 all sit on
    // the north pole at y = 2.
    ASSERT_EQ(p.size(), 15u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(p[i].x, 0, 1e-6f);
        EXPECT_EQ(p[i].y, 2.0f);
        EXPECT_NEAR(p[i].z, 0, 1e-6f);
    }
    // The equator's first vertex lies on +x, the south pole on -y.
    EXPECT_NEAR(p[5].x, 2, 1e-5f);
    EXPECT_NEAR(p[14].y, -2, 1e-5f);
    // 6 × 2 × 4 = 48 indices, two triangles for each of the 2 by 4 cells.
    EXPECT_EQ(Indices(*Only(*sphere).GetIndexBuffer()).size(), 6u * 2 * 4);
}

TEST_F(GeneratorTest, SphereWithoutIndicesDrawsPoints)
{
    auto sphere = CreateSphere(world.get(), 1, 4, 4, 0xFFFFFFFF, false, 2, 1, 0);
    sphere->Render();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].type, PrimitiveType::PointList);
    // 4 and 4 give 5 × 5 = 25 vertices, drawn as one point each because there are no indices.
    EXPECT_EQ(Draws()[0].primitiveCount, 25u);
}

TEST_F(GeneratorTest, BoxOfSizeIsCentredAndFacesOutward)
{
    auto box = CreateBoxOfSize(world.get(), 2, 4, 6, 0xFFFFFFFF);
    const std::vector<CVector3> p = Positions(*Only(*box).GetVertexBuffer());
    CVector3 lo = p[0], hi = p[0];
    for (const CVector3 &v : p) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    // Sizes 2, 4 and 6 give half extents of 1, 2 and 3, with the box centred on the origin.
    EXPECT_EQ(lo, CVector3(-1, -2, -3));
    EXPECT_EQ(hi, CVector3(1, 2, 3));
    EXPECT_EQ(p[1], CVector3(-1, 2, -3));
    ExpectOutward(*box, {0, 0, 0});
    auto bounded = CreateBoxOfBounds(world.get(), CBoundingBox{{1, 1, 1}, {2, 3, 4}}, 0xFFFFFFFF);
    // Vertex 6 is the maximum corner of the bounds.
    EXPECT_EQ(Positions(*Only(*bounded).GetVertexBuffer())[6], CVector3(2, 3, 4));
}

TEST_F(GeneratorTest, CylinderFacesOutwardOnEveryAxis)
{
    for (int axis : {CYLINDER_AXIS_X, CYLINDER_AXIS_Y, CYLINDER_AXIS_Z}) {
        auto cylinder = CreateCylinder(world.get(), 1, 4, 8, 3, 0xFFFFFFFF, axis);
        ASSERT_TRUE(cylinder);
        const std::vector<CVector3> p = Positions(*Only(*cylinder).GetVertexBuffer());
        // 8 segments with 3 gives 8 × 4 + 2 = 34 vertices; the 2 extra are the cap centres, the
        // first and the last vertex.
        ASSERT_EQ(p.size(), size_t(8 * 4 + 2));
        // The first cap centre lies at -h/2 along y, or +h/2 along x and z.
        const CVector3 first[3] = {{2, 0, 0}, {0, -2, 0}, {0, 0, 2}};
        EXPECT_EQ(p.front(), first[axis]) << axis;
        EXPECT_EQ(p.back(), first[axis] * -1.0f) << axis;
        SCOPED_TRACE(axis);
        ExpectOutward(*cylinder, {0, 0, 0});
    }
}

TEST_F(GeneratorTest, JointMarkerFollowsTheAxis)
{
    CIKJoint joint(world.get(), JOINT_AXIS_Z);
    joint.SetRestLength(10);
    auto marker = CreateIKJointMesh(world.get(), joint, 0xFFFFFFFF);
    const std::vector<CVector3> p = Positions(*Only(*marker).GetVertexBuffer());
    // Along Z with rest length 10, the marker runs from the apex at the origin to the tip at (0,
    // 0, 10). Its 24 indices are four triangles from vertex 0 to the ring 1 to 4, then four from
    // the ring to vertex 5.
    EXPECT_EQ(p[0], CVector3(0, 0, 0));
    EXPECT_EQ(p[1], CVector3(0, 1, 1));
    EXPECT_EQ(p[5], CVector3(0, 0, 10));
    EXPECT_EQ(Indices(*Only(*marker).GetIndexBuffer()),
              (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 2, 2, 5, 3, 3, 5, 4, 4, 5, 1}));
}

TEST_F(GeneratorTest, PlaneSquareLiesOnThePlane)
{
    auto floor = CreatePlaneSquare(world.get(), CPlane({0, 1, 0}, 0), 0xFFFFFFFF, 2, 2, 0);
    ASSERT_TRUE(floor);
    const std::vector<CVector3> p = Positions(*Only(*floor).GetVertexBuffer());
    ASSERT_EQ(p.size(), 6u);
    for (const CVector3 &v : p) {
        // The normal (0, 1, 0) with distance 0 gives the plane y = 0, and each of the 6 vertices
        // sits at ±10 in x and z.
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(std::fabs(v.x), 10.0f);
        EXPECT_EQ(std::fabs(v.z), 10.0f);
    }
    auto wall = CreatePlaneSquare(world.get(), CPlane({2, 0, 0}, -4), 0xFFFFFFFF, 2, 2, 0);
    // With the non-unit normal (2, 0, 0) and -4, the plane is 2x - 4 = 0, so the square lies at x
    // = 2.
    EXPECT_EQ(Positions(*Only(*wall).GetVertexBuffer())[0].x, 2.0f);
    // A zero normal gives no plane, so no mesh is made.
    EXPECT_FALSE(CreatePlaneSquare(world.get(), CPlane({0, 0, 0}, 1), 0xFFFFFFFF, 2, 2, 0));
}

TEST_F(GeneratorTest, GridSpansTheCellsAroundTheOrigin)
{
    auto grid = CreateGrid(world.get(), 2, 1, 1, 1, 2, 3);
    const std::vector<CVector3> p = Positions(*Only(*grid).GetVertexBuffer());
    // 40 vertices, all within ±1, ±1 and ±1.5 of the origin.
    ASSERT_EQ(p.size(), size_t((2 * 3 + 2 * 2) * 2 + (2 * 3 + 2 * 2) * 2));
    for (const CVector3 &v : p) {
        EXPECT_LE(std::fabs(v.x), 1.0f);
        EXPECT_LE(std::fabs(v.y), 1.0f);
        EXPECT_LE(std::fabs(v.z), 1.5f);
    }
    // The first segment runs along y at x = -1, z = -1.5.
    EXPECT_EQ(p[0], CVector3(-1, -1, -1.5f));
    EXPECT_EQ(p[1], CVector3(-1, 1, -1.5f));
}

TEST_F(GeneratorTest, RectangleOutlineIsInScreenPixels)
{
    auto rect = CreateRect2D(world.get(), 10, 20, 30, 40, 0xFF00FF00);
    rect->Render();
    ASSERT_EQ(Draws().size(), 1u);
    const RecordedDraw &draw = Draws()[0];
    EXPECT_EQ(draw.type, PrimitiveType::LineList);
    EXPECT_EQ(draw.primitiveCount, 4u);
    EXPECT_EQ(draw.fvf, fvf::kXyzRhw | fvf::kDiffuse);
    float xyzw[4];
    // An XYZRHW vertex with a diffuse colour takes 4 floats and 4 bytes, 20 bytes in all, so
    // vertex 3 starts at byte 60; its x and y are 30 and 40 and its rhw is 1.
    std::memcpy(xyzw, draw.vertices.data() + 3 * 20, 16);
    EXPECT_EQ(xyzw[0], 30.0f);
    EXPECT_EQ(xyzw[1], 40.0f);
    EXPECT_EQ(xyzw[3], 1.0f);
}

TEST_F(GeneratorTest, OversizedRequestsGiveNoMesh)
{
    // Zero rows, 100000 rows, a negative segment count and a negative grid size each give no mesh.
    EXPECT_FALSE(CreateSphere(world.get(), 1, 0, 4, 0, true, 2, 1, 0));
    EXPECT_FALSE(CreateSphere(world.get(), 1, 100000, 4, 0, true, 2, 1, 0));
    EXPECT_FALSE(CreateCylinder(world.get(), 1, 1, -3, 1, 0, 1));
    EXPECT_FALSE(CreateGrid(world.get(), -1, 1, 1, 1, 1, 1));
}

TEST_F(GeneratorTest, PolygonsFromBuffers)
{
    auto box = CreateBox(world.get(), 0, 0, 0, 1, 1, 1, 0xFFFFFFFF);
    std::unique_ptr<CPolygonSet> fromIndices = PolygonsFromIndexBuffer(*Only(*box).GetIndexBuffer());
    ASSERT_EQ(fromIndices->GetCount(), 12);
    // Every polygon lies on a face of the unit box.
    for (int i = 0; i < 12; ++i) {
        const CPlane &plane = fromIndices->GetPolygon(i)->GetPlane();
        EXPECT_FALSE(plane.IsDegenerate());
        // An axis-aligned unit normal has |x| + |y| + |z| = 1, so each of the 12 triangles lies in
        // a face plane.
        EXPECT_NEAR(std::fabs(plane.GetNormal().x) + std::fabs(plane.GetNormal().y) + std::fabs(plane.GetNormal().z),
                    1.0f, 1e-5f);
    }
    auto square = CreateSquare(world.get(), {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, 0xFFFFFFFF, 2, 1, 0);
    std::unique_ptr<CPolygonSet> fromVertices = PolygonsFromVertexBuffer(*Only(*square).GetVertexBuffer());
    // The square has no index buffer, so its 6 vertices become two triangles; the third corner of
    // the second triangle is (1, 0, 0).
    ASSERT_EQ(fromVertices->GetCount(), 2);
    EXPECT_EQ(fromVertices->GetPolygon(1)->GetPosition(2), CVector3(1, 0, 0));
    box->BuildPolygonLists();
    EXPECT_EQ(box->GetPolygonListsCount(), 1);
    // The box gives one polygon list holding the same 12 triangles as its index buffer.
    EXPECT_EQ(box->GetPolygonList(0)->GetCount(), 12);
}
