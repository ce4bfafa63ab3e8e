/*
 * Tests CAnimFrames, a set of mesh frames played through named events. Triangle builds a
 * one-triangle frame, and Walker puts such frames into a set with one event and prepares it.
 * Prepare makes a working frame; Update fills it from the event's current frame, and Render draws
 * it. A bound skeleton instead makes Update produce a deformed frame. Other tests save and load
 * the frame file, feed it damaged or oversized data, dump to a log, and load through the world by
 * name with the world's frame clock driving playback.
 */
#include "foundation/qim_log.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_graphics_card.h"
#include "geometry_test_support.h"
#include "platform/files/qim_fs.h"
#include "presentation/qim_world.h"
#include "test_support.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_ikjoint.h"
#include "world3d_test_support.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

using AnimFramesTest = RecordingWorldTest;

// A frame of one triangle (one frame-level buffer, one subset) moved by `x`.
std::unique_ptr<CMeshFrame> Triangle(CWorldBase *world, float x)
{
    // The frame owns the vertex buffer, and the subset refers to it by pointer and by index 0.
    // Positions are written between Lock and Unlock.
    auto frame = std::make_unique<CMeshFrame>(world);
    std::unique_ptr<CVBuffer> vertices = MakeVertexBuffer(world, false, VERTEX_COLOR, 3);
    vertices->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    vertices->Lock();
    vertices->SetPosition(0, {x, 0, 0});
    vertices->SetPosition(1, {x, 1, 0});
    vertices->SetPosition(2, {x + 1, 1, 0});
    for (int i = 0; i < 3; ++i)
        vertices->SetColor(i, 0xFF808080);
    vertices->Unlock();
    frame->AddVertexBuffer(std::move(vertices));
    auto subset = std::make_unique<CSubset>(world);
    subset->SetVertexBuffer(frame->GetVertexBuffer(0));
    subset->SetVertexBufferIndex(0);
    subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    frame->AddSubset(std::move(subset));
    return frame;
}

// Frames at x = 0, 10, 20 ... and one event over `order`.
std::unique_ptr<CAnimFrames> Walker(CWorldBase *world, int frames, const std::vector<int> &order)
{
    // Frame i sits at x = 10 × i. The "walk" event lists existing frames of the set with their
    // indices, so frames must be added first. Prepare runs last so the working frame exists.
    auto set = std::make_unique<CAnimFrames>(world);
    for (int i = 0; i < frames; ++i)
        set->AddFrame(Triangle(world, 10.0f * float(i)));
    auto event = std::make_unique<CMeshEvent>("walk");
    for (int index : order)
        event->AddFrame(set->GetFrame(index), index);
    set->AddEvent(std::move(event));
    set->Prepare();
    return set;
}

// Vertex 0 of subset 0 carries the frame's x offset, so this tells the frames apart.
float FirstX(CMeshFrame *frame) { return frame->GetSubset(0)->GetVertexPosition(0).x; }

std::string FileBytes(const std::string &path) { return ReadFile(path); }

} // namespace

TEST_F(AnimFramesTest, PrepareMakesTheWorkingFrameAndPicksFrameAndEvent)
{
    auto set = std::make_unique<CAnimFrames>(world.get());
    set->AddFrame(Triangle(world.get(), 0));
    set->AddFrame(Triangle(world.get(), 10));
    // The first frame added is current, and there is no working frame until Prepare.
    EXPECT_EQ(set->GetCurrentFrame(), set->GetFrame(0)) << "the first frame added is current";
    EXPECT_EQ(set->GetWorkingFrame(), nullptr);
    set->AddEvent(std::make_unique<CMeshEvent>("a"));
    set->Prepare();
    ASSERT_NE(set->GetWorkingFrame(), nullptr);
    // The working frame is a separate frame that starts with frame 0's geometry.
    EXPECT_NE(set->GetWorkingFrame(), set->GetFrame(0));
    EXPECT_EQ(FirstX(set->GetWorkingFrame()), 0.0f);
    EXPECT_EQ(set->GetCurrentEvent(), set->GetEvent(0));

    // An empty set must get through Prepare, Update and Render with no current frame.
    CAnimFrames empty(world.get());
    empty.Prepare();
    empty.Update();
    EXPECT_EQ(empty.GetCurrentFrame(), nullptr);
    empty.Render();
}

