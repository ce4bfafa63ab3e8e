// Brushes of many faces (spheres and cylinders of an editor) load: each face's polygon is its plane
// cut by the others, and it holds the corners the triples of planes give.
#include "hammer_test_support.h"
#include "importers/hammer/qim_hammer_brush.h"
#include "importers/hammer/qim_hammer_entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Dir {
    double x, y, z;
};

Dir Cross(const Dir &a, const Dir &b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

Dir Unit(const Dir &a)
{
    const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return {a.x / l, a.y / l, a.z / l};
}

// A face on the plane through `centre` facing out along `out` (map axes), wound as an editor
// writes it.
std::string FaceText(const Dir &centre, const Dir &out)
{
    const Dir n = Unit(out);
    const Dir s = Unit(Cross(std::abs(n.z) > 0.9 ? Dir{1, 0, 0} : Dir{0, 0, 1}, n));
    const Dir t = Cross(n, s);
    auto point = [](const Dir &p) {
        char text[128];
        std::snprintf(text, sizeof text, "( %.6f %.6f %.6f ) ", p.x, p.y, p.z);
        return std::string(text);
    };
    return point(centre) + point({centre.x + t.x * 64, centre.y + t.y * 64, centre.z + t.z * 64}) +
           point({centre.x + s.x * 64, centre.y + s.y * 64, centre.z + s.z * 64}) +
           "rock [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n";
}

// Rings of planes tangent to a sphere of `radius`: each ring closes its end of the sphere in a
// point, so rings x segments faces make a closed brush.
std::string SphereFaces(int rings, int segments, double radius)
{
    const double pi = 3.14159265358979323846;
    std::string text;
    for (int r = 0; r < rings; ++r) {
        const double theta = pi * (r + 0.5) / rings;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2 * pi * (s + 0.25 * (r % 2)) / segments;
            const Dir d{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            text += FaceText({d.x * radius, d.y * radius, d.z * radius}, d);
        }
    }
    return text;
}

// A prism of `sides` faces round the z axis, closed by a top and a bottom.
std::string PrismFaces(int sides, double radius, double half)
{
    const double pi = 3.14159265358979323846;
    std::string text;
    for (int s = 0; s < sides; ++s) {
        const double phi = 2 * pi * s / sides;
        const Dir d{std::cos(phi), std::sin(phi), 0};
        text += FaceText({d.x * radius, d.y * radius, 0}, d);
    }
    text += FaceText({0, 0, half}, {0, 0, 1});
    text += FaceText({0, 0, -half}, {0, 0, -1});
    return text;
}

// The corners of each face as every triple of face planes gives them, the way the polygons were
// once built: a corner on no face's outer side belongs to the three faces it came from.
std::vector<std::vector<CVector3>> TripleCorners(const CHammerBrush &brush)
{
    const int n = brush.GetFacesCount();
    std::vector<std::vector<CVector3>> corners(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                CVector3 corner;
                if (!IntersectPlanes(brush.GetFace(i)->plane, brush.GetFace(j)->plane, brush.GetFace(k)->plane, corner))
                    continue;
                bool outside = false;
                for (int m = 0; m < n && !outside; ++m)
                    outside = brush.GetFace(m)->plane.IsInFront(corner);
                if (outside)
                    continue;
                for (int f : {i, j, k}) {
                    bool known = false;
                    for (const CVector3 &c : corners[size_t(f)])
                        known = known || (c - corner).LengthSquared() < 1e-6f;
                    if (!known)
                        corners[size_t(f)].push_back(corner);
                }
            }
    return corners;
}

bool Near(const std::vector<CVector3> &points, const CVector3 &p, float tolerance)
{
    for (const CVector3 &q : points)
        if ((q - p).LengthSquared() <= tolerance * tolerance)
            return true;
    return false;
}

CHammerBrush *OnlyBrush(const CHammerMap &map)
{
    const CHammerEntity *world = map.GetWorldEntity();
    return world && world->GetBrushesCount() == 1 ? world->GetBrush(0) : nullptr;
}

} // namespace

