/*
 * Tests the bone, the IK joint and the IK chain solver on a frame world. Arm builds a straight
 * three-joint arm: each joint is 2 long and parented to the one before, with a null object as
 * effector at the last tip. The joints and effector are linked into a chain by reference. The
 * chain tests set a target, call Solve or Update, and then read the effector and joint positions
 * back.
 */
#include "foundation/qim_log.h"
#include "test_support.h"
#include "world3d/qim_ikchain.h"
#include "world3d/qim_ikjoint.h"
#include "world3d_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A quarter turn in radians, as a float.
constexpr float kHalfPi = 1.5707964f;

void ExpectNear(const CVector3 &actual, const CVector3 &expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Three joints of length 2 along +x from the origin, the effector at the last tip.
struct Arm {
    CFrameWorld world;
    std::vector<std::unique_ptr<CIKJoint>> joints;
    CNullObject effector{&world};
    CIKChain chain;

    // The joints sit at x = 0, 2 and 4, so each starts at the previous tip, and the effector at x
    // = 6 ends a fully stretched arm of length 6.
    Arm()
    {
        for (int i = 0; i < 3; ++i) {
            joints.push_back(std::make_unique<CIKJoint>(&world, JOINT_AXIS_X));
            joints.back()->SetRestLength(2);
            joints.back()->SetPosition(2.0f * float(i), 0, 0);
            if (i > 0)
                joints[size_t(i) - 1]->AddChild(joints.back().get());
        }
        joints.back()->AddChild(&effector);
        effector.SetPosition(6, 0, 0);
        // The Ref setters take plain pointers; Arm's own members keep the joints and effector
        // alive for as long as the chain.
        chain.SetRootRef(joints[0].get());
        chain.SetEffectorRef(&effector);
    }
};

} // namespace

TEST(Bone, JointOffsetAndTip)
{
    CFrameWorld world;
    struct Case {
        int axis;
        CVector3 offset;
    } cases[] = {{JOINT_AXIS_X, {2, 0, 0}}, {JOINT_AXIS_Y, {0, 2, 0}}, {JOINT_AXIS_Z, {0, 0, 2}}};
    for (const Case &c : cases) {
        CIKJoint joint(&world, c.axis);
        joint.SetRestLength(2);
        // The offset is the rest length laid along the joint's axis.
        EXPECT_EQ(joint.GetJointOffset(), c.offset);
        EXPECT_EQ(joint.GetType(), OBJECT_IK_JOINT);
    }
    CIKJoint joint(&world, JOINT_AXIS_Y);
    joint.SetRestLength(2);
    joint.SetPosition(1, 0, 0);
    // A quarter turn about z carries the offset (0, 2, 0) to (-2, 0, 0), and adding the position
    // (1, 0, 0) gives the tip (-1, 0, 0).
    joint.SetRotation(0, 0, kHalfPi);
    ExpectNear(joint.GetTip(), {-1, 0, 0});
}