TEST_F(AnimFramesTest, EventStepsOneFrameEveryFifthOfASecond)
{
    auto set = Walker(world.get(), 3, {0, 1, 2});
    // With no time passing, the current frame becomes the working frame and still shows frame 0.
    world->dt = 0.0f;
    set->Update();
    EXPECT_EQ(set->GetCurrentFrame(), set->GetWorkingFrame());
    EXPECT_EQ(FirstX(set->GetCurrentFrame()), 0.0f) << "no time, frame 0";
    set->Update();
    EXPECT_EQ(FirstX(set->GetCurrentFrame()), 0.0f);

    // With 0.25 s per update, each update steps one frame, wrapping after frame 2 to give 10, 20,
    // 0, 10, 20. The surplus time does not carry over, so the phase reads 0 after each step.
    world->dt = 0.25f;
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        set->Update();
        seen.push_back(FirstX(set->GetCurrentFrame()));
        EXPECT_EQ(set->GetPhase(), 0.0f);
    }
    EXPECT_EQ(seen, (std::vector<float>{10, 20, 0, 10, 20}));
    // What is drawn is the working frame.
    calls->Clear();
    set->Render();
    // One draw, whose first vertex is at x = 20: the working copy of frame 2.
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(DrawnPosition(Draws()[0], 0).x, 20.0f);
}

TEST_F(AnimFramesTest, ShortStepsAddUp)
{
    auto set = Walker(world.get(), 2, {0, 1});
    world->dt = 0.15f;
    // 0.15 s alone does not step, but with a second 0.15 s (0.3 in all) it does, and the elapsed
    // time goes back to 0.
    set->Update();
    EXPECT_EQ(set->GetFrameIndex(), 0);
    set->Update(); // 0.3 s in all
    EXPECT_EQ(set->GetFrameIndex(), 1);
    EXPECT_EQ(set->GetElapsed(), 0.0f);
}

TEST_F(AnimFramesTest, OneFrameEventDoesNotAnimate)
{
    // An event holding one frame never switches. The current frame stays frame 0, as added, even
    // after 3 s.
    auto set = Walker(world.get(), 2, {1});
    world->dt = 1.0f;
    for (int i = 0; i < 3; ++i)
        set->Update();
    EXPECT_EQ(set->GetCurrentFrame(), set->GetFrame(0));
    EXPECT_EQ(set->GetFrameIndex(), 0);
}

TEST_F(AnimFramesTest, InterpolationWritesTheWorkingFrame)
{
    auto set = Walker(world.get(), 2, {0, 1});
    CVBuffer *b = set->GetFrame(1)->GetVertexBuffer(0);
    b->Lock();
    b->SetPosition(0, {2, 4, 6});
    b->Unlock();
    CVBuffer *a = set->GetFrame(0)->GetVertexBuffer(0);
    a->Lock();
    a->SetPosition(0, {0, 0, 0});
    a->Unlock();
    // Halfway between (0, 0, 0) and (2, 4, 6) is (1, 2, 3), written into the working frame.
    set->Interpolate(0, 1, 0.5f);
    EXPECT_EQ(set->GetWorkingFrame()->GetSubset(0)->GetVertexPosition(0), CVector3(1, 2, 3));
    // The same frame at both ends locks its buffer once.
    set->Interpolate(1, 1, 0.5f);
    EXPECT_EQ(set->GetWorkingFrame()->GetSubset(0)->GetVertexPosition(0), CVector3(2, 4, 6));
    EXPECT_FALSE(b->IsLocked());
}

TEST_F(AnimFramesTest, SettingsReachTheWorkingFrameToo)
{
    auto set = Walker(world.get(), 2, {0, 1});
    // Cull mode reaches every index and the working frame. Draw mode set on index 1 leaves index 0
    // solid.
    set->SetCullMode(CULL_NONE);
    EXPECT_EQ(set->GetCull(0), CULL_NONE);
    EXPECT_EQ(set->GetCull(1), CULL_NONE);
    EXPECT_EQ(set->GetWorkingFrame()->GetCull(0), CULL_NONE);
    set->SetDrawMode(1, DRAW_WIREFRAME);
    EXPECT_EQ(set->GetDrawMode(0), DRAW_SOLID);
    EXPECT_EQ(set->GetDrawMode(1), DRAW_WIREFRAME);
    set->SetZWriteOff();
    EXPECT_EQ(set->GetZWrite(1), 0);
}

