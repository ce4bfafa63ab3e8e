/*
 * Tests CObject3D and its kinds (null objects, shapes, joints) on a CFrameWorld whose constructor
 * argument is the time step of one update. Motion is two-phase: PhysicsStep proposes a position
 * and Commit moves there, while motion playback places objects and children directly. Meshes are
 * either owned through SetMesh or only linked through SetMeshRef, and parents and children unlink
 * from each other when either is destroyed. CProbeMesh records updates, cull choices and
 * deletions. Script files read through Parse feed property and motion loading, and Dump output is
 * matched text for text.
 */
#include "foundation/qim_log.h"
#include "foundation/qim_script.h"
#include "test_support.h"
#include "world3d/qim_ikjoint.h"
#include "world3d/qim_object3d.h"
#include "world3d_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Float values of a half turn and a whole half circle in radians, used as expected rotations.
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

// Compares each axis separately within the tolerance, so a failure names the axis that is off.
void ExpectNear(const CVector3 &actual, const CVector3 &expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A mesh that counts its updates and remembers the cull choice it was given.
class CProbeMesh : public CObject3D {
public:
    // deleted is optional; when it is given, the destructor increments it, which lets tests count
    // how many meshes a shape destroyed.
    explicit CProbeMesh(CWorldBase *world, int *deleted = nullptr) : CObject3D(world, OBJECT_SHAPE), deleted_(deleted) {}
    ~CProbeMesh() override
    {
        if (deleted_)
            ++*deleted_;
    }
    // Counts calls so a test can see how many times the owning object updated its mesh.
    void Update() override { ++updates; }
    // Stores the cull choice as given; -1 means SetCullMode was never called.
    void SetCullMode(uint8_t cull) override { this->cull = cull; }
    void Dump(CLog *log) override { log->WriteLine("probe mesh"); }
    int updates = 0;
    int cull = -1;

private:
    int *deleted_;
};

// Rewrites o.txt on every call, so each parse sees only its own text. The caller owns the list
// that is returned.
std::unique_ptr<CEntityList> Parse(const TempDir &dir, const std::string &text)
{
    WriteFile(dir.Path("o.txt"), text);
    return std::unique_ptr<CEntityList>(LoadScriptFile(dir.Path("o.txt").c_str()));
}

} // namespace

TEST(Object3D, NewObjectStartsAtRest)
{
    CFrameWorld world;
    CNullObject object(&world);
    EXPECT_EQ(object.GetType(), OBJECT_NULL);
    EXPECT_EQ(object.GetScale(), CVector3(1, 1, 1));
    EXPECT_EQ(object.GetPosition(), CVector3());
    EXPECT_EQ(object.GetReferenceScale(), CVector3());
    EXPECT_EQ(object.GetReferencePosition(), CVector3());
    EXPECT_TRUE(object.GetWorldMatrix() == CMatrix::Identity());
    EXPECT_TRUE(object.GetRotationMatrix() == CMatrix::Identity());
    // The default name and file name are fixed placeholder strings.
    EXPECT_EQ(object.GetName(), "_NONAME_");
    EXPECT_EQ(object.GetFileName(), "undefined_filename");
    EXPECT_EQ(object.IsRunning(), 1);
    EXPECT_FLOAT_EQ(object.GetEndTime(), 10000.0f);
    EXPECT_EQ(CShape(&world).GetType(), OBJECT_SHAPE);
}

TEST(Object3D, SpinWrapsRotationIntoOneTurn)
{
    // With a step of 1 and a spin of 1 per step, the y rotation grows by 1 per update. After six
    // updates it is 6; the seventh reaches 7, which wraps to 7 - 2π.
    CFrameWorld world(1.0f);
    CNullObject object(&world);
    object.SetAngularVelocity({0, 1, 0});
    for (int i = 0; i < 6; ++i)
        object.Update();
    EXPECT_FLOAT_EQ(object.GetRotation().y, 6.0f);
    object.Update();
    EXPECT_FLOAT_EQ(object.GetRotation().y, 7.0f - 6.2831855f);
}

