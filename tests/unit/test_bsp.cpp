/*
 * Builds BSP trees from small polygon sets and checks their shape: a cube's faces turned inwards
 * or outwards, two stacked quads, a floor crossing a wall, degenerate and empty input, and a
 * seeded random soup. Quad and Cube make the input. The recursive CheckTree walks from the root
 * while keeping a stack of (splitter plane, side taken) pairs, so each leaf is checked against
 * every plane above it. It also counts the leaves it reaches and compares that with the tree's own
 * count. The last tests fix the exact text of the debug notes and of the dump.
 */
#include "foundation/qim_log.h"
#include "geometry/qim_bsp.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

std::unique_ptr<CPolygon> Quad(CVector3 a, CVector3 b, CVector3 c, CVector3 d)
{
    // The vertex order a, b, c, d sets the polygon's plane and its facing; Cube reverses a face
    // afterwards when the facing is wrong.
    auto quad = std::make_unique<CPolygon>();
    for (const CVector3 &p : {a, b, c, d})
        quad->AddVertex(p);
    return quad;
}

// Faces of the cube [-1, 1]^3 with normals pointing inwards or outwards.
CPolygonSet Cube(bool inwards)
{
    CPolygonSet set;
    // Each of the three axes gives two faces, one at -1 and one at +1, so the set holds six faces.
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            CVector3 corners[4];
            const float uv[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int i = 0; i < 4; ++i) {
                float p[3];
                // The face's fixed coordinate is `side` on this axis, and the uv ring fills the
                // other two axes in cyclic order, so the corners go round the face.
                p[axis] = side;
                p[(axis + 1) % 3] = uv[i][0];
                p[(axis + 2) % 3] = uv[i][1];
                corners[i] = CVector3(p[0], p[1], p[2]);
            }
            auto face = Quad(corners[0], corners[1], corners[2], corners[3]);
            // A positive signed distance of the origin means the face's front looks toward the
            // centre. The face is reversed whenever that disagrees with `inwards`.
            if ((face->GetPlane().SignedDistance({0, 0, 0}) > 0) != inwards)
                face->Reverse();
            set.Add(std::move(face));
        }
    }
    return set;
}

// Every leaf is convex and lies on the right side of every splitter above it.
void CheckTree(const CBspNode *node, std::vector<std::pair<CPlane, bool>> &path, int &leaves)
{
    // Leaves are where the checks happen: each one must be a convex set, and it adds one to the
    // count the caller compares.
    if (node->IsLeaf()) {
        ++leaves;
        const CPolygonSet &set = node->GetPolygons();
        EXPECT_TRUE(set.IsConvexSet());
        for (int i = 0; i < set.GetCount(); ++i) {
            const CPolygon &p = *set.GetPolygon(i);
            // A vertex fails if it lies more than 0.05 on the wrong side of an ancestor's plane:
            // behind it on a front branch, in front of it on a back branch. The tolerance lets
            // vertices lie on the splitter itself.
            for (const auto &[plane, front] : path)
                for (int v = 0; v < p.GetVertexCount(); ++v)
                    EXPECT_FALSE(front ? plane.SignedDistance(p.GetPosition(v)) < -0.05f
                                       : plane.SignedDistance(p.GetPosition(v)) > 0.05f);
        }
        return;
    }
    // An inner node with no children would hide polygons, so at least one child must exist.
    EXPECT_TRUE(node->GetFront() || node->GetBack());
    if (node->GetFront()) {
        // The plane is pushed only for the descent and popped afterwards, so a sibling branch
        // never sees the other side's constraint.
        path.emplace_back(node->GetPlane(), true);
        CheckTree(node->GetFront(), path, leaves);
        path.pop_back();
    }
    if (node->GetBack()) {
        path.emplace_back(node->GetPlane(), false);
        CheckTree(node->GetBack(), path, leaves);
        path.pop_back();
    }
}

void CheckTree(const CBspTree &tree)
{
    std::vector<std::pair<CPlane, bool>> path;
    int leaves = 0;
    CheckTree(tree.GetRoot(), path, leaves);
    // Equality proves the tree's stored leaf count matches the leaves actually reachable from the
    // root.
    EXPECT_EQ(leaves, tree.GetLeavesCount());
}

} // namespace

TEST(Bsp, RoomSeenFromInsideIsOneLeaf)
{
    // Seen from inside, every face has all the others in front of it. The set is already convex,
    // so the builder stops at once without a splitter.
    const CPolygonSet room = Cube(true);
    std::unique_ptr<CBspTree> tree = BuildBsp(room);
    ASSERT_TRUE(tree->GetRoot()->IsLeaf());
    EXPECT_EQ(tree->GetLeavesCount(), 1);
    EXPECT_EQ(tree->GetLeavesFacesCount(), 6);
    EXPECT_EQ(tree->GetNodesCount(), 1);
    EXPECT_EQ(tree->GetPlanesCount(), 0);
    EXPECT_EQ(tree->GetRoot()->GetBoundingBox().max, CVector3(1, 1, 1));
    EXPECT_EQ(room.GetCount(), 6); // the input is copied, not consumed
}

TEST(Bsp, BoxSeenFromOutsideSplitsIntoConvexLeaves)
{
    std::unique_ptr<CBspTree> tree = BuildBsp(Cube(false));
    EXPECT_FALSE(tree->GetRoot()->IsLeaf());
    EXPECT_GT(tree->GetLeavesCount(), 1);
    EXPECT_GE(tree->GetLeavesFacesCount(), 6);
    // Each inner node holds exactly one plane and each leaf is a node too, so nodes = planes +
    // leaves.
    EXPECT_EQ(tree->GetNodesCount(), tree->GetPlanesCount() + tree->GetLeavesCount());
    CheckTree(*tree);
}

