/*
 * Holds an item's position, rotation and scale and builds its matrices from them. Every per-axis,
 * add and placement setter ends in the virtual three-float setters, so an override sees each
 * change. The matrices change only when BuildWorldMatrix runs.
 */
#include "world3d/qim_placeable.h"

#include "platform/system/qim_assert.h"

float CPlaceable::Axis(const CVector3 &v, int axis)
{
    QIM_ASSERT(axis >= 0 && axis < 3);
    // Axis 0 is x and 1 is y; any other value reads z.
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

namespace {
CVector3 WithAxis(CVector3 v, int axis, float value)
{
    QIM_ASSERT(axis >= 0 && axis < 3);
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
    return v;
}
} // namespace

// Changes one axis of a copy, then sets the whole vector through the virtual setter.
void CPlaceable::SetPositionAxis(int axis, float value) { SetPosition(WithAxis(position_, axis, value)); }
void CPlaceable::SetRotationAxis(int axis, float value) { SetRotation(WithAxis(rotation_, axis, value)); }
void CPlaceable::SetScaleAxis(int axis, float value) { SetScale(WithAxis(scale_, axis, value)); }

void CPlaceable::SetPlacement(const CVector3 &position, const CVector3 &rotation, const CVector3 &scale)
{
    // Each of the three calls goes through its virtual setter, in this order.
    SetPosition(position);
    SetRotation(rotation);
    SetScale(scale);
}

void CPlaceable::GetPlacement(CVector3 &position, CVector3 &rotation, CVector3 &scale) const
{
    position = position_;
    rotation = rotation_;
    scale = scale_;
}

void CPlaceable::AddPlacement(const CVector3 &position, const CVector3 &rotation, const CVector3 &scale)
{
    AddPosition(position);
    AddRotation(rotation);
    AddScale(scale);
}

void CPlaceable::BuildWorldMatrix()
{
    scaleMatrix_ = CMatrix::Scaling(scale_.x, scale_.y, scale_.z);
    rotationMatrix_ = CMatrix::RotationOf(rotation_);
    translation_ = CMatrix::Translation(position_);
    // The product order S, R, T matches the header's W = S . R . T.
    worldMatrix_ = scaleMatrix_ * rotationMatrix_ * translation_;
}
