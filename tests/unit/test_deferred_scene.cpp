// 3D scenes of a page are built when first used: a page that starts loads none of their files and
// makes none of their device objects until a scene is shown or asked about.

#include "authoring/qim_lwo_shapes.h"
#include "authoring/qim_lwo_writer.h"
#include "foundation/qim_entity.h"
#include "importers/lightwave/qim_lws_build.h"
#include "platform/gpu/recording/qim_recording_device.h"
#include "presentation/qim_application.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_deferred_scene.h"
#include "presentation/qim_scenes_manager.h"
#include "presentation/qim_world.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "world3d/qim_object3d.h"
#include "world3d/qim_scene.h"

#include <gtest/gtest.h>

namespace {

// One box and one null with a motion each, and a second box parented to the null.
const char kLws[] = "LWSC\n1\n\nFirstFrame 1\nLastFrame 30\nFrameStep 1\nPreviewFirstFrame 0\n"
                    "PreviewLastFrame 29\nPreviewFrameStep 1\nFramesPerSecond 30\n"
                    "LoadObject box.lwo\nObjectMotion (unnamed)\n9\n2\n"
                    "0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n1 0 0 0 0 0 1 1 1\n10 0 0 0 0\n"
                    "AddNullObject Pivot\nObjectMotion (unnamed)\n9\n1\n"
                    "0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n"
                    "LoadObject box.lwo\nParentObject 2\n";

// Scripted is declared before Imported, so the tests rely on index 0 being the scripted scene and
// index 1 the imported one. Both scenes point mth_start at the page's method, which asks the
// application to go to the scene named began.
const char kPage[] = "scene page\n{\n"
                     " method mth_start\n {\n  code c\n  {\n   APP.GOTOSCENE(began)\n  }\n }\n"
                     " scene3d Scripted\n {\n  mth_start = mth_start\n"
                     "  shape cube\n  {\n   primitive = box\n   size = 2,2,2\n  }\n"
                     "  light sun\n  {\n  }\n }\n"
                     " scene3d Imported\n {\n  import = tiny.lws\n  import_type = LWS\n  mth_start = mth_start\n }\n"
                     "}\n";

// Counts the device objects made so far as recorded vertex-buffer and texture creations. Zero
// means no scene content has been built.
size_t Created(const qim::platform::CCallLog &calls)
{
    return calls.CallsStartingWith("CreateVertexBuffer").size() + calls.CallsStartingWith("CreateTexture").size();
}

class DeferredSceneTest : public ::testing::Test {
protected:
    // The files go where the scratch world looks for them: the scene under scenes/ and the mesh it
    // loads under objects/. SetImport only names the script, and nothing is read before Start.
    void SetUp() override
    {
        scratch.Write("scenes/tiny.lws", kLws);
        scratch.Write("objects/box.lwo", WriteLwo2Mesh(MakeLwoBox(1, CString("Box"))));
        scratch.WriteScript("page.scn", kPage);
        page.SetImport("page.scn");
    }

    // Declared first, so it is built before the scenes and destroyed after them.
    ScratchWorld scratch;
    // The target of the script's GOTOSCENE, found by this name.
    CAppScene began{"began"};
    CAppScene page{"page"};
};

} // namespace

TEST_F(DeferredSceneTest, StartNamesTheScenesAndSetsTheirHooksButBuildsNoContent)
{
    page.Start();
    CScenesManager &scenes = page.GetScenes3D();
    // One scene per scene3d entry of the script.
    ASSERT_EQ(scenes.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(scenes.GetAt(i)->HasDeferredContent()) << i;
        EXPECT_NE(scenes.GetAt(i)->GetStartMethod(), nullptr) << i;
    }
    // The lookup is case-insensitive, so the lower-case key finds the stored upper-case name.
    EXPECT_EQ(scenes.FindByName("scripted"), scenes.GetAt(0));
    EXPECT_EQ(scenes.FindByName("imported"), scenes.GetAt(1));
    // No create calls after Start: neither scene was built.
    EXPECT_EQ(Created(*scratch.calls), 0u);
    // A page that goes before its scenes were shown never builds them.
    page.Finish();
    EXPECT_EQ(Created(*scratch.calls), 0u);
}

