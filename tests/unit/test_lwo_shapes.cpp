#include "authoring/qim_lwo_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

namespace {

// Volume enclosed by the triangles, positive when every triangle is clockwise seen from outside
// (its cross product points out).
double SignedVolume(const CLwoMeshDescription &mesh)
{
    double volume = 0;
    for (const CLwoMeshPolygon &p : mesh.polygons) {
        const CVector3 &a = mesh.points[p.vertices[0]];
        const CVector3 &b = mesh.points[p.vertices[1]];
        const CVector3 &c = mesh.points[p.vertices[2]];
        volume += static_cast<double>(a.Dot(b.Cross(c))) / 6.0;
    }
    return volume;
}

// Every edge, with points at the same place taken as one, is used once in each direction.
bool IsClosed(const CLwoMeshDescription &mesh)
{
    auto key = [&mesh](uint32_t i) {
        const CVector3 &p = mesh.points[i];
        return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
    };
    std::map<std::pair<decltype(key(0)), decltype(key(0))>, int> edges;
    for (const CLwoMeshPolygon &p : mesh.polygons)
        for (size_t i = 0; i < 3; ++i) {
            const auto a = key(p.vertices[i]), b = key(p.vertices[(i + 1) % 3]);
            ++edges[{a, b}];
            --edges[{b, a}];
        }
    for (const auto &[edge, balance] : edges)
        if (balance != 0)
            return false;
    return true;
}

TEST(LwoShapes, ClosedOutwardFacingMeshes)
{
    const double pi = 3.14159265358979;
    struct Case {
        const char *name;
        CLwoMeshDescription mesh;
        double volume;
        double tolerance;
    };
    const Case cases[] = {
        {"box", MakeLwoBox(2, "Box"), 8.0, 1e-5},
        {"sphere", MakeLwoSphere(1, 48, "Sphere"), 4.0 / 3.0 * pi, 0.02},
        {"torus", MakeLwoTorus(1, 0.25f, 48, 24, "Torus"), 2 * pi * pi * 0.25 * 0.25, 0.02},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(SignedVolume(c.mesh), c.volume, c.volume * c.tolerance) << c.name;
        EXPECT_TRUE(IsClosed(c.mesh)) << c.name;
        EXPECT_EQ(c.mesh.uvs.size(), c.mesh.points.size()) << c.name;
        for (const CVector2 &uv : c.mesh.uvs) {
            EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1) << c.name;
        }
        for (const CLwoMeshPolygon &p : c.mesh.polygons)
            for (uint32_t v : p.vertices)
                ASSERT_LT(v, c.mesh.points.size());
    }
    EXPECT_EQ(MakeLwoBox(1, "B").polygons.size(), 12u);
    EXPECT_EQ(MakeLwoTorus(1, 0.5f, 8, 4, "T").polygons.size(), 64u);
}

TEST(LwoShapes, BoxFacesShowTheirTextureUpright)
{
    // Seen from outside, u grows to the right and v upwards: on the front face (facing -z) the
    // point with the largest u and v is the top right corner.
    const CLwoMeshDescription box = MakeLwoBox(2, "Box");
    for (size_t i = 0; i < 4; ++i) {
        const CVector3 &p = box.points[i];
        EXPECT_EQ(p.z, -1.0f);
        EXPECT_EQ(box.uvs[i].x, (p.x + 1) / 2);
        EXPECT_EQ(box.uvs[i].y, (p.y + 1) / 2);
    }
}

} // namespace
