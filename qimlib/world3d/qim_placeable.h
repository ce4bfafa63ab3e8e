#pragma once
// CPlaceable: where a 3D item is (position, rotation, scale), its matrices and its rest placement.

#include "foundation/qim_matrix.h"
#include "foundation/qim_vector.h"

class CPlaceable {
public:
    CPlaceable() = default;
    virtual ~CPlaceable() = default;

    // Every change of position, rotation or scale goes through the three-float setter, so a
    // derived item that follows its position (a light) sees each one.
    virtual void SetPosition(float x, float y, float z) { position_ = {x, y, z}; }
    void SetPosition(const CVector3 &v) { SetPosition(v.x, v.y, v.z); }
    CVector3 GetPosition() const { return position_; }
    float GetPositionAxis(int axis) const { return Axis(position_, axis); }
    void SetPositionAxis(int axis, float value);
    void AddPosition(float x, float y, float z) { SetPosition(position_.x + x, position_.y + y, position_.z + z); }
    void AddPosition(const CVector3 &v) { AddPosition(v.x, v.y, v.z); }
    void AddPositionAxis(int axis, float value) { SetPositionAxis(axis, GetPositionAxis(axis) + value); }

    // Radians: x pitch, y heading (yaw), z bank (roll).
    virtual void SetRotation(float x, float y, float z) { rotation_ = {x, y, z}; }
    void SetRotation(const CVector3 &v) { SetRotation(v.x, v.y, v.z); }
    CVector3 GetRotation() const { return rotation_; }
    float GetRotationAxis(int axis) const { return Axis(rotation_, axis); }
    void SetRotationAxis(int axis, float value);
    void AddRotation(float x, float y, float z) { SetRotation(rotation_.x + x, rotation_.y + y, rotation_.z + z); }
    void AddRotation(const CVector3 &v) { AddRotation(v.x, v.y, v.z); }
    void AddRotationAxis(int axis, float value) { SetRotationAxis(axis, GetRotationAxis(axis) + value); }

    virtual void SetScale(float x, float y, float z) { scale_ = {x, y, z}; }
    void SetScale(const CVector3 &v) { SetScale(v.x, v.y, v.z); }
    CVector3 GetScale() const { return scale_; }
    float GetScaleAxis(int axis) const { return Axis(scale_, axis); }
    void SetScaleAxis(int axis, float value);
    void AddScale(float x, float y, float z) { SetScale(scale_.x + x, scale_.y + y, scale_.z + z); }
    void AddScale(const CVector3 &v) { AddScale(v.x, v.y, v.z); }
    void AddScaleAxis(int axis, float value) { SetScaleAxis(axis, GetScaleAxis(axis) + value); }

    // Position, rotation and scale together.
    void SetPlacement(const CVector3 &position, const CVector3 &rotation, const CVector3 &scale);
    void GetPlacement(CVector3 &position, CVector3 &rotation, CVector3 &scale) const;
    void AddPlacement(const CVector3 &position, const CVector3 &rotation, const CVector3 &scale);

    // The rest placement given by importers: stored, read back and dumped, never drawn.
    void SetReferencePosition(const CVector3 &v) { refPosition_ = v; }
    void SetReferencePosition(float x, float y, float z) { refPosition_ = {x, y, z}; }
    CVector3 GetReferencePosition() const { return refPosition_; }
    void AddReferencePosition(const CVector3 &v) { refPosition_ += v; }
    void SetReferenceRotation(const CVector3 &v) { refRotation_ = v; }
    void SetReferenceRotation(float x, float y, float z) { refRotation_ = {x, y, z}; }
    CVector3 GetReferenceRotation() const { return refRotation_; }
    void AddReferenceRotation(const CVector3 &v) { refRotation_ += v; }
    void SetReferenceScale(const CVector3 &v) { refScale_ = v; }
    void SetReferenceScale(float x, float y, float z) { refScale_ = {x, y, z}; }
    CVector3 GetReferenceScale() const { return refScale_; }
    void AddReferenceScale(const CVector3 &v) { refScale_ += v; }

    const CMatrix &GetTranslationMatrix() const { return translation_; }
    const CMatrix &GetRotationMatrix() const { return rotationMatrix_; }
    const CMatrix &GetScaleMatrix() const { return scaleMatrix_; }
    CMatrix GetWorldMatrix() const { return worldMatrix_; }

protected:
    static float Axis(const CVector3 &v, int axis);

    // Rebuilds W = S . R . T from the current placement.
    void BuildWorldMatrix();

    CVector3 position_;
    CVector3 rotation_;
    CVector3 scale_{1, 1, 1};
    CMatrix translation_;
    CMatrix rotationMatrix_;
    CMatrix scaleMatrix_;
    CMatrix worldMatrix_;
    CVector3 refRotation_;
    CVector3 refPosition_;
    CVector3 refScale_;
};
