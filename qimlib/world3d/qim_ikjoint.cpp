/*
 * Finds where a joint ends by laying its rest length along its chosen axis, turning that by the
 * joint's rotation and adding its position; the joint can also be given a generated marker mesh.
 */
#include "world3d/qim_ikjoint.h"

#include "platform/system/qim_assert.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_generators.h"

CVector3 CIKJoint::GetJointOffset() const
{
    const float length = GetRestLength();
    switch (axis_) {
    case JOINT_AXIS_X:
        return {length, 0, 0};
    case JOINT_AXIS_Y:
        return {0, length, 0};
    // Any axis value other than X or Y, out-of-range values included, puts the length along z.
    default:
        return {0, 0, length};
    }
}

CVector3 CIKJoint::GetTip() const { return GetPosition() + CMatrix::RotationOf(GetRotation()).TransformNormal(GetJointOffset()); }

void CIKJoint::AttachMarker()
{
    QIM_ASSERT(!HasMesh());
    SetMesh(CreateIKJointMesh(GetWorld(), *this, 0xFFFFFFFFu));
}
