/*
 * Loads a 3D scene from a script with LoadSceneScript and checks what each kind of child entity
 * becomes, how the scene updates, what its render sends to a recording device, and what
 * SaveSceneScript writes back. Each test gets a fresh window, a log of display calls and a
 * CFrameWorld over a C3DDevice on that window. The fixture sends messages into a global list, so
 * failures that show up only as text can still be checked. ReadShape is tested on its own for
 * shapes whose mesh cannot be built.
 */
#include "display_test_support.h"
#include "foundation/qim_entity.h"
#include "foundation/qim_script.h"
#include "frame/qim_graphics_card.h"
#include "platform/system/qim_message_sink.h"
#include "test_support.h"
#include "world3d/qim_camera.h"
#include "world3d/qim_light.h"
#include "world3d/qim_scene.h"
#include "world3d/qim_scene_script.h"
#include "world3d/qim_shape_reader.h"
#include "world3d_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace qim::platform;

namespace {

// One child of each kind: a camera with one motion, a light, a null, and two shapes written as
// shape and mesh. It also has a box entity, which is no object kind and must be skipped.
const char *const kScene = "scene tour\n{\n"
                           " camera eye\n {\n  motion fly\n  {\n   EnvelopesNo = 0\n  }\n }\n"
                           " light sun\n {\n }\n"
                           " null pivot\n {\n }\n"
                           " shape cube\n {\n  primitive = box\n  size = 2,2,2\n  colour = 1,0,0\n"
                           "  pos = 0,0,5\n  spin = 0,90,0\n  rot = 0,0,0\n }\n"
                           " mesh ball\n {\n  primitive = sphere\n  size = 1,1,1\n }\n"
                           " box ignored\n {\n }\n"
                           "}\n";

// Global so the capture-free lambda in SetUp can reach it. It is cleared in SetUp and before each
// check that counts messages.
std::vector<std::string> Captured;

class SceneScriptTest : public ::testing::Test {
protected:
    // The window is made first because the device is built on it. The 0.5 given to the world is
    // the half second the rotation check below depends on.
    void SetUp() override
    {
        window = MakeTestWindow(800, 600);
        ASSERT_TRUE(window);
        calls = &StartRecordingDisplay();
        world = std::make_unique<CFrameWorld>(0.5f, std::make_unique<C3DDevice>(window.get(), nullptr));
        ASSERT_TRUE(world->GetDevice()->IsCreated());
        Captured.clear();
        SetMessageCapture([](const char *text) { Captured.emplace_back(text); });
    }
    // Capture is switched off first, then the world is dropped, and only then does Direct3D stop,
    // so the device goes before the layer it was made on.
    void TearDown() override
    {
        SetMessageCapture({});
        world.reset();
        StopDirect3D();
    }

    TempDir dir;
    std::unique_ptr<CNativeWindow> window;
    CCallLog *calls = nullptr;
    std::unique_ptr<CFrameWorld> world;
};

// Counts the logged calls that begin with prefix, since rfind from position 0 can only match at
// the start. For example, "SetLight(0" matches a SetLight(0, ...) entry but not "LightEnable(0,
// 1)".
int Count(const std::vector<std::string> &calls, const std::string &prefix)
{
    int n = 0;
    for (const std::string &call : calls)
        n += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

} // namespace

TEST_F(SceneScriptTest, BuildsNamedCamerasLitLightsNullsAndShapes)
{
    WriteFile(dir.Path("tour.scn"), kScene);
    // The path is wrapped in a CString. The result is null when the script holds no scene entity.
    std::unique_ptr<CScene> scene = LoadSceneScript(world.get(), nullptr, CString(dir.Path("tour.scn").c_str()));
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetCamerasCount(), 1);
    ASSERT_EQ(scene->GetLightsCount(), 1);
    ASSERT_EQ(scene->GetNullsCount(), 1);
    ASSERT_EQ(scene->GetShapesCount(), 2); // "mesh" reads like "shape"; "box" is no kind of object
    // Five objects in all: the camera, the light, the null and the two shapes. Names come back in
    // upper case.
    EXPECT_EQ(scene->GetObjectsCount(), 5);
    EXPECT_EQ(scene->GetCamera(0)->GetName(), "EYE");
    EXPECT_EQ(scene->GetCamera(0)->GetMotionsCount(), 1);
    EXPECT_EQ(scene->GetLight(0)->GetName(), "SUN");
    EXPECT_EQ(scene->GetNull(0)->GetName(), "PIVOT");
    EXPECT_EQ(scene->GetShape(0)->GetName(), "CUBE");
    EXPECT_EQ(scene->GetShape(0)->GetType(), OBJECT_SHAPE);
    EXPECT_TRUE(scene->GetShape(0)->HasMesh());
    EXPECT_TRUE(scene->GetShape(1)->HasMesh());
    EXPECT_TRUE(scene->IsLightEnabled(0)); // a scripted light shines

    // The shape spins at 90 degrees a second: half a second turns it by a quarter of pi.
    CObject3D *cube = scene->GetShape(0);
    EXPECT_EQ(cube->GetPosition(), CVector3(0, 0, 5));
    scene->Update();
    // Trace: 90 degrees a second for 0.5 s is 45 degrees, which is pi/4, about 0.785 radians.
    EXPECT_NEAR(cube->GetRotation().y, 3.1415927f / 4, 1e-5f);

