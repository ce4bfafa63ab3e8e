/*
 * Tests the keyboard side of the platform layer. It covers turning SDL scan codes and key codes
 * into the program's PC-style scan codes and virtual keys, filling the 256-entry key state, and
 * starting and stopping the sound, input and keyboard devices as one group. The device tests share
 * a fixture that opens a small window and swaps in a recording display system only around
 * StartDevices. They compare the log file line by line, and the expected lines show devices
 * destroyed in the reverse of their creation order. The last tests drive focus changes through the
 * window to check how the keyboard loses and regains acquisition.
 */
#include "display_test_support.h"
#include "foundation/qim_log.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_mmdevices.h"
#include "platform/gpu/qim_display_system.h"
#include "platform/window/qim_cursor.h"
#include "platform/window/qim_keyboard.h"
#include "platform/window/qim_keys.h"
#include "test_support.h"

#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>

using namespace qim::platform;

// Each SDL scan code must map to the byte listed beside it, and SDL_SCANCODE_UNKNOWN must give 0.
TEST(Keys, ScanCodesFollowThePcNumbering)
{
    const struct {
        SDL_Scancode sdl;
        uint8_t code;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02},      {SDL_SCANCODE_0, 0x0B},     {SDL_SCANCODE_Q, 0x10},
        {SDL_SCANCODE_A, 0x1E},      {SDL_SCANCODE_Z, 0x2C},      {SDL_SCANCODE_M, 0x32},     {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_F1, 0x3B},     {SDL_SCANCODE_F10, 0x44},    {SDL_SCANCODE_F11, 0x57},   {SDL_SCANCODE_KP_7, 0x47},
        {SDL_SCANCODE_KP_0, 0x52},   {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB},   {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScanCodeFromSdl(c.sdl), c.code) << SDL_GetScancodeName(c.sdl);
}

// The scan code decides the key, not the key code: SDL_SCANCODE_1 paired with SDLK_AMPERSAND still
// gives '1', so a layout that types another character on that key does not change the virtual key.
// Letters come back upper case, as 'X' for SDLK_x.
TEST(Keys, VirtualKeysForTheProgramsKeys)
{
    const struct {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        uint32_t key;
    } cases[] = {
        {SDL_SCANCODE_X, SDLK_x, 'X'},           {SDL_SCANCODE_7, SDLK_7, '7'},
        {SDL_SCANCODE_1, SDLK_AMPERSAND, '1'},   {SDL_SCANCODE_KP_9, SDLK_KP_9, 0x69},
        {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0x6D}, {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 0x6A},
        {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 0x6F}, {SDL_SCANCODE_LEFT, SDLK_LEFT, 0x25},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 0x0D}, {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VirtualKeyFromSdl(c.scancode, c.keycode), c.key) << SDL_GetScancodeName(c.scancode);
}

TEST(Keys, KeyStateSetsBitSevenOfPressedKeys)
{
    // SDL's array is indexed by SDL scan code, one byte per key; only W and keypad 8 are down.
    uint8_t sdl[SDL_NUM_SCANCODES] = {};
    sdl[SDL_SCANCODE_W] = 1;
    sdl[SDL_SCANCODE_KP_8] = 1;
    uint8_t keys[256];
    // Prefilled with 0x55 so the count below proves FillKeyState clears every entry it does not
    // mark, rather than only setting the pressed ones.
    std::memset(keys, 0x55, sizeof keys);
    FillKeyState(sdl, SDL_NUM_SCANCODES, keys);
    int pressed = 0;
    for (uint8_t key : keys)
        pressed += key != 0;
    EXPECT_EQ(pressed, 2);
    // Pressed keys land at their PC scan code (W at 0x11, keypad 8 at 0x48) with only bit 7 set.
    EXPECT_EQ(keys[0x11], 0x80);
    EXPECT_EQ(keys[0x48], 0x80);
}

namespace {

// Fixture for the device tests: each test gets a fresh 320 x 240 window and a temporary directory
// for its log files.
class DevicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = MakeTestWindow(320, 240);
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        // The devices were started with this window's raw pointer, so they are stopped before the
        // window is destroyed. Several tests already call StopDevices, so this second call must be
        // harmless.
        StopDevices();
        window.reset();
    }
    // Simulates focus moving to or from the test window through SDL's own event queue.
    void Focus(bool gained)
    {
        SDL_Event event {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(window->Sdl());
        event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&event);
        WindowMessage message;
        // Drains the queue so the window has handled the focus event before the next ReadKeyboard.
        while (PeekMessage(message)) {
        }
    }

    TempDir dir;
    std::unique_ptr<CNativeWindow> window;
};