TEST(Object3D, AngleWrapping)
{
    struct Case {
        float in;
        float out;
    } cases[] = {
        {-1.0f, 6.2831855f - 1.0f},
        {6.2831855f, 0.0f},
        {-1e-9f, 0.0f},             // rounds up to a full turn, which is 0
        {1e10f, std::fmod(1e10f, 6.2831855f)}, // far out: no endless subtraction
    };
    for (const Case &c : cases) {
        const float wrapped = CBody::WrapAngle(c.in);
        EXPECT_NEAR(wrapped, c.out, 1e-4f) << c.in;
        // Every result must fall in [0, 2π).
        EXPECT_GE(wrapped, 0.0f);
        EXPECT_LT(wrapped, 6.2831855f);
    }
    EXPECT_TRUE(std::isnan(CBody::WrapAngle(INFINITY))); // returns rather than looping forever
}

TEST(Object3D, GravityPullsTheProposedPositionThenCommitMovesThere)
{
    CFrameWorld world(0.5f);
    CNullObject object(&world);
    object.SetPosition(0, 10, 0);
    object.SetGravity(1);
    // With a step of 0.5, velocity becomes -9.82 * 0.5 = -4.91 first; the position then moves by
    // -4.91 * 0.5 = -2.455, using the new velocity.
    object.PhysicsStep();
    EXPECT_FLOAT_EQ(object.GetVelocity().y, -4.91f);
    EXPECT_FLOAT_EQ(object.GetProposedPosition().y, 10.0f - 2.455f);
    EXPECT_FLOAT_EQ(object.GetPosition().y, 10.0f); // not yet committed
    object.Commit();
    EXPECT_FLOAT_EQ(object.GetPosition().y, 10.0f - 2.455f);
    // Commit also rebuilds the world matrix from the committed position.
    ExpectNear(object.GetWorldMatrix().TransformCoord({}), {0, 10.0f - 2.455f, 0});

    object.ClearGravity();
    object.SetAcceleration({2, 0, 0});
    // Velocity x: 0 + 2 * 0.5 = 1, then proposed x: 0 + 1 * 0.5 = 0.5.
    object.PhysicsStep();
    EXPECT_FLOAT_EQ(object.GetVelocity().x, 1.0f); // acceleration before the move
    EXPECT_FLOAT_EQ(object.GetProposedPosition().x, 0.5f);
}

TEST(Object3D, RootMotionPlacesTheObjectAndTheNextCommitTheMatrix)
{
    CFrameWorld world(0.1f);
    CNullObject object(&world);
    // The six channels are position x, y, z and then rotation x, y, z.
    object.AddMotion(PoseMotion(1.0f, {1, 2, 3, 0, kHalfPi, 0}));
    ASSERT_TRUE(object.PlayMotion(0));
    object.Update();
    EXPECT_EQ(object.GetPosition(), CVector3(1, 2, 3));
    EXPECT_FLOAT_EQ(object.GetRotation().y, kHalfPi);
    // The first update writes the pose into position and rotation only; the matrix is built from
    // them on the following update.
    EXPECT_TRUE(object.GetWorldMatrix() == CMatrix::Identity()); // stored directly, no rebuild
    object.Update();
    ExpectNear(object.GetWorldMatrix().TransformCoord({}), {1, 2, 3});
    ExpectNear(object.GetWorldMatrix().TransformCoord({0, 0, 1}), {2, 2, 3}); // +z turned onto +x
    EXPECT_EQ(object.GetScale(), CVector3(1, 1, 1)); // six channels leave the scale alone
}

