/*
 * Tests the application runtime. It covers scene switches that wait for the next frame, pause,
 * flash frames, the routing of window messages through MainWindowProc to the current scene, the
 * program keys, the main loop, and start-up and shutdown with their logs. RuntimeTest puts a
 * window, a recording display and a world straight into the global application state without
 * calling Initialize. StartupTest runs Initialize and Shutdown in a scratch working directory with
 * the display system factory replaced. CProbeScene writes each event as "NAME event" into one
 * shared vector, so the order across scenes can be checked.
 */
#include "display_test_support.h"
#include "foundation/qim_inifile.h"
#include "foundation/qim_log.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_window.h"
#include "platform/files/qim_fs.h"
#include "platform/gpu/qim_display_system.h"
#include "presentation/qim_application.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_runtime.h"
#include "presentation/qim_world.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qim::platform;

namespace {

// A scene that notes what happens to it.
class CProbeScene : public CAppScene {
public:
    // events_ is a reference, so the vector must outlive the scene. The fixture's events member
    // does, because the scenes are locals of each test.
    CProbeScene(const char *name, std::vector<std::string> &events) : CAppScene(name), events_(events) {}
    void Start() override
    {
        Note("Start");
        // Calls the base class so its own start and finish handling still runs.
        CAppScene::Start();
    }
    void Finish() override
    {
        Note("Finish");
        CAppScene::Finish();
    }
    // Update and Render are counted rather than logged, which keeps the event lists limited to
    // switches and input.
    void Update() override { ++updates; }
    void Render() override { ++renders; }
    void OnKeyDown(uint32_t key) override { Note("KeyDown " + std::to_string(key)); }
    void OnKeyUp(uint32_t key) override { Note("KeyUp " + std::to_string(key)); }
    void OnTimer(uintptr_t id) override { Note("Timer " + std::to_string(id)); }
    void OnMouseMove(uint32_t x, uint32_t y, uint32_t flags) override { Mouse("Move", x, y, flags); }
    void OnLButtonDown(uint32_t x, uint32_t y, uint32_t flags) override { Mouse("LDown", x, y, flags); }
    void OnLButtonDblClk(uint32_t x, uint32_t y, uint32_t flags) override { Mouse("LDbl", x, y, flags); }
    void OnLButtonUp(uint32_t x, uint32_t y, uint32_t flags) override { Mouse("LUp", x, y, flags); }
    void OnMButtonDown(uint32_t x, uint32_t y, uint32_t flags) override { Mouse("MDown", x, y, flags); }
    void OnMButtonDblClk(uint32_t x, uint32_t y, uint32_t flags) override { Mouse("MDbl", x, y, flags); }
    void OnMButtonUp(uint32_t x, uint32_t y, uint32_t flags) override { Mouse("MUp", x, y, flags); }
    void OnRButtonDown(uint32_t x, uint32_t y, uint32_t flags) override { Mouse("RDown", x, y, flags); }
    void OnRButtonDblClk(uint32_t x, uint32_t y, uint32_t flags) override { Mouse("RDbl", x, y, flags); }
    void OnRButtonUp(uint32_t x, uint32_t y, uint32_t flags) override { Mouse("RUp", x, y, flags); }