TEST(HammerManyFaces, PolygonsHoldTheCornersOfThePlaneTriples)
{
    const struct {
        const char *what;
        std::string faces;
    } cases[] = {
        {"cube", CubeFaces("a")},
        {"cube with a face that touches nothing", CubeFaces("a") + FaceText({0, 0, 200}, {0, 0, 1})},
        {"cube with a face twice", CubeFaces("a") + FaceText({0, 0, 16}, {0, 0, 1})},
        {"cube with a corner cut off", CubeFaces("a") + FaceText({60, 60, 12}, {1, 1, 1})},
        {"octagonal prism", PrismFaces(8, 64, 32)},
        {"24-sided prism", PrismFaces(24, 128, 16)},
        {"small sphere", SphereFaces(5, 8, 256)},
    };
    for (const auto &c : cases) {
        const auto map = ReadMapText(WorldOf("{\n" + c.faces + "}\n"));
        CHammerBrush *brush = OnlyBrush(*map);
        ASSERT_NE(brush, nullptr) << c.what;
        brush->BuildPolygons();
        EXPECT_TRUE(brush->IsSolid()) << c.what;
        const auto expected = TripleCorners(*brush);
        for (int f = 0; f < brush->GetFacesCount(); ++f) {
            const CPolygon &polygon = brush->GetFace(f)->polygon;
            std::vector<CVector3> built;
            for (int v = 0; v < polygon.GetVertexCount(); ++v)
                built.push_back(polygon.GetPosition(v));
            const std::vector<CVector3> &want = expected[size_t(f)];
            // A face the triples give fewer than three corners draws nothing either way.
            EXPECT_EQ(built.size() >= 3, want.size() >= 3) << c.what << " face " << f;
            if (want.size() < 3)
                continue;
            for (const CVector3 &p : want)
                EXPECT_TRUE(Near(built, p, 0.003f)) << c.what << " face " << f << " lacks a corner";
            for (const CVector3 &p : built)
                EXPECT_TRUE(Near(want, p, 0.003f)) << c.what << " face " << f << " has a corner too many";
            // Wound like its face (the turn of the whole outline: a sliver's first corners may lie
            // almost in a line).
            CVector3 turn;
            for (int v = 1; v + 1 < polygon.GetVertexCount(); ++v)
                turn += (polygon.GetPosition(v) - polygon.GetPosition(0)).Cross(polygon.GetPosition(v + 1) - polygon.GetPosition(0));
            EXPECT_GT(turn.Dot(brush->GetFace(f)->plane.GetNormal()), 0.0f) << c.what << " face " << f;
        }
    }
}

TEST(HammerManyFaces, ASphereOfThreeHundredFacesLoads)
{
    const double radius = 256;
    CapturedLog log;
    const auto map = ReadMapText(WorldOf("{\n" + SphereFaces(15, 20, radius) + "}\n"), log.Log());
    EXPECT_EQ(map->GetSkippedBrushes(), 0) << log.Text();
    CHammerBrush *brush = OnlyBrush(*map);
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(brush->GetFacesCount(), 300);
    brush->BuildPolygons();
    ASSERT_TRUE(brush->IsSolid());
    const float inner = float(radius) * kHammerScale;
    for (int f = 0; f < brush->GetFacesCount(); ++f) {
        const CPolygon &polygon = brush->GetFace(f)->polygon;
        ASSERT_GE(polygon.GetVertexCount(), 3) << "face " << f;
        for (int v = 0; v < polygon.GetVertexCount(); ++v) {
            // Every corner lies on the sphere's tangent planes: outside the sphere, not far out.
            const float distance = polygon.GetPosition(v).Length();
            EXPECT_GE(distance, inner * 0.999f) << "face " << f;
            EXPECT_LE(distance, inner * 1.2f) << "face " << f;
        }
    }
    // The brush's box is the sphere's, give or take the facets.
    EXPECT_NEAR(brush->GetBounds().max.x, inner, inner * 0.05f);
    EXPECT_NEAR(brush->GetBounds().min.y, -inner, inner * 0.2f);
}
