/*
 * Builds 4x4 matrices for the row-vector convention, in which a point multiplies the matrix from
 * the left. As a result, translation sits in row 3 and the product A * B applies A first. Each
 * builder starts from the default identity and overwrites only the entries it needs. The transform
 * functions read the columns to match.
 */
#include "world3d/qim_matrix.h"

#include <cmath>

CMatrix CMatrix::Scaling(float x, float y, float z)
{
    CMatrix r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

CMatrix CMatrix::Translation(float x, float y, float z)
{
    CMatrix r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

CMatrix CMatrix::RotationX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    CMatrix r;
    r.m[1][1] = c;
    // With p = (0, 1, 0), row 1 gives (0, c, s), so a positive angle turns +y towards +z.
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

CMatrix CMatrix::RotationY(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    CMatrix r;
    r.m[0][0] = c;
    r.m[0][2] = -s;
    // Unlike X and Z, the negative sine sits in row 0 here, so a positive angle turns +x towards
    // -z.
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

CMatrix CMatrix::RotationZ(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    CMatrix r;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

CMatrix CMatrix::RotationYawPitchRoll(float yaw, float pitch, float roll)
{
    // With row vectors the left factor acts first, so roll is applied, then pitch, then yaw. This
    // is the order RotationFromMatrix decomposes.
    return RotationZ(roll) * RotationX(pitch) * RotationY(yaw);
}

CMatrix CMatrix::RotationAxis(const CVector3 &axis, float angle)
{
    // The axis is normalised again so that an input that is not unit length still gives a pure
    // rotation.
    const CVector3 a = axis.Normalized();
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    CMatrix r;
    r.m[0][0] = t * a.x * a.x + c;
    r.m[0][1] = t * a.x * a.y + s * a.z;
    r.m[0][2] = t * a.x * a.z - s * a.y;
    r.m[1][0] = t * a.x * a.y - s * a.z;
    r.m[1][1] = t * a.y * a.y + c;
    r.m[1][2] = t * a.y * a.z + s * a.x;
    r.m[2][0] = t * a.x * a.z + s * a.y;
    r.m[2][1] = t * a.y * a.z - s * a.x;
    r.m[2][2] = t * a.z * a.z + c;
    return r;
}

CMatrix CMatrix::LookAtLH(const CVector3 &eye, const CVector3 &at, const CVector3 &up)
{
    const CVector3 zAxis = (at - eye).Normalized();
    const CVector3 xAxis = up.Cross(zAxis).Normalized();
    const CVector3 yAxis = zAxis.Cross(xAxis);
    CMatrix r;
    r.m[0][0] = xAxis.x;
    r.m[1][0] = xAxis.y;
    r.m[2][0] = xAxis.z;
    r.m[0][1] = yAxis.x;
    r.m[1][1] = yAxis.y;
    r.m[2][1] = yAxis.z;
    r.m[0][2] = zAxis.x;
    r.m[1][2] = zAxis.y;
    r.m[2][2] = zAxis.z;
    // Row 3 holds the eye's projection onto each axis, negated, so the eye itself maps to the
    // origin.
    r.m[3][0] = -xAxis.Dot(eye);
    r.m[3][1] = -yAxis.Dot(eye);
    r.m[3][2] = -zAxis.Dot(eye);
    return r;
}

CMatrix CMatrix::PerspectiveFovLH(float fieldOfView, float aspect, float nearZ, float farZ)
{
    const float yScale = 1.0f / std::tan(fieldOfView * 0.5f);
    const float xScale = yScale / aspect;
    // depth = f/(f-n), together with the row-3 term -n*depth, maps z = n to 0 and z = f to 1 after
    // dividing by w = z. For example, with n 1 and f 101, depth is 1.01; z 1 gives (1.01-1.01)/1 =
    // 0, and z 101 gives (102.01-1.01)/101 = 1.
    const float depth = farZ / (farZ - nearZ);
    CMatrix r;
    r.m[0][0] = xScale;
    r.m[1][1] = yScale;
    r.m[2][2] = depth;
    // This entry copies view z into w for the perspective divide, and m[3][3] = 0 drops the usual
    // 1.
    r.m[2][3] = 1.0f;
    r.m[3][2] = -nearZ * depth;
    r.m[3][3] = 0.0f;
    return r;
}

CMatrix CMatrix::operator*(const CMatrix &o) const
{
    CMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + m[i][3] * o.m[3][j];
    return r;
}

bool CMatrix::operator==(const CMatrix &o) const
{
    // Compares exactly, entry by entry, with no tolerance.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != o.m[i][j])
                return false;
    return true;
}

CVector3 CMatrix::TransformCoord(const CVector3 &p) const
{
    const float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
    const float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
    const float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
    const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
    // A w of 0 skips the divide and returns the undivided values; a w of 1 needs no divide.
    if (w == 0.0f || w == 1.0f)
        return {x, y, z};
    return {x / w, y / w, z / w};
}

CVector3 CMatrix::TransformNormal(const CVector3 &v) const
{
    // Reads only the upper 3x3, so the translation in row 3 is ignored.
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}
