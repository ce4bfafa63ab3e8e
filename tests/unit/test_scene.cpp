/*
 * Tests CScene and CScenesManager on a frame world whose device records its calls. The fixture
 * builds that world on an 800x600 test window and clears the call log once the device exists, so
 * each test compares only the calls its own steps caused. Small helpers stand in for scene
 * content: CProbe journals its Update and Render calls, CFloor is a fixed collision square, and
 * CCountingMethod counts how often a start or finish method runs. The tests cover light setup in
 * Render, update and render order by object kind, start and finish methods driven by one-shot
 * motions, collisions, name lookup and removal, dumping, and building a scene from script
 * entities.
 */
#include "display_test_support.h"
#include "foundation/qim_entity.h"
#include "foundation/qim_log.h"
#include "foundation/qim_script.h"
#include "frame/qim_graphics_card.h"
#include "geometry/qim_polyset.h"
#include "presentation/qim_application.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_scenes_manager.h"
#include "test_support.h"
#include "world3d/qim_camera.h"
#include "world3d/qim_light.h"
#include "world3d/qim_scene.h"
#include "world3d_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace qim::platform;

namespace {

// An object that notes its updates and draws in a shared journal.
class CProbe : public CObject3D {
public:
    CProbe(CWorldBase *world, int32_t type, std::string tag, std::vector<std::string> *journal)
        : CObject3D(world, type), tag_(std::move(tag)), journal_(journal)
    {
    }
    void Update() override
    {
        // The tag is journaled before delegating, so the journal order is the order in which the
        // scene reaches each object, and the base update still runs.
        journal_->push_back("update " + tag_);
        CObject3D::Update();
    }
    void Render() override
    {
        // The base Render still runs after journaling, so a probe renders like a plain object.
        journal_->push_back("render " + tag_);
        CObject3D::Render();
    }

private:
    std::string tag_;
    std::vector<std::string> *journal_;
};

// A floor at y = -2 to collide with.
class CFloor : public CObject3D {
public:
    explicit CFloor(CWorldBase *world) : CObject3D(world, OBJECT_SHAPE)
    {
        // The square spans x and z from -1 to 1 at y = -2, so a body falling along x = z = 0
        // crosses it.
        auto polygon = std::make_unique<CPolygon>();
        for (CVector3 corner : {CVector3(-1, -2, -1), CVector3(1, -2, -1), CVector3(1, -2, 1), CVector3(-1, -2, 1)})
            polygon->AddVertex(corner);
        list.Add(std::move(polygon));
    }
    // Only counts calls, since the polygon list is already filled in the constructor; the count
    // shows how often the scene asks for a build.
    void BuildPolygonLists() override { ++builds; }
    int GetPolygonListsCount() const override { return 1; }
    // The index is ignored because there is exactly one list.
    const CPolygonSet *GetPolygonList(int) const override { return &list; }
    CPolygonSet list;
    int builds = 0;
};

// A method that counts its runs.
class CCountingMethod : public CScriptMethod {
public:
    // Built without an owner; Execute only counts, so tests can check when and how often the scene
    // runs it.
    CCountingMethod() : CScriptMethod(nullptr, CEntity("counted", "method")) {}
    void Execute() override { ++runs; }
    int runs = 0;
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = MakeTestWindow(800, 600);
        ASSERT_TRUE(window);
        calls = &StartRecordingDisplay();
        // 0.5f is the time each Update advances, as the timing tests rely on: three updates cover
        // 1.5 s, and a speed of 4 moves a body 2 per update.
        world = std::make_unique<CFrameWorld>(0.5f, std::make_unique<C3DDevice>(window.get(), nullptr));
        ASSERT_TRUE(world->GetDevice()->IsCreated());
        calls->Clear();
    }
    void TearDown() override
    {
        // The world, which owns the device, is destroyed before StopDirect3D runs.
        world.reset();
        StopDirect3D();
    }

    // Steps the world's frames until the scene's timeline stops or `frames` have run.
    void RunFrames(CScene &scene, int frames)
    {
        // Runs exactly `frames` updates with no early stop; at 0.5 s each, 3 calls advance 1.5 s.
        for (int i = 0; i < frames; ++i)
            scene.Update();
    }

    std::unique_ptr<CNativeWindow> window;
    CCallLog *calls = nullptr;
    std::unique_ptr<CFrameWorld> world;
};

} // namespace

