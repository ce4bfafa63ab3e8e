#include "world3d/qim_body.h"

#include "geometry/qim_polyset.h"
#include "world3d/qim_object3d.h"

#include <cmath>

float CBody::WrapAngle(float angle)
{
    // Far outside a few turns the repeated steps would not change the value (or take ages).
    if (std::fabs(angle) >= 16.0f * kTwoPi)
        angle = std::fmod(angle, kTwoPi);
    while (angle >= kTwoPi)
        angle -= kTwoPi;
    while (angle < 0.0f)
        angle += kTwoPi;
    // A tiny negative angle rounds up to a full turn.
    if (angle >= kTwoPi)
        angle = 0.0f;
    return angle;
}

void CBody::PhysicsStep()
{
    const float dt = GetFrameDelta();
    angularVelocity_ += angularAcceleration_ * dt;
    CVector3 rotation = rotation_ + angularVelocity_ * dt;
    rotation = {WrapAngle(rotation.x), WrapAngle(rotation.y), WrapAngle(rotation.z)};
    SetRotation(rotation);
    proposedPosition_ = position_;
    if (gravity_ == 1)
        velocity_.y += dt * kGravity;
    velocity_ += acceleration_ * dt;
    proposedPosition_ += velocity_ * dt;
}

void CBody::Commit()
{
    position_ = proposedPosition_;
    BuildWorldMatrix();
}

namespace {

CVector3 Reflect(const CVector3 &v, const CVector3 &n) { return v - n * (2.0f * v.Dot(n)); }

// The first polygon whose plane the segment p..q strictly crosses; a point on a plane is no crossing.
const CPolygon *FirstCrossed(const CObject3D &mesh, const CVector3 &p, const CVector3 &q)
{
    for (int i = 0; i < mesh.GetPolygonListsCount(); ++i) {
        const CPolygonSet *list = mesh.GetPolygonList(i);
        if (!list)
            continue;
        for (int k = 0; k < list->GetCount(); ++k) {
            const CPolygon *polygon = list->GetPolygon(k);
            const CPlane &plane = polygon->GetPlane();
            if (plane.SignedDistance(p) * plane.SignedDistance(q) < 0.0f)
                return polygon;
        }
    }
    return nullptr;
}

} // namespace

void CBody::CollideAndSlide(const CObject3D &mesh)
{
    constexpr int kPasses = 10;
    for (int pass = 0; pass < kPasses; ++pass) {
        const CPolygon *hit = FirstCrossed(mesh, position_, proposedPosition_);
        if (!hit)
            return;
        const CVector3 &n = hit->GetPlane().GetNormal();
        SetProposedPosition(position_);
        SetAcceleration(Reflect(GetAcceleration(), n));
        SetVelocity(Reflect(GetVelocity(), n));
    }
    SetProposedPosition(position_);
}
