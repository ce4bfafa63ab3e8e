/*
 * Tests how scene scripts become script methods, and how each call is dispatched to application,
 * world and 3D-scene commands. BuildMethods writes a script to a temporary directory, loads it and
 * wraps the method children of its first scene in CScriptMethod objects. Method wraps one code
 * body into such a script, and Call builds a CMethodCall by hand for ExecuteMethodCall. Most tests
 * create a ScratchApplication first, then read the outcome through GetPendingScene,
 * IsExitRequested, the world or the cursor.
 */
#include "display_test_support.h"
#include "foundation/qim_entity.h"
#include "foundation/qim_method.h"
#include "foundation/qim_methodsmanager.h"
#include "foundation/qim_script.h"
#include "frame/qim_graphics_card.h"
#include "platform/files/qim_fs.h"
#include "platform/system/qim_process.h"
#include "platform/window/qim_cursor.h"
#include "presentation/qim_application.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_commands.h"
#include "presentation/qim_world.h"
#include "test_support.h"
#include "world3d/qim_scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Parses a scene script and builds the methods of its first scene for `owner`.
std::vector<std::unique_ptr<CScriptMethod>> BuildMethods(const std::string &sceneText, CAppScene *owner = nullptr)
{
    // The temporary directory and the loaded entity list both end with this function; only the
    // CScriptMethod objects built from the entities are returned.
    TempDir dir;
    WriteFile(dir.Path("s.scn"), sceneText);
    std::unique_ptr<CEntityList> list(LoadScriptFile(dir.Path("s.scn").c_str()));
    std::vector<std::unique_ptr<CScriptMethod>> methods;
    // A script without a scene entity leaves scene null, so the loop never runs and an empty
    // vector is returned.
    const CEntity *scene = list->GetEntity("scene", 0);
    for (int i = 0; scene && i < scene->GetChildrenCount(); ++i)
        if (scene->GetChildEntity(i)->Category() == "method")
            methods.push_back(std::make_unique<CScriptMethod>(owner, *scene->GetChildEntity(i)));
    return methods;
}

// The code body goes in verbatim, so it may hold several statements separated by semicolons or
// newlines.
std::string Method(const std::string &name, const std::string &code)
{
    return "scene s\n{\n method " + name + "\n {\n  code c\n  {\n" + code + "\n  }\n }\n}\n";
}

// No parser is involved: object and method are kept exactly as given, so the dispatch tests can
// pass strings such as " APP" or "app".
CMethodCall Call(const char *object, const char *method, std::vector<const char *> params = {})
{
    CMethodCall call;
    call.object = object;
    call.method = method;
    for (const char *p : params)
        call.params.Add(p);
    return call;
}

// Captures the addresses the browser commands would open.
class BrowserCapture {
public:
    BrowserCapture()
    {
        // The lambda captures this, so the object must stay where it was built; the destructor
        // installs an empty opener so no later call reaches the destroyed capture.
        qim::platform::SetUrlOpener([this](const std::string &url) {
            urls.push_back(url);
            return true;
        });
    }
    ~BrowserCapture() { qim::platform::SetUrlOpener({}); }
    std::vector<std::string> urls;
};

} // namespace

// A semicolon and a newline both end a statement, giving three calls. Method and block names come
// back upper-cased (Mth_Click becomes MTH_CLICK, c becomes C). Object names and parameters keep
// their case ("scn1", "menu"), and empty brackets give no parameter.
TEST(ScriptMethod, BuildsCallsWithParamsInOrder)
{
    auto methods = BuildMethods(Method("Mth_Click", "APP.GOTOSCENE(menu);APP.SETFLASH(0.05)\nscn1.PLAY()"));
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_EQ(methods[0]->GetName(), "MTH_CLICK");
    const CCodeBlock *code = methods[0]->GetCode();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->GetName(), "C");
    ASSERT_EQ(code->GetCallsCount(), 3);
    EXPECT_EQ(code->GetCall(0).object, "APP");
    EXPECT_EQ(code->GetCall(0).method, "GOTOSCENE");
    ASSERT_EQ(code->GetCall(0).params.GetCount(), 1);
    EXPECT_EQ(code->GetCall(0).params.GetAt(0), "menu");
    EXPECT_EQ(code->GetCall(1).params.GetAt(0), "0.05");
    EXPECT_EQ(code->GetCall(2).object, "scn1");
    EXPECT_EQ(code->GetCall(2).params.GetCount(), 0);
}

