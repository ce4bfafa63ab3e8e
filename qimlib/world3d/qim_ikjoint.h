#pragma once
// CIKJoint: a bone of an IK chain; its tip lies one rest length along its axis, turned by its rotation.

#include "world3d/qim_bone.h"

enum JointAxis : int32_t { JOINT_AXIS_X = 0, JOINT_AXIS_Y = 1, JOINT_AXIS_Z = 2 };

class CIKJoint : public CBone {
public:
    CIKJoint(CWorldBase *world, int32_t axis) : CBone(world, OBJECT_IK_JOINT), axis_(axis) {}

    int32_t GetAxis() const { return axis_; }
    // The rest length along the joint's axis.
    CVector3 GetJointOffset() const;
    // Where the joint ends: its position plus the offset turned by its rotation.
    CVector3 GetTip() const;
    // Gives the joint its generated marker mesh.
    void AttachMarker() override;

    void SetFirstVector(const CVector3 &v) { firstVector_ = v; }
    CVector3 GetFirstVector() const { return firstVector_; }
    void SetSecondVector(const CVector3 &v) { secondVector_ = v; }
    CVector3 GetSecondVector() const { return secondVector_; }

private:
    int32_t axis_;
    CVector3 firstVector_;
    CVector3 secondVector_;
};
