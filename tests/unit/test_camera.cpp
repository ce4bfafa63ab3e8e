#include "world3d/qim_camera.h"
#include "world3d_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kHalfPi = 1.5707964f;

// A camera at the origin looking along +z, updated once.
struct DefaultView {
    CFrameWorld world{0.0f};
    CCamera camera{&world};
    DefaultView() { camera.Update(); }
};

} // namespace

TEST(Camera, Defaults)
{
    CFrameWorld world;
    CCamera camera(&world);
    EXPECT_EQ(camera.GetType(), OBJECT_CAMERA);
    EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 0.7853982f);
    EXPECT_FLOAT_EQ(camera.GetHalfAngleTangent(), std::tan(0.7853982f / 2));
    EXPECT_FLOAT_EQ(camera.GetAspect(), 1.3333334f);
    EXPECT_FLOAT_EQ(camera.GetNear(), 0.1f);
    EXPECT_FLOAT_EQ(camera.GetFar(), 10000.0f);
    EXPECT_EQ(camera.GetActive(), 1);
    EXPECT_EQ(camera.GetDrawsOwnMesh(), 0);
    CCamera wide(&world, 1.2f);
    EXPECT_FLOAT_EQ(wide.GetHalfAngleTangent(), std::tan(0.6f));
    wide.SetFieldOfView(1.7f);
    EXPECT_FLOAT_EQ(wide.GetHalfAngleTangent(), std::tan(0.85f));
}

TEST(Camera, ViewAtTheOriginIsTheIdentity)
{
    DefaultView v;
    EXPECT_TRUE(v.camera.GetViewMatrix() == CMatrix::Identity());
    const CMatrix projection = v.camera.GetProjectionMatrix();
    const float yScale = 1.0f / std::tan(0.7853982f / 2);
    EXPECT_FLOAT_EQ(projection.m[1][1], yScale);
    EXPECT_FLOAT_EQ(projection.m[0][0], yScale / 1.3333334f);
    EXPECT_FLOAT_EQ(projection.m[2][3], 1.0f);
    // Depth 0 at the near plane, 1 at the far plane.
    EXPECT_NEAR(projection.TransformCoord({0, 0, 0.1f}).z, 0.0f, 1e-5f);
    EXPECT_NEAR(projection.TransformCoord({0, 0, 10000.0f}).z, 1.0f, 1e-5f);
}

TEST(Camera, ViewFollowsPlacementAndDirection)
{
    CFrameWorld world;
    CCamera camera(&world);
    camera.SetPosition(0, 0, -5);
    camera.SetRotation(0, kHalfPi, 0); // looking along +x
    camera.Update();
    const CVector3 d = camera.GetDirection();
    EXPECT_NEAR(d.x, 1.0f, 1e-5f);
    EXPECT_NEAR(d.z, 0.0f, 1e-5f);
    // A point 3 ahead of the camera lies on the view axis at depth 3.
    const CVector3 ahead = camera.GetViewMatrix().TransformCoord({3, 0, -5});
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.z, 3.0f, 1e-5f);
    EXPECT_TRUE(camera.GetFrustum()->IsPointInside(3, 0, -5));
    EXPECT_FALSE(camera.GetFrustum()->IsPointInside(-3, 0, -5)); // behind
}

TEST(Camera, InactiveCameraKeepsItsFrustum)
{
    DefaultView v;
    const CFrustumPlane before = v.camera.GetFrustumPlane(FRUSTUM_LEFT);
    v.camera.SetActive(0);
    v.camera.SetRotation(0, 1.0f, 0);
    v.camera.Update();
    EXPECT_EQ(v.camera.GetFrustumPlane(FRUSTUM_LEFT).normal, before.normal);
    EXPECT_FLOAT_EQ(v.camera.GetFrustumPlane(FRUSTUM_LEFT).d, before.d);
}

TEST(Frustum, PlanesOfTheDefaultView)
{
    DefaultView v;
    // Normals are unit length and point inwards.
    for (int i = 0; i < FRUSTUM_PLANES; ++i)
        EXPECT_NEAR(v.camera.GetFrustumPlane(i).normal.Length(), 1.0f, 1e-5f) << i;
    EXPECT_LT(v.camera.GetFrustumPlane(FRUSTUM_RIGHT).normal.x, 0.0f);
    EXPECT_GT(v.camera.GetFrustumPlane(FRUSTUM_LEFT).normal.x, 0.0f);
    EXPECT_GT(v.camera.GetFrustumPlane(FRUSTUM_BOTTOM).normal.y, 0.0f);
    EXPECT_LT(v.camera.GetFrustumPlane(FRUSTUM_TOP).normal.y, 0.0f);
    EXPECT_LT(v.camera.GetFrustumPlane(FRUSTUM_FAR).normal.z, 0.0f);
    EXPECT_GT(v.camera.GetFrustumPlane(FRUSTUM_NEAR).normal.z, 0.0f);
    // The far plane lies near z = 10000 (its normal comes from a small difference, so loosely).
    EXPECT_GT(v.camera.GetFrustumPlane(FRUSTUM_FAR).Distance({0, 0, 9900.0f}), 0.0f);
    EXPECT_LT(v.camera.GetFrustumPlane(FRUSTUM_FAR).Distance({0, 0, 10100.0f}), 0.0f);
}

TEST(Frustum, Tests)
{
    DefaultView v;
    const CFrustum &f = *v.camera.GetFrustum();
    const float edge = std::tan(0.7853982f / 2) * 10.0f; // half height of the view 10 ahead
    EXPECT_TRUE(f.IsPointInside(0, 0, 10));
    EXPECT_FALSE(f.IsPointInside(0, 0, -1));
    EXPECT_FALSE(f.IsPointInside(0, 0, 20000));
    EXPECT_FALSE(f.IsPointInside(0, edge * 1.01f, 10));
    EXPECT_TRUE(f.IsPointInside(0, edge * 0.99f, 10));

    // A point exactly on a plane is outside: the top plane through the origin holds (0, 0, 0).
    CFrustum flat;
    CMatrix projection; // the identity: right plane w - x, so x = 1 lies on it
    flat.Build(CMatrix::Identity(), projection);
    EXPECT_FLOAT_EQ(flat.GetPlane(FRUSTUM_RIGHT).Distance({1, 0, 0}), 0.0f);
    EXPECT_FALSE(flat.IsPointInside(1, 0, 0));
    EXPECT_TRUE(flat.IsPointInside(0.5f, 0, 0));

    // Spheres, cubes and boxes reach in from outside.
    EXPECT_FALSE(f.IsSphereVisible(0, 0, -3, 2));
    EXPECT_TRUE(f.IsSphereVisible(0, 0, -3, 4));
    EXPECT_FALSE(f.IsCubeVisible(0, 0, -3, 2));
    EXPECT_TRUE(f.IsCubeVisible(0, 0, -3, 4));
    EXPECT_FALSE(f.IsBoxVisible(-1.0f, -1.0f, -5.0f, 1.0f, 1.0f, -2.0f));
    EXPECT_TRUE(f.IsBoxVisible(-1.0f, -1.0f, -5.0f, 1.0f, 1.0f, 2.0f));
    EXPECT_TRUE(v.camera.IsBoxVisible(-1, -1, 5, 1, 1, 6));
    EXPECT_FALSE(v.camera.IsBoxVisible(100, 0, 5, 101, 1, 6)); // far to the right
    EXPECT_TRUE(f.IsBoxVisible(CVector3(-100, -100, 5), CVector3(100, 100, 6))); // larger than the view
}