// With two code children, GetCode returns the second one, so Execute runs only GOTOSCENE(B).
TEST(ScriptMethod, LastCodeChildIsTheCode)
{
    ScratchApplication app;
    CAppScene a("A"), b("B");
    auto methods = BuildMethods("scene s\n{\n method m\n {\n  code one\n  {\n APP.GOTOSCENE(A)\n  }\n"
                                "  code two\n  {\n APP.GOTOSCENE(B)\n  }\n }\n}\n");
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_EQ(methods[0]->GetCode()->GetName(), "TWO");
    methods[0]->Execute();
    EXPECT_EQ(GetPendingScene(), &b);
}

TEST(ScriptMethod, MethodWithoutCodeRunsNothing)
{
    ScratchApplication app;
    auto methods = BuildMethods("scene s\n{\n method empty\n {\n }\n}\n");
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_EQ(methods[0]->GetCode(), nullptr);
    methods[0]->Execute();
    EXPECT_FALSE(IsExitRequested());
}

// Every call runs in order: EXIT only sets the request, and GOTOSCENE(MENU) still finds scene
// "menu" because scene names match ignoring case.
TEST(ScriptMethod, StatementsAfterExitStillRun)
{
    ScratchApplication app;
    CAppScene menu("menu");
    auto methods = BuildMethods(Method("m", "APP.EXIT();APP.GOTOSCENE(MENU)"));
    methods[0]->Execute();
    EXPECT_TRUE(IsExitRequested());
    EXPECT_EQ(GetPendingScene(), &menu);
}

// Object and command names are compared exactly; only "APP" addresses the application.
TEST(MethodCommands, DispatchIsCaseSensitive)
{
    struct Case {
        CMethodCall call;
        bool exits;
    } cases[] = {
        {Call("APP", "EXIT"), true},   {Call("app", "EXIT"), false},  {Call("APP", "exit"), false},
        {Call(" APP", "EXIT"), false}, {Call("APP ", "EXIT"), false}, {Call("APP", "QUIT"), false},
        {Call("", "EXIT"), false},
    };
    for (const Case &c : cases) {
        // A fresh application per case keeps one case's exit request from reaching the next.
        ScratchApplication app;
        ExecuteMethodCall(c.call, nullptr);
        EXPECT_EQ(IsExitRequested(), c.exits) << "object '" << c.call.object.Str() << "' command '" << c.call.method.Str() << "'";
    }
}

// "menu" finds the scene named "Menu". An unknown name replaces the request with null instead of
// keeping the old one.
TEST(MethodCommands, GotoSceneRequestsByNameAndUnknownClears)
{
    ScratchApplication app;
    CAppScene intro("intro"), menu("Menu");
    ExecuteMethodCall(Call("APP", "GOTOSCENE", {"menu"}), nullptr);
    EXPECT_EQ(GetPendingScene(), &menu);
    // Without its parameter the command is ignored: the request stays.
    ExecuteMethodCall(Call("APP", "GOTOSCENE"), nullptr);
    EXPECT_EQ(GetPendingScene(), &menu);
    ExecuteMethodCall(Call("APP", "GOTOSCENE", {"nosuchscene"}), nullptr);
    EXPECT_EQ(GetPendingScene(), nullptr);
    // A blank is part of the name.
    ExecuteMethodCall(Call("APP", "GOTOSCENE", {" menu"}), nullptr);
    EXPECT_EQ(GetPendingScene(), nullptr);
}

TEST(MethodCommands, BrowserCommandsOpenTheirAddresses)
{
    ScratchApplication app;
    const TempDir &dir = app.Dir();
    WriteFile(dir.Path("Docs/Index.html"), "<p>hi</p>");
    BrowserCapture browser;
    ExecuteMethodCall(Call("APP", "IEHTTP", {"www.example.org/a b?x=1;y"}), nullptr);
    ExecuteMethodCall(Call("APP", "IEFTP", {"ftp.example.org/pub"}), nullptr);
    ExecuteMethodCall(Call("APP", "IEFILE", {"docs\\INDEX.HTML"}), nullptr);
    for (const char *command : {"IEHTTP", "IEFTP", "IEFILE"})
        ExecuteMethodCall(Call("APP", command), nullptr);
    ASSERT_EQ(browser.urls.size(), 3u);
    EXPECT_EQ(browser.urls[0], "http://www.example.org/a b?x=1;y");
    EXPECT_EQ(browser.urls[1], "ftp://ftp.example.org/pub");
    EXPECT_EQ(browser.urls[2], "file://" + dir.Path("Docs/Index.html"));
}

