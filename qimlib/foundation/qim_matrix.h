#pragma once
// CMatrix: 4 x 4 float matrices of the 3D world in the row-vector convention (p' = p * M),
// left-handed, as the device takes them.

#include "foundation/qim_vector.h"
#include "platform/gpu/qim_device.h"

class CMatrix {
public:
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    CMatrix() = default;
    CMatrix(const qim::platform::Matrix &device);
    operator qim::platform::Matrix() const;

    static CMatrix Identity() { return CMatrix(); }
    static CMatrix Translation(float x, float y, float z);
    static CMatrix Translation(const CVector3 &v) { return Translation(v.x, v.y, v.z); }
    static CMatrix Scaling(float x, float y, float z);
    static CMatrix Scaling(const CVector3 &v) { return Scaling(v.x, v.y, v.z); }
    static CMatrix RotationX(float angle);
    static CMatrix RotationY(float angle);
    static CMatrix RotationZ(float angle);
    // Roll about z first, then pitch about x, then yaw about y.
    static CMatrix RotationYawPitchRoll(float yaw, float pitch, float roll);
    // The engine's rotation vector: x pitch, y yaw (heading), z roll (bank).
    static CMatrix RotationOf(const CVector3 &rotation) { return RotationYawPitchRoll(rotation.y, rotation.x, rotation.z); }
    // Rotation by `angle` about an axis (normalised here).
    static CMatrix RotationAxis(const CVector3 &axis, float angle);
    // View from `eye` towards `at`, left-handed.
    static CMatrix LookAtLH(const CVector3 &eye, const CVector3 &at, const CVector3 &up);
    // Left-handed perspective: vertical field of view in radians, depth near..far onto 0..1.
    static CMatrix PerspectiveFovLH(float fieldOfView, float aspect, float nearPlane, float farPlane);

    CMatrix operator*(const CMatrix &other) const;
    bool operator==(const CMatrix &other) const;

    // The point p * M divided by its w.
    CVector3 TransformCoord(const CVector3 &p) const;
    // The direction v * M without the translation.
    CVector3 TransformNormal(const CVector3 &v) const;
    CMatrix Transposed() const;
};

// a + t (b - a).
inline CVector3 Lerp(const CVector3 &a, const CVector3 &b, float t) { return a + (b - a) * t; }
