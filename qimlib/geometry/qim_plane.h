#pragma once
// CPlane: a plane n . P + d = 0 with a unit normal; points within 0.01 of it count as on it.

#include "foundation/qim_vector.h"

class CLog;
class CPolygon;

class CPlane {
public:
    // Where a point or polygon lies against a plane.
    enum Side { kOn = 0, kFront = 1, kBehind = 2, kSpanning = 3 };
    static constexpr float kEpsilon = 0.01f;

    CPlane() = default;
    CPlane(const CVector3 &normal, float distance) : normal_(normal), distance_(distance) {}
    // Through three points: n = normalise((p3 - p2) x (p1 - p2)), d = -(n . p1).
    CPlane(const CVector3 &p1, const CVector3 &p2, const CVector3 &p3);
    // Through the polygon's first three vertices (a zero plane for fewer).
    explicit CPlane(const CPolygon &polygon);

    const CVector3 &GetNormal() const { return normal_; }
    float GetDistance() const { return distance_; }
    // A plane from collinear or coincident points has no direction.
    bool IsDegenerate() const { return normal_.LengthSquared() < 0.25f; }

    float SignedDistance(const CVector3 &point) const { return normal_.Dot(point) + distance_; }
    Side ClassifyPoint(const CVector3 &point) const;
    bool IsInFront(const CVector3 &point) const { return SignedDistance(point) > kEpsilon; }
    bool IsBehind(const CVector3 &point) const { return SignedDistance(point) < -kEpsilon; }
    bool IsOn(const CVector3 &point) const
    {
        const float s = SignedDistance(point);
        return s > -kEpsilon && s < kEpsilon;
    }

    // All vertices in front: kFront; all behind: kBehind; all on (or none): kOn; any mix,
    // touching included: kSpanning.
    Side ClassifyPolygon(const CPolygon &polygon) const;
    bool IsPolygonInFront(const CPolygon &polygon) const; // no vertex behind
    bool IsPolygonBehind(const CPolygon &polygon) const;  // every vertex behind
    bool IsPolygonOn(const CPolygon &polygon) const;      // every vertex on
    bool IsPolygonSpanning(const CPolygon &polygon) const { return ClassifyPolygon(polygon) == kSpanning; }

    // Where the segment a-b meets the plane; `fraction` is how far along (0 at a, 1 at b).
    // False when the segment runs (nearly) parallel to the plane.
    bool IntersectSegment(const CVector3 &a, const CVector3 &b, CVector3 &point, float &fraction) const;

    void Dump(CLog *log) const;

private:
    CVector3 normal_;
    float distance_ = 0;
};

// The point where three planes meet; false when two of them are (nearly) parallel.
bool IntersectPlanes(const CPlane &a, const CPlane &b, const CPlane &c, CVector3 &point);
