// Map brushes: face polygons from the face planes, their winding and texture coordinates, and the
// clipping of brushes against each other (with and without the bounding-box pruning).
#include "authoring/qim_hammer_writer.h"
#include "hammer_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr float kAreaScale = kHammerScale * kHammerScale;

std::unique_ptr<CHammerMap> ProcessedMap(const std::string &text, bool prune = true)
{
    auto map = ReadMapText(text);
    map->Process(nullptr, prune);
    return map;
}

std::string Boxes(const std::vector<std::pair<CVector3, CVector3>> &boxes)
{
    CHammerWriter writer;
    writer.BeginEntity("worldspawn");
    for (const auto &box : boxes)
        writer.Box(box.first, box.second, "a");
    writer.EndEntity();
    return writer.Text();
}

TEST(HammerBrush, ACubeGivesSixQuadsFacingOutWithTextureCoordinates)
{
    const auto map = ProcessedMap(WorldOf("{\n" + CubeFaces("a") + "}\n"));
    const CHammerBrush *brush = map->GetWorldEntity()->GetBrush(0);
    ASSERT_EQ(brush->GetFacesCount(), 6);
    for (int f = 0; f < 6; ++f) {
        const CHammerFace *face = brush->GetFace(f);
        const CPolygon &polygon = face->polygon;
        ASSERT_EQ(polygon.GetVertexCount(), 4) << f;
        // The face plane points out of the brush, and the polygon winds the same way: each fan
        // triangle (0, k, k + 1) turns clockwise seen from outside.
        EXPECT_GT(face->plane.GetNormal().Dot(polygon.GetCentre()), 0) << f;
        for (int k = 1; k + 1 < 4; ++k) {
            const CVector3 a = polygon.GetPosition(0), b = polygon.GetPosition(k), c = polygon.GetPosition(k + 1);
            EXPECT_GT((b - a).Cross(c - a).Dot(face->plane.GetNormal()), 0) << f;
        }
        for (int v = 0; v < 4; ++v) {
            const CVector3 p = polygon.GetPosition(v);
            EXPECT_NEAR(std::fabs(p.x), 1.92f, 1e-5f);
            EXPECT_NEAR(std::fabs(p.y), 0.48f, 1e-5f);
            EXPECT_NEAR(std::fabs(p.z), 1.92f, 1e-5f);
            EXPECT_NEAR(face->plane.SignedDistance(p), 0, 1e-5f);
        }
    }
    // The top: axes (1, 0, 0) and (0, -1, 0) in the file, a missing 64 x 64 texture, scale 1:
    // u = x / 64 and v = -y / 64 in file units.
    const CHammerFace *top = brush->GetFace(3);
    EXPECT_NEAR(top->plane.GetNormal().y, 1, 1e-6f);
    EXPECT_EQ(top->textureWidth, 64);
    for (int v = 0; v < 4; ++v) {
        const CPolyVertex vertex = top->polygon.GetVertex(v);
        EXPECT_NEAR(vertex.uv.x, vertex.position.x / 1.92f, 1e-5f);
        EXPECT_NEAR(vertex.uv.y, -vertex.position.z / 1.92f, 1e-5f);
    }
    // Alone, the brush is kept whole by the clipping.
    ASSERT_EQ(map->GetWorldEntity()->GetProcessedBrushesCount(), 1);
    EXPECT_EQ(map->GetWorldEntity()->GetProcessedBrush(0)->GetFacesCount(), 6);
    EXPECT_NEAR(BrushArea(*map->GetWorldEntity()->GetProcessedBrush(0)), 2 * (128 * 128 + 2 * 128 * 32) * kAreaScale,
                1e-3f);
}

TEST(HammerBrush, ACornerOfFourPlanesIsKeptOnce)
{
    // A square pyramid: its apex lies on four planes.
    const std::string pyramid = "{\n"
                                "( -64 64 0 ) ( -64 -64 0 ) ( 64 -64 0 ) a [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n"
                                "( 64 64 0 ) ( 64 -64 0 ) ( 0 0 64 ) a [ 0 1 0 0 ] [ 0 0 -1 0 ] 0 1 1\n"
                                "( -64 -64 0 ) ( -64 64 0 ) ( 0 0 64 ) a [ 0 1 0 0 ] [ 0 0 -1 0 ] 0 1 1\n"
                                "( -64 64 0 ) ( 64 64 0 ) ( 0 0 64 ) a [ 1 0 0 0 ] [ 0 0 -1 0 ] 0 1 1\n"
                                "( 64 -64 0 ) ( -64 -64 0 ) ( 0 0 64 ) a [ 1 0 0 0 ] [ 0 0 -1 0 ] 0 1 1\n"
                                "}\n";
    const auto map = ProcessedMap(WorldOf(pyramid));
    const CHammerBrush *brush = map->GetWorldEntity()->GetBrush(0);
    ASSERT_EQ(brush->GetFacesCount(), 5);
    EXPECT_EQ(brush->GetFace(0)->polygon.GetVertexCount(), 4);
    for (int f = 1; f < 5; ++f) {
        const CPolygon &side = brush->GetFace(f)->polygon;
        ASSERT_EQ(side.GetVertexCount(), 3) << f;
        EXPECT_GT(side.GetPlane().GetNormal().Dot(brush->GetFace(f)->plane.GetNormal()), 0.99f) << f;
    }
}

