/*
 * Exercises the plane and polygon geometry: classification against a plane with a small tolerance
 * band, segment and three-plane intersection, and splitting with interpolated texture coordinates.
 * It also covers point containment, fan triangulation, vertex ordering and the linked chain of
 * polygons. Small builders make polygons from bare positions, a textured 2 by 2 square, and a cube
 * whose six faces all face in or all face out. Polygon sets are checked for convexity, bounding
 * boxes and copying. Messages from degenerate input are caught with MessageCapture, and dumps are
 * compared with files written through CLog.
 */
#include "foundation/qim_log.h"
#include "geometry/qim_plane.h"
#include "geometry/qim_polygon.h"
#include "geometry/qim_polyset.h"
#include "platform/system/qim_message_sink.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Adds each position through the position-only AddVertex overload, so the test sets no texture
// coordinates on these vertices.
CPolygon Make(std::initializer_list<CVector3> points)
{
    CPolygon polygon;
    for (const CVector3 &p : points)
        polygon.AddVertex(p);
    return polygon;
}

// The square (0,0,0) (2,0,0) (2,2,0) (0,2,0) with texture coordinates at its corners.
CPolygon Square()
{
    CPolygon square;
    square.AddVertex({{0, 0, 0}, {0, 0}});
    square.AddVertex({{2, 0, 0}, {1, 0}});
    square.AddVertex({{2, 2, 0}, {1, 1}});
    square.AddVertex({{0, 2, 0}, {0, 1}});
    return square;
}

// Compares each component within 1e-5, because normals, centres and cut points come out of float
// arithmetic.
void ExpectNear(const CVector3 &a, const CVector3 &b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
    EXPECT_NEAR(a.z, b.z, 1e-5);
}

} // namespace

TEST(Plane, FromThreePointsAndPointClasses)
{
    // The points (0,0,0), (1,0,0) and (0,1,0) give normal (0,0,1) and distance 0, so a point's
    // signed distance to this plane is its z.
    const CPlane plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    ExpectNear(plane.GetNormal(), {0, 0, 1});
    EXPECT_EQ(plane.GetDistance(), 0);

    // The z values straddle a tolerance band. Plus or minus 0.005 counts as on the plane and plus
    // or minus 0.02 does not, so the band's half-width lies between those two values.
    struct Case {
        float z;
        CPlane::Side side;
        bool front, behind, on;
    } cases[] = {
        {0.005f, CPlane::kOn, false, false, true},
        {0.02f, CPlane::kFront, true, false, false},
        {-0.02f, CPlane::kBehind, false, true, false},
        {-0.005f, CPlane::kOn, false, false, true},
    };
    for (const Case &c : cases) {
        const CVector3 p(3, -4, c.z);
        EXPECT_EQ(plane.ClassifyPoint(p), c.side) << c.z;
        EXPECT_EQ(plane.IsInFront(p), c.front) << c.z;
        EXPECT_EQ(plane.IsBehind(p), c.behind) << c.z;
        EXPECT_EQ(plane.IsOn(p), c.on) << c.z;
    }

    // The plane z = 5 is stored with distance -5, and SignedDistance is normal·p plus distance.
    // For (0,0,7) that is 7 - 5 = 2.
    const CPlane offset({0, 0, 5}, {1, 0, 5}, {0, 1, 5});
    EXPECT_FLOAT_EQ(offset.GetDistance(), -5);
    EXPECT_FLOAT_EQ(offset.SignedDistance({0, 0, 7}), 2);
}