TEST_F(SceneTest, RenderHandsEnabledLightsToTheDeviceAtConsecutiveIndexes)
{
    CScene scene(world.get());
    for (float x : {1.0f, 2.0f, 3.0f}) {
        // Three point lights at x = 1, 2 and 3; lights are added disabled, so only the two enabled
        // below reach the device.
        auto *light = new CLight(world.get(), LightType::Point);
        light->SetPosition(x, 0, 0);
        scene.AddLight(light);
    }
    EXPECT_FALSE(scene.IsLightEnabled(0)); // added disabled
    // Enabling 0 and 2 leaves a gap, yet the expected calls pack them at device indexes 0 and 1,
    // with the light at x = 3 at index 1.
    scene.EnableLight(0);
    scene.EnableLight(2);
    auto *shape = new CShape(world.get());
    shape->SetMesh(std::make_unique<CNullObject>(world.get()));
    shape->SetPosition(0, 0, 5);
    // Updated before adding, so its world transform already holds the move to z = 5 seen in the
    // expected SetTransform.
    shape->Update();
    scene.AddShape(shape);
    scene.AddCamera(new CCamera(world.get()));
    scene.Render();
    // The three render states are set again before each light, then the light and its enable; the
    // shape's mesh adds one world transform.
    const std::vector<std::string> expected = {
        "SetRenderState(Ambient, 1052688)",
        "SetRenderState(Lighting, 1)",
        "SetRenderState(SpecularEnable, 1)",
        "SetLight(0, type 1, diffuse 1 1 1 0, position 1 0 0, direction 0 0 1)",
        "LightEnable(0, 1)",
        "SetRenderState(Ambient, 1052688)",
        "SetRenderState(Lighting, 1)",
        "SetRenderState(SpecularEnable, 1)",
        "SetLight(1, type 1, diffuse 1 1 1 0, position 3 0 0, direction 0 0 1)",
        "LightEnable(1, 1)",
        "SetTransform(World, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 5 1])", // the shape's mesh; cameras draw nothing
    };
    EXPECT_EQ(calls->Calls(), expected);
}

TEST_F(SceneTest, UpdateAndRenderOrder)
{
    std::vector<std::string> journal;
    CScene scene(world.get());
    // Added in an order unlike both expected orders, so the journal shows the scene's own ordering
    // by kind.
    scene.AddParticlesSystem(new CProbe(world.get(), OBJECT_PARTICLES, "particles", &journal));
    scene.AddLight(new CLight(world.get()));
    scene.AddShape(new CProbe(world.get(), OBJECT_SHAPE, "shape", &journal));
    scene.AddNull(new CProbe(world.get(), OBJECT_NULL, "null", &journal));
    scene.AddIKRoot(new CProbe(world.get(), OBJECT_IK_ROOT, "root", &journal));
    scene.AddCamera(new CCamera(world.get()));
    scene.Update();
    scene.Render();
    // Update runs IK roots, nulls, shapes, then particles; Render runs shapes, nulls, IK roots,
    // then particles, so particles come last both times.
    const std::vector<std::string> expected = {"update root",   "update null",   "update shape", "update particles",
                                               "render shape",  "render null",   "render root",  "render particles"};
    EXPECT_EQ(journal, expected);
    // The count includes the light and the camera, which write nothing to the journal.
    EXPECT_EQ(scene.GetObjectsCount(), 6);
    // Adding a camera makes the scene the listener of its playback.
    EXPECT_EQ(scene.GetCamera(0)->GetPlayback().GetPlaybackListener(), &scene);
}

TEST_F(SceneTest, FinishMethodRunsOnceWhenTheLongerOneShotEnds)
{
    CScene scene(world.get());
    CCountingMethod start, finish;
    scene.SetStartMethod(&start);
    scene.SetFinishMethod(&finish);
    auto *shortOne = new CNullObject(world.get());
    // One-shot motions of 1 s and 2 s; the finish method waits for the longer.
    shortOne->AddMotion(LinearMotion(1.0f, {0}, {1}));
    auto *longOne = new CNullObject(world.get());
    longOne->AddMotion(LinearMotion(2.0f, {0}, {1}));
    scene.AddNull(shortOne);
    scene.AddShape(longOne);
    scene.AddNull(new CNullObject(world.get())); // no motion: not counted

    // The second round checks that Activate restarts the timeline: the start method runs again and
    // both one-shots count as running anew.
    for (int round = 1; round <= 2; ++round) {
        scene.Activate();
        // Activate also makes this scene the world's current 3D scene.
        EXPECT_EQ(world->scene3d, &scene);
        EXPECT_EQ(start.runs, round);
        EXPECT_EQ(scene.GetRunningOneShots(), 2);
        EXPECT_EQ(scene.IsRunning(), 1);
        // Three updates of 0.5 s reach 1.5 s, past the 1 s motion but not the 2 s one.
        RunFrames(scene, 3); // 1.5 s: the short one has ended
        EXPECT_EQ(scene.GetRunningOneShots(), 1);
        EXPECT_EQ(finish.runs, round - 1);
        // Ten more updates reach 6.5 s, past 2 s; finish has run exactly once more this round.
        RunFrames(scene, 10);
        EXPECT_EQ(finish.runs, round); // once, when the longer one ended
        EXPECT_EQ(scene.IsRunning(), 0);
        EXPECT_EQ(scene.GetRunningOneShots(), 0);
    }
}