TEST(Bone, NeitherPlaysNorMoves)
{
    CFrameWorld world(0.5f);
    CBone bone(&world);
    EXPECT_EQ(bone.GetType(), 0);
    bone.AddMotion(LinearMotion(2.0f, {0, 0, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(bone.PlayMotion(0));
    bone.SetVelocity({1, 0, 0});
    // PlayMotion accepts the motion, yet Update advances neither the playback clock nor the
    // position, despite the velocity.
    bone.Update();
    EXPECT_FLOAT_EQ(bone.GetPlayback().GetCurrentTime(), 0.0f);
    EXPECT_EQ(bone.GetPosition(), CVector3());
}

TEST(Bone, DumpFollowsTheObjectDump)
{
    TempDir dir;
    CFrameWorld world;
    CBone bone(&world);
    bone.SetRestLength(1.5f);
    bone.SetRestPosition({1, 2, 3});
    bone.SetStrength(0.25f);
    bone.Deactivate();
    {
        CLog log(dir.Path("bone.log").c_str());
        bone.Dump(&log);
    }
    const std::string text = ReadFile(dir.Path("bone.log"));
    EXPECT_NE(text.find("Childs no = 0\n"
                        "Active = false\n"
                        "Rest Length = 1.500000\n"
                        "Rest Position = 1.000000,2.000000,3.000000\n"
                        "Rest Direction = 0.000000,0.000000,0.000000\n"
                        "Strength = 0.250000\n"
                        "Scale Strength = 0.000000\n"
                        "Accumulated Weight = 0.000000\n"),
              std::string::npos)
        << text;
}

TEST(IKChain, EffectorReachesAReachableTarget)
{
    Arm arm;
    arm.chain.SetTolerance(0.01f);
    arm.chain.SetTarget({2, 4, 0});
    // Target (2, 4, 0) lies sqrt(20) ≈ 4.47 from the root, within the arm's reach of 6; the
    // effector starts sqrt(32) ≈ 5.66 away from it.
    const float before = (arm.effector.GetPosition() - CVector3(2, 4, 0)).Length();
    const int iterations = arm.chain.Solve();
    EXPECT_GT(iterations, 0);
    EXPECT_LT(iterations, CIKChain::kMaxIterations);
    const float after = (arm.effector.GetPosition() - CVector3(2, 4, 0)).Length();
    EXPECT_LT(after, before);
    EXPECT_LE(after, 0.01f);
    // The chain really bent and stays joined: each joint starts at the tip of the one before,
    // and the effector sits at the last tip.
    EXPECT_EQ(arm.joints[0]->GetPosition(), CVector3());
    for (size_t i = 1; i < arm.joints.size(); ++i)
        ExpectNear(arm.joints[i]->GetPosition(), arm.joints[i - 1]->GetTip());
    ExpectNear(arm.effector.GetPosition(), arm.joints.back()->GetTip());
}

TEST(IKChain, UpdateSolvesWithTheDefaultTolerance)
{
    Arm arm;
    arm.chain.Update(); // no target yet: nothing moves
    EXPECT_EQ(arm.effector.GetPosition(), CVector3(6, 0, 0));
    arm.chain.SetTarget({0, 0, 5});
    arm.chain.Update();
    // Only a distance of 1.0 is required here, looser than the 0.01 the other tests set.
    EXPECT_LE((arm.effector.GetPosition() - CVector3(0, 0, 5)).Length(), 1.0f);
    arm.chain.Reset();
    EXPECT_FALSE(arm.chain.HasTarget());
}

TEST(IKChain, UnreachableTargetStretchesTowardsIt)
{
    Arm arm;
    arm.chain.SetTarget({0, 20, 0});
    // The target is 20 from the root, beyond the reach of 6, so the tolerance is never met and
    // Solve runs all its iterations, leaving the arm straight along +y.
    EXPECT_EQ(arm.chain.Solve(), CIKChain::kMaxIterations);
    ExpectNear(arm.effector.GetPosition(), {0, 6, 0}, 0.05f);
}

TEST(IKChain, TargetStraightBehindStillTurns)
{
    Arm arm;
    arm.chain.SetTolerance(0.01f);
    arm.chain.SetTarget({-6, 0, 0}); // opposite the effector: no cross product to turn about
    // (-6, 0, 0) is exactly the full reach, which only a straight arm pointing along -x can meet.
    arm.chain.Solve();
    EXPECT_LE((arm.effector.GetPosition() - CVector3(-6, 0, 0)).Length(), 0.01f);
}

TEST(IKChain, OwnedRootAndEffectorGoWithTheChain)
{
    CFrameWorld world;
    auto chain = std::make_unique<CIKChain>();
    auto owned = std::make_unique<CIKJoint>(&world, JOINT_AXIS_Z);
    CIKJoint *root = owned.get();
    // SetRoot takes ownership, and GetRoot still returns the same raw pointer.
    chain->SetRoot(std::move(owned));
    chain->SetEffector(std::make_unique<CNullObject>(&world));
    EXPECT_EQ(chain->GetRoot(), root);
    chain->SetRoot(std::make_unique<CIKJoint>(&world, JOINT_AXIS_Z)); // replaces and deletes the first root
    chain.reset(); // the sanitizers report a leak or a double delete
}

TEST(Bone, JointMarkerIsItsOwnedMesh)
{
    CFrameWorld world;
    CIKJoint joint(&world, JOINT_AXIS_Y);
    joint.SetRestLength(2);
    joint.AttachMarker();
    ASSERT_TRUE(joint.HasMesh());
    EXPECT_TRUE(joint.OwnsMesh());
    EXPECT_EQ(joint.GetMesh()->GetName(), "IKJOINT");
}