TEST(Plane, PolygonClasses)
{
    const CPlane plane({1, 0, 0}, -1); // x = 1
    const CPolygon front = Make({{2, 0, 0}, {3, 0, 0}, {2, 1, 0}});
    const CPolygon behind = Make({{0, 0, 0}, {-1, 0, 0}, {0, 1, 0}});
    const CPolygon on = Make({{1, 0, 0}, {1, 1, 0}, {1, 0, 1}});
    const CPolygon spanning = Make({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}});
    // touching has one vertex on x = 1 and the others in front. ClassifyPolygon calls it spanning,
    // yet IsPolygonInFront accepts it, so the two give different answers when vertices lie on the
    // plane.
    const CPolygon touching = Make({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}});
    EXPECT_EQ(plane.ClassifyPolygon(front), CPlane::kFront);
    EXPECT_EQ(plane.ClassifyPolygon(behind), CPlane::kBehind);
    EXPECT_EQ(plane.ClassifyPolygon(on), CPlane::kOn);
    EXPECT_EQ(plane.ClassifyPolygon(spanning), CPlane::kSpanning);
    EXPECT_EQ(plane.ClassifyPolygon(touching), CPlane::kSpanning);
    EXPECT_TRUE(plane.IsPolygonInFront(touching));
    EXPECT_FALSE(plane.IsPolygonInFront(spanning));
    EXPECT_TRUE(plane.IsPolygonBehind(behind));
    EXPECT_TRUE(plane.IsPolygonOn(on));
    EXPECT_TRUE(plane.IsPolygonSpanning(touching));
    // Against another polygon: the plane through its first three vertices.
    ExpectNear(on.GetPlane().GetNormal(), {1, 0, 0});
    // on's own plane is x = 1 with normal +x, the same as the plane above, so classifying against
    // it gives the same sides.
    EXPECT_EQ(on.ClassifyAgainst(front), CPlane::kFront);
    EXPECT_EQ(on.ClassifyAgainst(behind), CPlane::kBehind);
}

TEST(Plane, SegmentAndThreePlaneIntersections)
{
    const CPlane plane({0, 0, 1}, -2); // z = 2
    CVector3 point;
    float t = 0;
    // For the plane z = 2 and a segment from z 0 to z 8, t is the fraction along the segment: (2 -
    // 0) / (8 - 0) = 0.25, and the hit point is (1,1,2).
    ASSERT_TRUE(plane.IntersectSegment({1, 1, 0}, {1, 1, 8}, point, t));
    ExpectNear(point, {1, 1, 2});
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_FALSE(plane.IntersectSegment({0, 0, 0}, {100, 0, 0.5f}, point, t)); // nearly parallel

    // The planes x = 1, y = 2 and z = 3 meet at (1,2,3).
    ASSERT_TRUE(IntersectPlanes(CPlane({1, 0, 0}, -1), CPlane({0, 1, 0}, -2), CPlane({0, 0, 1}, -3), point));
    ExpectNear(point, {1, 2, 3});
    const CPlane tilted({0, 0, 0}, {1, 0, 1}, {0, 1, 1});
    // The plane through (0,0,0), (1,0,1) and (0,1,1) is z = x + y. The result is checked only by
    // its distance to that plane, not by its coordinates.
    ASSERT_TRUE(IntersectPlanes(tilted, CPlane({1, 0, 0}, -1), CPlane({0, 1, 0}, -1), point));
    EXPECT_NEAR(tilted.SignedDistance(point), 0, 1e-5);
    // x = 1 and x = 4 are parallel and share no point, so no single meeting point exists and the
    // call returns false.
    EXPECT_FALSE(IntersectPlanes(CPlane({1, 0, 0}, -1), CPlane({1, 0, 0}, -4), CPlane({0, 0, 1}, 0), point));
}

TEST(Polygon, CentreAndPlaneFollowTheVertices)
{
    CPolygon polygon;
    polygon.AddVertex(CVector3(0, 0, 0));
    polygon.AddVertex(CVector3(4, 0, 0));
    EXPECT_EQ(polygon.GetPlane().GetNormal(), CVector3()); // no plane before three vertices
    polygon.AddVertex(CVector3(4, 4, 0));
    ExpectNear(polygon.GetPlane().GetNormal(), {0, 0, 1});
    polygon.AddVertex(CVector3(0, 4, 0));
    ExpectNear(polygon.GetCentre(), {2, 2, 0});
    // SetVertex recomputes the centre as the vertex average: (-4,-4), (4,0), (4,4) and (0,4)
    // average to (1,1).
    polygon.SetVertex(0, {{-4, -4, 0}, {}});
    ExpectNear(polygon.GetCentre(), {1, 1, 0});
    EXPECT_EQ(polygon.GetVertex(0).position, CVector3(-4, -4, 0));
}

