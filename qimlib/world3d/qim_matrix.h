#pragma once
// CMatrix: a 4x4 float matrix in the row-vector convention (p' = p . M), left-handed, with the
// builders the 3D objects and cameras need.

#include "foundation/qim_vector.h"

class CMatrix {
public:
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    constexpr CMatrix() = default;

    static CMatrix Identity() { return CMatrix(); }
    static CMatrix Scaling(float x, float y, float z);
    static CMatrix Translation(float x, float y, float z);
    static CMatrix Translation(const CVector3 &v) { return Translation(v.x, v.y, v.z); }
    static CMatrix RotationX(float angle);
    static CMatrix RotationY(float angle);
    static CMatrix RotationZ(float angle);
    // Roll about Z first, then pitch about X, then yaw about Y.
    static CMatrix RotationYawPitchRoll(float yaw, float pitch, float roll);
    // The rotation of an object's rotation vector (x pitch, y yaw, z roll).
    static CMatrix RotationOf(const CVector3 &rotation) { return RotationYawPitchRoll(rotation.y, rotation.x, rotation.z); }
    // Rotation by `angle` about a unit axis.
    static CMatrix RotationAxis(const CVector3 &axis, float angle);
    // View from `eye` towards `at`, left-handed.
    static CMatrix LookAtLH(const CVector3 &eye, const CVector3 &at, const CVector3 &up);
    // Perspective with a vertical field of view; depth maps near..far onto 0..1.
    static CMatrix PerspectiveFovLH(float fieldOfView, float aspect, float nearZ, float farZ);

    CMatrix operator*(const CMatrix &o) const;
    bool operator==(const CMatrix &o) const;

    // The point p (w = 1) transformed and divided by the resulting w.
    CVector3 TransformCoord(const CVector3 &p) const;
    // The direction v (w = 0) transformed: rotation and scale, no translation.
    CVector3 TransformNormal(const CVector3 &v) const;

    // Row-major floats, the layout the device loads.
    const float *Data() const { return &m[0][0]; }
};
