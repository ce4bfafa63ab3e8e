/*
 * Turns SDL game controller events into arrow, Enter and Escape key events. Open pads live in a
 * list at file scope: TranslateGamepad adds them when a device appears and closes them when it
 * goes. Each left-stick axis keeps a StickState, and StickDirection applies press and release
 * thresholds to it. StartGamepads must run first for SDL to send controller events, and
 * StopGamepads closes every pad and clears the stick state.
 */
#include "platform/window/qim_gamepad.h"

#include "platform/window/qim_keys.h"

#include <vector>

namespace qim::platform {
namespace {

// Past this the stick presses an arrow; it lets go below the lower value.
constexpr int kPressAt = 20000, kReleaseAt = 12000;

// True only after the subsystem started; a failed start leaves it false, so a later StartGamepads
// tries again.
bool g_started = false;
std::vector<SDL_GameController *> g_pads;
StickState g_stickX, g_stickY;

void Open(int index)
{
    if (SDL_IsGameController(index))
        if (SDL_GameController *pad = SDL_GameControllerOpen(index))
            g_pads.push_back(pad);
}

// `id` is a joystick instance id; only the first pad with that id is closed.
void Close(SDL_JoystickID id)
{
    for (auto it = g_pads.begin(); it != g_pads.end(); ++it)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == id) {
            SDL_GameControllerClose(*it);
            g_pads.erase(it);
            return;
        }
}

// An axis key going down or up; the one it held goes up first (a quick flick from left to right).
bool AxisKey(StickState &state, int value, uint32_t negative, uint32_t positive, uint32_t &key, bool &down)
{
    // Read before StickDirection changes it, because a release has to name the arrow that was
    // held.
    const int before = state.held;
    bool changed = false;
    const int now = StickDirection(state, value, changed);
    if (!changed)
        return false;
    if (now != 0) {
        key = now < 0 ? negative : positive;
        down = true;
    } else {
        key = before < 0 ? negative : positive;
        down = false;
    }
    return true;
}

} // namespace

int StickDirection(StickState &state, int value, bool &changed)
{
    int next = state.held;
    // Example with held 0: 25000 presses (+1); 15000 lies between the thresholds and keeps +1;
    // 5000 releases to 0. Values between 12000 and 20000 in magnitude never change the state.
    if (value >= kPressAt)
        next = 1;
    else if (value <= -kPressAt)
        next = -1;
    else if (value > -kReleaseAt && value < kReleaseAt)
        next = 0;
    // Straight from one side to the other: first the release, the press comes with the next event.
    if (next != 0 && state.held != 0 && next != state.held)
        next = 0;
    changed = next != state.held;
    state.held = next;
    return next;
}

void StartGamepads()
{
    if (g_started)
        return;
    // A repeat call after a successful start does nothing, so the subsystem is not initialised
    // twice.
    g_started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void StopGamepads()
{
    for (SDL_GameController *pad : g_pads)
        SDL_GameControllerClose(pad);
    g_pads.clear();
    // Both axes return to neutral, so a restart begins with no arrow held.
    g_stickX = g_stickY = StickState();
    if (g_started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_started = false;
}

bool TranslateGamepad(const SDL_Event &event, uint32_t &key, bool &down)
{
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // For an added device `which` is a device index, which Open opens by.
        Open(event.cdevice.which);
        return false;
    case SDL_CONTROLLERDEVICEREMOVED:
        // For a removed device `which` is the joystick instance id, which Close matches.
        Close(event.cdevice.which);
        return false;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // `down` is set even for buttons that map to no key; those return false.
        down = event.type == SDL_CONTROLLERBUTTONDOWN;
        switch (event.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: key = vk::kUp; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: key = vk::kDown; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: key = vk::kLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: key = vk::kRight; return true;
        case SDL_CONTROLLER_BUTTON_A: key = vk::kReturn; return true;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK: key = vk::kEscape; return true;
        default: return false;
        }
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            return AxisKey(g_stickX, event.caxis.value, vk::kLeft, vk::kRight, key, down);
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            return AxisKey(g_stickY, event.caxis.value, vk::kUp, vk::kDown, key, down);
        return false;
    default:
        return false;
    }
}

} // namespace qim::platform