    int updates = 0;
    int renders = 0;

private:
    // The event text starts with the scene's name as GetName gives it; the expectations show it
    // upper-cased, "FIRST" for "first".
    void Note(const std::string &what) { events_.push_back(GetName().Str() + " " + what); }
    void Mouse(const char *what, uint32_t x, uint32_t y, uint32_t flags)
    {
        Note(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(flags));
    }
    std::vector<std::string> &events_;
};

// Empties the message queue so that messages posted by window creation or by a test do not reach a
// later step.
void DrainMessages()
{
    WindowMessage message;
    while (PeekMessage(message)) {
    }
}

// A running application without its start-up: window, recording display and world.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseOffscreenVideo();
        SetOpenGLWindows(false);
        CApplication &state = GetApplication();
        state.window = std::make_unique<CWindow>("Runtime", "Runtime", 0, 0, 800, 600, ws::kCaption, MainWindowProc);
        SetOpenGLWindows(true);
        ASSERT_TRUE(state.window->IsCreated());
        // The recording display is started before the world is made, so the world's device is the
        // recording one.
        calls = &StartRecordingDisplay();
        state.world = std::make_unique<CWorld>(state.window->GetHandle());
        state.world->SetMode(2);
        DrainMessages();
    }
    void TearDown() override
    {
        // The world is destroyed before the window whose handle it was given.
        DrainMessages();
        GetApplication().world.reset();
        GetApplication().window.reset();
        StopDirect3D();
    }

    // Calls the window procedure directly, so the message is handled synchronously without going
    // through the queue.
    intptr_t Send(MessageType type, uintptr_t wParam = 0, intptr_t lParam = 0)
    {
        return MainWindowProc(GetWindowHandle(), type, wParam, lParam);
    }

    ScratchApplication app;
    CCallLog *calls = nullptr;
    std::vector<std::string> events;
};

} // namespace

// The first scene made is current without any Start event. RequestScene returns the target at
// once, but the switch happens only inside RunFrame: the old scene finishes, the new one starts,
// and then only the new one updates and renders. Names match regardless of case, and the switch
// drops the background image.
TEST_F(RuntimeTest, PendingSceneSwitchesAtTheNextFrameFinishBeforeStart)
{
    CProbeScene first("first", events), second("second", events);
    MessageCapture messages; // the background file does not exist: an empty picture is enough here
    GetWorld()->SetBackgroundFile("none.bmp");
    ASSERT_NE(GetWorld()->GetBackgroundImage(), nullptr);
    EXPECT_EQ(RequestScene("SECOND"), &second);
    EXPECT_TRUE(events.empty()); // nothing happens before the frame
    RunFrame();
    EXPECT_EQ(events, (std::vector<std::string>{"FIRST Finish", "SECOND Start"}));
    EXPECT_EQ(GetCurrentScene(), &second);
    EXPECT_EQ(GetPendingScene(), nullptr);
    EXPECT_EQ(GetWorld()->GetBackgroundImage(), nullptr);
    EXPECT_EQ(first.updates, 0);
    EXPECT_EQ(second.updates, 1);
    EXPECT_EQ(second.renders, 1);

    // Switching to the current scene finishes and starts it again.
    events.clear();
    RequestScene("second");
    RunFrame();
    EXPECT_EQ(events, (std::vector<std::string>{"SECOND Finish", "SECOND Start"}));
}

// Only the latest request counts: "c" replaces "b", and an unknown name clears the pending
// request, so the current scene stays.
TEST_F(RuntimeTest, LastRequestWinsAndAnUnknownNameCancels)
{
    CProbeScene a("a", events), b("b", events), c("c", events);
    RequestScene("b");
    RequestScene("c");
    RunFrame();
    EXPECT_EQ(events, (std::vector<std::string>{"A Finish", "C Start"}));
    events.clear();
    RequestScene("a");
    RequestScene("nosuchscene");
    RunFrame();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(GetCurrentScene(), &c);
}

// While paused, a frame advances only the clock. The pending switch waits, nothing is updated or
// drawn, and no device call is made. After unpausing, the next frame makes the switch that was
// requested while paused.
TEST_F(RuntimeTest, PausedFramesRunTheClockOnly)
{
    CProbeScene a("a", events), b("b", events);
    TogglePause();
    RequestScene("b");
    calls->Clear();
    RunFrame();
    RunFrame();
    EXPECT_GT(GetWorld()->GetClock().GetLastFrameTime(), 0.0f);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(a.updates + a.renders, 0);
    EXPECT_TRUE(calls->Calls().empty()); // nothing drawn
    // Input still reaches the scene while paused.
    Send(MessageType::KeyDown, 'Q');
    EXPECT_EQ(events, (std::vector<std::string>{"A KeyDown 81"}));
    TogglePause();
    RunFrame();
    EXPECT_EQ(GetCurrentScene(), &b);
}