TEST(Bsp, SplitterThatDividesNothingIsPassedOver)
{
    // Both quads face +z, one above the other. The first one has the other in front of it and
    // nothing behind, so choosing it would hand the same two polygons down for ever; the second
    // one divides them.
    CPolygonSet set;
    set.Add(Quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}));
    set.Add(Quad({0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}));
    ASSERT_GT(set.GetPolygon(0)->GetPlane().GetNormal().z, 0);
    std::unique_ptr<CBspTree> tree = BuildBsp(set);
    EXPECT_EQ(tree->GetLeavesCount(), 2);
    EXPECT_EQ(tree->GetPlanesCount(), 1);
    // Only one plane is used, and its stored distance of -1 marks the quad at z = 1 as the
    // splitter rather than the one at z = 0.
    EXPECT_FLOAT_EQ(tree->GetRoot()->GetPlane().GetDistance(), -1);
    CheckTree(*tree);
}

TEST(Bsp, ProgressNotesGoToTheDebugger)
{
    CPolygonSet set;
    set.Add(Quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}));
    set.Add(Quad({0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}));
    ::setenv("QIM_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    BuildBsp(set);
    const std::string notes = testing::internal::GetCapturedStderr();
    ::unsetenv("QIM_DEBUG");
    // The text follows the recursion: the root set of two splits one to the front and one to the
    // back, and each single polygon then becomes a leaf.
    EXPECT_EQ(notes, "Polygons in set = 2\nVertices no = 4\nPolygons at front node = 1\nPolygons at back node  = 1\n"
                     "Polygons in set = 1\nleaf found! Polys at leaf = 1\n"
                     "Polygons in set = 1\nleaf found! Polys at leaf = 1\n");
}

TEST(Bsp, SpanningPolygonsAreCutAndTriangulated)
{
    // A wall at x = 0 facing +x, and a floor crossing it facing up.
    CPolygonSet set;
    set.Add(Quad({0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}));
    set.Add(Quad({-2, -1, -2}, {-2, -1, 2}, {2, -1, 2}, {2, -1, -2}));
    // A second wall at x = 3 gives the builder another plane, so the floor at y = -1 (x from -2 to
    // 2) is cut by the plane x = 0 into two four-cornered pieces.
    set.Add(Quad({3, -1, -1}, {3, 1, -1}, {3, 1, 1}, {3, -1, 1}));
    std::unique_ptr<CBspTree> tree = BuildBsp(set);
    CheckTree(*tree);
    // The floor's pieces on each side are triangles.
    int triangles = 0;
    for (int i = 0; i < tree->GetLeavesCount(); ++i) {
        const CPolygonSet &leaf = tree->GetLeaf(i)->GetPolygons();
        for (int k = 0; k < leaf.GetCount(); ++k)
            triangles += leaf.GetPolygon(k)->GetVertexCount() == 3;
    }
    // Each four-cornered half of the floor becomes at least two triangles, hence at least four in
    // all.
    EXPECT_GE(triangles, 4);
}

TEST(Bsp, DegenerateAndEmptyInputs)
{
    // Empty input still gives a root, and that root is a leaf holding no faces.
    std::unique_ptr<CBspTree> empty = BuildBsp(CPolygonSet());
    EXPECT_TRUE(empty->GetRoot()->IsLeaf());
    EXPECT_EQ(empty->GetLeavesFacesCount(), 0);

    CPolygonSet junk;
    // Without its own vertices, without a plane, and with all points on one line, these three
    // polygons have no usable plane. The outward cube is mixed in, and the test asks only that
    // building ends with at least one leaf.
    junk.Add(std::make_unique<CPolygon>());
    auto segment = std::make_unique<CPolygon>();
    segment->AddVertex(CVector3(0, 0, 0));
    segment->AddVertex(CVector3(1, 0, 0));
    junk.Add(std::move(segment));
    junk.Add(Quad({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0})); // collinear
    junk.AddCopies(Cube(false));
    std::unique_ptr<CBspTree> tree = BuildBsp(junk);
    EXPECT_GE(tree->GetLeavesCount(), 1);
}

TEST(Bsp, RandomSoupGivesAConsistentTree)
{
    // The fixed seed 7 gives the same 20 triangles on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-10, 10);
    CPolygonSet soup;
    for (int i = 0; i < 20; ++i) {
        auto triangle = std::make_unique<CPolygon>();
        for (int v = 0; v < 3; ++v)
            triangle->AddVertex(CVector3(coordinate(random), coordinate(random), coordinate(random)));
        soup.Add(std::move(triangle));
    }
    std::unique_ptr<CBspTree> tree = BuildBsp(soup);
    CheckTree(*tree);
    // Splitting can only add pieces, never drop them, so the leaves hold at least the 20 input
    // triangles.
    EXPECT_GE(tree->GetLeavesFacesCount(), 20);
}

TEST(Bsp, Dump)
{
    TempDir dir;
    CLog log(dir.Path("b.log").c_str());
    BuildBsp(Cube(true))->Dump(&log);
    const std::string frame = "+------------------------------------------------------+\n";
    // The inward cube is a single leaf, so the dump shows zero planes, one node, one leaf and its
    // six faces, each section framed by the same line.
    EXPECT_EQ(ReadFile(dir.Path("b.log")), "\n" + frame + "\tPlanes\n" + frame + "\nCount  = 0\n" +
                                               "\n" + frame + "\tNodes\n" + frame + "\nCount  = 1\n" +
                                               "\n" + frame + "\tLeaves\n" + frame + "\nLeaves Count = 1\nLeaves Faces Count = 6\n");
}
