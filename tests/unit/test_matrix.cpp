/*
 * Checks the matrix conventions: elementary and axis rotations turn one axis onto the next in a
 * left-handed way, yaw-pitch-roll applies roll, then pitch, then yaw, and a product applies its
 * left factor first. It also checks that angles recovered by RotationFromMatrix rebuild the same
 * matrix through RotationOf.
 */
#include "foundation/qim_matrix.h"
#include "world3d/qim_ikchain.h"

#include <gtest/gtest.h>

namespace {

constexpr float kHalfPi = 1.5707964f;

void ExpectNear(const CVector3 &actual, const CVector3 &expected)
{
    // The tolerance allows for the cosine of the float half pi not being exactly zero.
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

} // namespace

TEST(Matrix, ElementaryRotationsAreLeftHanded)
{
    ExpectNear(CMatrix::RotationY(kHalfPi).TransformNormal({0, 0, 1}), {1, 0, 0});
    ExpectNear(CMatrix::RotationX(kHalfPi).TransformNormal({0, 1, 0}), {0, 0, 1});
    ExpectNear(CMatrix::RotationZ(kHalfPi).TransformNormal({1, 0, 0}), {0, 1, 0});
    ExpectNear(CMatrix::RotationAxis({0, 1, 0}, kHalfPi).TransformNormal({0, 0, 1}), {1, 0, 0});
}

TEST(Matrix, YawPitchRollAppliesRollThenPitchThenYaw)
{
    const CMatrix r = CMatrix::RotationYawPitchRoll(kHalfPi, kHalfPi, 0);
    // Pitch first turns +y onto +z, then yaw turns +z onto +x.
    ExpectNear(r.TransformNormal({0, 1, 0}), {1, 0, 0});
    const CMatrix rz = CMatrix::RotationYawPitchRoll(0, kHalfPi, kHalfPi);
    // Roll turns +x onto +y, then pitch turns +y onto +z.
    ExpectNear(rz.TransformNormal({1, 0, 0}), {0, 0, 1});
}

TEST(Matrix, WorldMatrixScalesRotatesThenTranslates)
{
    // The left factor acts first: (0, 0, 1) scales to (0, 0, 2), turns about y onto (2, 0, 0),
    // then moves to (3, 2, 3); TransformNormal skips the translation.
    const CMatrix w = CMatrix::Scaling(2, 2, 2) * CMatrix::RotationY(kHalfPi) * CMatrix::Translation(1, 2, 3);
    ExpectNear(w.TransformCoord({0, 0, 1}), {3, 2, 3});
    ExpectNear(w.TransformNormal({0, 0, 1}), {2, 0, 0});
}

TEST(Matrix, RotationVectorRoundTrip)
{
    // Rebuilt matrices are compared rather than angles, so any angle triple that gives the same
    // rotation passes, including the zero rotation and the half-pi case.
    const CVector3 cases[] = {{0.3f, 1.2f, -0.7f}, {-1.0f, -2.5f, 2.0f}, {0, 0, 0}, {kHalfPi, 0.4f, 0}};
    for (const CVector3 &rotation : cases) {
        const CMatrix m = CMatrix::RotationOf(rotation);
        const CMatrix back = CMatrix::RotationOf(RotationFromMatrix(m));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(back.m[i][j], m.m[i][j], 1e-4f) << rotation.x << " " << rotation.y << " " << rotation.z;
    }
}
