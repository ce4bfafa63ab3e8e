/*
 * Builds planes and classifies points and polygons against them with the ±0.01 tolerance. It also
 * finds where a segment meets a plane and where three planes meet. Polygon tests go vertex by
 * vertex through SignedDistance, so they read only positions.
 */
#include "geometry/qim_plane.h"

#include "foundation/qim_log.h"
#include "geometry/qim_polygon.h"
#include "platform/system/qim_assert.h"

#include <cmath>

CPlane::CPlane(const CVector3 &p1, const CVector3 &p2, const CVector3 &p3)
{
    // For example, with p1 = (0,0,0), p2 = (1,0,0) and p3 = (0,1,0): (-1,1,0) x (-1,0,0) = (0,0,1)
    // and d = 0, which gives the plane z = 0.
    normal_ = (p3 - p2).Cross(p1 - p2).Normalized();
    distance_ = -normal_.Dot(p1);
}

CPlane::CPlane(const CPolygon &polygon)
{
    // With fewer than three vertices, the default plane is kept.
    if (polygon.GetVertexCount() >= 3)
        *this = CPlane(polygon.GetPosition(0), polygon.GetPosition(1), polygon.GetPosition(2));
}

CPlane::Side CPlane::ClassifyPoint(const CVector3 &point) const
{
    const float s = SignedDistance(point);
    if (s > kEpsilon)
        return kFront;
    if (s < -kEpsilon)
        return kBehind;
    return kOn;
}

CPlane::Side CPlane::ClassifyPolygon(const CPolygon &polygon) const
{
    int front = 0, behind = 0, on = 0;
    for (int i = 0; i < polygon.GetVertexCount(); ++i) {
        switch (ClassifyPoint(polygon.GetPosition(i))) {
        case kFront: ++front; break;
        case kBehind: ++behind; break;
        default: ++on; break;
        }
    }
    // Any vertex on the plane rules out kFront and kBehind, so two vertices in front and one on
    // the plane give kSpanning.
    if (front > 0 && behind == 0 && on == 0)
        return kFront;
    if (behind > 0 && front == 0 && on == 0)
        return kBehind;
    if (front == 0 && behind == 0)
        return kOn;
    return kSpanning;
}

bool CPlane::IsPolygonInFront(const CPolygon &polygon) const
{
    // Vertices on the plane pass this test, so it can be true where ClassifyPolygon gives kOn or
    // kSpanning.
    for (int i = 0; i < polygon.GetVertexCount(); ++i)
        if (IsBehind(polygon.GetPosition(i)))
            return false;
    return true;
}

bool CPlane::IsPolygonBehind(const CPolygon &polygon) const
{
    for (int i = 0; i < polygon.GetVertexCount(); ++i)
        if (!IsBehind(polygon.GetPosition(i)))
            return false;
    return true;
}

bool CPlane::IsPolygonOn(const CPolygon &polygon) const
{
    for (int i = 0; i < polygon.GetVertexCount(); ++i)
        if (!IsOn(polygon.GetPosition(i)))
            return false;
    return true;
}

bool CPlane::IntersectSegment(const CVector3 &a, const CVector3 &b, CVector3 &point, float &fraction) const
{
    const CVector3 direction = (b - a).Normalized();
    const float denominator = normal_.Dot(direction);
    if (!(std::fabs(denominator) > kEpsilon))
        return false;
    // c is the distance from a along the unit direction, and dividing it by the segment length
    // gives the fraction. For example, with a at signed distance -2, the direction along the
    // normal and a length of 4, c = 2 and the fraction is 0.5. The fraction is not clamped, so a
    // plane beyond b gives a value above 1.
    const float c = -SignedDistance(a) / denominator;
    point = a + direction * c;
    fraction = c / (b - a).Length();
    return true;
}

void CPlane::Dump(CLog *log) const
{
    QIM_ASSERT(log != nullptr);
    log->WriteLine("normal = %f, %f, %f  ,  dist = %f", static_cast<double>(normal_.x), static_cast<double>(normal_.y),
                   static_cast<double>(normal_.z), static_cast<double>(distance_));
}

bool IntersectPlanes(const CPlane &a, const CPlane &b, const CPlane &c, CVector3 &point)
{
    const CVector3 bc = b.GetNormal().Cross(c.GetNormal());
    const float det = a.GetNormal().Dot(bc);
    if (!(std::fabs(det) > CPlane::kEpsilon))
        return false;
    const CVector3 ca = c.GetNormal().Cross(a.GetNormal());
    const CVector3 ab = a.GetNormal().Cross(b.GetNormal());
    // The point is -(d_a (n_b x n_c) + d_b (n_c x n_a) + d_c (n_a x n_b)) divided by n_a . (n_b x
    // n_c). A determinant near zero means the three normals do not span space.
    point = -(bc * a.GetDistance() + ca * b.GetDistance() + ab * c.GetDistance()) / det;
    return true;
}
