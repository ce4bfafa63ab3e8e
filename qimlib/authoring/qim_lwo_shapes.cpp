/*
 * Builds triangle meshes from parametric surfaces, each mesh having one surface that every polygon
 * references as index 0. AddGrid samples a point function over u and v in 0 to 1, storing one
 * point and one uv per sample. It then cuts each cell into two triangles, which AddTriangle turns
 * to face a given outward direction and drops if their area is exactly zero. Grids append after
 * existing points, so the box stacks six of them. Seams and corners are duplicated so that each
 * grid keeps its own uvs.
 */
#include "authoring/qim_lwo_shapes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

CLwoMeshDescription Start(const CString &surface)
{
    CLwoMeshDescription mesh;
    CLwoMeshSurface s;
    s.name = surface;
    mesh.surfaces.push_back(s);
    return mesh;
}

// Adds a triangle, turned so that it is clockwise seen from the side `outward` points to.
void AddTriangle(CLwoMeshDescription &mesh, uint32_t a, uint32_t b, uint32_t c, const CVector3 &outward)
{
    const CVector3 &pa = mesh.points[a];
    // Winding is judged from (b - a) x (c - a) against `outward`; swapping b and c reverses the
    // triangle's order.
    const CVector3 normal = (mesh.points[b] - pa).Cross(mesh.points[c] - pa);
    if (normal.LengthSquared() == 0.0f)
        return; // collapsed at a pole
    if (normal.Dot(outward) < 0)
        std::swap(b, c);
    mesh.polygons.push_back({{a, b, c}, 0});
}

// A grid of (columns + 1) x (rows + 1) points made by `at(u, v)` with u, v in 0..1, cut into triangles.
template <class PointAt, class OutwardAt>
void AddGrid(CLwoMeshDescription &mesh, int columns, int rows, PointAt at, OutwardAt outwardAt)
{
    // The offset lets several grids share one point list.
    const auto first = static_cast<uint32_t>(mesh.points.size());
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            // With columns = 4, u takes 0, 0.25, 0.5, 0.75 and 1, so the first and last columns
            // meet at the seam.
            const float u = static_cast<float>(c) / static_cast<float>(columns);
            const float v = static_cast<float>(r) / static_cast<float>(rows);
            mesh.points.push_back(at(u, v));
            mesh.uvs.push_back({u, v});
        }
    // Row-major: with columns = 2, point (1, 1) is first + 4.
    auto index = [&](int c, int r) { return first + static_cast<uint32_t>(r * (columns + 1) + c); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Outward is sampled at the cell centre, once for both triangles.
            const float u = (static_cast<float>(c) + 0.5f) / static_cast<float>(columns);
            const float v = (static_cast<float>(r) + 0.5f) / static_cast<float>(rows);
            const CVector3 outward = outwardAt(u, v);
            AddTriangle(mesh, index(c, r), index(c + 1, r), index(c + 1, r + 1), outward);
            AddTriangle(mesh, index(c, r), index(c + 1, r + 1), index(c, r + 1), outward);
        }
}

} // namespace

CLwoMeshDescription MakeLwoBox(float size, const CString &surface)
{
    CLwoMeshDescription mesh = Start(surface);
    // On the first face, u = v = 0 gives (-1, -1, -1) * h, a corner; u = v = 1 gives (1, 1, -1) *
    // h.
    const float h = size / 2;
    // Each face: its normal and the two directions its u and v run along.
    const CVector3 faces[6][3] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const auto &face : faces) {
        const CVector3 normal = face[0], across = face[1], up = face[2];
        AddGrid(
            mesh, 1, 1, [&](float u, float v) { return (normal + across * (2 * u - 1) + up * (2 * v - 1)) * h; },
            [&](float, float) { return normal; });
    }
    return mesh;
}

CLwoMeshDescription MakeLwoSphere(float radius, int segments, const CString &surface)
{
    CLwoMeshDescription mesh = Start(surface);
    // For example, 16 segments give 8 rings; fewer than 3 segments are raised to 3.
    segments = std::max(segments, 3);
    const int rings = std::max(segments / 2, 2);
    auto at = [radius](float u, float v) {
        const float around = 2 * kPi * u;
        const float up = kPi * (v - 0.5f);
        // Centred at the origin, so the point itself also serves as its outward direction; u = 0,
        // v = 0.5 gives (0, 0, -radius).
        return CVector3(std::cos(up) * std::sin(around), std::sin(up), -std::cos(up) * std::cos(around)) * radius;
    };
    AddGrid(mesh, segments, rings, at, at);
    return mesh;
}

CLwoMeshDescription MakeLwoTorus(float ringRadius, float tubeRadius, int segments, int sides, const CString &surface)
{
    CLwoMeshDescription mesh = Start(surface);
    segments = std::max(segments, 3);
    sides = std::max(sides, 3);
    // The tube's centre circle lies in the xz plane at ringRadius.
    auto centre = [ringRadius](float u) {
        const float around = 2 * kPi * u;
        return CVector3(std::sin(around), 0, -std::cos(around)) * ringRadius;
    };
    // A unit vector, since the radial direction is unit length and perpendicular to y. It places
    // the point on the tube and also orients its triangles.
    auto outward = [&](float u, float v) {
        const float tube = 2 * kPi * v;
        const CVector3 radial = centre(u).Normalized();
        return radial * std::cos(tube) + CVector3(0, 1, 0) * std::sin(tube);
    };
    AddGrid(
        mesh, segments, sides, [&](float u, float v) { return centre(u) + outward(u, v) * tubeRadius; }, outward);
    return mesh;
}
