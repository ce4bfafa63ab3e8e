// On a real X server: input made by xdotool reaches the window procedure and the keyboard state, and
// presented frames appear on the screen the right way up, windowed and full screen.
#include "display_test_support.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_mmdevices.h"
#include "frame/qim_surface_image.h"
#include "frame/qim_window.h"
#include "platform/system/qim_clock.h"
#include "test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// The process environment, passed on to spawned tools so they reach the same X display.
extern char **environ;

using namespace qim::platform;

namespace {

// Every message the window procedure receives, in arrival order. It is cleared before each test,
// so Has and Find see only that test's input.
std::vector<WindowMessage> g_messages;

// Records the message and returns 0 for every type.
intptr_t Procedure(CNativeWindow *window, MessageType type, uintptr_t wParam, intptr_t lParam)
{
    g_messages.push_back(WindowMessage{window, type, wParam, lParam});
    return 0;
}

// Runs an external tool found through PATH and waits for it. The result is its exit code, or -1
// when it could not start or did not exit normally. The pointers into args stay valid because args
// is a by-value copy that lives until the call returns.
int RunProgram(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Pumps messages for up to `ms` milliseconds or until `done` holds.
template <class Done>
bool PumpUntil(uint32_t ms, Done done)
{
    const uint32_t start = TimeMs();
    // Unsigned subtraction keeps the elapsed time right even if the millisecond counter wraps
    // between the two readings.
    while (TimeMs() - start < ms) {
        WindowMessage message;
        while (PeekMessage(message))
            DispatchMessage(message);
        if (done())
            return true;
        SleepMs(10);
    }
    // One last check after the time runs out, so a condition met during the final sleep still
    // counts.
    return done();
}

// The default wParam of all bits set means any wParam matches.
bool Has(MessageType type, uintptr_t wParam = ~uintptr_t(0))
{
    for (const WindowMessage &m : g_messages)
        if (m.type == type && (wParam == ~uintptr_t(0) || m.wParam == wParam))
            return true;
    return false;
}

// Returns the first matching message, or null. The pointer stays good only until g_messages next
// grows.
const WindowMessage *Find(MessageType type)
{
    for (const WindowMessage &m : g_messages)
        if (m.type == type)
            return &m;
    return nullptr;
}

// Top half red, bottom half blue.
CImage Halves(uint32_t width, uint32_t height)
{
    // Rows from height/2 down turn blue: for 600 rows, rows 0 to 299 stay red and rows 300 to 599
    // are blue.
    CImage image(width, height, 0xFFFF0000);
    for (uint32_t y = height / 2; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.Set(x, y, 0xFF0000FF);
    return image;
}

CImage ScreenShot(const TempDir &dir)
{
    CImage screen;
    const std::string path = dir.Path("screen.png");
    // Captures the whole root window into a PNG in the test's temporary folder and loads it back.
    EXPECT_EQ(RunProgram({"import", "-window", "root", path}), 0);
    EXPECT_TRUE(LoadImageFile(path, screen));
    return screen;
}

class XServerTest : public ::testing::Test {
protected:
    void SetUp() override { g_messages.clear(); }
    void TearDown() override
    {
        // The world holding the device goes first, then the devices, then the window whose handle
        // both were made on.
        world.reset();
        StopDevices();
        window.reset();
    }
    void Open(bool fullScreen)
    {
        window = OpenMainWindow("QIME2E", 800, 600, fullScreen, Procedure, nullptr);
        ASSERT_TRUE(window);
        ASSERT_TRUE(StartDevices(window->GetHandle(), true, nullptr));
        std::unique_ptr<C3DDevice> device =
            fullScreen ? std::make_unique<C3DDevice>(window->GetHandle(), 800, 600, 16, nullptr)
                       : std::make_unique<C3DDevice>(window->GetHandle(), nullptr);
        ASSERT_TRUE(device->IsCreated());
        world = std::make_unique<CTestWorld>(std::move(device), 800, 600);
        if (!fullScreen) {
            window->Show(ShowCommand::Default);
            window->Update();
        }
        // Tests start only once the window reports activation with wParam 1, so synthetic input is
        // not sent to an inactive window.
        ASSERT_TRUE(PumpUntil(3000, [] { return Has(MessageType::ActivateApp, 1); })) << "the window never got the focus";
    }
    void PresentHalves()
    {
        WriteBmp(dir.Path("HALVES.BMP"), Halves(800, 600));
        CSurfaceImage image(world.get(), dir.Path("HALVES.BMP"));
        C3DDevice *device = world->GetDevice();
        ASSERT_TRUE(device->CopyToBackBuffer(&image));
        ASSERT_EQ(device->Present(), Result::Ok);
        // Pumps for 200 ms with a condition that never holds, giving the presented frame time to
        // reach the screen.
        PumpUntil(200, [] { return false; });
    }
    // Screen position of a point of the window's client area (there is no window manager).
    std::vector<std::string> ScreenPoint(int cx, int cy) const
    {
        int x = 0, y = 0;
        SDL_GetWindowPosition(window->GetHandle()->Sdl(), &x, &y);
        return {std::to_string(x + cx), std::to_string(y + cy)};
    }

    TempDir dir;
    std::unique_ptr<CWindow> window;
    std::unique_ptr<CTestWorld> world;
};

} // namespace

TEST_F(XServerTest, MouseAndKeysFromTheXServerReachTheProcedureAndTheKeyboardState)
{
    Open(false);
    const std::vector<std::string> at = ScreenPoint(100, 50);
    ASSERT_EQ(RunProgram({"xdotool", "mousemove", at[0], at[1], "click", "1"}), 0);
    ASSERT_TRUE(PumpUntil(3000, [] { return Has(MessageType::LButtonUp); }));
    const WindowMessage *down = Find(MessageType::LButtonDown);
    ASSERT_NE(down, nullptr);
    // The click at client point (100, 50) must come back in client coordinates, not screen ones.
    EXPECT_EQ(MouseX(down->lParam), 100u);
    EXPECT_EQ(MouseY(down->lParam), 50u);
    EXPECT_TRUE(Has(MessageType::MouseMove));

    ASSERT_EQ(RunProgram({"xdotool", "keydown", "w"}), 0);
    ASSERT_TRUE(PumpUntil(3000, [] { return Has(MessageType::KeyDown, 'W'); }));
    ReadKeyboard();
    EXPECT_TRUE(IsKeyDown(0x11));
    ASSERT_EQ(RunProgram({"xdotool", "keyup", "w"}), 0);
    ASSERT_TRUE(PumpUntil(3000, [] { return Has(MessageType::KeyUp, 'W'); }));
    ReadKeyboard();
    EXPECT_TRUE(IsKeyUp(0x11));

    ASSERT_EQ(RunProgram({"xdotool", "key", "Escape", "KP_8", "F1"}), 0);
    // Waits for a KeyUp with code 0x70 before checking the other codes.
    ASSERT_TRUE(PumpUntil(3000, [] { return Has(MessageType::KeyUp, 0x70); }));
    EXPECT_TRUE(Has(MessageType::KeyDown, 0x1B));
    EXPECT_TRUE(Has(MessageType::KeyDown, 0x68) || Has(MessageType::KeyDown, 0x26)); // keypad 8 (or Up without NumLock)
}

TEST_F(XServerTest, WindowedFrameAppearsUprightInTheCentredWindow)
{
    Open(false);
    PresentHalves();
    const CImage screen = ScreenShot(dir);
    ASSERT_EQ(screen.Width(), 1024u);
    // The window is centred: its client area starts at (112, 84) without a window manager.
    int x = 0, y = 0;
    SDL_GetWindowPosition(window->GetHandle()->Sdl(), &x, &y);
    // Ten rows from the top must be red and ten from the bottom blue; an upside-down frame would
    // swap them.
    EXPECT_EQ(screen.At(uint32_t(x + 400), uint32_t(y + 10)), 0xFFFF0000u);
    EXPECT_EQ(screen.At(uint32_t(x + 400), uint32_t(y + 590)), 0xFF0000FFu);
}

TEST_F(XServerTest, FullScreenFrameFillsTheDesktopUpright)
{
    Open(true);
    PresentHalves();
    const CImage screen = ScreenShot(dir);
    ASSERT_EQ(screen.Width(), 1024u);
    ASSERT_EQ(screen.Height(), 768u);
    // 800 x 600 scaled to 1024 x 768: the same aspect, so no bars.
    EXPECT_EQ(screen.At(512, 5), 0xFFFF0000u);
    EXPECT_EQ(screen.At(512, 762), 0xFF0000FFu);
    EXPECT_EQ(screen.At(2, 380), 0xFFFF0000u);
    // A click in the middle of the screen is the middle of the frame.
    ASSERT_EQ(RunProgram({"xdotool", "mousemove", "512", "384", "click", "1"}), 0);
    ASSERT_TRUE(PumpUntil(3000, [] { return Has(MessageType::LButtonDown); }));
    const WindowMessage *down = Find(MessageType::LButtonDown);
    // Screen (512, 384) divided by 1.28 is (400, 300) in the frame, allowing one pixel of
    // rounding.
    EXPECT_NEAR(int(MouseX(down->lParam)), 400, 1);
    EXPECT_NEAR(int(MouseY(down->lParam)), 300, 1);
}