TEST(Polygon, SplitSquareThroughTheMiddle)
{
    const CPolygon square = Square();
    CPolygon front, back;
    // The cut at x = 1 crosses two edges, and both halves get both cut points, so each half has
    // four vertices.
    square.Split(CPlane({1, 0, 0}, -1), front, back);
    ASSERT_EQ(front.GetVertexCount(), 4);
    ASSERT_EQ(back.GetVertexCount(), 4);
    // Back: (0,0) cut (1,0) ... cut (1,2) (0,2); front: cut (1,0) (2,0) (2,2) cut (1,2).
    const CPolyVertex cutBottom = back.GetVertex(1);
    ExpectNear(cutBottom.position, {1, 0, 0});
    // The bottom cut lies halfway along edge (0,0)-(2,0), so its uv is halfway between (0,0) and
    // (1,0), which is (0.5,0).
    EXPECT_FLOAT_EQ(cutBottom.uv.x, 0.5f);
    EXPECT_FLOAT_EQ(cutBottom.uv.y, 0);
    const CPolyVertex cutTop = front.GetVertex(3);
    ExpectNear(cutTop.position, {1, 2, 0});
    EXPECT_FLOAT_EQ(cutTop.uv.x, 0.5f);
    EXPECT_FLOAT_EQ(cutTop.uv.y, 1);
    ExpectNear(front.GetCentre(), {1.5f, 1, 0});
    ExpectNear(back.GetCentre(), {0.5f, 1, 0});
    // Every output vertex must lie on its own side of x = 1, within float tolerance.
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(front.GetPosition(i).x, 1 - 1e-5);
        EXPECT_LE(back.GetPosition(i).x, 1 + 1e-5);
    }
}

TEST(Polygon, SplitTriangleTouchingThePlane)
{
    const CPolygon triangle = Make({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}});
    const CPlane plane({1, 0, 0}, -1);
    EXPECT_EQ(plane.ClassifyPolygon(triangle), CPlane::kSpanning);
    CPolygon front = Square(), back = Square(); // outputs are replaced, not appended to
    // The vertex that lies on the plane goes to both outputs: front keeps all three vertices and
    // back gets only that one. CountSplitVertices reports the same counts without building
    // polygons.
    triangle.Split(plane, front, back);
    EXPECT_EQ(front.GetVertexCount(), 3);
    ASSERT_EQ(back.GetVertexCount(), 1);
    EXPECT_EQ(back.GetPosition(0), CVector3(1, 0, 0));
    int frontCount = 0, backCount = 0;
    triangle.CountSplitVertices(plane, frontCount, backCount);
    EXPECT_EQ(frontCount, 3);
    EXPECT_EQ(backCount, 1);
}

TEST(Polygon, ContainsPoint)
{
    const CPolygon square = Square();
    EXPECT_TRUE(square.ContainsPoint({1, 1, 0}));
    EXPECT_TRUE(square.ContainsPoint({0.1f, 1.9f, 0}));
    EXPECT_FALSE(square.ContainsPoint({3, 1, 0}));
    // A point off the square's plane is rejected even though it projects inside the square.
    EXPECT_FALSE(square.ContainsPoint({1, 1, 5}));
    (void)square.ContainsPoint({0, 0, 0}); // on a corner: no NaN trouble
    // A polygon with no vertices contains no point.
    EXPECT_FALSE(CPolygon().ContainsPoint({0, 0, 0}));
}

TEST(Polygon, TriangulateIntoAFan)
{
    CPolygon pentagon;
    for (int i = 0; i < 5; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 5;
        // Each vertex's uv.x is set to its index, so a triangle's uvs show which pentagon vertices
        // it took.
        pentagon.AddVertex({{std::cos(a), std::sin(a), 0}, {static_cast<float>(i), 0}});
    }
    // A fan from vertex 0 gives n - 2 = 3 triangles, (0,1,2), (0,2,3) and (0,3,4), each keeping
    // the pentagon's winding and so its normal.
    std::unique_ptr<CPolygonSet> triangles = Triangulate(pentagon);
    ASSERT_EQ(triangles->GetCount(), 3);
    for (int k = 0; k < 3; ++k) {
        const CPolygon &t = *triangles->GetPolygon(k);
        ASSERT_EQ(t.GetVertexCount(), 3);
        EXPECT_EQ(t.GetVertex(0).uv.x, 0);
        EXPECT_EQ(t.GetVertex(1).uv.x, static_cast<float>(k + 1));
        EXPECT_EQ(t.GetVertex(2).uv.x, static_cast<float>(k + 2));
        ExpectNear(t.GetPlane().GetNormal(), pentagon.GetPlane().GetNormal());
    }
    // Two vertices are too few for a triangle, so the set comes back empty.
    EXPECT_EQ(Triangulate(Make({{0, 0, 0}, {1, 0, 0}}))->GetCount(), 0);
}

