/*
 * Exercises the platform window layer on SDL's offscreen video: opening the main window, turning
 * SDL events into WindowMessage values with virtual key codes, mouse state and focus flags,
 * timers, and the calls that wait for input. Tests push synthetic SDL events tagged with the
 * window's id, and Drain pulls the translated messages out one PeekMessage at a time.
 * RecordingProcedure, the window procedure handed to OpenMainWindow, collects into g_delivered
 * whatever Update and DispatchMessage deliver. Each test starts with that list empty and ends with
 * the window destroyed and the event queue emptied, so no event carries over into the next test.
 */
#include "display_test_support.h"
#include "foundation/qim_log.h"
#include "frame/qim_window.h"
#include "platform/system/qim_clock.h"
#include "platform/window/qim_keys.h"
#include "test_support.h"

#include <SDL.h>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace qim::platform;

namespace {

// Global because the procedure is a plain function with no user data; SetUp clears it before every
// test.
std::vector<WindowMessage> g_delivered;

intptr_t RecordingProcedure(CNativeWindow *window, MessageType type, uintptr_t wParam, intptr_t lParam)
{
    g_delivered.push_back(WindowMessage{window, type, wParam, lParam});
    return 0;
}

class WindowTest : public ::testing::Test {
protected:
    // Offscreen video and non-OpenGL windows are chosen before MakeWindow runs, since they govern
    // how windows are created.
    void SetUp() override
    {
        UseOffscreenVideo();
        SetOpenGLWindows(false);
        g_delivered.clear();
    }
    // The window is destroyed before OpenGL windows are switched back on. Drain then discards
    // whatever its destruction or the test left queued.
    void TearDown() override
    {
        window.reset();
        SetOpenGLWindows(true);
        Drain();
    }
    void MakeWindow(bool fullScreen = false)
    {
        window = OpenMainWindow("QIMTEST", 800, 600, fullScreen, RecordingProcedure, nullptr);
        ASSERT_TRUE(window);
    }
    // SDL's id for this window; every synthetic event carries it, which is how the translated
    // messages come to name the test's window.
    uint32_t Id() const { return SDL_GetWindowID(window->GetHandle()->Sdl()); }
    // Static and order-preserving: returns every message PeekMessage yields until it reports none.
    static std::vector<WindowMessage> Drain()
    {
        std::vector<WindowMessage> out;
        WindowMessage message;
        while (PeekMessage(message))
            out.push_back(message);
        return out;
    }
    // Both scancode and keycode are set. The keyboard test shows that letters follow the keycode
    // (scancode Q with keycode a arrives as 'A') and that a key-up's lParam carries the scancode.
    void PushKey(SDL_Scancode scancode, SDL_Keycode keycode, bool down, Uint16 mod = 0)
    {
        SDL_Event event {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = Id();
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = keycode;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }
    // A press with clicks of 2 is reported as a double click; releases stay plain button-up
    // messages.
    void PushButton(Uint8 button, bool down, int x, int y, Uint8 clicks = 1)
    {
        SDL_Event event {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = Id();
        event.button.button = button;
        event.button.clicks = clicks;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }
    void PushWindowEvent(Uint8 what)
    {
        SDL_Event event {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = Id();
        event.window.event = what;
        SDL_PushEvent(&event);
    }

    std::unique_ptr<CWindow> window;
};

} // namespace

TEST_F(WindowTest, MainWindowIsCentredCaptionedAndHiddenUntilShown)
{
    TempDir dir;
    CLog log(dir.Path("app.log").c_str());
    // Centring is checked against the desktop size: on a 1920 by 1080 desktop the 800 by 600
    // window sits at 560, 240.
    int screenWidth = 0, screenHeight = 0;
    ASSERT_TRUE(GetDesktopSize(screenWidth, screenHeight));
    window = OpenMainWindow("QIMTEST", 800, 600, false, RecordingProcedure, &log);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetTitle(), "QIMTEST");
    EXPECT_EQ(window->GetClassName(), "QIMTEST");
    EXPECT_FLOAT_EQ(window->GetAspect(), 800.0f / 600.0f);
    // Resizable too, so a viewer can size or maximise the window (the frame letterboxes).
    EXPECT_EQ(window->GetStyle(), ws::kCaption | ws::kSysMenu | ws::kMinimizeBox | ws::kSizeBox);
    SDL_Window *sdl = window->GetHandle()->Sdl();
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    EXPECT_EQ(x, screenWidth / 2 - 400);
    EXPECT_EQ(y, screenHeight / 2 - 300);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
    window->Show(ShowCommand::Default);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
    // Update hands exactly one Paint to the window procedure.
    window->Update();
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].type, MessageType::Paint);
    window->SetTitle("Other");
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Other");
    // CloseMainWindow resets the caller's pointer and writes the closing line, so the log then
    // holds one line from opening and one from closing.
    CloseMainWindow(window, &log);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(ReadFile(dir.Path("app.log")), "Window opened.\nWindow closed.\n");
}