TEST_F(DeferredSceneTest, ActivationBuildsTheScriptedSceneFromItsOwnCopyOfTheEntity)
{
    page.Start(); // the script's entity list is gone after this
    CScene *scene = page.GetScenes3D().GetAt(0);
    page.GetScenes3D().SetCurrent(scene);
    scene->Activate();
    // Activation built the content from the copied entity, giving the cube shape and the sun
    // light.
    EXPECT_FALSE(scene->HasDeferredContent());
    EXPECT_EQ(scene->GetShapesCount(), 1);
    ASSERT_EQ(scene->GetLightsCount(), 1);
    EXPECT_TRUE(scene->IsLightEnabled(0));
    EXPECT_GT(Created(*scratch.calls), 0u);
    // Activation also made this the world's 3D scene and ran the start hook, which left began
    // pending.
    EXPECT_EQ(GetWorld()->GetScene3D(), scene);
    EXPECT_EQ(GetPendingScene(), &began); // the start hook ran
    // The other scene is still unbuilt.
    EXPECT_TRUE(page.GetScenes3D().GetAt(1)->HasDeferredContent());
    page.Finish();
}

TEST_F(DeferredSceneTest, ImportedSceneMatchesOneLoadedAtOnce)
{
    // Loads the same scene file directly, for comparison; it is activated so its motions start.
    auto eager = LoadLWS(scratch.World(), CString("tiny.lws"), nullptr);
    eager->Activate();
    page.Start();
    CScene *scene = page.GetScenes3D().GetAt(1);
    page.GetScenes3D().SetCurrent(scene);
    scene->Activate();
    EXPECT_EQ(scene->GetName(), "IMPORTED");
    EXPECT_EQ(scene->GetShapesCount(), eager->GetShapesCount());
    EXPECT_EQ(scene->GetNullsCount(), eager->GetNullsCount());
    EXPECT_EQ(scene->GetObjectsCount(), eager->GetObjectsCount());
    EXPECT_EQ(scene->GetFramesCount(), eager->GetFramesCount());
    EXPECT_EQ(scene->GetEndTime(), eager->GetEndTime());
    ASSERT_EQ(scene->GetShapesCount(), 2);
    // The file's objects are box, null, box. ParentObject 2 refers to the null, so the second
    // shape's parent is null 0.
    EXPECT_EQ(scene->GetShape(1)->GetParent(), scene->GetNull(0));
    // The taken objects report their motions to this scene, not to the one that built them.
    EXPECT_GT(eager->GetRunningOneShots(), 0);
    EXPECT_EQ(scene->GetRunningOneShots(), eager->GetRunningOneShots());
    page.Finish();
}

TEST_F(DeferredSceneTest, AnyQueryBuildsTheContentOnce)
{
    page.Start();
    CScene *scene = page.GetScenes3D().GetAt(1);
    const CScene &view = *scene;
    // A const query builds the content without Activate: the two boxes.
    EXPECT_EQ(view.GetShapesCount(), 2);
    const size_t created = Created(*scratch.calls);
    EXPECT_GT(created, 0u);
    // Three objects: the two boxes and the null.
    EXPECT_EQ(view.GetObjectsCount(), 3);
    scene->Update();
    scene->Render();
    // Update and Render create nothing more, because the content was built only once.
    EXPECT_EQ(Created(*scratch.calls), created);
    page.Finish();
}

TEST(DeferredScene, CloneCopiesPropertiesAndChildrenDeeply)
{
    auto root = std::make_unique<CEntity>(CString("root"), CString("scene3d"));
    root->AddProperty(CString("mth_start"), CString("go"));
    auto *child = new CEntity(CString("cube"), CString("shape"));
    child->AddProperty(CString("size"), CString("1,2,3"));
    child->AddEntity(new CEntity(CString("inner"), CString("motion")));
    root->AddEntity(child);
    std::unique_ptr<CEntity> copy = CloneEntity(*root);
    // The source tree is destroyed before the copy is read, so the copy must share none of its
    // nodes or strings.
    root.reset();
    EXPECT_EQ(copy->Name(), "root");
    EXPECT_EQ(copy->Category(), "scene3d");
    EXPECT_EQ(copy->GetPropertyValueAsString(CString("mth_start")), "go");
    ASSERT_EQ(copy->GetChildrenCount(), 1);
    const CEntity *cube = copy->GetChildEntity(0);
    EXPECT_EQ(cube->Category(), "shape");
    // The size text "1,2,3" parses as a vector whose y is 2.
    EXPECT_EQ(cube->GetPropertyValueAsVector3(CString("size")).y, 2.0f);
    ASSERT_EQ(cube->GetChildrenCount(), 1);
    EXPECT_EQ(cube->GetChildEntity(0)->Name(), "inner");
}

