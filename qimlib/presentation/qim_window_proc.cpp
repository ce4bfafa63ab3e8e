// The main window's procedure: every message first to the world, then to the current scene.
#include "presentation/qim_runtime.h"

#include "foundation/qim_inifile.h"
#include "foundation/qim_log.h"
#include "objects2d/qim_buttonsmanager.h"
#include "platform/files/qim_fs.h"
#include "platform/window/qim_keys.h"
#include "presentation/qim_application.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_live_reload.h"
#include "presentation/qim_world.h"

#include <cstdio>

using namespace qim::platform;

namespace {

// Writes the observer's position and rotation into the OBSERVER section of the configuration. It
// does nothing when there is no configuration or no world yet.
void SaveObserver(const CWorld *world)
{
    CIniFile *configuration = GetConfiguration();
    if (!configuration || !world)
        return;
    configuration->WriteVector("OBSERVER", "OBSERVER_POS", world->GetObserverPosition());
    configuration->WriteVector("OBSERVER", "OBSERVER_ROT", world->GetObserverRotation());
}

// Draws a frame as a paint message does.
void Repaint(CWorld *world)
{
    world->BeginFrame();
    // In the flash phase BeginFrame only clears and begins the scene, and the scene is skipped
    // here. So a flash frame holds only what EndFrame adds: the buttons and any transition.
    if (CAppScene *scene = GetCurrentScene(); scene && !world->IsFlashPhase())
        scene->Render();
    world->EndFrame();
}

// The frame drawn next is saved (the back buffer is read before it is presented); while paused no
// frame comes, so one is drawn for it at once.
void TakeScreenshot(CWorld *world)
{
    const std::string name = NextScreenshotName();
    // An empty name means every file from screenshot-001.png to screenshot-999.png exists, so
    // nothing is requested and only the log hears of it.
    if (name.empty()) {
        if (CLog *log = GetApplicationLog())
            log->WriteLine("Screenshot not saved: screenshot-001.png to screenshot-999.png all exist");
        return;
    }
    world->RequestScreenshot(name);
    if (IsPaused())
        Repaint(world);
}

// False when the key ends the message without the default handling.
bool ProgramKey(uint32_t key, CWorld *world)
{
    // Only the quit key returns false, so it is the one key kept from DefaultWindowProcedure.
    // Every other key, known or not, returns true.
    switch (key) {
    case qim::keys::kQuit:
        PostQuitMessage(0);
        return false;
    case qim::keys::kPause:
    case qim::keys::kPauseAlt:
        TogglePause();
        return true;
    case qim::keys::kSaveObserver:
    case qim::keys::kSaveObserverAlt:
        SaveObserver(world);
        return true;
    case qim::keys::kScreenshot:
        TakeScreenshot(world);
        return true;
    case qim::keys::kRestartScene:
        RestartCurrentScene("F5");
        return true;
    default:
        return true;
    }
}

// Keyboard (and gamepad) steps between the buttons and clicks the focused one; scenes need nothing.
void NavigationKey(uint32_t key, bool down, CWorld *world)
{
    CButtonsManager *buttons = world->GetButtonsManager();
    // While paused, the navigation keys leave the buttons untouched, and so does a world without a
    // buttons manager.
    if (!buttons || IsPaused())
        return;
    // Return and Space act on both edges: down presses the focused button and up releases it, so a
    // click is the pair. The other keys act on key-down only.
    if (key == vk::kReturn || key == vk::kSpace) {
        if (down)
            buttons->PressFocused();
        else
            buttons->ReleaseFocused();
        return;
    }
    if (!down)
        return;
    switch (key) {
    case vk::kTab:
        // Tab steps forward through the focus order and Shift+Tab backward. The arrows ask for the
        // button in the direction given as an (x, y) step.
        buttons->MoveFocus(ShiftKeyDown() ? -1 : 1);
        break;
    case vk::kLeft:
        buttons->MoveFocusToward(-1, 0);
        break;
    case vk::kRight:
        buttons->MoveFocusToward(1, 0);
        break;
    case vk::kUp:
        buttons->MoveFocusToward(0, -1);
        break;
    case vk::kDown:
        buttons->MoveFocusToward(0, 1);
        break;
    default:
        break;
    }
}

} // namespace

// Tries each number upward from 1 and returns the first name with no file. The %03d pads the
// number, so 7 gives screenshot-007.png. The result is empty when all 999 names exist.
std::string NextScreenshotName()
{
    for (int number = 1; number <= 999; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "screenshot-%03d.png", number);
        if (!FileExists(name))
            return name;
    }
    return std::string();
}

// The world is read from the application on every message and is null until created, so each
// branch checks it before use. Close and Destroy return 0 without the default procedure.
intptr_t MainWindowProc(CNativeWindow *window, MessageType message, uintptr_t wParam, intptr_t lParam)
{
    CWorld *world = GetApplication().world.get();
    switch (message) {
    case MessageType::Close:
    case MessageType::Destroy:
        RequestExit();
        return 0;
    case MessageType::ActivateApp:
        // A nonzero wParam means the application became active. Regaining activation resets the
        // device, which also drops the frame kept for transitions.
        SetActive(wParam != 0);
        if (IsActive() && world)
            world->RestoreDevice();
        break;
    case MessageType::Paint:
        if (world)
            Repaint(world);
        break;
    case MessageType::KeyDown:
        // Input before the world exists (during start-up) is dropped.
        if (world) {
            const uint32_t key = uint32_t(wParam);
            // Each key goes in this order: the world (observer keys), the current scene, the
            // button navigation, and last the program keys.
            world->OnKeyDown(key);
            if (CAppScene *scene = GetCurrentScene())
                scene->OnKeyDown(key);
            NavigationKey(key, true, world);
            if (!ProgramKey(key, world))
                return 0;
        }
        break;
    case MessageType::KeyUp:
        if (world) {
            world->OnKeyUp(uint32_t(wParam));
            if (CAppScene *scene = GetCurrentScene())
                scene->OnKeyUp(uint32_t(wParam));
            NavigationKey(uint32_t(wParam), false, world);
        }
        break;
    case MessageType::Timer:
        if (world) {
            world->OnTimer(wParam);
            if (CAppScene *scene = GetCurrentScene())
                scene->OnTimer(wParam);
        }
        break;
    default:
        if (world) {
            // Any other message is treated as a possible mouse message, with coordinates from
            // lParam and flags from wParam. The scene sees it only when the world's DispatchMouse
            // returns true.
            const uint32_t x = MouseX(lParam), y = MouseY(lParam), flags = uint32_t(wParam);
            if (DispatchMouse(*world, message, x, y, flags))
                if (CAppScene *scene = GetCurrentScene())
                    DispatchMouse(*scene, message, x, y, flags);
        }
        break;
    }
    // Every message that did not return early also reaches the platform's default procedure.
    return DefaultWindowProcedure(window, message, wParam, lParam);
}