// During a flash the scene still updates, but its Render is skipped both in frames and on Paint.
// After RemoveFlash, the frame and the Paint each render once, which gives 2.
TEST_F(RuntimeTest, SceneRenderIsSkippedInWhiteFlashFrames)
{
    CProbeScene a("a", events);
    GetWorld()->SetFlashPeriod(1000.0f);
    GetWorld()->SetFlash();
    RunFrame();
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(a.renders, 0);
    Send(MessageType::Paint);
    EXPECT_EQ(a.renders, 0);
    GetWorld()->RemoveFlash();
    RunFrame();
    Send(MessageType::Paint);
    EXPECT_EQ(a.renders, 2);
}

TEST_F(RuntimeTest, InputGoesToTheCurrentSceneWithUnsignedCoordinates)
{
    CProbeScene a("a", events);
    const struct {
        MessageType type;
        const char *name;
    } mouse[] = {
        {MessageType::MouseMove, "Move"},     {MessageType::LButtonDown, "LDown"}, {MessageType::LButtonDblClk, "LDbl"},
        {MessageType::LButtonUp, "LUp"},      {MessageType::MButtonDown, "MDown"}, {MessageType::MButtonDblClk, "MDbl"},
        {MessageType::MButtonUp, "MUp"},      {MessageType::RButtonDown, "RDown"}, {MessageType::RButtonDblClk, "RDbl"},
        {MessageType::RButtonUp, "RUp"},
    };
    std::vector<std::string> expected;
    for (const auto &m : mouse) {
        // MakeMouseParam(-5, 20) packs x into 16 bits, so the scene sees 65536 - 5 = 65531. The
        // shift flag arrives as 4.
        Send(m.type, mk::kShift, MakeMouseParam(-5, 20));
        expected.push_back(std::string("A ") + m.name + " 65531,20 4");
    }
    Send(MessageType::KeyDown, 'W');
    Send(MessageType::KeyUp, 'W');
    Send(MessageType::Timer, 4096);
    expected.insert(expected.end(), {"A KeyDown 87", "A KeyUp 87", "A Timer 4096"});
    EXPECT_EQ(events, expected);

    // Before the world exists (start-up) input is dropped.
    events.clear();
    // Moving the world out simulates start-up. It is put back so TearDown can destroy it as usual.
    auto world = std::move(GetApplication().world);
    Send(MessageType::KeyDown, 'W');
    Send(MessageType::LButtonDown, 0, MakeMouseParam(1, 1));
    EXPECT_TRUE(events.empty());
    GetApplication().world = std::move(world);
}

TEST_F(RuntimeTest, ProgramKeysQuitPauseAndSaveTheObserver)
{
    CProbeScene a("a", events);
    // The scene gets Escape first, then a Quit message is posted.
    EXPECT_EQ(Send(MessageType::KeyDown, 0x1B), 0);
    WindowMessage message;
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.type, MessageType::Quit);
    EXPECT_FALSE(IsExitRequested()); // Escape quits without the exit request
    EXPECT_EQ(events, (std::vector<std::string>{"A KeyDown 27"})); // the scene saw it first

    // Each of these keys toggles pause on every press.
    for (uint32_t key : {0x50u, 0x70u}) {
        Send(MessageType::KeyDown, key);
        EXPECT_TRUE(IsPaused());
        Send(MessageType::KeyDown, key);
        EXPECT_FALSE(IsPaused());
    }

    const std::string ini = app.Dir().Path("Observer.ini");
    MessageCapture messages; // no configuration file yet
    GetApplication().configuration = std::make_unique<CIniFile>(ini.c_str());
    GetWorld()->SetObserverPosition(CVector3(1.5f, -2, 3));
    GetWorld()->SetObserverRotation(CVector3(0, 0.25f, 0));
    for (uint32_t key : {0x58u, 0x78u}) {
        // The file is removed before each key, so the text read back was written by that key
        // press. The values are written with six decimals.
        std::remove(ini.c_str());
        Send(MessageType::KeyDown, key);
        const std::string text = ReadFile(ini);
        EXPECT_NE(text.find("OBSERVER_POS=1.500000,-2.000000,3.000000"), std::string::npos) << text;
        EXPECT_NE(text.find("OBSERVER_ROT=0.000000,0.250000,0.000000"), std::string::npos) << text;
    }
}