TEST_F(AnimFramesTest, FileRoundTrip)
{
    TempDir dir;
    // The order 2, 0, 1 shows that saved events keep frame indices, not positions. A second event
    // and a six-channel motion are added. Over 2 s channel 1 goes 0 to 2, so at 1 s it reads 1.
    auto set = Walker(world.get(), 3, {2, 0, 1});
    auto second = std::make_unique<CMeshEvent>("idle");
    second->AddFrame(set->GetFrame(1), 1);
    set->AddEvent(std::move(second));
    set->AddMotion(LinearMotion(2.0f, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 0, 0, 0}));
    const std::string path = dir.Path("walker.frm");
    ASSERT_TRUE(SaveAnimFramesFile(*set, path));

    std::unique_ptr<CAnimFrames> read = LoadAnimFramesFile(world.get(), path);
    ASSERT_EQ(read->GetFramesCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FirstX(read->GetFrame(i)), 10.0f * float(i));
    ASSERT_EQ(read->GetEventsCount(), 2);
    CMeshEvent *walk = read->GetEvent(0);
    // The name written as "walk" reads back upper case.
    EXPECT_EQ(walk->GetName(), "WALK");
    ASSERT_EQ(walk->GetFramesCount(), 3);
    EXPECT_EQ(walk->GetFrame(0), read->GetFrame(2));
    EXPECT_EQ(walk->GetFrame(1), read->GetFrame(0));
    EXPECT_EQ(walk->GetFrame(2), read->GetFrame(1));
    EXPECT_EQ(read->GetEvent(1)->GetFrame(0), read->GetFrame(1));
    ASSERT_EQ(read->GetMotionsCount(), 1);
    EXPECT_EQ(read->GetMotion(0)->GetChannelsCount(), 6);
    EXPECT_FLOAT_EQ(read->GetMotion(0)->EvaluateChannel(1, 1.0f), 1.0f);
    // Prepared by the reader.
    EXPECT_NE(read->GetWorkingFrame(), nullptr);
    EXPECT_EQ(read->GetCurrentEvent(), walk);
    // And written again, the same bytes.
    ASSERT_TRUE(SaveAnimFramesFile(*read, dir.Path("again.frm")));
    // Saving what was loaded gives identical bytes.
    EXPECT_EQ(FileBytes(dir.Path("again.frm")), FileBytes(path));
}

TEST_F(AnimFramesTest, EmptyAndMissingFilesGiveEmptyFrameSets)
{
    TempDir dir;
    // Six zero bytes and a missing file both give an empty set, not a null pointer.
    WriteFile(dir.Path("zero.frm"), std::string(6, '\0'));
    for (const std::string &path : {dir.Path("zero.frm"), dir.Path("missing.frm")}) {
        std::unique_ptr<CAnimFrames> set = LoadAnimFramesFile(world.get(), path);
        ASSERT_TRUE(set);
        EXPECT_EQ(set->GetFramesCount(), 0);
        EXPECT_EQ(set->GetEventsCount(), 0);
        EXPECT_EQ(set->GetMotionsCount(), 0);
    }
}

TEST_F(AnimFramesTest, EventEntriesBeyondTheFramesAreDropped)
{
    TempDir dir;
    auto set = Walker(world.get(), 2, {0, 1});
    const std::string path = dir.Path("two.frm");
    ASSERT_TRUE(SaveAnimFramesFile(*set, path));
    std::string bytes = ReadFile(path);
    // The event record sits after the frames: name "WALK", count 2, indices 0 and 1. Make the
    // first index 7 and the second -1.
    const size_t at = bytes.find("WALK");
    ASSERT_NE(at, std::string::npos);
    const int32_t bad[2] = {7, -1};
    // at + 8 skips the four name bytes and the four-byte count, landing on the two indices.
    std::memcpy(bytes.data() + at + 8, bad, 8);
    WriteFile(path, bytes);
    std::unique_ptr<CAnimFrames> read = LoadAnimFramesFile(world.get(), path);
    ASSERT_EQ(read->GetEventsCount(), 1);
    // Both out-of-range indices are dropped, and the frame list and the index list shrink
    // together.
    EXPECT_EQ(read->GetEvent(0)->GetFramesCount(), 0);
    EXPECT_EQ(read->GetEvent(0)->GetFrameIndexCount(), 0) << "the lists stay in step";

    // Cut inside the second frame: the first is kept, events and motions are not read.
    WriteFile(path, bytes.substr(0, at - 40));
    std::unique_ptr<CAnimFrames> cut = LoadAnimFramesFile(world.get(), path);
    EXPECT_EQ(cut->GetFramesCount(), 1);
    EXPECT_EQ(cut->GetEventsCount(), 0);
}