// Factory that hands the devices a CRecordingSystem in place of the default display system.
std::unique_ptr<CDisplaySystem> RecordingSystem(CNativeWindow *) { return std::make_unique<CRecordingSystem>(); }

} // namespace

TEST_F(DevicesTest, StartAndStopWriteTheApplicationLogLines)
{
    // The factory is swapped in only around StartDevices and reset to nullptr right after, so
    // later tests get the default factory again.
    SetDisplaySystemFactory(RecordingSystem);
    CLog log(dir.Path("Application_windowed.log").c_str());
    // Started with true, the device kind reads Hal; the tests that pass false see Ref.
    ASSERT_TRUE(StartDevices(window.get(), true, &log));
    SetDisplaySystemFactory(nullptr);
    EXPECT_TRUE(IsDirect3DAvailable());
    EXPECT_EQ(GetDeviceType(), DeviceKind::Hal);
    EXPECT_NE(GetKeyboard(), nullptr);
    EXPECT_NE(GetInputObject(), nullptr);
    StopDevices();
    EXPECT_FALSE(IsDirect3DAvailable());
    EXPECT_EQ(GetKeyboard(), nullptr);
    EXPECT_EQ(GetSoundDevice(), nullptr);
    // The three destroyed lines come in the reverse of the creation order.
    EXPECT_EQ(ReadFile(dir.Path("Application_windowed.log")),
              "Direct Sound creation - successfull.\n"
              "Direct Input creation - successfull.\n"
              "Direct Input Device [Keyboard] creation - successfull.\n"
              "Direct Input Device [Keyboard] destroyed.\n"
              "Direct Input destroyed.\n"
              "Direct Sound destroyed.\n");
}

// A script may hide the cursor; stopping the devices shows it again, and the platform's state says so.
TEST_F(DevicesTest, StoppingShowsTheCursorAgain)
{
    SetDisplaySystemFactory(RecordingSystem);
    ASSERT_TRUE(StartDevices(window.get(), false, nullptr));
    SetDisplaySystemFactory(nullptr);
    qim::platform::SetCursorShown(false);
    ASSERT_FALSE(qim::platform::IsCursorShown());
    StopDevices();
    EXPECT_TRUE(qim::platform::IsCursorShown());
}

TEST_F(DevicesTest, WithoutALogTheDevicesStartAndStopAlike)
{
    SetDisplaySystemFactory(RecordingSystem);
    ASSERT_TRUE(StartDevices(window.get(), false, nullptr));
    SetDisplaySystemFactory(nullptr);
    EXPECT_EQ(GetDeviceType(), DeviceKind::Ref);
    EXPECT_NE(GetKeyboard(), nullptr);
    StopDevices();
    EXPECT_EQ(GetKeyboard(), nullptr);
    EXPECT_EQ(GetInputObject(), nullptr);
    // The device kind outlives StopDevices, so it is put back to Hal for the tests that follow.
    SetDeviceType(DeviceKind::Hal);
}

TEST_F(DevicesTest, NoDisplaySystemMeansNoStart)
{
    // A factory returning an empty pointer makes StartDevices fail before any device is created,
    // so the log stays empty and no keyboard exists.
    SetDisplaySystemFactory([](CNativeWindow *) { return std::unique_ptr<CDisplaySystem>(); });
    CLog log(dir.Path("app.log").c_str());
    EXPECT_FALSE(StartDevices(window.get(), true, &log));
    SetDisplaySystemFactory(nullptr);
    EXPECT_EQ(GetKeyboard(), nullptr);
    StopDevices();
    EXPECT_EQ(ReadFile(dir.Path("app.log")), "");
}

TEST_F(DevicesTest, KeyboardWithoutAWindowFailsItsCooperativeLevel)
{
    SetDisplaySystemFactory(RecordingSystem);
    CLog log(dir.Path("app.log").c_str());
    // With no window, each cooperative-level call fails and is logged, but creation carries on.
    // StartDevices reports false, and StopDevices still destroys all three devices.
    EXPECT_FALSE(StartDevices(nullptr, true, &log));
    SetDisplaySystemFactory(nullptr);
    StopDevices();
    EXPECT_EQ(ReadFile(dir.Path("app.log")),
              "Direct Sound creation - successfull.\n"
              "Direct Sound SetCooperativeLevel - FAILED!\n"
              "Direct Input creation - successfull.\n"
              "Direct Input Device [Keyboard] creation - successfull.\n"
              "Direct Input Device [Keyboard] SetCooperativeLevel - FAILED!\n"
              "Direct Input Device [Keyboard] destroyed.\n"
              "Direct Input destroyed.\n"
              "Direct Sound destroyed.\n");
}