TEST_F(RuntimeTest, CloseRequestsExitAndActivationTogglesFrames)
{
    Send(MessageType::Close);
    EXPECT_TRUE(IsExitRequested());
    Send(MessageType::ActivateApp, 0);
    EXPECT_FALSE(IsActive());
    calls->Clear();
    Send(MessageType::ActivateApp, 1);
    EXPECT_TRUE(IsActive());
    // Reactivating the application resets the device exactly once.
    EXPECT_EQ(calls->CallsStartingWith("Reset(").size(), 1u);
}

// CLeaving is the only scene made in this test, so it is the one that updates. MainLoop runs
// frames until an exit is requested, which happens on the third update.
TEST_F(RuntimeTest, MainLoopRunsFramesUntilQuitOrExit)
{
    // A scene that asks to leave after three frames.
    class CLeaving : public CAppScene {
    public:
        void Update() override
        {
            if (++frames == 3)
                RequestExit();
        }
        int frames = 0;
    } scene;
    MainLoop();
    EXPECT_EQ(scene.frames, 3);

    // The exit request is cleared and a quit message is posted first, so the second MainLoop
    // returns before running any frame.
    GetApplication().exitRequested = 0;
    PostQuitMessage(0);
    MainLoop();
    EXPECT_EQ(scene.frames, 3); // the quit message came before any frame
}

namespace {

// Start-up and shutdown in a scratch working directory, over a recording display system.
class StartupTest : public ::testing::Test {
protected:
    // The working directory is switched to the scratch directory so that Application.ini and the
    // logs are found and written there. The factory hands Initialize a CRecordingSystem over
    // adapters, which a test can change before calling Start.
    void SetUp() override
    {
        UseOffscreenVideo();
        SetOpenGLWindows(false); // the recording display draws nothing into the window
        previousDir = GetCurrentDir();
        ASSERT_TRUE(SetCurrentDir(app.Dir().Root()));
        SetDisplaySystemFactory([this](CNativeWindow *) -> std::unique_ptr<CDisplaySystem> {
            return std::make_unique<CRecordingSystem>(adapters);
        });
    }
    void TearDown() override
    {
        // Puts back the default factory, the window setting and the directory, so later tests
        // start as before.
        SetDisplaySystemFactory({});
        SetOpenGLWindows(true);
        SetCurrentDir(previousDir);
        DrainMessages();
    }
    // The arguments go in as argc and argv, with an 800 x 600 size.
    bool Start(std::vector<const char *> args) { return Initialize(int(args.size()), args.data(), 800, 600, 16); }

    ScratchApplication app;
    std::string previousDir;
    std::vector<RecordingAdapter> adapters = {DefaultRecordingAdapter()};
};

// Lines of a log file without the section frames.
std::vector<std::string> LogLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::string text = ReadFile(path), line;
    for (char c : text) {
        if (c != '\n') {
            line += c;
            continue;
        }
        while (!line.empty() && line[0] == '\t')
            line.erase(0, 1);
        if (!line.empty() && line[0] != '+')
            lines.push_back(line);
        line.clear();
    }
    return lines;
}

// True when each wanted prefix starts some line, in the given order. Other lines may come in
// between, and one line can match only one prefix.
bool InOrder(const std::vector<std::string> &lines, const std::vector<std::string> &wanted)
{
    size_t at = 0;
    for (const std::string &line : lines)
        if (at < wanted.size() && line.rfind(wanted[at], 0) == 0)
            ++at;
    return at == wanted.size();
}

} // namespace