TEST_F(WindowTest, FullScreenWindowIsAVisiblePopupAtTheOrigin)
{
    MakeWindow(true);
    // Full screen swaps the caption styles for a popup that is visible without any Show call, and
    // SDL reports it borderless.
    EXPECT_EQ(window->GetStyle(), ws::kPopup | ws::kVisible | ws::kSysMenu);
    SDL_Window *sdl = window->GetHandle()->Sdl();
    int x = -1, y = -1;
    SDL_GetWindowPosition(sdl, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS);
}

TEST_F(WindowTest, KeysArriveWithVirtualKeyCodes)
{
    MakeWindow();
    // Discards the events the window's creation queued, so message i lines up with case i.
    Drain();
    const struct {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        Uint16 mod;
        MessageType type;
        uintptr_t key;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, MessageType::KeyDown, 0x1B},
        {SDL_SCANCODE_P, SDLK_p, 0, MessageType::KeyDown, 'P'},
        {SDL_SCANCODE_F1, SDLK_F1, 0, MessageType::KeyDown, 0x70},
        {SDL_SCANCODE_F9, SDLK_F9, 0, MessageType::KeyDown, 0x78},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, 0, MessageType::KeyDown, 0x68},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, 0, MessageType::KeyDown, 0x60},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0, MessageType::KeyDown, 0x6B},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, MessageType::KeyDown, 0x6E},
        {SDL_SCANCODE_Q, SDLK_a, 0, MessageType::KeyDown, 'A'}, // the layout decides letters
        {SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, MessageType::SysKeyDown, 0x73},
        {SDL_SCANCODE_F10, SDLK_F10, 0, MessageType::SysKeyDown, 0x79},
    };
    // The expected codes follow fixed patterns: F1 is 0x70 and F9 0x78, keypad digits start at
    // 0x60 so keypad 8 is 0x68, and keypad plus and period are 0x6B and 0x6E. All presses go
    // first, then one release of a key never pressed.
    for (const auto &c : cases)
        PushKey(c.scancode, c.keycode, true, c.mod);
    PushKey(SDL_SCANCODE_W, SDLK_w, false);
    const std::vector<WindowMessage> messages = Drain();
    // One message per pushed event; Alt with F4, and plain F10, arrive as SysKeyDown rather than
    // KeyDown.
    ASSERT_EQ(messages.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(messages[i].type, cases[i].type) << i;
        EXPECT_EQ(messages[i].wParam, cases[i].key) << i;
        EXPECT_EQ(messages[i].window, window->GetHandle());
    }
    EXPECT_EQ(messages.back().type, MessageType::KeyUp);
    EXPECT_EQ(messages.back().wParam, uintptr_t('W'));
    EXPECT_EQ((uint32_t(messages.back().lParam) >> 16) & 0xFF, 0x11u); // set-1 code of W
}