// A Hammer map imported by a page is built at first use, like one the world loads at once; an
// unknown import type gives no scene.
TEST(DeferredScene, ImportedMapMatchesOneLoadedAtOnce)
{
    // A six-plane box brush at ±64 in worldspawn, plus one omni light entity.
    const std::string cube = "{\n\"classname\" \"worldspawn\"\n{\n"
                             "( -64 -64 64 ) ( -64 -64 -64 ) ( -64 64 -64 ) map_wall 0 0 0 1 1\n"
                             "( 64 64 -64 ) ( 64 -64 -64 ) ( 64 -64 64 ) map_wall 0 0 0 1 1\n"
                             "( 64 -64 -64 ) ( -64 -64 -64 ) ( -64 -64 64 ) map_wall 0 0 0 1 1\n"
                             "( -64 64 64 ) ( -64 64 -64 ) ( 64 64 -64 ) map_wall 0 0 0 1 1\n"
                             "( -64 64 -64 ) ( -64 -64 -64 ) ( 64 -64 -64 ) map_wall 0 0 0 1 1\n"
                             "( 64 -64 64 ) ( -64 -64 64 ) ( -64 64 64 ) map_wall 0 0 0 1 1\n}\n}\n"
                             "{\n\"classname\" \"light_omni\"\n\"origin\" \"0 0 32\"\n\"color\" \"255 255 255\"\n}\n";
    ScratchWorld scratch;
    MessageCapture capture;
    scratch.Write("maps/box.map", cube);
    // The texture the brush names is supplied, so loading finds every file it needs.
    scratch.Write("images/map_wall.tga", ReadFile(std::string(QIM_TEST_DATA) + "/../../demo/data/images/map_wall.tga"));
    scratch.WriteScript("page.scn", "scene page\n{\n scene3d Walk\n {\n  import = box.map\n  import_type = map\n }\n"
                                    " scene3d Other\n {\n  import = box.map\n  import_type = bsp\n }\n}\n");
    CAppScene page{"page"};
    page.SetImport("page.scn");
    page.Start();
    // Only Walk is created; the bsp entry is dropped.
    ASSERT_EQ(page.GetScenes3D().GetCount(), 1);
    CScene *scene = page.GetScenes3D().GetAt(0);
    EXPECT_EQ(scene->GetName(), "WALK");
    EXPECT_TRUE(scene->HasDeferredContent());
    // The same map loaded at once through the world, for comparison.
    const std::unique_ptr<CScene> eager = scratch.World()->LoadMap("box.map");
    const CScene &view = *scene;
    EXPECT_EQ(view.GetShapesCount(), eager->GetShapesCount());
    EXPECT_EQ(view.GetShapesCount(), 2); // the world mesh and the light's marker
    // The streamed text is evaluated only when the expectation fails, which means messages[0]
    // exists whenever it is read.
    EXPECT_TRUE(capture.messages.empty()) << capture.messages[0];
    page.Finish();
}

// A map that is not there is reported while the page starts, not when it is first shown.
TEST(DeferredScene, MissingMapIsReportedAtStart)
{
    ScratchWorld scratch;
    MessageCapture capture;
    // nowhere.map is never written, so the import cannot be read.
    scratch.WriteScript("page.scn", "scene page\n{\n scene3d Walk\n {\n  import = nowhere.map\n  import_type = MAP\n }\n}\n");
    CAppScene page{"page"};
    page.SetImport("page.scn");
    page.Start();
    ASSERT_EQ(capture.messages.size(), 1u);
    // The message names the file upper-cased, as the import name is stored.
    EXPECT_NE(capture.messages[0].find("NOWHERE.MAP"), std::string::npos) << capture.messages[0];
    ASSERT_EQ(page.GetScenes3D().GetCount(), 1);
    // The failed scene is not left with deferred content, so showing it later has nothing to
    // build.
    EXPECT_FALSE(page.GetScenes3D().GetAt(0)->HasDeferredContent());
    page.Finish();
}
