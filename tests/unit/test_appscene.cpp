/*
 * Exercises scene registration and the scene life cycle under a ScratchApplication. Building a
 * CAppScene registers it by name, case-insensitively; the first one registered becomes current,
 * and deleting it clears the current and pending pointers. Start reads the imported script, takes
 * the scene entity's name, builds one method per script method owned by the scene, and runs its
 * init method. Finish destroys those methods, keeps the import name, and leaves Start able to
 * rebuild them.
 */
#include "presentation/qim_application.h"
#include "presentation/qim_appscene.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// One scene entity with two methods whose names differ in case. MTH_Init requests scene "other",
// and mth_click requests exit, so each test can tell which one ran.
const char kMenuScene[] = "scene Main_Menu\n{\n"
                          " method MTH_Init\n {\n  code c\n  {\n APP.GOTOSCENE(other)\n  }\n }\n"
                          " method mth_click\n {\n  code c\n  {\n APP.EXIT()\n  }\n }\n}\n";

} // namespace

TEST(AppScene, RegistrationMakesTheFirstSceneCurrent)
{
    ScratchApplication app;
    CAppScene first;
    CAppScene second("second");
    // A scene built without a name is "_NONAME_", and as the first one registered it becomes
    // current.
    EXPECT_EQ(first.GetName(), "_NONAME_");
    EXPECT_EQ(GetCurrentScene(), &first);
    EXPECT_EQ(FindScene("Second"), &second);
    {
        CAppScene third("second");
        // The duplicate registers but does not shadow the earlier scene; it is destroyed at the
        // closing brace.
        EXPECT_EQ(FindScene("SECOND"), &second); // first registered wins
    }
    SetCurrentScene("second");
    EXPECT_EQ(GetCurrentScene(), &second);
    // An unknown name leaves the current scene as it was.
    SetCurrentScene("nosuch");
    EXPECT_EQ(GetCurrentScene(), &second);
}

TEST(AppScene, StartBuildsMethodsTakesTheFileNameAndRunsInit)
{
    ScratchApplication app;
    CAppScene scene("menu");
    CAppScene other("other");
    app.WriteScript("menu.scn", kMenuScene);
    scene.SetImport("menu.scn");
    scene.Start();
    // The name comes from the script's scene entity, upper-cased.
    EXPECT_EQ(scene.GetName(), "MAIN_MENU");
    EXPECT_EQ(scene.GetMethods().GetCount(), 2);
    EXPECT_EQ(scene.GetMethods().FindByName("mth_click")->GetOwner(), &scene);
    // "MTH_Init" ran: it asked for the other scene.
    EXPECT_EQ(GetPendingScene(), &other);
    EXPECT_FALSE(IsExitRequested());
}

TEST(AppScene, FinishDestroysMethodsAndStartRebuildsThem)
{
    ScratchApplication app;
    CAppScene scene("menu");
    app.WriteScript("menu.scn", kMenuScene);
    scene.SetImport("menu.scn");
    scene.Start();
    // The hook is taken before Finish so that it outlives the method it points to.
    CMethodHook click(scene.GetMethods().FindByName("MTH_CLICK"));
    ASSERT_TRUE(click);
    scene.Finish();
    EXPECT_EQ(scene.GetMethods().GetCount(), 0);
    // A hook kept by something that outlives the scene's methods (music, say) runs nothing.
    EXPECT_FALSE(click.Run());
    EXPECT_FALSE(IsExitRequested());
    EXPECT_EQ(scene.GetImport(), "menu.scn");
    scene.Start();
    EXPECT_EQ(scene.GetMethods().GetCount(), 2);
}

TEST(AppScene, WithoutImportOrSceneEntityNothingIsBuilt)
{
    ScratchApplication app;
    CAppScene scene("plain");
    scene.Start();
    EXPECT_EQ(scene.GetMethods().GetCount(), 0);

    // The entity is an episode and not a scene, so nothing is built and its init (which would
    // request exit) never runs.
    app.WriteScript("wrong.scn", "episode x\n{\n method mth_init\n {\n  code c\n  {\n APP.EXIT()\n  }\n }\n}\n");
    scene.SetImport("wrong.scn");
    scene.Start();
    // Even without a scene entity, Start still upper-cases the name given at construction.
    EXPECT_EQ(scene.GetName(), "PLAIN");
    EXPECT_EQ(scene.GetMethods().GetCount(), 0);
    EXPECT_FALSE(IsExitRequested());

    MessageCapture messages;
    scene.SetImport("missing.scn");
    scene.Start();
    // A missing import reports exactly one message and builds nothing.
    EXPECT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(scene.GetMethods().GetCount(), 0);
}

TEST(AppScene, DestroyedSceneLeavesNoCurrentOrPendingPointer)
{
    ScratchApplication app;
    auto *scene = new CAppScene("gone");
    // The only registered scene is already current, and requesting it also makes it pending.
    RequestScene("gone");
    EXPECT_EQ(GetCurrentScene(), scene);
    EXPECT_EQ(GetPendingScene(), scene);
    delete scene;
    EXPECT_EQ(GetCurrentScene(), nullptr);
    EXPECT_EQ(GetPendingScene(), nullptr);
    EXPECT_EQ(FindScene("gone"), nullptr);
}