TEST_F(StartupTest, WindowedRunWithLogsStartsTheSceneAndShutsDownInOrder)
{
    // The first scene's script calls GOTOSCENE(second) in mth_init, so after start-up the second
    // scene is pending but not yet started.
    app.WriteScript("first.scn", "scene first\n{\n method mth_init\n {\n  code c\n  {\n APP.GOTOSCENE(second)\n  }\n }\n}\n");
    WriteFile(app.Dir().Path("Application.ini"), "[OBSERVER]\nOBSERVER_POS=1,2,3\nOBSERVER_ROT=0,0.5,0\n");
    CAppScene first("first"), second("second");
    first.SetImport("first.scn");
    MessageCapture messages;
    ASSERT_TRUE(Start({"-window", "-log"}));
    EXPECT_TRUE(messages.messages.empty()) << messages.messages[0];
    ASSERT_NE(GetWorld(), nullptr);
    EXPECT_EQ(GetWorld()->GetMode(), 2);
    EXPECT_EQ(GetWorld()->GetObserverPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(GetWorld()->GetObserverRotation(), CVector3(0, 0.5f, 0));
    EXPECT_EQ(GetMainWindow()->GetTitle(), "Application");
    EXPECT_EQ(GetPendingScene(), &second); // the first scene started and ran its mth_init
    Shutdown();
    EXPECT_EQ(GetWorld(), nullptr);
    EXPECT_EQ(GetMainWindow(), nullptr);

    // The log's name follows the windowed run, so the full-screen log must not exist.
    const auto lines = LogLines(app.Dir().Path("Application_windowed.log"));
    EXPECT_TRUE(InOrder(lines, {"Initialize block", "Window opened.", "Direct Sound creation - successfull.",
                                "Direct Input creation - successfull.",
                                "Direct Input Device [Keyboard] creation - successfull.", "Shutdown block",
                                "Average FPS = ", "Direct Input Device [Keyboard] destroyed.", "Direct Input destroyed.",
                                "Direct Sound destroyed.", "Window closed."}))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(InOrder(LogLines(app.Dir().Path("Configuration.log")), {"RAM Statistics", "Windows version"}));
    EXPECT_FALSE(FileExists(app.Dir().Path("Application_fullscreen.log")));
}

// Without the ini file, the observer stays at zero and one message names the file. Without -log,
// none of the three log files is created.
TEST_F(StartupTest, WithoutLogNoLogFileAndAMissingIniWarnsOnce)
{
    MessageCapture messages;
    ASSERT_TRUE(Start({"-window"}));
    EXPECT_EQ(GetWorld()->GetObserverPosition(), CVector3());
    Shutdown();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].find("Application.ini"), std::string::npos) << messages.messages[0];
    for (const char *log : {"Application_windowed.log", "Application_fullscreen.log", "Configuration.log"})
        EXPECT_FALSE(FileExists(app.Dir().Path(log))) << log;
}

// Without -window the run is full screen, so its log goes to the full-screen file, and shutdown
// after the failed start still writes its block.
TEST_F(StartupTest, NoDisplayDeviceStopsTheStartUp)
{
    // Full screen needs an 800 x 600 mode the adapter does not offer: the device cannot be made.
    adapters[0].modes.clear();
    MessageCapture messages;
    EXPECT_FALSE(Start({"-log"}));
    Shutdown();
    const auto lines = LogLines(app.Dir().Path("Application_fullscreen.log"));
    EXPECT_TRUE(InOrder(lines, {"Initialize block", "Window opened.", "Shutdown block", "Window closed."}))
        << ::testing::PrintToString(lines);
}

TEST_F(StartupTest, ShutdownToleratesWhatWasNeverCreated)
{
    // Shutdown with nothing created returns normally. With only a log set, it writes just its
    // block heading.
    Shutdown();
    GetApplication().applicationLog = std::make_unique<CLog>(app.Dir().Path("early.log").c_str());
    Shutdown();
    const auto lines = LogLines(app.Dir().Path("early.log"));
    EXPECT_EQ(lines, (std::vector<std::string>{"Shutdown block"}));
}
