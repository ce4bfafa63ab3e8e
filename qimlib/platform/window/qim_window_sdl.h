#pragma once
// Top-level windows over SDL2 and the thread's message queue: SDL events become the window messages
// the engine handles, one message per PeekMessage, never waiting.

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace qim::platform {

class CNativeWindow;

enum class MessageType : uint32_t {
    None,
    Close,
    Destroy,
    ActivateApp, // wParam 1 when the application becomes active, 0 when it goes to the background
    Paint,
    KeyDown, // wParam virtual-key code
    KeyUp,
    SysKeyDown, // keys pressed with Alt held, and F10
    SysKeyUp,
    Timer, // wParam timer id
    MouseMove, // lParam: x in the low 16 bits, y in the high 16 bits (client pixels); wParam key flags
    LButtonDown,
    LButtonUp,
    LButtonDblClk,
    RButtonDown,
    RButtonUp,
    RButtonDblClk,
    MButtonDown,
    MButtonUp,
    MButtonDblClk,
    Quit,
    User, // posted by the program itself
};

struct WindowMessage {
    CNativeWindow *window = nullptr;
    MessageType type = MessageType::None;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Key-state flags of mouse messages.
namespace mk {
constexpr uintptr_t kLButton = 0x0001, kRButton = 0x0002, kShift = 0x0004, kControl = 0x0008, kMButton = 0x0010;
}

inline intptr_t MakeMouseParam(int x, int y)
{
    return intptr_t(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16));
}
inline uint32_t MouseX(intptr_t lParam) { return uint32_t(lParam) & 0xFFFFu; }
inline uint32_t MouseY(intptr_t lParam) { return (uint32_t(lParam) >> 16) & 0xFFFFu; }

// Window style bits.
namespace ws {
constexpr uint32_t kChild = 1u << 0;
constexpr uint32_t kPopup = 1u << 1;
constexpr uint32_t kVisible = 1u << 2;
constexpr uint32_t kCaption = 1u << 3;
constexpr uint32_t kSysMenu = 1u << 4;
constexpr uint32_t kMinimizeBox = 1u << 5;
// A frame the user may drag to any size and maximise (the picture is letterboxed into it).
constexpr uint32_t kSizeBox = 1u << 6;
} // namespace ws

enum class ShowCommand { Hide, Normal, Minimized, Maximized, Show, Default };

using WindowProcedure = intptr_t (*)(CNativeWindow *window, MessageType type, uintptr_t wParam, intptr_t lParam);

struct WindowDesc {
    std::string title;
    int x = 0;
    int y = 0;
    int width = 640;
    int height = 480;
    uint32_t style = ws::kCaption | ws::kSysMenu;
};

// Whether new windows can carry an OpenGL context (the default) or are plain windows (tests that
// draw through the recording device).
void SetOpenGLWindows(bool enabled);
bool OpenGLWindows();

// Size of the desktop of the first display, for centring windows.
bool GetDesktopSize(int &width, int &height);

class CNativeWindow {
public:
    // Creates the window; null (with the reason on stderr when QIM_DEBUG is set) when SDL refuses.
    static std::unique_ptr<CNativeWindow> Create(const WindowDesc &desc, WindowProcedure procedure);
    ~CNativeWindow();
    CNativeWindow(const CNativeWindow &) = delete;
    CNativeWindow &operator=(const CNativeWindow &) = delete;

    SDL_Window *Sdl() const { return window_; }
    bool IsOpenGL() const { return openGL_; }
    WindowProcedure GetProcedure() const { return procedure_; }

    void SetTitle(const std::string &title);
    void Show(ShowCommand command);
    // Delivers a due paint to the procedure at once.
    void Update();
    void SetCapture();
    void ReleaseCapture();
    bool HasFocus() const { return focused_; }
    // Counts the times the window went to the background.
    uint32_t FocusLossCount() const { return focusLosses_; }

    // The size the window was created with (the frame size of the program).
    int Width() const { return width_; }
    int Height() const { return height_; }
    void GetClientSize(int &width, int &height) const;
    void GetDrawableSize(int &width, int &height) const;

    // Covers the whole desktop without borders; the frame is then shown scaled with its aspect kept.
    void EnterFullScreen();
    // The size of the picture the device draws; mouse positions are reported in its pixels.
    void SetFrameSize(int width, int height);
    // Where the frame appears inside the drawable area, in drawable pixels (bottom-left origin as GL counts).
    void GetFrameViewport(int &x, int &y, int &width, int &height) const;
    // Maps a position in window coordinates to frame pixels (may fall outside the frame).
    void WindowToFrame(int wx, int wy, int &fx, int &fy) const;

    // Window timers: a Timer message with the id every `ms` milliseconds; at most one is queued at a time.
    bool SetTimer(uintptr_t id, uint32_t ms);
    bool KillTimer(uintptr_t id);

    // Internal: translation of the window's SDL events.
    void NoteFocus(bool focused);
    void NotePaintDue() { paintDue_ = true; }
    bool TakePaintDue();
    bool PaintDue() const { return paintDue_; }
    uintptr_t ButtonFlags() const { return buttons_; }
    void SetButton(uintptr_t flag, bool down);
    uint32_t SdlId() const { return sdlId_; }

private:
    CNativeWindow() = default;

    SDL_Window *window_ = nullptr;
    uint32_t sdlId_ = 0;
    WindowProcedure procedure_ = nullptr;
    bool openGL_ = false;
    bool sdlStarted_ = false;
    bool focused_ = false;
    bool paintDue_ = false;
    uint32_t focusLosses_ = 0;
    uintptr_t buttons_ = 0;
    int width_ = 0;
    int height_ = 0;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
};

// Takes one message from the queue when there is one (false when empty); never waits.
bool PeekMessage(WindowMessage &out);
// Waits until a message may have come or `timeoutMs` have passed; returns at once when one is
// already waiting. An idle loop waits here instead of sleeping, so input is never left lying.
void WaitMessage(uint32_t timeoutMs);
// Sleeps up to `micros` microseconds but ends as soon as input the loop answers waits (a key, a
// mouse button or wheel, a window event, a posted message): the frame pacer's sleep, so that a key
// pressed just after a frame is not held back until the next refresh. Mouse moves do not end it,
// nor does anything while no loop takes messages (PeekMessage found none since the last sleep).
void SleepUntilInput(uint64_t micros);
// Hands a message to its window's procedure; returns the procedure's result (0 without a window).
intptr_t DispatchMessage(const WindowMessage &message);
// Queues a message behind those already waiting.
void PostMessage(const WindowMessage &message);
void PostQuitMessage(int exitCode);
// Either Shift key is held now (Shift+Tab steps backwards).
bool ShiftKeyDown();
// The window procedure's default answer: validates paints; everything else 0.
intptr_t DefaultWindowProcedure(CNativeWindow *window, MessageType type, uintptr_t wParam, intptr_t lParam);

} // namespace qim::platform