TEST_F(WindowTest, MouseButtonsMovesAndDoubleClicks)
{
    MakeWindow();
    Drain();
    PushButton(SDL_BUTTON_LEFT, true, 10, 20);
    PushButton(SDL_BUTTON_LEFT, false, 10, 20);
    // The second press carries clicks = 2, so it arrives as LButtonDblClk while its release stays
    // LButtonUp; the middle press with clicks 2 likewise becomes MButtonDblClk.
    PushButton(SDL_BUTTON_LEFT, true, 10, 20, 2);
    PushButton(SDL_BUTTON_LEFT, false, 10, 20, 2);
    PushButton(SDL_BUTTON_RIGHT, true, 5, 6);
    PushButton(SDL_BUTTON_RIGHT, false, 5, 6);
    PushButton(SDL_BUTTON_MIDDLE, true, 7, 8, 2);
    SDL_Event motion {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = Id();
    // -3 fits the 16-bit coordinate only as 65536 - 3 = 65533, the value checked below.
    motion.motion.x = -3;
    motion.motion.y = 40;
    SDL_PushEvent(&motion);
    const std::vector<WindowMessage> m = Drain();
    const MessageType expected[] = {MessageType::LButtonDown,   MessageType::LButtonUp,   MessageType::LButtonDblClk,
                                    MessageType::LButtonUp,     MessageType::RButtonDown, MessageType::RButtonUp,
                                    MessageType::MButtonDblClk, MessageType::MouseMove};
    ASSERT_EQ(m.size(), std::size(expected));
    for (size_t i = 0; i < m.size(); ++i)
        EXPECT_EQ(m[i].type, expected[i]) << i;
    EXPECT_EQ(MouseX(m[0].lParam), 10u);
    EXPECT_EQ(MouseY(m[0].lParam), 20u);
    // wParam carries the buttons held after the event: set on the left press, cleared on its
    // release.
    EXPECT_EQ(m[0].wParam & mk::kLButton, mk::kLButton);
    EXPECT_EQ(m[1].wParam & mk::kLButton, 0u);
    EXPECT_EQ(m[4].wParam & mk::kRButton, mk::kRButton);
    // Left of the window (mouse captured): a large unsigned value, not a negative one.
    EXPECT_EQ(MouseX(m[7].lParam), 65533u);
    EXPECT_EQ(MouseY(m[7].lParam), 40u);
    // The middle button was pressed and never released, so the later move still reports it held.
    EXPECT_EQ(m[7].wParam & mk::kMButton, mk::kMButton);
}

TEST_F(WindowTest, MouseIsReportedInFramePixels)
{
    MakeWindow();
    Drain();
    // A 400 by 300 frame in an 800 by 600 window halves the window coordinates, so a press at 100,
    // 60 reports 50, 30.
    window->GetHandle()->SetFrameSize(400, 300);
    PushButton(SDL_BUTTON_LEFT, true, 100, 60);
    const std::vector<WindowMessage> m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(MouseX(m[0].lParam), 50u);
    EXPECT_EQ(MouseY(m[0].lParam), 30u);
}

TEST_F(WindowTest, OneMessagePerPeekPaintsLastAndQuitWhenPosted)
{
    MakeWindow();
    window->Show(ShowCommand::Default);
    Drain();
    // The first Show's paint was drained; the second makes a paint due again, and it comes out
    // only after every other queued message.
    window->Show(ShowCommand::Default);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    // Posted last, the quit message is still the first one PeekMessage returns, carrying the
    // posted code 3 as its wParam.
    PostQuitMessage(3);
    WindowMessage message;
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.type, MessageType::Quit);
    EXPECT_EQ(message.wParam, 3u);
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.type, MessageType::ActivateApp);
    EXPECT_EQ(message.wParam, 1u);
    // HasFocus already matches each ActivateApp message once that message is taken, and the one
    // focus loss is counted once.
    EXPECT_TRUE(window->GetHandle()->HasFocus());
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.type, MessageType::ActivateApp);
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_FALSE(window->GetHandle()->HasFocus());
    EXPECT_EQ(window->GetHandle()->FocusLossCount(), 1u);
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.type, MessageType::Close);
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.type, MessageType::Paint);
    // After the paint the queue is empty; each call took exactly one message.
    EXPECT_FALSE(PeekMessage(message));
    // DispatchMessage hands the message to the window procedure, which records it in g_delivered.
    DispatchMessage(WindowMessage{window->GetHandle(), MessageType::KeyDown, 'X', 0});
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].wParam, uintptr_t('X'));
}

TEST_F(WindowTest, TerminationRequestClosesTheMainWindow)
{
    MakeWindow();
    Drain();
    // SDL_QUIT, the system's request to end the program, is translated into a single Close for the
    // main window.
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    const std::vector<WindowMessage> m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].type, MessageType::Close);
    EXPECT_EQ(m[0].window, window->GetHandle());
}