// A machine without a usable audio output: the keyboard still starts, the start fails.
TEST_F(DevicesTest, NoSoundDeviceFailsTheStart)
{
    // Points SDL at a driver name that does not exist so sound creation fails; the dummy driver is
    // restored after StopDevices so later tests get sound again.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SetDisplaySystemFactory(RecordingSystem);
    CLog log(dir.Path("app.log").c_str());
    EXPECT_FALSE(StartDevices(window.get(), true, &log));
    SetDisplaySystemFactory(nullptr);
    EXPECT_EQ(GetSoundDevice(), nullptr);
    EXPECT_NE(GetKeyboard(), nullptr);
    // With no sound device, format calls return kNotInitialized.
    EXPECT_EQ(SetPrimaryFormat(2, 22050, 16), kNotInitialized);
    StopDevices();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // There is no "Direct Sound destroyed" line: only devices that were created are logged as
    // destroyed.
    EXPECT_EQ(ReadFile(dir.Path("app.log")),
              "Direct Sound creation - FAILED!\n"
              "Direct Input creation - successfull.\n"
              "Direct Input Device [Keyboard] creation - successfull.\n"
              "Direct Input Device [Keyboard] destroyed.\n"
              "Direct Input destroyed.\n");
}

TEST_F(DevicesTest, FirstReadAfterReturningFromTheBackgroundSeesNoKeysAndReacquires)
{
    SetDisplaySystemFactory(RecordingSystem);
    ASSERT_TRUE(StartDevices(window.get(), true, nullptr));
    SetDisplaySystemFactory(nullptr);
    Focus(true);
    // The first read with focus acquires the keyboard.
    ReadKeyboard();
    EXPECT_TRUE(GetKeyboard()->IsAcquired());
    Focus(false);
    ReadKeyboard();
    EXPECT_FALSE(GetKeyboard()->IsAcquired()); // lost; cannot be taken back while in the background
    Focus(true);
    // Reading after focus returns re-acquires, and that first read reports every key up, so keys
    // held while in the background are not seen as pressed.
    ReadKeyboard();
    EXPECT_TRUE(GetKeyboard()->IsAcquired());
    for (int code = 0; code < 256; ++code)
        EXPECT_TRUE(IsKeyUp(code));
    // Codes outside 0..255 report not down instead of indexing past the state array.
    EXPECT_FALSE(IsKeyDown(-1));
    EXPECT_FALSE(IsKeyDown(256));
}

// Drives a bare CKeyboardDevice directly, without StartDevices.
TEST(KeyboardDevice, LostInputIsReportedOnceThenNotAcquired)
{
    auto window = MakeTestWindow(64, 64);
    ASSERT_TRUE(window);
    CKeyboardDevice keyboard;
    uint8_t keys[256];
    // Acquire before SetCooperativeLevel has no window to bind to.
    EXPECT_EQ(keyboard.Acquire(), KeyboardResult::InvalidWindow);
    EXPECT_EQ(keyboard.GetState(keys), KeyboardResult::NotAcquired);
    ASSERT_EQ(keyboard.SetCooperativeLevel(window.get()), KeyboardResult::Ok);
    ASSERT_EQ(keyboard.Acquire(), KeyboardResult::Ok);
    EXPECT_EQ(keyboard.GetState(keys), KeyboardResult::Ok);
    window->NoteFocus(true);
    window->NoteFocus(false);
    // The first read after focus is lost reports InputLost once; later reads report NotAcquired
    // until Acquire succeeds.
    EXPECT_EQ(keyboard.GetState(keys), KeyboardResult::InputLost);
    EXPECT_EQ(keyboard.GetState(keys), KeyboardResult::NotAcquired);
    // Acquire fails while the window lacks focus and succeeds once it has focus again.
    EXPECT_EQ(keyboard.Acquire(), KeyboardResult::OtherApplicationHasPriority);
    window->NoteFocus(true);
    EXPECT_EQ(keyboard.Acquire(), KeyboardResult::Ok);
    EXPECT_EQ(keyboard.GetState(keys), KeyboardResult::Ok);
}
