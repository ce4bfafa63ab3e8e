/*
 * Turns a camera's position and rotation into a view matrix, a perspective projection and a
 * matching frustum on each Update, and sets both matrices on the device on each Render. Render
 * uses whatever the last Update built, so Update has to run first for the device to get this
 * frame's view. An inactive camera keeps its old matrices and frustum and sets nothing on the
 * device.
 */
#include "world3d/qim_camera.h"

#include "frame/qim_3ddevice.h"

#include <cmath>

// The half-angle tangent is computed here and in SetFieldOfView, so both paths keep it in step.
// With the default field of view pi/4, it is tan(pi/8), about 0.414.
CCamera::CCamera(CWorldBase *world, float fieldOfView)
    : CObject3D(world, OBJECT_CAMERA), frustum_(std::make_unique<CFrustum>()), fieldOfView_(fieldOfView),
      halfTangent_(std::tan(fieldOfView * 0.5f))
{
}

void CCamera::SetFieldOfView(float fieldOfView)
{
    fieldOfView_ = fieldOfView;
    halfTangent_ = std::tan(fieldOfView * 0.5f);
}

CVector3 CCamera::GetDirection() const { return CMatrix::RotationOf(rotation_).TransformNormal({0, 0, 1}); }

void CCamera::Update()
{
    UpdateObject();
    if (active_ == 1)
        BuildView();
}

void CCamera::BuildView()
{
    // The rotation matrix is kept in its member. Up is the rotated +y and the look direction is
    // the rotated +z, so the target lies one unit ahead of the position.
    rotationMatrix_ = CMatrix::RotationOf(rotation_);
    const CVector3 up = rotationMatrix_.TransformNormal({0, 1, 0});
    const CVector3 direction = rotationMatrix_.TransformNormal({0, 0, 1});
    worldMatrix_ = CMatrix::LookAtLH(position_, position_ + direction, up);
    // The projection goes into scaleMatrix_ and the view into worldMatrix_; the header's getters
    // read them from those slots.
    scaleMatrix_ = CMatrix::PerspectiveFovLH(fieldOfView_, aspect_, near_, far_);
    // The frustum is rebuilt after both matrices, so visibility tests always match the view just
    // built.
    frustum_->Build(worldMatrix_, scaleMatrix_);
}

void CCamera::Render()
{
    if (drawsOwnMesh_ == 1)
        RenderObject();
    if (active_ == 1)
        ApplyView();
}

void CCamera::ApplyView()
{
    C3DDevice *device = GetDevice();
    // Without a device, neither matrix is set.
    if (!device)
        return;
    device->SetTransform(qim::platform::TransformState::View, worldMatrix_);
    device->SetTransform(qim::platform::TransformState::Projection, scaleMatrix_);
}

std::unique_ptr<CCamera> ReadCamera(CWorldBase *world, const CEntity &entity)
{
    // The camera gets the default field of view and settings; only the motions come from the
    // entity.
    auto camera = std::make_unique<CCamera>(world);
    ReadObjectMotions(*camera, entity);
    return camera;
}