// Add skips a method that is already listed. FindByName ignores case and returns the earliest
// added match, so mth_init hides MTH_Init until Remove takes it out.
TEST(MethodsManager, FindsByNameIgnoringCaseFirstMatchWins)
{
    auto built = BuildMethods("scene s\n{\n method mth_init\n {\n }\n method MTH_Init\n {\n }\n method other\n {\n }\n}\n");
    ASSERT_EQ(built.size(), 3u);
    CMethodsManager manager;
    CScriptMethod *first = built[0].release();
    CScriptMethod *second = built[1].release();
    manager.Add(first);
    manager.Add(second);
    manager.Add(first); // not listed twice
    EXPECT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(manager.FindByName("Mth_Init"), first);
    EXPECT_EQ(manager.FindByName("other"), nullptr);
    manager.Remove(first);
    EXPECT_EQ(manager.FindByName("MTH_INIT"), second);
    delete first;
}

// Destroying the method empties the hook and its copy alike; Run then returns false and runs
// nothing, as a default hook does.
TEST(MethodHook, GoesEmptyWhenTheMethodIsDestroyed)
{
    ScratchApplication app;
    CAppScene target("target");
    auto methods = BuildMethods(Method("m", "APP.GOTOSCENE(target)"));
    CMethodHook hook(methods[0].get());
    CMethodHook copy = hook;
    EXPECT_EQ(hook.Get(), methods[0].get());
    EXPECT_TRUE(hook.Run());
    EXPECT_EQ(GetPendingScene(), &target);
    // No scene has this name, so the request becomes null; the later null check shows the copy's
    // Run did not request target again.
    RequestScene("none");
    methods.clear();
    EXPECT_EQ(hook.Get(), nullptr);
    EXPECT_FALSE(copy.Run());
    EXPECT_EQ(GetPendingScene(), nullptr);
    EXPECT_FALSE(CMethodHook().Run());
}

// SETFLASH without a parameter uses a period of 0.03, and with one uses the parsed value.
// REMOVEFLASH also turns the flash phase off. SETBKG finds images/back.bmp from "Back.BMP",
// ignoring case, and the world owns that image until REMOVEBKG.
TEST(MethodCommands, WorldCommandsFlashBackgroundAndCursor)
{
    ScratchApplication app;
    auto window = MakeTestWindow(800, 600);
    ASSERT_TRUE(window);
    StartRecordingDisplay();
    GetApplication().world = std::make_unique<CWorld>(window.get());
    CWorld &world = *GetWorld();
    world.SetMode(2);
    std::filesystem::create_directories(app.Dir().Path("images"));
    WriteBmp(app.Dir().Path("images/back.bmp"), qim::platform::CImage(4, 4, 0xFF336699));
    qim::platform::ClearPathCache();

    ExecuteMethodCall(Call("APP", "SETFLASH"), nullptr);
    EXPECT_TRUE(world.GetClock().IsFlashing());
    EXPECT_EQ(world.GetClock().GetFlashPeriod(), 0.03f);
    ExecuteMethodCall(Call("APP", "SETFLASH", {"0.05"}), nullptr);
    EXPECT_EQ(world.GetClock().GetFlashPeriod(), 0.05f);
    ExecuteMethodCall(Call("APP", "REMOVEFLASH"), nullptr);
    EXPECT_FALSE(world.GetClock().IsFlashing());
    EXPECT_FALSE(world.IsFlashPhase());
    ExecuteMethodCall(Call("APP", "setflash"), nullptr);
    EXPECT_FALSE(world.GetClock().IsFlashing());

    ExecuteMethodCall(Call("APP", "SETBKG"), nullptr); // no file named: ignored
    EXPECT_EQ(world.GetBackgroundImage(), nullptr);
    ExecuteMethodCall(Call("APP", "SETBKG", {"Back.BMP"}), nullptr);
    ASSERT_NE(world.GetBackgroundImage(), nullptr);
    EXPECT_TRUE(world.OwnsBackground());
    ExecuteMethodCall(Call("APP", "REMOVEBKG"), nullptr);
    EXPECT_EQ(world.GetBackgroundImage(), nullptr);

    ExecuteMethodCall(Call("APP", "HIDECURSOR"), nullptr);
    EXPECT_FALSE(qim::platform::IsCursorShown());
    ExecuteMethodCall(Call("APP", "SHOWCURSOR"), nullptr);
    EXPECT_TRUE(qim::platform::IsCursorShown());

    // The world is destroyed before Direct3D is stopped, and both before the window goes out of
    // scope.
    GetApplication().world.reset();
    StopDirect3D();
}

