/*
 * Builds 4x4 float matrices for row vectors, with the translation in the last row. Points
 * therefore transform as p*M, and a product A*B applies A first. Each factory starts from a
 * default-constructed matrix and sets only the cells it needs. Conversion to and from the platform
 * matrix copies the cells bytewise.
 */
#include "foundation/qim_matrix.h"

#include <cmath>
#include <cstring>

CMatrix::CMatrix(const qim::platform::Matrix &device) { std::memcpy(m, device.m, sizeof m); }

CMatrix::operator qim::platform::Matrix() const
{
    qim::platform::Matrix out;
    std::memcpy(out.m, m, sizeof m);
    return out;
}

CMatrix CMatrix::Translation(float x, float y, float z)
{
    CMatrix out;
    out.m[3][0] = x;
    out.m[3][1] = y;
    out.m[3][2] = z;
    return out;
}

CMatrix CMatrix::Scaling(float x, float y, float z)
{
    CMatrix out;
    out.m[0][0] = x;
    out.m[1][1] = y;
    out.m[2][2] = z;
    return out;
}

CMatrix CMatrix::RotationX(float angle)
{
    // Example: an angle of pi/2 maps the row vector (0,1,0) to (0,0,1), since y' = y*c - z*s and
    // z' = y*s + z*c.
    const float c = std::cos(angle), s = std::sin(angle);
    CMatrix out;
    out.m[1][1] = c;
    out.m[1][2] = s;
    out.m[2][1] = -s;
    out.m[2][2] = c;
    return out;
}

CMatrix CMatrix::RotationY(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    CMatrix out;
    out.m[0][0] = c;
    out.m[0][2] = -s;
    out.m[2][0] = s;
    out.m[2][2] = c;
    return out;
}

CMatrix CMatrix::RotationZ(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    CMatrix out;
    out.m[0][0] = c;
    out.m[0][1] = s;
    out.m[1][0] = -s;
    out.m[1][1] = c;
    return out;
}

CMatrix CMatrix::RotationYawPitchRoll(float yaw, float pitch, float roll)
{
    // With row vectors, the product applies roll about Z first, then pitch about X, then yaw about
    // Y.
    return RotationZ(roll) * RotationX(pitch) * RotationY(yaw);
}

CMatrix CMatrix::RotationAxis(const CVector3 &axis, float angle)
{
    // The axis is normalized, so its length does not scale the result. Example: axis (0,0,5) at
    // pi/2 gives c=0, s=1 and t=1, hence m[0][1]=1 and m[1][0]=-1, the same cells as
    // RotationZ(pi/2).
    const CVector3 a = axis.Normalized();
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    CMatrix out;
    out.m[0][0] = t * a.x * a.x + c;
    out.m[0][1] = t * a.x * a.y + s * a.z;
    out.m[0][2] = t * a.x * a.z - s * a.y;
    out.m[1][0] = t * a.x * a.y - s * a.z;
    out.m[1][1] = t * a.y * a.y + c;
    out.m[1][2] = t * a.y * a.z + s * a.x;
    out.m[2][0] = t * a.x * a.z + s * a.y;
    out.m[2][1] = t * a.y * a.z - s * a.x;
    out.m[2][2] = t * a.z * a.z + c;
    return out;
}

CMatrix CMatrix::LookAtLH(const CVector3 &eye, const CVector3 &at, const CVector3 &up)
{
    // Left-handed view: z points from the eye to the target, x is up crossed with z, and y
    // completes the basis. The last row carries the eye to the origin.
    const CVector3 zAxis = (at - eye).Normalized();
    const CVector3 xAxis = up.Cross(zAxis).Normalized();
    const CVector3 yAxis = zAxis.Cross(xAxis);
    CMatrix out;
    out.m[0][0] = xAxis.x, out.m[0][1] = yAxis.x, out.m[0][2] = zAxis.x, out.m[0][3] = 0;
    out.m[1][0] = xAxis.y, out.m[1][1] = yAxis.y, out.m[1][2] = zAxis.y, out.m[1][3] = 0;
    out.m[2][0] = xAxis.z, out.m[2][1] = yAxis.z, out.m[2][2] = zAxis.z, out.m[2][3] = 0;
    out.m[3][0] = -xAxis.Dot(eye), out.m[3][1] = -yAxis.Dot(eye), out.m[3][2] = -zAxis.Dot(eye), out.m[3][3] = 1;
    return out;
}

CMatrix CMatrix::PerspectiveFovLH(float fieldOfView, float aspect, float nearPlane, float farPlane)
{
    // After the divide by w=z, depth maps z=near to 0 and z=far to 1. Example: near 1 and far 101
    // give m[2][2]=1.01 and m[3][2]=-1.01, so z=1 yields 0.
    const float yScale = 1.0f / std::tan(fieldOfView * 0.5f);
    const float xScale = yScale / aspect;
    CMatrix out;
    out.m[0][0] = xScale;
    out.m[1][1] = yScale;
    out.m[2][2] = farPlane / (farPlane - nearPlane);
    out.m[2][3] = 1.0f;
    out.m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane);
    out.m[3][3] = 0.0f;
    return out;
}

CMatrix CMatrix::operator*(const CMatrix &other) const
{
    CMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = m[r][0] * other.m[0][c] + m[r][1] * other.m[1][c] + m[r][2] * other.m[2][c] +
                          m[r][3] * other.m[3][c];
    return out;
}

bool CMatrix::operator==(const CMatrix &other) const
{
    // Cells are compared exactly, with no tolerance.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != other.m[r][c])
                return false;
    return true;
}

CVector3 CMatrix::TransformCoord(const CVector3 &p) const
{
    const float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
    const float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
    const float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
    const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
    // A w of zero skips the divide and returns the raw x, y and z.
    return w != 0.0f ? CVector3(x / w, y / w, z / w) : CVector3(x, y, z);
}

CVector3 CMatrix::TransformNormal(const CVector3 &v) const
{
    // The last row and column are ignored, so translation does not move directions.
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

CMatrix CMatrix::Transposed() const
{
    CMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = m[c][r];
    return out;
}