TEST(Object3D, ChildOffsetIsAddedWithoutTheParentTurn)
{
    CFrameWorld world(0.1f);
    CNullObject parent(&world);
    CNullObject child(&world);
    parent.AddChild(&child);
    parent.SetPosition(10, 0, 0);
    parent.SetRotation(0, kHalfPi, 0);
    // Nine channels: position (1,0,0), rotation (0.5,0,0) and scale (2,2,2).
    child.AddMotion(PoseMotion(1.0f, {1, 0, 0, 0.5f, 0, 0, 2, 2, 2}));
    child.AnimateAt(0.5f); // nothing selected to play yet, but the first motion is the selected one
    // The parent's position and rotation are added component by component: 10 + 1 = 11 on x. A π/2
    // turn about y would have moved the offset onto z, and it did not.
    EXPECT_EQ(child.GetPosition(), CVector3(11, 0, 0));
    ExpectNear(child.GetRotation(), {0.5f, kHalfPi, 0});
    EXPECT_EQ(child.GetScale(), CVector3(2, 2, 2));
}

TEST(Object3D, ChildOfAJointSitsAtTheJointTip)
{
    CFrameWorld world;
    CIKJoint joint(&world, JOINT_AXIS_Y);
    joint.SetRestLength(2);
    // Turning π/2 about z sends the joint's y-axis length of 2 from (0,2,0) to (-2,0,0). Added to
    // (1,1,1), the tip is (-1,1,1).
    joint.SetPosition(1, 1, 1);
    joint.SetRotation(0, 0, kHalfPi);
    CNullObject child(&world);
    joint.AddChild(&child);
    child.AddMotion(PoseMotion(1.0f, {5, 5, 5, 0, 0, 0}));
    child.AnimateAt(0.0f);
    ExpectNear(child.GetPosition(), {-1, 1, 1}); // the tip, whatever the channels say
    // The child takes the joint's rotation, not its own zero channels.
    ExpectNear(child.GetRotation(), {0, 0, kHalfPi});
}

