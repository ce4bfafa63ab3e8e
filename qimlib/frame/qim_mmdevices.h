#pragma once
// The multimedia devices started together at start-up: the display system with its adapters, the
// sound device and the keyboard; and the per-frame keyboard state.

#include "platform/gpu/qim_device.h"

#include <cstdint>
#include <memory>

class CLog;
namespace qim::platform {
class CAudioDevice;
class CNativeWindow;
class CInputSystem;
class CKeyboardDevice;
}

// Starts the display system, then the sound device and the keyboard (both attempted); `log` is the
// application log (may be null).
bool StartDevices(qim::platform::CNativeWindow *window, bool hardware, CLog *log);
void StopDevices();

// The sound device: opened on the default output with the primary format 2 channels, 16 bits, at
// the rate SetSoundRate chose (22050 Hz unless told otherwise).
bool StartSound(qim::platform::CNativeWindow *window);
// The mixer's rate for the next StartSound: 8000..192000 Hz; anything else means 22050 Hz.
void SetSoundRate(int hz);
int GetSoundRate();
constexpr int kDefaultSoundRate = 22050;
// The device is gone at once, but its output closes in the background (SDL lets the last blocks
// drain); FinishStoppingSound waits for that, as do StartSound and the end of the process.
void StopSound();
void FinishStoppingSound();
// Best effort; the channel count is always 2. 0, or kNotInitialized without a sound device.
constexpr long kNotInitialized = static_cast<long>(0x800401F0L);
long SetPrimaryFormat(int channels, int frequency, int bits);
qim::platform::CAudioDevice *GetSoundDevice();
// Installs a device made elsewhere (an offline mixer in tests); the previous one is released.
void SetSoundDevice(std::unique_ptr<qim::platform::CAudioDevice> device);

bool StartKeyboard();
void StopKeyboard();
// Once per frame: the state of all keys, or no key pressed when the keyboard was lost.
void ReadKeyboard();
bool IsKeyDown(int code);
bool IsKeyUp(int code);
const uint8_t *GetKeyState();
qim::platform::CInputSystem *GetInputObject();
qim::platform::CKeyboardDevice *GetKeyboard();