TEST_F(AnimFramesTest, GeneratedFramesKeepTheirGeometryInFiles)
{
    TempDir dir;
    auto set = std::make_unique<CAnimFrames>(world.get());
    auto frame = std::make_unique<CMeshFrame>(world.get());
    auto subset = std::make_unique<CSubset>(world.get());
    // This buffer is owned by the subset rather than listed in the frame, yet its vertex 2 must
    // still be saved and loaded back.
    std::unique_ptr<CVBuffer> vertices = MakeVertexBuffer(world.get(), true, VERTEX_COLOR, 3);
    vertices->Lock();
    vertices->SetPosition(2, {5, 6, 7});
    vertices->Unlock();
    subset->SetVertexBufferOwned(std::move(vertices));
    subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    frame->AddSubset(std::move(subset));
    set->AddFrame(std::move(frame));
    ASSERT_TRUE(SaveAnimFramesFile(*set, dir.Path("owned.frm")));
    std::unique_ptr<CAnimFrames> read = LoadAnimFramesFile(world.get(), dir.Path("owned.frm"));
    ASSERT_EQ(read->GetFramesCount(), 1);
    EXPECT_EQ(read->GetFrame(0)->GetSubset(0)->GetVertexPosition(2), CVector3(5, 6, 7));
}

TEST_F(AnimFramesTest, CountsBeyondSixteenBitsAreNotWritten)
{
    TempDir dir;
    CAnimFrames set(world.get());
    // 65536 events, one more than 16 bits hold. The save must fail and leave no file behind.
    for (int i = 0; i < 65536; ++i)
        set.AddEvent(std::make_unique<CMeshEvent>());
    EXPECT_FALSE(SaveAnimFramesFile(set, dir.Path("big.frm")));
    EXPECT_FALSE(qim::platform::FileExists(dir.Path("big.frm")));
}

TEST_F(AnimFramesTest, DumpListsFramesEventsAndMotions)
{
    TempDir dir;
    auto set = Walker(world.get(), 1, {0});
    {
        // The inner block ends the log before the file is read.
        CLog log(dir.Path("frames.log").c_str());
        set->Dump(&log);
    }
    const std::string text = ReadFile(dir.Path("frames.log"));
    const size_t frames = text.find("Frames no - 1"), events = text.find("Events no - 1"),
                 motions = text.find("Motions no - 0");
    ASSERT_NE(frames, std::string::npos) << text;
    ASSERT_NE(events, std::string::npos) << text;
    ASSERT_NE(motions, std::string::npos) << text;
    EXPECT_LT(frames, events);
    EXPECT_LT(events, motions);
    EXPECT_NE(text.find("Frame 0 uses index: 0"), std::string::npos);
}