TEST(Object3D, ChildReachedThroughItsParentAdvancesOncePerFrame)
{
    CFrameWorld world(0.25f);
    CNullObject parent(&world);
    CNullObject child(&world);
    parent.AddChild(&child);
    int deleted = 0;
    auto owned = std::make_unique<CProbeMesh>(&world, &deleted);
    CProbeMesh *mesh = owned.get();
    parent.SetMesh(std::move(owned));
    child.AddMotion(LinearMotion(2.0f, {0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(child.PlayMotion(0));
    // One parent update advances the child's playback by one step of 0.25 and updates the parent's
    // mesh once.
    parent.Update();
    EXPECT_FLOAT_EQ(child.GetPlayback().GetCurrentTime(), 0.25f);
    EXPECT_EQ(mesh->updates, 1);
    parent.Update();
    EXPECT_FLOAT_EQ(child.GetPlayback().GetCurrentTime(), 0.5f);
    EXPECT_EQ(mesh->updates, 2);
}

TEST(Object3D, MovementHelpersSetAlongTheObjectsOwnAxes)
{
    CFrameWorld world;
    CNullObject object(&world);
    // After a π/2 turn about y, forward is +x, left is +z and up stays +y.
    object.SetRotation(0, kHalfPi, 0);
    object.SetVelocity({9, 9, 9});
    object.MoveForward(3);
    // Each helper replaces the whole vector, so the 9s and earlier axes are cleared.
    ExpectNear(object.GetVelocity(), {3, 0, 0}); // set, not added
    object.MoveLeft(3);
    ExpectNear(object.GetVelocity(), {0, 0, 3});
    object.MoveUp(2);
    ExpectNear(object.GetVelocity(), {0, 2, 0});
    object.AccelerateBackward(1);
    ExpectNear(object.GetAcceleration(), {-1, 0, 0});
    object.AccelerateDown(1);
    ExpectNear(object.GetAcceleration(), {0, -1, 0});
}

TEST(Object3D, ScriptPropertiesNameTurnScaleAndCull)
{
    TempDir dir;
    // Rotations are written in degrees (0, 90, 180) and must come back in radians. Shape names are
    // stored upper case.
    auto list = Parse(dir, "shape Box\n{\n rot = 0,90,180\n sca = 2,3,4\n cull = ccw\n}\n"
                           "shape Plain\n{\n}\n");
    CFrameWorld world;
    CShape shape(&world);
    auto owned = std::make_unique<CProbeMesh>(&world);
    CProbeMesh *mesh = owned.get();
    shape.SetMesh(std::move(owned));
    shape.ReadObjectProperties(*list->GetAt(0));
    EXPECT_EQ(shape.GetName(), "BOX");
    ExpectNear(shape.GetRotation(), {0, kHalfPi, kPi});
    EXPECT_EQ(shape.GetScale(), CVector3(2, 3, 4));
    // "ccw" is passed to the mesh as 1, "cw" as 0 and "none" as 2, whatever the letter case.
    EXPECT_EQ(mesh->cull, 1);

    shape.ReadObjectProperties(*list->GetAt(1)); // missing properties change nothing
    EXPECT_EQ(shape.GetScale(), CVector3(2, 3, 4));

    struct Case {
        const char *text;
        int cull;
    } cases[] = {{"NONE", 2}, {"none", 2}, {"Cw", 0}, {"CCW", 1}, {"back", -1}, {"", -1}};
    for (const Case &c : cases) {
        auto entity = Parse(dir, std::string("shape s\n{\n cull = ") + c.text + "\n}\n");
        // The probe is reset before each case so an unchanged value shows that no call was made.
        mesh->cull = -1;
        shape.ReadObjectProperties(*entity->GetAt(0));
        EXPECT_EQ(mesh->cull, c.cull) << c.text;
    }
}

TEST(Object3D, ReferenceSwitchZeroClearsTheRestPlacement)
{
    CFrameWorld world;
    CNullObject object(&world);
    object.SetReferencePosition(1, 2, 3);
    object.SetReferenceRotation(4, 5, 6);
    object.SetReferenceScale(7, 8, 9);
    object.SetReferenceSwitch(1);
    EXPECT_EQ(object.GetReferenceScale(), CVector3(7, 8, 9));
    object.SetReferenceSwitch(0);
    // Switch 0 zeroes all three rest values set above; switch 1 keeps them.
    EXPECT_EQ(object.GetReferencePosition(), CVector3());
    EXPECT_EQ(object.GetReferenceRotation(), CVector3());
    EXPECT_EQ(object.GetReferenceScale(), CVector3());
}

TEST(Object3D, MeshOwnership)
{
    CFrameWorld world;
    int deleted = 0;
    CProbeMesh shared(&world);
    {
        CShape shape(&world);
        shape.SetMesh(std::make_unique<CProbeMesh>(&world, &deleted));
        shape.SetMesh(std::make_unique<CProbeMesh>(&world, &deleted));
        EXPECT_EQ(deleted, 1); // the first owned mesh goes
        // Linking replaces the second owned probe, which is destroyed, bringing the count to 2;
        // shared is only linked and never owned.
        shape.SetMeshRef(&shared);
        EXPECT_EQ(deleted, 2);
        EXPECT_FALSE(shape.OwnsMesh());
        // The condition holds here, so a new owned probe replaces the link, and shared is not
        // deleted.
        shape.SetMesh(shape.GetMesh() == &shared ? std::make_unique<CProbeMesh>(&world, &deleted) : nullptr);
        shape.SetMeshRef(shape.GetMesh()); // the same mesh again stays, still owned
        EXPECT_EQ(deleted, 2);
        EXPECT_TRUE(shape.OwnsMesh());
    }
    EXPECT_EQ(deleted, 3); // the owned one goes with the shape; the linked one stays
}

TEST(Object3D, ParentAndChildrenForgetEachOtherWhenOneGoes)
{
    CFrameWorld world;
    CNullObject parent(&world);
    auto child = std::make_unique<CNullObject>(&world);
    auto other = std::make_unique<CNullObject>(&world);
    parent.AddChild(child.get());
    parent.AddChild(other.get());
    // Destroying a child removes it from its parent's list, leaving only other.
    child.reset();
    ASSERT_EQ(parent.GetChildrenCount(), 1);
    EXPECT_EQ(parent.GetChild(0), other.get());
    {
        CNullObject temporary(&world);
        temporary.AddChild(other.get()); // moves from the first parent
        EXPECT_EQ(parent.GetChildrenCount(), 0);
        EXPECT_EQ(other->GetParent(), &temporary);
    }
    // When temporary went out of scope it cleared other's parent link instead of leaving it
    // pointing at a destroyed object.
    EXPECT_EQ(other->GetParent(), nullptr);

    auto owner = std::make_unique<CNullObject>(&world);
    // With SetOwnsChildren(true), the raw pointers passed to AddChild belong to owner.
    owner->SetOwnsChildren(true);
    owner->AddChild(new CNullObject(&world));
    owner->AddChild(new CNullObject(&world));
    owner.reset(); // owned children go with it (sanitizers check the rest)
}

TEST(Object3D, DumpAndHierarchy)
{
    TempDir dir;
    CFrameWorld world;
    CNullObject root(&world);
    root.SetName("root");
    root.SetPosition(1, 2, 3);
    CShape child(&world);
    child.SetName("leaf");
    root.AddChild(&child);
    // A one-channel pose gives the "Values no = 1" line searched for below.
    root.AddMotion(PoseMotion(1.0f, {0}));
    {
        CLog log(dir.Path("dump.log").c_str());
        root.Dump(&log);
        root.DumpHierarchy(&log);
    }
    const std::string expected = "name = ROOT\n"
                                 "Type = Null\n"
                                 "Position: 1.000000 , 2.000000 , 3.000000\n"
                                 "Rotation: 0.000000 , 0.000000 , 0.000000\n"
                                 "Scale: 1.000000 , 1.000000 , 1.000000\n"
                                 "Ref.Position: 0.000000 , 0.000000 , 0.000000\n"
                                 "Ref.Rotation: 0.000000 , 0.000000 , 0.000000\n"
                                 "Ref.Scale: 0.000000 , 0.000000 , 0.000000\n"
                                 "Motions no: 1\n"
                                 "Motion 0]\n";
    const std::string text = ReadFile(dir.Path("dump.log"));
    // The head of Dump must match exactly; names appear upper case and unset rest values print as
    // zeros.
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_NE(text.find("\tValues no = 1\n"), std::string::npos);
    // Each child's own dump is nested under its parent, indented by one tab.
    EXPECT_NE(text.find("Childs no = 1\nChild 0]\n\tname = LEAF\n\tType = Shape\n"), std::string::npos);
    EXPECT_NE(text.find("\tObject has parent: ROOT\n"), std::string::npos);
    // DumpHierarchy writes one summary line per object, indenting each child by one tab with its
    // index.
    EXPECT_NE(text.find("\tChilds no = 0\n"
                        "ROOT  [Null] has 1 child(s)\n"
                        "\t0]LEAF  [Shape] has 0 child(s)\n"),
              std::string::npos)
        << text;
}

TEST(Object3D, NullObjectFromScriptTakesItsMotions)
{
    TempDir dir;
    // Only "motion" blocks become motions: "a" with one key of value 4, and "c" with no envelopes.
    // The "other" block is not counted.
    auto list = Parse(dir, "null pivot\n{\n"
                           " motion a\n {\n EnvelopesNo = 1\n envelope x\n {\n key k\n {\n value = 4\n }\n }\n }\n"
                           " other b\n {\n }\n"
                           " motion c\n {\n EnvelopesNo = 0\n }\n}\n");
    CFrameWorld world;
    auto null = ReadNullObject(&world, *list->GetAt(0));
    ASSERT_EQ(null->GetMotionsCount(), 2);
    EXPECT_EQ(null->GetType(), OBJECT_NULL);
    // Channel 0 of motion a at time 0 evaluates to its single key's value of 4.
    EXPECT_FLOAT_EQ(null->GetMotion(0)->EvaluateChannel(0, 0), 4.0f);
}
