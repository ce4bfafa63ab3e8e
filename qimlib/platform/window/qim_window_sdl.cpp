/*
 * Turns SDL2 events into window messages and keeps the one message queue that all windows share.
 * PeekMessage pulls SDL events only while that queue is empty and passes each to Translate.
 * Translate finds the target CNativeWindow in the live-window list and queues key, mouse, focus,
 * close and timer messages, with mouse positions mapped through the letterbox into frame pixels.
 * Paints are never queued: each window keeps a flag, and paints are handed out only when nothing
 * else waits. Timers fire on SDL's timer thread and reach the loop as a registered user event, and
 * SleepUntilInput looks at whether PeekMessage last came up empty.
 */
#include "platform/window/qim_window_sdl.h"

#include "platform/system/qim_clock.h"
#include "platform/system/qim_message_sink.h"
#include "platform/window/qim_gamepad.h"
#include "platform/window/qim_keys.h"
#include "platform/window/qim_letterbox.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace qim::platform {
namespace {

// Read only in Create, so changing it leaves existing windows as they are.
bool g_openGLWindows = true;
// Live windows in creation order; the front one takes SDL_QUIT and gamepad keys, and
// DispatchMessage drops messages whose window is no longer listed.
std::vector<CNativeWindow *> g_windows;
// FIFO of translated and posted messages; a window's destructor removes its own entries.
std::deque<WindowMessage> g_queue;
// User event type registered by the first Create; while it is 0, SetTimer refuses and Translate
// skips the timer check.
uint32_t g_timerEvent = 0;
// PeekMessage found nothing since the last SleepUntilInput: a loop takes the messages, so input
// that comes is its to answer.
bool g_drained = false;

// `queued` is true from a successful push of the timer event until Translate takes it, so a slow
// loop holds at most one pending Timer message per timer.
struct TimerRecord {
    uint32_t windowId = 0;
    uintptr_t id = 0;
    SDL_TimerID sdlTimer = 0;
    bool queued = false;
};
// Timer callbacks run on SDL's timer thread; they find their record by serial under this lock, so a
// killed timer's late callback finds nothing. The records are never destroyed: when a library calls
// exit() mid-frame (Xlib does when the display goes), the timer thread still runs while statics go.
std::mutex g_timerMutex;
std::map<int32_t, TimerRecord> &g_timers = *new std::map<int32_t, TimerRecord>;
// Only ever incremented under g_timerMutex; each SetTimer takes the next serial, and that serial,
// not a pointer, travels through the SDL timer's parameter.
int32_t g_lastSerial = 0;

// Prints the SDL error whenever QIM_DEBUG is set to any value; otherwise it is silent.
void DebugLine(const char *what)
{
    if (std::getenv("QIM_DEBUG"))
        std::fprintf(stderr, "%s: %s\n", what, SDL_GetError());
}

// Installed as the desktop message box while at least one window exists; it has no parent window.
void SdlMessageBox(const char *caption, const char *text)
{
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, caption, text, nullptr);
}

// Linear search by SDL id; null for events of windows that are not ours or already destroyed, and
// every caller ignores such events.
CNativeWindow *FindWindow(uint32_t sdlId)
{
    for (CNativeWindow *window : g_windows)
        if (window->SdlId() == sdlId)
            return window;
    return nullptr;
}

// Runs on SDL's timer thread. Returning the interval keeps the SDL timer periodic, and returning 0
// ends a timer whose record is gone. `queued` is set only when SDL_PushEvent reports success, so a
// failed push is tried again on the next tick.
Uint32 TimerCallback(Uint32 interval, void *param)
{
    const auto serial = int32_t(reinterpret_cast<intptr_t>(param));
    std::lock_guard<std::mutex> lock(g_timerMutex);
    auto it = g_timers.find(serial);
    if (it == g_timers.end())
        return 0;
    if (!it->second.queued) {
        SDL_Event event {};
        event.type = g_timerEvent;
        event.user.code = serial;
        if (SDL_PushEvent(&event) > 0)
            it->second.queued = true;
    }
    return interval;
}