// A call addressed to another object is looked up among the owner's 3D scenes, where the scene
// name matches ignoring case and the command name matches exactly. An unknown object, "play" and
// PLAYLOOP leave the first scene current and MyScene stopped.
TEST(Commands, ScenesOfTheOwnerPlayAndDumpByName)
{
    ScratchApplication app;
    TempDir dir;
    WriteFile(dir.Path("s.scn"), "scene page\n{\n scene3d First\n {\n }\n scene3d MyScene\n {\n"
                                 "  null n\n  {\n  }\n }\n}\n");
    std::unique_ptr<CEntityList> list(LoadScriptFile(dir.Path("s.scn").c_str()));
    CAppScene owner("page");
    owner.LoadFromEntities(*list);
    CScenesManager &scenes = owner.GetScenes3D();
    ASSERT_EQ(scenes.GetCount(), 2);
    CScene *mine = scenes.GetAt(1);
    EXPECT_EQ(scenes.GetCurrent(), scenes.GetAt(0));

    ExecuteMethodCall(Call("nosuch", "PLAY"), &owner);
    ExecuteMethodCall(Call("MyScene", "play"), &owner); // command names are case-sensitive
    ExecuteMethodCall(Call("MyScene", "PLAYLOOP"), &owner);
    EXPECT_EQ(scenes.GetCurrent(), scenes.GetAt(0));
    EXPECT_EQ(mine->IsRunning(), 0);
    ExecuteMethodCall(Call("myscene", "PLAY"), &owner); // scene names are not
    EXPECT_EQ(scenes.GetCurrent(), mine);
    EXPECT_EQ(mine->IsRunning(), 1);

    // TOLOG writes the dump to a file below the working directory, and nowhere else.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::create_directories(dir.Path("work/logs"));
    // TOLOG resolves its file against the working directory, so the calls run inside work and the
    // previous directory is restored right after them.
    std::filesystem::current_path(dir.Path("work"));
    ExecuteMethodCall(Call("MyScene", "TOLOG", {"scene.log"}), &owner);
    ExecuteMethodCall(Call("MyScene", "TOLOG", {"logs\\nested.log"}), &owner);
    ExecuteMethodCall(Call("MyScene", "TOLOG", {"../outside.log"}), &owner);
    ExecuteMethodCall(Call("MyScene", "TOLOG", {"logs\\..\\..\\outside2.log"}), &owner);
    ExecuteMethodCall(Call("MyScene", "TOLOG", {(dir.Path("absolute.log")).c_str()}), &owner);
    ExecuteMethodCall(Call("MyScene", "TOLOG"), &owner); // no file: ignored
    std::filesystem::current_path(previous);
    // Backslashes act as separators, so nested.log lands in work/logs; names that leave work
    // through .. or are absolute write nothing.
    EXPECT_NE(ReadFile(dir.Path("work/scene.log")).find("Nulls no = 1\n"), std::string::npos);
    EXPECT_NE(ReadFile(dir.Path("work/logs/nested.log")).find("Nulls no = 1\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("outside.log")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("outside2.log")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("absolute.log")));

    // Finish empties the owner's 3D scenes and clears the current one.
    owner.Finish();
    EXPECT_EQ(scenes.GetCount(), 0);
    EXPECT_EQ(scenes.GetCurrent(), nullptr);
}