TEST_F(WindowTest, TimersDeliverTheirIdUntilKilled)
{
    MakeWindow();
    Drain();
    CNativeWindow *handle = window->GetHandle();
    // Two timers of 10 ms each; their ids must come back unchanged in wParam.
    ASSERT_TRUE(handle->SetTimer(4096, 10));
    ASSERT_TRUE(handle->SetTimer(7, 10));
    // Wait (bounded) for both timers to fire at least once.
    bool got4096 = false, got7 = false;
    // At most 400 rounds of 5 ms each, about two seconds, before the checks below fail.
    for (int i = 0; i < 400 && !(got4096 && got7); ++i) {
        WindowMessage message;
        while (PeekMessage(message))
            if (message.type == MessageType::Timer) {
                got4096 = got4096 || message.wParam == 4096;
                got7 = got7 || message.wParam == 7;
            }
        SleepMs(5);
    }
    EXPECT_TRUE(got4096);
    EXPECT_TRUE(got7);
    // Unread timer messages do not pile up: one per timer at most.
    SleepMs(60);
    size_t pending = 0;
    // Pumps so SDL queues whatever is due, then counts queued events from SDL_USEREVENT up without
    // removing them. After 60 ms, six periods, at most two may be waiting.
    SDL_PumpEvents();
    pending = size_t(SDL_PeepEvents(nullptr, 64, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT));
    EXPECT_LE(pending, 2u);
    EXPECT_TRUE(handle->KillTimer(4096));
    // Killing a timer that is already gone returns false.
    EXPECT_FALSE(handle->KillTimer(4096));
    // Drains whatever was queued before the kill, so only messages that arrive after it are
    // checked.
    Drain();
    SleepMs(60);
    for (const WindowMessage &message : Drain())
        EXPECT_FALSE(message.type == MessageType::Timer && message.wParam == 4096);
    // The other timer is still running and is killed too, so no timer outlives the test.
    EXPECT_TRUE(handle->KillTimer(7));
}

// An idle loop waits for messages: whatever is already queued, a paint that is due, or an event
// that another thread pushes ends the wait, however long it was allowed to be. (The window system's
// own events may end a wait too, so each step waits until its message shows.)
TEST_F(WindowTest, WaitingEndsWhenAMessageIsQueuedOrArrives)
{
    // Any event may end a WaitMessage, so the lambda waits again until the wanted message has been
    // drained; every Paint matches whatever its wParam.
    const auto waitFor = [](MessageType type, uintptr_t wParam) {
        for (;;) {
            // UINT32_MAX is the longest wait allowed; each wait here ends only because a message
            // arrives.
            WaitMessage(UINT32_MAX);
            for (const WindowMessage &m : Drain())
                if (m.type == type && (type == MessageType::Paint || m.wParam == wParam))
                    return;
        }
    };
    MakeWindow();
    window->Show(ShowCommand::Default);
    // Showing the window makes a paint due, which ends the first wait.
    waitFor(MessageType::Paint, 0);
    // A posted message is already queued, so the wait for it ends at once.
    PostMessage(WindowMessage{window->GetHandle(), MessageType::KeyDown, 'Q', 0});
    waitFor(MessageType::KeyDown, 'Q');
    // The key is pushed after a 20 ms delay from another thread, normally while the main thread is
    // already waiting.
    std::thread pusher([this] {
        SleepMs(20);
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    });
    waitFor(MessageType::KeyDown, 0x1B);
    pusher.join();
}

// The frame pacer's sleep ends for a key that another thread pushes, however long it was allowed to
// be, once a loop takes messages. A mouse move does not end it, nor does input while no loop takes
// messages (PeekMessage found none since the last sleep): such a sleep lasts its whole time. The
// window stays hidden, so the window system adds no events of its own to those.
TEST_F(WindowTest, PacerSleepEndsForInputOnlyWhenALoopTakesMessages)
{
    using Clock = std::chrono::steady_clock;
    MakeWindow();
    Drain();
    std::thread pusher([this] {
        SleepMs(20);
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    });
    // The window system's own events may end a sleep too: sleep again until the key shows.
    for (bool escape = false; !escape;) {
        // An hour in microseconds, the same unit as the 30000 below, which is checked as 30 ms.
        SleepUntilInput(uint64_t(3600) * 1000000);
        for (const WindowMessage &m : Drain())
            escape = escape || (m.type == MessageType::KeyDown && m.wParam == 0x1B);
    }
    pusher.join();

    SDL_Event motion {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = Id();
    motion.motion.x = 10;
    // A mouse move is queued before the sleep, yet the sleep runs its full 30 ms.
    SDL_PushEvent(&motion);
    Clock::time_point start = Clock::now();
    SleepUntilInput(30000);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30)) << "a mouse move";
    Drain();

    // A zero-length sleep with no PeekMessage after it leaves the pacer with no loop taking
    // messages, so the key pushed next does not shorten the sleep that follows.
    SleepUntilInput(0);
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    start = Clock::now();
    SleepUntilInput(30000);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30)) << "no loop takes messages";
    Drain();
}