// With `all` set, every timer of the window goes regardless of id. SDL_RemoveTimer runs after the
// lock is released; a callback already under way then finds no record and returns 0.
void RemoveTimers(uint32_t windowId, bool all, uintptr_t id)
{
    std::vector<SDL_TimerID> stopped;
    {
        std::lock_guard<std::mutex> lock(g_timerMutex);
        for (auto it = g_timers.begin(); it != g_timers.end();) {
            if (it->second.windowId == windowId && (all || it->second.id == id)) {
                stopped.push_back(it->second.sdlTimer);
                it = g_timers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (SDL_TimerID timer : stopped)
        SDL_RemoveTimer(timer);
}

// Tracked mouse buttons plus the live modifier state: the left button held with Shift gives 0x0001
// | 0x0004 = 0x0005.
uintptr_t KeyFlags(const CNativeWindow &window)
{
    uintptr_t flags = window.ButtonFlags();
    const SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT)
        flags |= mk::kShift;
    if (mod & KMOD_CTRL)
        flags |= mk::kControl;
    return flags;
}

void Queue(CNativeWindow *window, MessageType type, uintptr_t wParam = 0, intptr_t lParam = 0)
{
    g_queue.push_back(WindowMessage{window, type, wParam, lParam});
}

// X buttons and any others are ignored. The button flag is updated before KeyFlags runs, so a down
// message carries its own button's flag and an up message does not.
void TranslateMouseButton(const SDL_MouseButtonEvent &event, bool down)
{
    CNativeWindow *window = FindWindow(event.windowID);
    if (!window)
        return;
    MessageType downType, upType, doubleType;
    uintptr_t flag;
    switch (event.button) {
    case SDL_BUTTON_LEFT:
        downType = MessageType::LButtonDown, upType = MessageType::LButtonUp, doubleType = MessageType::LButtonDblClk;
        flag = mk::kLButton;
        break;
    case SDL_BUTTON_RIGHT:
        downType = MessageType::RButtonDown, upType = MessageType::RButtonUp, doubleType = MessageType::RButtonDblClk;
        flag = mk::kRButton;
        break;
    case SDL_BUTTON_MIDDLE:
        downType = MessageType::MButtonDown, upType = MessageType::MButtonUp, doubleType = MessageType::MButtonDblClk;
        flag = mk::kMButton;
        break;
    default:
        return;
    }
    window->SetButton(flag, down);
    int fx, fy;
    window->WindowToFrame(event.x, event.y, fx, fy);
    // Every second press of a series is the double click, as with a double-click window class.
    const MessageType type = !down ? upType : (event.clicks >= 2 && event.clicks % 2 == 0) ? doubleType : downType;
    Queue(window, type, KeyFlags(*window), MakeMouseParam(fx, fy));
}

// Keys with no virtual-key code are dropped.
void TranslateKey(const SDL_KeyboardEvent &event, bool down)
{
    CNativeWindow *window = FindWindow(event.windowID);
    if (!window)
        return;
    const uint32_t key = VirtualKeyFromSdl(event.keysym.scancode, event.keysym.sym);
    if (key == 0)
        return;
    // A key counts as a system key when Alt is held, or when it is the menu key or F10 itself.
    const bool system = (event.keysym.mod & KMOD_ALT) || key == vk::kMenu || key == vk::kF10;
    const uint8_t scan = ScanCodeFromSdl(event.keysym.scancode);
    // Repeat count 1, scan code, extended-key bit, previous state, transition state.
    intptr_t lParam = 1 | (intptr_t(scan & 0x7F) << 16) | ((scan & 0x80) ? (intptr_t(1) << 24) : 0);
    // Bit 30 is set on a release and on an auto-repeat, since the key was already down then.
    if (!down || event.repeat)
        lParam |= intptr_t(1) << 30;
    if (!down)
        lParam |= intptr_t(1) << 31;
    const MessageType type = system ? (down ? MessageType::SysKeyDown : MessageType::SysKeyUp)
                                    : (down ? MessageType::KeyDown : MessageType::KeyUp);
    Queue(window, type, key, lParam);
}

void Translate(const SDL_Event &event)
{
    // The timer type is only known at run time, so it is tested before the switch rather than
    // taken as a case label.
    if (g_timerEvent != 0 && event.type == g_timerEvent) {
        TimerRecord record;
        {
            std::lock_guard<std::mutex> lock(g_timerMutex);
            auto it = g_timers.find(event.user.code);
            if (it == g_timers.end())
                return;
            // Cleared before the Timer message is queued, so the callback can push the next tick.
            // The record is copied out and used after the lock is released.
            it->second.queued = false;
            record = it->second;
        }
        if (CNativeWindow *window = FindWindow(record.windowId))
            Queue(window, MessageType::Timer, record.id);
        return;
    }
    switch (event.type) {
    case SDL_QUIT:
        // A termination request: the main window is asked to close.
        if (!g_windows.empty())
            Queue(g_windows.front(), MessageType::Close);
        else
            Queue(nullptr, MessageType::Quit);
        break;
    // Shown, exposed and resize only set the paint flag, so a burst of them becomes one paint that
    // PeekMessage hands out when the queue is empty.
    case SDL_WINDOWEVENT: {
        CNativeWindow *window = FindWindow(event.window.windowID);
        if (!window)
            break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            window->NotePaintDue();
            break;
        // NoteFocus runs before the message is queued, so HasFocus already answers for the new
        // state when the message is handled.
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            window->NoteFocus(true);
            Queue(window, MessageType::ActivateApp, 1);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            window->NoteFocus(false);
            Queue(window, MessageType::ActivateApp, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Queue(window, MessageType::Close);
            break;
        default:
            break;
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key, event.type == SDL_KEYDOWN);
        break;
    // Buttons in wParam come from the tracked state, not from the motion event.
    case SDL_MOUSEMOTION: {
        CNativeWindow *window = FindWindow(event.motion.windowID);
        if (!window)
            break;
        int fx, fy;
        window->WindowToFrame(event.motion.x, event.motion.y, fx, fy);
        Queue(window, MessageType::MouseMove, KeyFlags(*window), MakeMouseParam(fx, fy));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateMouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    // Gamepad key messages carry no scan code: a press has lParam 1 and a release has bits 0, 30
    // and 31 set.
    default: {
        // A gamepad speaks through the keys a keyboard has for the same thing.
        uint32_t key = 0;
        bool down = false;
        if (!g_windows.empty() && TranslateGamepad(event, key, down))
            Queue(g_windows.front(), down ? MessageType::KeyDown : MessageType::KeyUp, key,
                  down ? 1 : intptr_t(1) | (intptr_t(1) << 30) | (intptr_t(1) << 31));
        break;
    }
    }
}

} // namespace

// Takes effect for windows created afterwards.
void SetOpenGLWindows(bool enabled) { g_openGLWindows = enabled; }
bool OpenGLWindows() { return g_openGLWindows; }

namespace {

// The desktop's size is asked just before a window opens: the video system started for it stays
// up for that window instead of being stopped and started again (tens of ms on X11).
class CVideoHold {
public:
    // Holds one reference on SDL's video subsystem. Take does nothing while a reference is held,
    // and Release gives it up only if one was taken.
    CVideoHold() = default;
    CVideoHold(const CVideoHold &) = delete;
    CVideoHold &operator=(const CVideoHold &) = delete;
    ~CVideoHold() { Release(); }
    bool Take()
    {
        if (!held_)
            held_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        return held_;
    }
    void Release()
    {
        if (held_)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        held_ = false;
    }

private:
    bool held_ = false;
};

// Static, so any hold still taken is released at exit.
CVideoHold g_videoHold;

} // namespace

// Reports the first display only; width and height stay 0 when video cannot start or SDL cannot
// answer.
bool GetDesktopSize(int &width, int &height)
{
    width = height = 0;
    if (!g_videoHold.Take())
        return false;
    SDL_DisplayMode mode {};
    const bool ok = SDL_GetDesktopDisplayMode(0, &mode) == 0;
    if (ok) {
        width = mode.w;
        height = mode.h;
    }
    return ok;
}

std::unique_ptr<CNativeWindow> CNativeWindow::Create(const WindowDesc &desc, WindowProcedure procedure)
{
    // Closing the last window then yields a window close event rather than SDL_QUIT.
    SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
    // The click that focuses a window is also delivered as a mouse click.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL counts subsystem starts, so video is started here before the desktop-size hold is
    // released; the count never falls to zero in between.
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0;
    g_videoHold.Release();
    if (!started) {
        DebugLine("SDL video");
        return nullptr;
    }
    std::unique_ptr<CNativeWindow> window(new CNativeWindow);
    // Set at once, so that when window creation fails below, destroying the half-made object still
    // releases the subsystems started here.
    window->sdlStarted_ = true;
    if (g_timerEvent == 0) {
        const Uint32 type = SDL_RegisterEvents(1);
        // SDL_RegisterEvents answers (Uint32)-1 when no type is left; 0 then keeps timers off.
        g_timerEvent = type == Uint32(-1) ? 0 : type;
    }
    StartGamepads();
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (!(desc.style & ws::kVisible))
        flags |= SDL_WINDOW_HIDDEN;
    // Popup takes precedence: a popup with the size-box bit stays borderless and not resizable.
    if (desc.style & ws::kPopup)
        flags |= SDL_WINDOW_BORDERLESS;
    else if (desc.style & ws::kSizeBox)
        flags |= SDL_WINDOW_RESIZABLE;
    window->openGL_ = g_openGLWindows;
    if (window->openGL_) {
        flags |= SDL_WINDOW_OPENGL;
        // The visual is chosen when the window is made, so the context's needs are set here.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        // Frames are drawn into the device's own targets (with their depth and stencil) and copied
        // here, so the window needs colour alone.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    }
    // Zero or negative sizes become 1, and width_ and height_ keep the adjusted values.
    const int width = std::max(desc.width, 1), height = std::max(desc.height, 1);
    window->window_ = SDL_CreateWindow(desc.title.c_str(), desc.x, desc.y, width, height, flags);
    if (!window->window_) {
        DebugLine("SDL window");
        return nullptr;
    }
    window->sdlId_ = SDL_GetWindowID(window->window_);
    window->procedure_ = procedure;
    window->width_ = width;
    window->height_ = height;
    window->focused_ = (SDL_GetWindowFlags(window->window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
    // A hidden window has nothing to paint until Show or a shown event marks it.
    window->paintDue_ = (desc.style & ws::kVisible) != 0;
    // The first window created becomes the front of the list, which SDL_QUIT and gamepad input are
    // sent to.
    g_windows.push_back(window.get());
    SetDesktopMessageBox(&SdlMessageBox);
    SDL_SetCursor(SDL_GetDefaultCursor());
    return window;
}

// Timers go first so no late tick names this window. Queued messages are purged so DispatchMessage
// cannot reach freed memory. Each window gives back the one subsystem start its Create made.
CNativeWindow::~CNativeWindow()
{
    if (window_) {
        RemoveTimers(sdlId_, true, 0);
        g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), this), g_windows.end());
        g_queue.erase(std::remove_if(g_queue.begin(), g_queue.end(),
                                     [this](const WindowMessage &m) { return m.window == this; }),
                      g_queue.end());
        SDL_DestroyWindow(window_);
        if (g_windows.empty()) {
            SetDesktopMessageBox(nullptr);
            StopGamepads();
        }
    }
    if (sdlStarted_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
}

void CNativeWindow::SetTitle(const std::string &title) { SDL_SetWindowTitle(window_, title.c_str()); }

// Hide returns early; every other command marks a paint due.
void CNativeWindow::Show(ShowCommand command)
{
    switch (command) {
    case ShowCommand::Hide:
        SDL_HideWindow(window_);
        return;
    case ShowCommand::Minimized:
        SDL_ShowWindow(window_);
        SDL_MinimizeWindow(window_);
        break;
    case ShowCommand::Maximized:
        SDL_ShowWindow(window_);
        SDL_MaximizeWindow(window_);
        break;
    default:
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        break;
    }
    paintDue_ = true;
}

void CNativeWindow::Update()
{
    // The flag is taken even when the window is hidden, so a paint due while hidden is dropped.
    if (!TakePaintDue() || !(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN))
        return;
    if (procedure_)
        procedure_(this, MessageType::Paint, 0, 0);
}

void CNativeWindow::SetCapture() { SDL_CaptureMouse(SDL_TRUE); }
void CNativeWindow::ReleaseCapture() { SDL_CaptureMouse(SDL_FALSE); }

void CNativeWindow::GetClientSize(int &width, int &height) const { SDL_GetWindowSize(window_, &width, &height); }

// For an OpenGL window on a HiDPI display the drawable can hold more pixels than the window size
// in points.
void CNativeWindow::GetDrawableSize(int &width, int &height) const
{
    if (openGL_)
        SDL_GL_GetDrawableSize(window_, &width, &height);
    else
        SDL_GetWindowSize(window_, &width, &height);
}

// A borderless window is stretched over the display's bounds instead of switching the display
// mode. A failed display lookup falls back to display 0, and if its bounds cannot be read nothing
// changes.
void CNativeWindow::EnterFullScreen()
{
    SDL_Rect bounds {};
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    if (SDL_GetDisplayBounds(display, &bounds) != 0)
        return;
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    paintDue_ = true;
}

// A zero or negative size turns the frame mapping off: WindowToFrame then returns window
// coordinates unchanged.
void CNativeWindow::SetFrameSize(int width, int height)
{
    frameWidth_ = width;
    frameHeight_ = height;
}

// Letterbox gives its box from the top left of the drawable area; with an even split such as
// 1920x1200 around 640x480 (x 160, y 0), flipping it to the bottom-left origin gives the same
// values.
void CNativeWindow::GetFrameViewport(int &x, int &y, int &width, int &height) const
{
    int dw = 0, dh = 0;
    GetDrawableSize(dw, dh);
    const LetterboxRect box = Letterbox(dw, dh, frameWidth_, frameHeight_);
    x = box.x;
    y = box.y;
    width = box.width;
    height = box.height;
}

void CNativeWindow::WindowToFrame(int wx, int wy, int &fx, int &fy) const
{
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    GetDrawableSize(dw, dh);
    // The window size is only a guard here; a drawable size of 0 is handled by Letterbox and
    // AreaToFrame.
    if (ww <= 0 || wh <= 0 || frameWidth_ <= 0 || frameHeight_ <= 0) {
        fx = wx;
        fy = wy;
        return;
    }
    // Window points to drawable pixels (more of them on a HiDPI display), then through the letterbox.
    AreaToFrame(Letterbox(dw, dh, frameWidth_, frameHeight_), frameWidth_, frameHeight_, double(wx) * dw / ww,
                double(wy) * dh / wh, fx, fy);
}

// An existing timer with the same id on this window is replaced. Intervals below 10 ms, 0
// included, become 10. The lock is held across SDL_AddTimer, so an early callback waits until the
// record is complete.
bool CNativeWindow::SetTimer(uintptr_t id, uint32_t ms)
{
    if (g_timerEvent == 0)
        return false;
    RemoveTimers(sdlId_, false, id);
    std::lock_guard<std::mutex> lock(g_timerMutex);
    const int32_t serial = ++g_lastSerial;
    TimerRecord &record = g_timers[serial];
    record.windowId = sdlId_;
    record.id = id;
    record.sdlTimer = SDL_AddTimer(std::max<uint32_t>(ms, 10), TimerCallback, reinterpret_cast<void *>(intptr_t(serial)));
    if (record.sdlTimer == 0) {
        g_timers.erase(serial);
        return false;
    }
    return true;
}

// Answers whether a timer with this id existed on this window; removal happens either way.
bool CNativeWindow::KillTimer(uintptr_t id)
{
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(g_timerMutex);
        for (const auto &entry : g_timers)
            found = found || (entry.second.windowId == sdlId_ && entry.second.id == id);
    }
    RemoveTimers(sdlId_, false, id);
    return found;
}

// Only a change from focused to unfocused counts, so repeated lost-focus events add one loss at
// most.
void CNativeWindow::NoteFocus(bool focused)
{
    if (focused_ && !focused)
        ++focusLosses_;
    focused_ = focused;
}

// Reads and clears the flag in one step; both PeekMessage and Update take paints this way.
bool CNativeWindow::TakePaintDue()
{
    const bool due = paintDue_;
    paintDue_ = false;
    return due;
}

void CNativeWindow::SetButton(uintptr_t flag, bool down)
{
    if (down)
        buttons_ |= flag;
    else
        buttons_ &= ~flag;
}

// SDL is polled only while the queue is empty, and polling stops at the first event that yields a
// message, so the rest stay in SDL's queue. A stopped event subsystem is never polled. One paint
// is handed out per call, to the earliest-created window with one due. g_drained is set only when
// the call returns nothing.
bool PeekMessage(WindowMessage &out)
{
    if (g_queue.empty()) {
        SDL_Event event;
        while (g_queue.empty() && SDL_WasInit(SDL_INIT_EVENTS) && SDL_PollEvent(&event))
            Translate(event);
    }
    if (!g_queue.empty()) {
        out = g_queue.front();
        g_queue.pop_front();
        return true;
    }
    // Paints come last, when nothing else waits.
    for (CNativeWindow *window : g_windows)
        if (window->TakePaintDue()) {
            out = WindowMessage{window, MessageType::Paint, 0, 0};
            return true;
        }
    g_drained = true;
    return false;
}

// Returns at once when a message or a paint waits. Without the event subsystem it sleeps the whole
// timeout, and longer timeouts are clamped to INT32_MAX for SDL.
void WaitMessage(uint32_t timeoutMs)
{
    if (!g_queue.empty())
        return;
    for (const CNativeWindow *window : g_windows)
        if (window->PaintDue())
            return;
    if (!SDL_WasInit(SDL_INIT_EVENTS)) {
        SleepMs(timeoutMs);
        return;
    }
    // Without an event to fill, SDL leaves what came in the queue for PeekMessage.
    SDL_WaitEventTimeout(nullptr, int(std::min<uint32_t>(timeoutMs, INT32_MAX)));
}

namespace {

// How often a sleep looks for input: the longest a key may wait.
constexpr std::chrono::microseconds kInputPollSlice{2000};

// The range from mouse button down to mouse wheel leaves out SDL_MOUSEMOTION, which comes before
// it, so moves do not count as input. Controller events and timer ticks do count.
bool InputWaiting()
{
    if (!g_queue.empty())
        return true;
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_QUIT, SDL_QUIT) || SDL_HasEvents(SDL_WINDOWEVENT, SDL_WINDOWEVENT) ||
           SDL_HasEvents(SDL_KEYDOWN, SDL_KEYUP) || SDL_HasEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEWHEEL) ||
           SDL_HasEvents(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONUP) ||
           (g_timerEvent != 0 && SDL_HasEvents(g_timerEvent, g_timerEvent));
}

} // namespace

// Example: a 16000 µs sleep with a key pressed after 5 ms ends about 2 ms later at most. When
// PeekMessage did not come up empty since the last sleep, the full time is slept.
void SleepUntilInput(uint64_t micros)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::microseconds(micros);
    // A program that takes no messages would find the same old input waiting every time.
    const bool answered = g_drained;
    g_drained = false;
    if (!answered || !SDL_WasInit(SDL_INIT_EVENTS)) {
        std::this_thread::sleep_until(end);
        return;
    }
    while (!InputWaiting()) {
        const Clock::time_point now = Clock::now();
        if (now >= end)
            return;
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kInputPollSlice));
    }
}

intptr_t DispatchMessage(const WindowMessage &message)
{
    // Quit messages and any others with no window are dropped and answer 0.
    if (!message.window)
        return 0;
    // A window destroyed after its message was taken is no longer listed, so the message is
    // dropped.
    if (std::find(g_windows.begin(), g_windows.end(), message.window) == g_windows.end())
        return 0;
    WindowProcedure procedure = message.window->GetProcedure();
    if (!procedure)
        return DefaultWindowProcedure(message.window, message.type, message.wParam, message.lParam);
    return procedure(message.window, message.type, message.wParam, message.lParam);
}

void PostMessage(const WindowMessage &message) { g_queue.push_back(message); }

bool ShiftKeyDown() { return SDL_WasInit(SDL_INIT_VIDEO) && (SDL_GetModState() & KMOD_SHIFT) != 0; }

// The exit code travels in wParam; negative codes wrap in the unsigned type.
void PostQuitMessage(int exitCode) { g_queue.push_back(WindowMessage{nullptr, MessageType::Quit, uintptr_t(exitCode), 0}); }

intptr_t DefaultWindowProcedure(CNativeWindow *, MessageType, uintptr_t, intptr_t) { return 0; }

} // namespace qim::platform
