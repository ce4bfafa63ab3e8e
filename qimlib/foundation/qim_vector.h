/*
 * Plain value types with public fields and constexpr arithmetic, usable in constant expressions;
 * only Length and Normalized, which need a square root, are not constexpr. CVector3 has the 3D
 * operations (dot, cross, normalize). CVector2 has only addition, subtraction and scaling, and
 * CPoint holds integer coordinates with equality. Every equality test compares floats exactly,
 * with no tolerance.
 */
#pragma once
// Small value types shared by scripts and the 3D code: CVector3, CVector2, CPoint.

#include <cmath>

class CVector3 {
public:
    float x = 0, y = 0, z = 0;

    constexpr CVector3() = default;
    constexpr CVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr CVector3 operator+(const CVector3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr CVector3 operator-(const CVector3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr CVector3 operator-() const { return {-x, -y, -z}; }
    constexpr CVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr CVector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    // The compound operators reuse the binary ones, so both forms give the same result.
    CVector3 &operator+=(const CVector3 &o) { return *this = *this + o; }
    CVector3 &operator-=(const CVector3 &o) { return *this = *this - o; }
    CVector3 &operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const CVector3 &o) const { return x == o.x && y == o.y && z == o.z; }

    constexpr float Dot(const CVector3 &o) const { return x * o.x + y * o.y + z * o.z; }
    // x cross y gives z: (1,0,0).Cross((0,1,0)) is (0,0,1).
    constexpr CVector3 Cross(const CVector3 &o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float Length() const { return std::sqrt(Dot(*this)); }
    constexpr float LengthSquared() const { return Dot(*this); }
    // Unit vector in the same direction; the zero vector stays zero.
    CVector3 Normalized() const
    {
        const float len = Length();
        // A NaN length also fails len > 0 and gives the zero vector. E.g. (3,0,4) has length 5 and
        // normalizes to (0.6,0,0.8).
        return len > 0 ? *this / len : CVector3();
    }
};

// Lets the scale come first: 2 * v equals v * 2.
inline constexpr CVector3 operator*(float s, const CVector3 &v) { return v * s; }

class CVector2 {
public:
    float x = 0, y = 0;

    constexpr CVector2() = default;
    constexpr CVector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr CVector2 operator+(const CVector2 &o) const { return {x + o.x, y + o.y}; }
    constexpr CVector2 operator-(const CVector2 &o) const { return {x - o.x, y - o.y}; }
    constexpr CVector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const CVector2 &o) const { return x == o.x && y == o.y; }
};

class CPoint {
public:
    int x = 0, y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(int x_, int y_) : x(x_), y(y_) {}
    constexpr bool operator==(const CPoint &o) const { return x == o.x && y == o.y; }
};
