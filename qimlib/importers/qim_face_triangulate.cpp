/*
 * Splits one polygon, given by its corner positions, into triangles whose indices refer to
 * positions in `p`; indices are appended to `triangles`. Faces that are triangles, very large,
 * degenerate or convex become a fan from the first corner. Other faces are projected onto the
 * plane most nearly facing their Newell normal and ear-cut there; whatever cannot be cut is
 * fanned.
 */
#include "importers/qim_face_triangulate.h"

#include <cmath>

namespace {

// Above this many corners ear cutting would take too long on hostile files: the fan serves.
constexpr size_t kMaxEarCorners = 256;

void Fan(const std::vector<uint32_t> &corners, std::vector<uint32_t> &triangles)
{
    // A pentagon gives (0,1,2), (0,2,3) and (0,3,4); fewer than three corners give nothing.
    for (size_t k = 1; k + 1 < corners.size(); ++k)
        for (uint32_t corner : {corners[0], corners[k], corners[k + 1]})
            triangles.push_back(corner);
}

// Newell's normal: sound for polygons that are not quite planar.
CVector3 PolygonNormal(const std::vector<CVector3> &p)
{
    // The result is not normalised: its length is twice the polygon's area, and its direction
    // follows the winding.
    CVector3 n;
    for (size_t i = 0; i < p.size(); ++i) {
        const CVector3 &a = p[i], &b = p[(i + 1) % p.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

bool IsConvex(const std::vector<CVector3> &p, const CVector3 &normal)
{
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        const CVector3 &a = p[(i + n - 1) % n], &b = p[i], &c = p[(i + 1) % n];
        const CVector3 turn = (b - a).Cross(c - b);
        // The tolerance scales with both vectors' lengths, so collinear corners and rounding noise
        // do not count as reflex turns.
        if (turn.Dot(normal) < -1e-6f * std::sqrt(turn.LengthSquared() * normal.LengthSquared()))
            return false;
    }
    return true;
}

struct Point2 {
    float x, y;
};

float Cross2(const Point2 &a, const Point2 &b, const Point2 &c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

bool Inside(const Point2 &p, const Point2 &a, const Point2 &b, const Point2 &c)
{
    // The tests use >= 0, so a corner lying on an edge also counts as inside and blocks that ear.
    return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
}

} // namespace

void TriangulateFace(const std::vector<CVector3> &p, std::vector<uint32_t> &triangles)
{
    const size_t n = p.size();
    if (n < 3)
        return;
    std::vector<uint32_t> left(n);
    for (size_t i = 0; i < n; ++i)
        left[i] = uint32_t(i);
    const CVector3 normal = PolygonNormal(p);
    // A zero normal means the polygon has no area to project, so the fan is used.
    if (n == 3 || n > kMaxEarCorners || normal.LengthSquared() == 0 || IsConvex(p, normal)) {
        Fan(left, triangles);
        return;
    }
    // Seen along the normal's largest axis, the polygon turns counter-clockwise.
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    std::vector<Point2> q(n);
    for (size_t i = 0; i < n; ++i) {
        if (ax >= ay && ax >= az)
            q[i] = normal.x > 0 ? Point2{p[i].y, p[i].z} : Point2{p[i].z, p[i].y};
        else if (ay >= az)
            q[i] = normal.y > 0 ? Point2{p[i].z, p[i].x} : Point2{p[i].x, p[i].z};
        else
            q[i] = normal.z > 0 ? Point2{p[i].x, p[i].y} : Point2{p[i].y, p[i].x};
    }
    while (left.size() > 3) {
        const size_t m = left.size();
        bool cut = false;
        for (size_t i = 0; i < m && !cut; ++i) {
            const uint32_t a = left[(i + m - 1) % m], b = left[i], c = left[(i + 1) % m];
            // A corner that turns clockwise, or not at all, cannot be an ear.
            if (Cross2(q[a], q[b], q[c]) <= 0)
                continue;
            bool empty = true;
            for (uint32_t other : left)
                if (other != a && other != b && other != c && Inside(q[other], q[a], q[b], q[c])) {
                    empty = false;
                    break;
                }
            if (!empty)
                continue;
            for (uint32_t corner : {a, b, c})
                triangles.push_back(corner);
            // Only the ear's tip is removed; its neighbours become adjacent and the search starts
            // again from the first corner.
            left.erase(left.begin() + std::ptrdiff_t(i));
            cut = true;
        }
        // No ear: the polygon crosses itself or folds flat; the rest goes as a fan.
        if (!cut)
            break;
    }
    Fan(left, triangles);
}