TEST(Polygon, OrderVerticesAroundTheCentre)
{
    // A hexagon given in a scrambled order comes out walking around its rim.
    const int order[] = {0, 3, 5, 1, 4, 2};
    CPolygon hexagon;
    for (int i : order) {
        const float a = 6.2831853f * static_cast<float>(i) / 6;
        // Vertices sit at angles i·60° on the unit circle and are added in the scrambled order
        // above. Only a walk around the rim gives every neighbouring pair a distance of exactly 1.
        hexagon.AddVertex(CVector3(std::cos(a), std::sin(a), 0));
    }
    // MessageCapture collects messages while it lives. A well-formed polygon should produce none.
    MessageCapture catcher;
    hexagon.OrderVertices();
    EXPECT_TRUE(catcher.messages.empty());
    for (int i = 0; i < 6; ++i) {
        const float edge = (hexagon.GetPosition(i) - hexagon.GetPosition((i + 1) % 6)).Length();
        EXPECT_NEAR(edge, 1, 1e-5) << i; // neighbours on the rim are one unit apart
    }
    // The normal's sign depends on which way the walk goes, so only its size along z is checked.
    EXPECT_NEAR(std::fabs(hexagon.GetPlane().GetNormal().z), 1, 1e-5);

    CPolygon two = Make({{0, 0, 0}, {1, 0, 0}});
    two.OrderVertices(); // not enough vertices: left alone
    EXPECT_EQ(two.GetPosition(1), CVector3(1, 0, 0));
}

TEST(Polygon, DegenerateOrderingIsReportedAndKept)
{
    // Three collinear points, two of them equal, span no plane. OrderVertices reports one error
    // and leaves all three vertices in place.
    CPolygon polygon = Make({{1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}});
    MessageCapture catcher;
    polygon.OrderVertices();
    EXPECT_EQ(catcher.messages, std::vector<std::string>{"Error: Degenerate polygon!"});
    EXPECT_EQ(polygon.GetVertexCount(), 3);
    EXPECT_TRUE(polygon.GetPlane().IsDegenerate());
}

TEST(Polygon, ReverseFlipsThePlane)
{
    CPolygon polygon = Square();
    const CVector3 normal = polygon.GetPlane().GetNormal();
    // Reversing the order turns (0,0) (2,0) (2,2) (0,2) into (0,2) (2,2) (2,0) (0,0), and the
    // normal turns over with it.
    polygon.Reverse();
    EXPECT_EQ(polygon.GetPosition(0), CVector3(0, 2, 0));
    EXPECT_EQ(polygon.GetPosition(3), CVector3(0, 0, 0));
    ExpectNear(polygon.GetPlane().GetNormal(), -normal);
}

TEST(Polygon, CopiesAndTheChain)
{
    CPolygon a = Square(), b = Square(), c = Square();
    // AppendToChain links at the end of the chain, so a is followed by b and then c. Appending b a
    // second time is refused because b is already in the chain.
    a.AppendToChain(&b);
    a.AppendToChain(&c);
    a.AppendToChain(&b); // already there: no loop
    EXPECT_EQ(a.GetNext(), &b);
    EXPECT_EQ(b.GetNext(), &c);
    EXPECT_TRUE(c.IsLast());

    // The copy constructor keeps a's next link. Assignment copies the vertices and centre but
    // leaves the target as the last in its chain.
    CPolygon copy(a);
    EXPECT_EQ(copy.GetNext(), &b);
    EXPECT_EQ(copy.GetVertexCount(), 4);
    CPolygon assigned;
    assigned = a;
    EXPECT_TRUE(assigned.IsLast());
    EXPECT_EQ(assigned.GetCentre(), a.GetCentre());
    // The clone has its own vertices, so editing it leaves a unchanged.
    std::unique_ptr<CPolygon> clone = a.Clone();
    clone->GetVertexRef(0).position.x = 9;
    EXPECT_EQ(a.GetPosition(0).x, 0);
}

