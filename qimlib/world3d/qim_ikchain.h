#pragma once
// CIKChain: a root joint and an effector; bends the chain so that the effector reaches a target.

#include "foundation/qim_matrix.h"
#include "foundation/qim_ownedptr.h"
#include "foundation/qim_vector.h"

#include <memory>
#include <vector>

class CIKJoint;
class CObject3D;

class CIKChain {
public:
    CIKChain() = default;
    CIKChain(const CIKChain &) = delete;
    CIKChain &operator=(const CIKChain &) = delete;
    virtual ~CIKChain();

    // Forgets the target; the joints keep their pose.
    virtual void Reset();
    // Root, then effector, then the solver when there is a target.
    virtual void Update();
    virtual void Render();

    // The chain deletes what it takes (with itself or when replaced); the Ref forms link an object
    // its owner keeps. Linking the object already held leaves it as it is.
    void SetRoot(std::unique_ptr<CIKJoint> root);
    void SetRootRef(CIKJoint *root);
    CIKJoint *GetRoot() const { return root_.Get(); }
    void SetEffector(std::unique_ptr<CObject3D> effector);
    void SetEffectorRef(CObject3D *effector);
    CObject3D *GetEffector() const { return effector_.Get(); }

    // Where the effector should go. Without a target the solver leaves the chain alone.
    void SetTarget(const CVector3 &target);
    bool HasTarget() const { return hasTarget_; }
    CVector3 GetTarget() const { return target_; }
    // How close counts as reached.
    void SetTolerance(float distance) { tolerance_ = distance; }
    float GetTolerance() const { return tolerance_; }

    // Cyclic coordinate descent: turns each joint, from the end of the chain back to the root and
    // round again, so that the line to the effector points at the target. Returns the iterations run.
    int Solve();

    static constexpr int kMaxIterations = 100;

private:
    // The chain from the root, following first children, up to (not including) the effector.
    std::vector<CObject3D *> CollectChain() const;

    // Root first: members go in reverse, so an owned effector is deleted before its root.
    COwnedPtr<CIKJoint> root_;
    COwnedPtr<CObject3D> effector_;
    CVector3 target_;
    bool hasTarget_ = false;
    float tolerance_ = 1.0f;
};

// Rotation vector (x pitch, y yaw, z roll) of a pure rotation matrix built by RotationOf.
CVector3 RotationFromMatrix(const CMatrix &rotation);
