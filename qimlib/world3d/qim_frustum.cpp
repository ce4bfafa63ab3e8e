/*
 * Derives the six clipping planes from view times projection by adding or subtracting one of its
 * first three columns to or from the fourth, normalises each plane, and tests points, spheres,
 * cubes and boxes against them. Build must run before any test. A volume is rejected only when it
 * lies wholly outside a single plane.
 */
#include "world3d/qim_frustum.h"

#include "platform/system/qim_assert.h"

namespace {

struct Column {
    float a, b, c, d;
};

Column ColumnOf(const CMatrix &m, int j) { return {m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]}; }

// Each plane is u + sign * v. For example, left is column 3 plus column 0 and right is column 3
// minus column 0. Dividing by the normal's length makes Distance a true distance. A zero-length
// normal is left as is, so Distance then returns d for every point.
CFrustumPlane PlaneOf(const Column &u, const Column &v, float sign)
{
    CFrustumPlane plane;
    plane.normal = {u.a + sign * v.a, u.b + sign * v.b, u.c + sign * v.c};
    plane.d = u.d + sign * v.d;
    const float length = plane.normal.Length();
    if (length > 0.0f) {
        plane.normal = plane.normal / length;
        plane.d /= length;
    }
    return plane;
}

// True when all eight corners of min..max lie on the outside of the plane.
bool AllCornersOutside(const CFrustumPlane &plane, const CVector3 &min, const CVector3 &max)
{
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose max or min per axis. For example, i = 5 (binary 101)
        // gives (max.x, min.y, max.z).
        const CVector3 corner((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
        // A corner lying exactly on the plane counts as outside here.
        if (plane.Distance(corner) > 0.0f)
            return false;
    }
    return true;
}

} // namespace

void CFrustum::Build(const CMatrix &view, const CMatrix &projection)
{
    const CMatrix m = view * projection;
    const Column c0 = ColumnOf(m, 0), c1 = ColumnOf(m, 1), c2 = ColumnOf(m, 2), c3 = ColumnOf(m, 3);
    planes_[FRUSTUM_RIGHT] = PlaneOf(c3, c0, -1.0f);
    planes_[FRUSTUM_LEFT] = PlaneOf(c3, c0, 1.0f);
    planes_[FRUSTUM_BOTTOM] = PlaneOf(c3, c1, 1.0f);
    planes_[FRUSTUM_TOP] = PlaneOf(c3, c1, -1.0f);
    planes_[FRUSTUM_FAR] = PlaneOf(c3, c2, -1.0f);
    planes_[FRUSTUM_NEAR] = PlaneOf(c3, c2, 1.0f);
}

const CFrustumPlane &CFrustum::GetPlane(int index) const
{
    QIM_ASSERT(index >= 0 && index < FRUSTUM_PLANES);
    // After the assert, an out-of-range index falls back to plane 0 instead of reading past the
    // array.
    return planes_[index < 0 || index >= FRUSTUM_PLANES ? 0 : index];
}

bool CFrustum::IsPointInside(const CVector3 &p) const
{
    for (const CFrustumPlane &plane : planes_)
        if (plane.Distance(p) <= 0.0f)
            return false;
    return true;
}

bool CFrustum::IsSphereVisible(const CVector3 &centre, float radius) const
{
    for (const CFrustumPlane &plane : planes_)
        if (plane.Distance(centre) <= -radius)
            return false;
    return true;
}

bool CFrustum::IsCubeVisible(const CVector3 &centre, float halfSize) const
{
    // The cube becomes the box from centre - halfSize to centre + halfSize on every axis and goes
    // through the same corner test.
    const CVector3 h(halfSize, halfSize, halfSize);
    for (const CFrustumPlane &plane : planes_)
        if (AllCornersOutside(plane, centre - h, centre + h))
            return false;
    return true;
}

bool CFrustum::IsBoxVisible(const CVector3 &min, const CVector3 &max) const
{
    for (const CFrustumPlane &plane : planes_)
        if (AllCornersOutside(plane, min, max))
            return false;
    return true;
}
