#pragma once
// The multimedia devices started together at start-up: the display system with its adapters and the
// keyboard (the sound device joins them); and the per-frame keyboard state.

#include "platform/qim_device.h"

#include <cstdint>

class CLog;
namespace qim::platform {
class CNativeWindow;
class CInputSystem;
class CKeyboardDevice;
}

// Starts the display system, then the keyboard; `log` is the application log (may be null).
bool StartDevices(qim::platform::CNativeWindow *window, bool hardware, CLog *log);
void StopDevices();

bool StartKeyboard();
void StopKeyboard();
// Once per frame: the state of all keys, or no key pressed when the keyboard was lost.
void ReadKeyboard();
bool IsKeyDown(int code);
bool IsKeyUp(int code);
const uint8_t *GetKeyState();
qim::platform::CInputSystem *GetInputObject();
qim::platform::CKeyboardDevice *GetKeyboard();