TEST_F(SceneTest, SceneWithoutMotionsStartsAndNeverFinishes)
{
    CScene scene(world.get());
    CCountingMethod start, finish;
    scene.SetStartMethod(&start);
    scene.SetFinishMethod(&finish);
    scene.AddNull(new CNullObject(world.get()));
    scene.Activate();
    // With no one-shot motion to wait on, nothing ends the timeline, so it stays running and
    // finish never runs.
    RunFrames(scene, 10);
    EXPECT_EQ(start.runs, 1);
    EXPECT_EQ(finish.runs, 0);
    EXPECT_EQ(scene.IsRunning(), 1);
}

TEST_F(SceneTest, MethodsThatAreGoneAreNotRun)
{
    CScene scene(world.get());
    {
        CCountingMethod start;
        scene.SetStartMethod(&start);
        EXPECT_EQ(scene.GetStartMethod(), &start);
    }
    EXPECT_EQ(scene.GetStartMethod(), nullptr);
    // With no start method left, Activate has nothing to run.
    scene.Activate(); // nothing to run, nothing dangling
}

TEST_F(SceneTest, CollidingBodiesStopAtTheCollisionMesh)
{
    CScene scene(world.get());
    auto *body = new CNullObject(world.get());
    body->SetPosition(0, 1, 0);
    // At -4 per second and 0.5 s per update, each update moves a body 2 down: from y = 1 to -1.
    body->SetVelocity({0, -4, 0});
    body->SetCollides(1);
    auto *free = new CNullObject(world.get());
    free->SetPosition(0, 1, 0);
    free->SetVelocity({0, -4, 0});
    scene.AddBody(body);
    scene.AddBody(free);
    scene.Update();
    EXPECT_EQ(body->GetPosition(), CVector3(0, -1, 0)); // no collision mesh yet: plain update
    EXPECT_EQ(free->GetPosition(), CVector3(0, -1, 0));
    EXPECT_EQ(scene.GetBodiesCount(), 2);

    CFloor floor(world.get());
    // The same mesh added twice is kept once, and its lists are built only on the first add.
    scene.AddCollisionMesh(&floor);
    scene.AddCollisionMesh(&floor);
    EXPECT_EQ(scene.GetCollisionMeshesCount(), 1);
    EXPECT_EQ(floor.builds, 1); // its polygon lists are built when it joins
    // Both start at y = -1 and would reach -3, crossing the floor at -2.
    scene.Update(); // both would move to y = -3, through the floor
    // The colliding body stays at -1 and its velocity turns from -4 to +4.
    EXPECT_EQ(body->GetPosition(), CVector3(0, -1, 0));
    EXPECT_EQ(body->GetVelocity(), CVector3(0, 4, 0));
    EXPECT_EQ(free->GetPosition(), CVector3(0, -3, 0)); // it does not collide
}

TEST_F(SceneTest, ShapesByNameAndRemoval)
{
    CScene scene(world.get());
    auto *box = new CShape(world.get());
    // The checks below show the name is stored upper-cased and FindShape compares without folding
    // case, so only "BOX" matches.
    box->SetName("Box");
    scene.AddShape(box);
    EXPECT_EQ(scene.FindShape("BOX"), box);
    EXPECT_EQ(scene.FindShape("box"), nullptr); // compared exactly with the stored name
    // Removal hands ownership back, takes the shape out of both the shape and object counts, and
    // clears its playback listener.
    std::unique_ptr<CObject3D> removed = scene.RemoveShape(box);
    EXPECT_EQ(removed.get(), box);
    EXPECT_EQ(scene.GetShapesCount(), 0);
    EXPECT_EQ(scene.GetObjectsCount(), 0);
    EXPECT_EQ(removed->GetPlaybackListener(), nullptr);
}

TEST_F(SceneTest, DestroyingTheWorldsSceneEmptiesTheSlot)
{
    auto scene = std::make_unique<CScene>(world.get());
    scene->Activate();
    ASSERT_EQ(world->scene3d, scene.get());
    // Destroying the active scene leaves the world's slot null rather than pointing at freed
    // memory.
    scene.reset();
    EXPECT_EQ(world->scene3d, nullptr);
}