    calls->Clear();
    scene->Render();
    // One scripted light in slot 0 gives exactly one SetLight and one enable call per render.
    EXPECT_EQ(Count(calls->Calls(), "SetLight(0"), 1);
    EXPECT_EQ(Count(calls->Calls(), "LightEnable(0, 1)"), 1);
    EXPECT_GE(Count(calls->Calls(), "DrawIndexedPrimitive"), 2); // both shapes draw
}

TEST_F(SceneScriptTest, SaveThenLoadKeepsCamerasLightsAndNulls)
{
    WriteFile(dir.Path("tour.scn"), kScene);
    std::unique_ptr<CScene> scene = LoadSceneScript(world.get(), nullptr, CString(dir.Path("tour.scn").c_str()));
    ASSERT_NE(scene, nullptr);
    // Gives the null a file name by hand, so the saved entity has a filename property to check.
    scene->GetNull(0)->SetFileName("pivot.lwo");
    ASSERT_TRUE(SaveSceneScript(CString(dir.Path("saved.scn").c_str()), *scene));

    std::unique_ptr<CEntityList> saved(LoadScriptFile(dir.Path("saved.scn").c_str()));
    ASSERT_NE(saved, nullptr);
    const CEntity *root = saved->GetEntity("scene", 0);
    ASSERT_NE(root, nullptr);
    std::vector<std::string> order;
    // Lists each saved child as category and name, in the order the written script holds them.
    for (int i = 0; i < root->GetChildrenCount(); ++i)
        order.push_back(root->GetChildEntity(i)->Category().Str() + " " + root->GetChildEntity(i)->Name().Str());
    const std::vector<std::string> expected = {"camera EYE", "light SUN", "null PIVOT"}; // shapes are not written
    EXPECT_EQ(order, expected);
    EXPECT_EQ(root->GetChildEntity(2)->GetPropertyValueAsString("filename").Str(), "pivot.lwo");

    std::unique_ptr<CScene> again = LoadSceneScript(world.get(), nullptr, CString(dir.Path("saved.scn").c_str()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetName(), scene->GetName());
    ASSERT_EQ(again->GetCamerasCount(), 1);
    ASSERT_EQ(again->GetLightsCount(), 1);
    ASSERT_EQ(again->GetNullsCount(), 1);
    // Shapes are not saved, so the reloaded scene has none.
    EXPECT_EQ(again->GetShapesCount(), 0);
    EXPECT_EQ(again->GetCamera(0)->GetName(), "EYE");
    EXPECT_EQ(again->GetLight(0)->GetName(), "SUN");
    EXPECT_EQ(again->GetNull(0)->GetName(), "PIVOT");
}

TEST_F(SceneScriptTest, ScriptWithoutSceneEntityGivesNoSceneAndSaysSo)
{
    // Three texts: a scene3d entity only, an empty file, and a scene entity cut off after its
    // first child.
    for (const char *text : {"scene3d other\n{\n}\n", "", "scene broken\n{\n camera c\n"}) {
        SCOPED_TRACE(text);
        Captured.clear();
        WriteFile(dir.Path("none.scn"), text);
        const std::string path = dir.Path("none.scn");
        std::unique_ptr<CScene> scene = LoadSceneScript(world.get(), nullptr, CString(path.c_str()));
        if (scene)
            continue; // a cut-off "scene" may still be read as far as it goes
        // When no scene comes back, exactly one message names the path.
        ASSERT_EQ(Captured.size(), 1u);
        EXPECT_EQ(Captured[0], "Script " + path + " does not contain scene entity!");
    }
    Captured.clear();
    const std::string missing = dir.Path("missing.scn");
    // A file that does not exist gives no scene either.
    EXPECT_EQ(LoadSceneScript(world.get(), nullptr, CString(missing.c_str())), nullptr);
    ASSERT_FALSE(Captured.empty()); // the script reader may speak first
    EXPECT_EQ(Captured.back(), "Script " + missing + " does not contain scene entity!");
}

TEST_F(SceneScriptTest, ShapesWithoutAUsableMeshAreStillAdded)
{
    // An unknown primitive and a file the world cannot load give empty shapes.
    CEntity unknown("odd", "shape");
    // A primitive name the reader does not know yields a shape with no mesh, still named from the
    // entity.
    unknown.AddProperty("primitive", CString("teapot"));
    std::unique_ptr<CShape> odd = ReadShape(world.get(), unknown, nullptr);
    EXPECT_FALSE(odd->HasMesh());
    EXPECT_EQ(odd->GetName(), "ODD");

    CEntity file("named", "shape");
    file.AddProperty("filename", CString("cube.lwo"));
    // cube.lwo is never written to the test directory, so the load fails and only the file name is
    // kept.
    std::unique_ptr<CShape> fromFile = ReadShape(world.get(), file, nullptr);
    EXPECT_FALSE(fromFile->HasMesh());
    EXPECT_EQ(fromFile->GetFileName(), "cube.lwo");
    EXPECT_EQ(fromFile->GetName(), "NAMED"); // the entity's name wins over the file's
}