TEST(HammerBrush, OverlappingAndTouchingBrushesLoseTheirHiddenFaces)
{
    struct ClipCase {
        const char *what;
        std::vector<std::pair<CVector3, CVector3>> boxes;
        std::vector<int> faces; // kept per brush
        float area;             // of everything kept, in map units
    };
    const std::vector<ClipCase> cases = {
        // The later cube's faces along the first one's are kept in two pieces: outside and along it.
        {"overlapping cubes", {{{0, 0, 0}, {128, 128, 128}}, {{64, 0, 0}, {192, 128, 128}}}, {5, 9},
         2 * (192 * 128 + 192 * 128 + 128 * 128)},
        {"touching cubes", {{{0, 0, 0}, {64, 64, 64}}, {{64, 0, 0}, {128, 64, 64}}}, {5, 5},
         2 * (128 * 64 + 128 * 64 + 64 * 64)},
        // Coincident faces facing the same way stay once, in the brush later in the file.
        {"the same cube twice", {{{0, 0, 0}, {64, 64, 64}}, {{0, 0, 0}, {64, 64, 64}}}, {0, 6}, 6 * 64 * 64},
        {"a cube inside another", {{{0, 0, 0}, {128, 128, 128}}, {{32, 32, 32}, {96, 96, 96}}}, {6, 0},
         6 * 128 * 128},
        {"apart", {{{0, 0, 0}, {64, 64, 64}}, {{100, 0, 0}, {164, 64, 64}}}, {6, 6}, 12 * 64 * 64},
    };
    for (const ClipCase &c : cases) {
        const auto map = ProcessedMap(Boxes(c.boxes));
        const CHammerEntity *world = map->GetWorldEntity();
        ASSERT_EQ(world->GetProcessedBrushesCount(), int(c.faces.size())) << c.what;
        float area = 0;
        for (size_t b = 0; b < c.faces.size(); ++b) {
            EXPECT_EQ(world->GetProcessedBrush(int(b))->GetFacesCount(), c.faces[b]) << c.what << " brush " << b;
            area += BrushArea(*world->GetProcessedBrush(int(b)));
        }
        EXPECT_NEAR(area, c.area * kAreaScale, 1e-2f) << c.what;
        // The brushes as read keep every face.
        for (int b = 0; b < world->GetBrushesCount(); ++b)
            EXPECT_EQ(world->GetBrush(b)->GetFacesCount(), 6) << c.what;
    }
}

TEST(HammerBrush, PruningByBoundingBoxesGivesTheSamePolygonsAsClippingAllPairs)
{
    const std::string text = GenerateHammerRooms(300);
    const auto pruned = ProcessedMap(text, true);
    const auto all = ProcessedMap(text, false);
    const CHammerEntity *a = pruned->GetWorldEntity();
    const CHammerEntity *b = all->GetWorldEntity();
    ASSERT_EQ(a->GetBrushesCount(), 300);
    ASSERT_EQ(a->GetProcessedBrushesCount(), b->GetProcessedBrushesCount());
    int readFaces = 0, keptFaces = 0;
    for (int i = 0; i < a->GetProcessedBrushesCount(); ++i) {
        readFaces += a->GetBrush(i)->GetFacesCount();
        const CHammerBrush *x = a->GetProcessedBrush(i), *y = b->GetProcessedBrush(i);
        ASSERT_EQ(x->GetFacesCount(), y->GetFacesCount()) << "brush " << i;
        keptFaces += x->GetFacesCount();
        for (int f = 0; f < x->GetFacesCount(); ++f) {
            const CPolygon &p = x->GetFace(f)->polygon, &q = y->GetFace(f)->polygon;
            ASSERT_EQ(p.GetVertexCount(), q.GetVertexCount()) << "brush " << i << " face " << f;
            for (int v = 0; v < p.GetVertexCount(); ++v) {
                EXPECT_EQ(p.GetVertex(v).position, q.GetVertex(v).position) << "brush " << i << " face " << f;
                EXPECT_EQ(p.GetVertex(v).uv, q.GetVertex(v).uv) << "brush " << i << " face " << f;
            }
        }
    }
    // The walls cross and repeat each other, so the clipping has work to do; the rooms stay.
    EXPECT_LT(keptFaces, readFaces);
    EXPECT_GT(keptFaces, readFaces / 3);
}

} // namespace