TEST_F(SceneTest, Dump)
{
    TempDir dir;
    CScene scene(world.get());
    scene.SetAmbientColour(0.25f, 0.5f, 0.75f);
    scene.AddCamera(new CCamera(world.get()));
    scene.AddNull(new CNullObject(world.get()));
    scene.AddShape(new CShape(world.get()));
    {
        // The log is scoped to this block so it is gone before the file is read.
        CLog log(dir.Path("scene.log").c_str());
        scene.Dump(&log);
    }
    const std::string text = ReadFile(dir.Path("scene.log"));
    // rfind from position 0 matches only at the start, so the file must begin with the ambient
    // line: alpha first as 0, then the three set components.
    EXPECT_EQ(text.rfind("Ambient color ARGB = 0.000000 , 0.250000 , 0.500000 , 0.750000\n", 0), 0u) << text;
    // Each section is checked as a substring; unnamed objects dump as _NONAME_.
    for (const char *part : {"\tCameras\n", "Cameras no = 1\n0]{\n\tname = _NONAME_\n\tType = Camera\n", "IKRoots no = 0\n",
                             "Lights no = 0\n", "Nulls no = 1\nChild 0]{\n\tname = _NONAME_\n\tType = Null\n",
                             "Shapes no = 1\n\nShape 0\n{\n\tname = _NONAME_\n\tType = Shape\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n---\n" << text;
}

TEST(ScenesManager, CurrentLookupAndDeletion)
{
    CFrameWorld world;
    CScenesManager manager;
    auto *intro = new CScene(&world);
    intro->SetName("Intro");
    auto *outro = new CScene(&world);
    outro->SetName("outro");
    manager.Add(intro);
    manager.Add(outro);
    // Adding a scene the manager already holds is ignored.
    manager.Add(intro); // already there
    EXPECT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(manager.GetCurrent(), intro); // the first one added
    // Name lookup ignores case: "intro" finds the scene named "Intro" and "OUTRO" finds "outro".
    EXPECT_EQ(manager.FindByName("intro"), intro);
    EXPECT_EQ(manager.FindByName("OUTRO"), outro);
    EXPECT_EQ(manager.FindByName("nosuch"), nullptr);
    manager.SetCurrent(outro);
    outro->StartTimeline();
    // StopCurrent stops the timeline of the scene made current above.
    manager.StopCurrent();
    EXPECT_EQ(outro->IsRunning(), 0);
    // DeleteAll empties the list and clears the current scene.
    manager.DeleteAll();
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_EQ(manager.GetCurrent(), nullptr);
}

TEST(SceneScript, BuildsCamerasLightsAndNullsAndFindsItsMethods)
{
    ScratchApplication app;
    TempDir dir;
    // The script defines a method GO and a scene3d holding a camera, a box, a light and a null
    // with one motion; mth_finish names a method that does not exist.
    WriteFile(dir.Path("s.scn"), "scene page\n{\n"
                                 " method go\n {\n  code c\n  {\n APP.EXIT()\n  }\n }\n"
                                 " scene3d Intro\n {\n  mth_start = GO\n  mth_finish = nosuch\n"
                                 "  camera c\n  {\n  }\n  box b\n  {\n  }\n  light l\n  {\n  }\n"
                                 "  null n\n  {\n   motion m\n   {\n    EnvelopesNo = 0\n   }\n  }\n }\n}\n");
    std::unique_ptr<CEntityList> list(LoadScriptFile(dir.Path("s.scn").c_str()));
    CAppScene owner("page");
    // Loading the page gives the owner the methods that the scene's mth_start refers to.
    owner.LoadFromEntities(*list);
    CFrameWorld world;
    const CEntity *entity = list->GetAt(0)->GetEntity("scene3d", 0);
    ASSERT_NE(entity, nullptr);
    CScene scene(&world, &owner.GetMethods(), *entity, nullptr);
    // The scene's name is stored upper-cased.
    EXPECT_EQ(scene.GetName(), "INTRO");
    EXPECT_EQ(scene.GetCamerasCount(), 1);
    EXPECT_EQ(scene.GetLightsCount(), 1);
    EXPECT_EQ(scene.GetNullsCount(), 1);
    EXPECT_EQ(scene.GetObjectsCount(), 3); // "box" is no kind of object
    EXPECT_EQ(scene.GetNull(0)->GetMotionsCount(), 1);
    // mth_start is resolved by name in the owner's methods, ignoring case; the unknown finish name
    // leaves the finish method null instead of failing.
    EXPECT_EQ(scene.GetStartMethod(), owner.GetMethods().FindByName("go"));
    EXPECT_NE(scene.GetStartMethod(), nullptr);
    EXPECT_EQ(scene.GetFinishMethod(), nullptr);
}
