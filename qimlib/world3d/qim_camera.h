#pragma once
// CCamera: a 3D object that computes the view and projection, sets them on the device and keeps
// the view frustum for visibility tests.

#include "world3d/qim_frustum.h"
#include "world3d/qim_object3d.h"

#include <memory>

constexpr float kDefaultFieldOfView = 0.7853982f;

class CCamera : public CObject3D {
public:
    explicit CCamera(CWorldBase *world) : CCamera(world, kDefaultFieldOfView) {}
    CCamera(CWorldBase *world, float fieldOfView);

    // The object update, then (when active) view, projection and frustum from the placement.
    void Update() override;
    // The own mesh when it is drawn; then (when active) the view and projection on the device.
    void Render() override;
    void AttachMarker() override { CObject3D::AttachMarker(); }

    void SetActive(uint8_t active) { active_ = active; }
    uint8_t GetActive() const { return active_; }
    void SetDrawsOwnMesh(uint8_t draws) { drawsOwnMesh_ = draws; }
    uint8_t GetDrawsOwnMesh() const { return drawsOwnMesh_; }

    // Vertical field of view in radians; the half-angle tangent follows.
    void SetFieldOfView(float fieldOfView);
    float GetFieldOfView() const { return fieldOfView_; }
    float GetHalfAngleTangent() const { return halfTangent_; }
    void SetAspect(float aspect) { aspect_ = aspect; }
    float GetAspect() const { return aspect_; }
    void SetNear(float distance) { near_ = distance; }
    float GetNear() const { return near_; }
    void SetFar(float distance) { far_ = distance; }
    float GetFar() const { return far_; }

    CFrustum *GetFrustum() const { return frustum_.get(); }
    const CFrustumPlane &GetFrustumPlane(int index) const { return frustum_->GetPlane(index); }
    // The view lives in the world-matrix slot and the projection in the scale-matrix slot.
    CMatrix GetViewMatrix() const { return worldMatrix_; }
    CMatrix GetProjectionMatrix() const { return scaleMatrix_; }
    // Where the camera looks: its rotation applied to +z.
    CVector3 GetDirection() const;
    bool IsBoxVisible(int minX, int minY, int minZ, int maxX, int maxY, int maxZ) const
    {
        return frustum_->IsBoxVisible(minX, minY, minZ, maxX, maxY, maxZ);
    }

    // Sets this camera's view and projection on the device.
    void ApplyView();

private:
    void BuildView();

    std::unique_ptr<CFrustum> frustum_;
    float fieldOfView_;
    float halfTangent_;
    float aspect_ = 1.3333334f;
    float near_ = 0.1f;
    float far_ = 10000.0f;
    uint8_t active_ = 1;
    uint8_t drawsOwnMesh_ = 0;
};

// A default camera with the entity's "motion" children.
std::unique_ptr<CCamera> ReadCamera(CWorldBase *world, const CEntity &entity);
