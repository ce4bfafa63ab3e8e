#include "world3d/qim_ikchain.h"

#include "world3d/qim_ikjoint.h"

#include <algorithm>
#include <cmath>

CVector3 RotationFromMatrix(const CMatrix &r)
{
    // R = Rz(roll) . Rx(pitch) . Ry(yaw): m[2][1] = -sin(pitch), m[2][0] / m[2][2] give the yaw and
    // m[0][1] / m[1][1] the roll.
    const float sinPitch = std::clamp(-r.m[2][1], -1.0f, 1.0f);
    const float pitch = std::asin(sinPitch);
    if (std::fabs(sinPitch) > 0.99999f) {
        // Looking straight up or down: roll and yaw turn about the same axis; put it all in yaw.
        return {pitch, std::atan2(-r.m[0][2], r.m[0][0]), 0.0f};
    }
    return {pitch, std::atan2(r.m[2][0], r.m[2][2]), std::atan2(r.m[0][1], r.m[1][1])};
}

CIKChain::~CIKChain() = default;

void CIKChain::Reset() { hasTarget_ = false; }

void CIKChain::SetRoot(std::unique_ptr<CIKJoint> root) { root_.Set(root.release(), true); }

void CIKChain::SetRootRef(CIKJoint *root)
{
    if (root != root_.Get())
        root_.Set(root, false);
}

void CIKChain::SetEffector(std::unique_ptr<CObject3D> effector) { effector_.Set(effector.release(), true); }

void CIKChain::SetEffectorRef(CObject3D *effector)
{
    if (effector != effector_.Get())
        effector_.Set(effector, false);
}

void CIKChain::SetTarget(const CVector3 &target)
{
    target_ = target;
    hasTarget_ = true;
}

void CIKChain::Update()
{
    if (root_)
        root_->Update();
    if (effector_)
        effector_->Update();
    if (root_ && effector_)
        Solve();
}

void CIKChain::Render()
{
    if (root_)
        root_->Render();
    if (effector_)
        effector_->Render();
}

std::vector<CObject3D *> CIKChain::CollectChain() const
{
    std::vector<CObject3D *> chain;
    for (CObject3D *joint = root_.Get(); joint && joint != effector_.Get();
         joint = joint->GetChildrenCount() > 0 ? joint->GetChild(0) : nullptr) {
        // A cycle in the links must not hang the solver.
        if (std::find(chain.begin(), chain.end(), joint) != chain.end())
            break;
        chain.push_back(joint);
    }
    return chain;
}

namespace {

// Turns `object` rigidly about `pivot`: its position swings round and its rotation composes.
void TurnAbout(CObject3D &object, const CVector3 &pivot, const CMatrix &turn, bool move)
{
    if (move)
        object.SetPosition(pivot + turn.TransformNormal(object.GetPosition() - pivot));
    object.SetRotation(RotationFromMatrix(CMatrix::RotationOf(object.GetRotation()) * turn));
}

// Some unit vector at right angles to v.
CVector3 Perpendicular(const CVector3 &v)
{
    const CVector3 other = std::fabs(v.x) < 0.9f ? CVector3(1, 0, 0) : CVector3(0, 1, 0);
    return v.Cross(other).Normalized();
}

} // namespace

int CIKChain::Solve()
{
    if (!root_ || !effector_ || !hasTarget_)
        return 0;
    const std::vector<CObject3D *> chain = CollectChain();
    if (chain.empty())
        return 0;
    // The end of the chain first, then back up through the parents to the root.
    int current = static_cast<int>(chain.size()) - 1;
    int iterations = 0;
    while (iterations < kMaxIterations && (effector_->GetPosition() - target_).Length() > tolerance_) {
        ++iterations;
        const CVector3 pivot = chain[size_t(current)]->GetPosition();
        const CVector3 toEffector = effector_->GetPosition() - pivot;
        const CVector3 toTarget = target_ - pivot;
        if (toEffector.LengthSquared() > 1e-12f && toTarget.LengthSquared() > 1e-12f) {
            const CVector3 q = toEffector.Normalized();
            const CVector3 p = toTarget.Normalized();
            const float cosine = p.Dot(q);
            if (cosine < 0.99999f) {
                CVector3 axis = q.Cross(p);
                axis = axis.LengthSquared() > 1e-12f ? axis.Normalized() : Perpendicular(q);
                const CMatrix turn = CMatrix::RotationAxis(axis, std::acos(std::clamp(cosine, -1.0f, 1.0f)));
                // The joint turns in place; everything after it swings round with it.
                for (size_t k = size_t(current); k < chain.size(); ++k)
                    TurnAbout(*chain[k], pivot, turn, k != size_t(current));
                TurnAbout(*effector_.Get(), pivot, turn, true);
            }
        }
        current = current == 0 ? static_cast<int>(chain.size()) - 1 : current - 1;
    }
    return iterations;
}
