// A 3D scene whose start method plays it again, directly or through another scene, starts once
// and returns instead of recursing until the stack runs out.
#include "foundation/qim_method.h"
#include "foundation/qim_script.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_commands.h"
#include "presentation/qim_scenes_manager.h"
#include "test_support.h"
#include "world3d/qim_scene.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a PLAY call with no arguments on the named scene. The test sends it through
// ExecuteMethodCall, which runs it against the owner page.
CMethodCall Play(const char *scene)
{
    CMethodCall call;
    call.object = scene;
    call.method = "PLAY";
    return call;
}

// One script per case. played is the scene the test starts, and current is the upper-case name of
// the scene left current once the chain of start methods stops. For example, in the ring of three,
// A's start plays B and B's start plays C. C's start would play A again, which is still starting,
// so C stays current.
struct Case {
    const char *what;
    const char *script;
    const char *played;
    const char *current; // the scene current once PLAY returns
};

} // namespace

TEST(SceneReentry, StartMethodsThatPlayTheirOwnSceneReturn)
{
    const Case cases[] = {
        {"itself", "scene page\n{\n method again\n {\n  code c\n  {\n   loop.PLAY()\n  }\n }\n"
                   " scene3d loop\n {\n  mth_start = again\n }\n}\n",
         "loop", "LOOP"},
        {"each other", "scene page\n{\n method toB\n {\n  code c\n  {\n   B.PLAY()\n  }\n }\n"
                       " method toA\n {\n  code c\n  {\n   A.PLAY()\n  }\n }\n"
                       " scene3d A\n {\n  mth_start = toB\n }\n scene3d B\n {\n  mth_start = toA\n }\n}\n",
         "A", "B"},
        {"a ring of three", "scene page\n{\n method toB\n {\n  code c\n  {\n   B.PLAY()\n  }\n }\n"
                            " method toC\n {\n  code c\n  {\n   C.PLAY()\n  }\n }\n"
                            " method toA\n {\n  code c\n  {\n   A.PLAY()\n  }\n }\n"
                            " scene3d A\n {\n  mth_start = toB\n }\n scene3d B\n {\n  mth_start = toC\n }\n"
                            " scene3d C\n {\n  mth_start = toA\n }\n}\n",
         "A", "C"},
    };
    // Each case gets its own application, directory and owner page, so no scene state carries over
    // from one case to the next.
    for (const Case &c : cases) {
        ScratchApplication app;
        TempDir dir;
        WriteFile(dir.Path("s.scn"), c.script);
        std::unique_ptr<CEntityList> list(LoadScriptFile(dir.Path("s.scn").c_str()));
        ASSERT_TRUE(list) << c.what;
        CAppScene owner("page");
        owner.LoadFromEntities(*list);
        CScenesManager &scenes = owner.GetScenes3D();
        // This PLAY follows the start methods round the cycle. Getting past this line at all shows
        // the recursion stopped.
        ExecuteMethodCall(Play(c.played), &owner);
        ASSERT_NE(scenes.GetCurrent(), nullptr) << c.what;
        EXPECT_EQ(scenes.GetCurrent()->GetName(), c.current) << c.what;
        // Every scene in the cycle must end up running and none still activating, so the re-entry
        // guard is cleared on the way out.
        for (int i = 0; i < scenes.GetCount(); ++i) {
            EXPECT_FALSE(scenes.GetAt(i)->IsActivating()) << c.what;
            EXPECT_EQ(scenes.GetAt(i)->IsRunning(), 1) << c.what << " scene " << i;
        }
        // Played again later, from outside its start, the scene starts as before.
        ExecuteMethodCall(Play(c.played), &owner);
        // Index 0 is the first scene3d the script declares, which is the played scene in every
        // case.
        EXPECT_FALSE(scenes.GetAt(0)->IsActivating()) << c.what;
        // Ends the owner's scenes explicitly before this round's application and directory are
        // destroyed.
        owner.Finish();
    }
}
