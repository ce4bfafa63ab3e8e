#pragma once
// Gamepads (SDL's game controllers) as keys: D-pad and left stick give the arrow keys, A gives
// Enter, B and Back give Escape.

#include <SDL.h>
#include <cstdint>

namespace qim::platform {

// Opens the game controller subsystem (a machine without one goes on without gamepads).
void StartGamepads();
void StopGamepads();
// The key (a virtual-key code) a gamepad event stands for and whether it went down; false for
// other events and for gamepad events that give no key. Opens and closes pads as they come and go.
bool TranslateGamepad(const SDL_Event &event, uint32_t &key, bool &down);

// The stick's key logic, apart from SDL: the arrow an axis value holds (0 for none), with a dead
// zone and hysteresis so a stick resting near the threshold does not repeat.
struct StickState {
    int held = 0; // -1, 0, +1
};
// New direction of an axis; `changed` says whether a key went up or down.
int StickDirection(StickState &state, int value, bool &changed);

} // namespace qim::platform