TEST(Polygon, DumpsOfPolygonAndPlane)
{
    TempDir dir;
    CLog log(dir.Path("p.log").c_str());
    CPolygon triangle;
    triangle.AddVertex({{1, 2, 3}, {0.5f, 0.25f}});
    // A polygon dump writes each vertex index, then its position and its uv with six decimals. A
    // plane dump writes its normal and distance on one line.
    triangle.Dump(&log);
    CPlane({0, 1, 0}, -2).Dump(&log);
    EXPECT_EQ(ReadFile(dir.Path("p.log")),
              "0]\n1.000000, 2.000000, 3.000000\n0.500000, 0.250000\n"
              "normal = 0.000000, 1.000000, 0.000000  ,  dist = -2.000000\n");
}

namespace {

// Faces of the cube [-1, 1]^3, facing inwards or outwards.
CPolygonSet Cube(bool inwards)
{
    CPolygonSet set;
    // Each axis gets one face at -1 and one at +1, and the other two coordinates walk the four
    // corners. A face is reversed whenever its normal disagrees with the requested direction; a
    // positive signed distance of the origin means the normal points toward the centre.
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            auto face = std::make_unique<CPolygon>();
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto &c : corners) {
                float p[3];
                p[axis] = side;
                p[(axis + 1) % 3] = c[0];
                p[(axis + 2) % 3] = c[1];
                face->AddVertex(CVector3(p[0], p[1], p[2]));
            }
            // The normal should point towards the centre for an inward face.
            const bool pointsIn = face->GetPlane().SignedDistance({0, 0, 0}) > 0;
            if (pointsIn != inwards)
                face->Reverse();
            set.Add(std::move(face));
        }
    }
    return set;
}

} // namespace

TEST(PolygonSet, ConvexityAndBoundingBox)
{
    // An empty set counts as convex. The cube counts as convex only when its faces point inwards,
    // that is, when the centre lies in front of every face.
    EXPECT_TRUE(CPolygonSet().IsConvexSet());
    EXPECT_TRUE(Cube(true).IsConvexSet());
    EXPECT_FALSE(Cube(false).IsConvexSet());

    const CBoundingBox cube = Cube(true).GetBoundingBox();
    EXPECT_EQ(cube.min, CVector3(-1, -1, -1));
    EXPECT_EQ(cube.max, CVector3(1, 1, 1));

    // A set away from the origin gets a box around its vertices only.
    CPolygonSet far;
    far.Add(std::make_unique<CPolygon>(Make({{10, 20, 30}, {12, 21, 30}, {11, 25, 31}})));
    const CBoundingBox box = far.GetBoundingBox();
    EXPECT_EQ(box.min, CVector3(10, 20, 30));
    EXPECT_EQ(box.max, CVector3(12, 25, 31));
    // A set with no polygons gives a box with both corners at the origin.
    const CBoundingBox empty = CPolygonSet().GetBoundingBox();
    EXPECT_EQ(empty.min, CVector3());
    EXPECT_EQ(empty.max, CVector3());
}

TEST(PolygonSet, CopiesAreDeep)
{
    CPolygonSet set = Cube(true);
    // The copy holds its own polygon objects rather than the same pointers.
    CPolygonSet copy(set);
    ASSERT_EQ(copy.GetCount(), 6);
    EXPECT_NE(copy.GetPolygon(0), set.GetPolygon(0));
    // AddCopies of the set itself doubles it from 6 polygons to 12.
    copy.AddCopies(copy);
    EXPECT_EQ(copy.GetCount(), 12);
    CPolygonSet moved;
    // MoveFrom takes every polygon and leaves the source empty.
    moved.MoveFrom(copy);
    EXPECT_EQ(moved.GetCount(), 12);
    EXPECT_EQ(copy.GetCount(), 0);
}