TEST_F(AnimFramesTest, SkeletonBindsVerticesToTheNearestBoneAndBendsThem)
{
    // Two joints along +y: the root from 0 to 1, its child from 1 to 2.
    auto root = std::make_unique<CIKJoint>(world.get(), JOINT_AXIS_Y);
    // Each joint has rest length 1. AddChild places the child at the root's tip, (0, 1, 0).
    root->SetRestLength(1);
    auto child = std::make_unique<CIKJoint>(world.get(), JOINT_AXIS_Y);
    child->SetRestLength(1);
    root->AddChild(child.get());

    auto set = std::make_unique<CAnimFrames>(world.get());
    auto frame = std::make_unique<CMeshFrame>(world.get());
    std::unique_ptr<CVBuffer> vertices = MakeVertexBuffer(world.get(), false, VERTEX_COLOR, 3);
    vertices->Lock();
    // Vertex 0 at y = 0.2 lies along the root. The vertices at y = 1.8 and y = 1.9 lie along the
    // child.
    vertices->SetPosition(0, {0.1f, 0.2f, 0});
    vertices->SetPosition(1, {0.1f, 1.8f, 0});
    vertices->SetPosition(2, {-0.1f, 1.9f, 0});
    vertices->Unlock();
    frame->AddVertexBuffer(std::move(vertices));
    auto subset = std::make_unique<CSubset>(world.get());
    subset->SetVertexBuffer(frame->GetVertexBuffer(0));
    subset->SetVertexBufferIndex(0);
    subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    frame->AddSubset(std::move(subset));
    set->AddFrame(std::move(frame));
    set->Prepare();
    // The skeleton is bound after Prepare, and binding assigns each vertex its nearest joint.
    set->SetSkeletonRef(root.get());

    EXPECT_EQ(child->GetPosition(), CVector3(0, 1, 0)) << "placed at the root's tip";
    EXPECT_EQ(child->GetRestPosition(), CVector3(0, 1, 0));
    EXPECT_EQ(set->GetVertexJoint(0, 0), root.get());
    EXPECT_EQ(set->GetVertexJoint(0, 1), child.get());
    EXPECT_EQ(set->GetVertexJoint(0, 2), child.get());
    CVBuffer *bound = set->GetFrame(0)->GetVertexBuffer(0);
    ASSERT_TRUE(bound->HasLinks());
    EXPECT_EQ(bound->GetVertexLink(1), child.get());
    bound->Lock();
    // Vertices bound to the same joint share a colour, with a full alpha byte.
    EXPECT_EQ(bound->GetColor(1), bound->GetColor(2)) << "one colour per bone";
    EXPECT_EQ(bound->GetColor(0) >> 24, 0xFFu);
    bound->Unlock();

    // Bend the child a quarter turn about z: its vertices swing round its start.
    child->SetRotation(0, 0, 3.1415927f / 2);
    set->Update();
    CMeshFrame *deformed = set->GetDeformedFrame();
    ASSERT_NE(deformed, nullptr);
    const CVector3 still = deformed->GetSubset(0)->GetVertexPosition(0);
    EXPECT_NEAR(still.x, 0.1f, 1e-5f);
    EXPECT_NEAR(still.y, 0.2f, 1e-5f);
    const CVector3 bent = deformed->GetSubset(0)->GetVertexPosition(1);
    EXPECT_NEAR(bent.x, -0.8f, 1e-5f);
    EXPECT_NEAR(bent.y, 1.1f, 1e-5f);
    // The deformed frame is what is drawn.
    calls->Clear();
    set->Render();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_NEAR(DrawnPosition(Draws()[0], 1).x, -0.8f, 1e-5f);
    // Detaching leaves the root no pointer to the child, which is destroyed before it.
    root->RemoveChild(child.get());
}

TEST(AnimFramesWorldTest, WorldLoadsByNameFromTheObjectsDirectory)
{
    ScratchApplication app;
    std::unique_ptr<CNativeWindow> window = MakeTestWindow(800, 600);
    ASSERT_TRUE(window);
    StartRecordingDisplay();
    {
        CWorld world(window.get());
        world.SetMode(2);
        auto set = Walker(&world, 2, {0, 1});
        std::filesystem::create_directories(app.Dir().Path("objects"));
        // The file is saved under the objects directory, and the path cache is cleared so the new
        // file is found.
        ASSERT_TRUE(SaveAnimFramesFile(*set, world.ResolvePath("Walker.F3D", kResObject, true)));
        ClearPathCache();
        // The load finds the file even though the name carries other directory parts and different
        // case.
        std::unique_ptr<CAnimFrames> read = LoadAnimFrames(world, "some\\where\\walker.f3d");
        ASSERT_EQ(read->GetFramesCount(), 2);
        EXPECT_NE(read->GetWorkingFrame(), nullptr);
        EXPECT_EQ(read->GetEvent(0)->GetFramesCount(), 2);
        // A name with no file gives an empty set.
        EXPECT_EQ(LoadAnimFrames(world, "absent.f3d")->GetFramesCount(), 0);

        // The world's frame clock drives the events.
        world.FrameClockAt(10.0f);
        world.FrameClockAt(10.25f);
        EXPECT_FLOAT_EQ(world.GetFrameDelta(), 0.25f);
        read->Update();
        EXPECT_EQ(read->GetFrameIndex(), 1);
    }
    // Display shutdown comes only after the world's block has ended.
    StopDirect3D();
}
