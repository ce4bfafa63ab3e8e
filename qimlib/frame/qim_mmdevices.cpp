/*
 * Keeps the display system, sound device and keyboard in one function-local state object and
 * starts and stops them as a group. StartDevices records the window and log, picks the device
 * type, then starts Direct3D before sound and keyboard; StopDevices tears them down in reverse
 * order. ReadKeyboard refills the key buffer once per frame for IsKeyDown and GetKeyState. Sound
 * stops in two steps: the open device moves to closingSound and is released later by
 * FinishStoppingSound.
 */
#include "frame/qim_mmdevices.h"

#include "foundation/qim_log.h"
#include "frame/qim_graphics_card.h"
#include "platform/audio/qim_audio.h"
#include "platform/window/qim_cursor.h"
#include "platform/window/qim_keyboard.h"
#include "platform/window/qim_window_sdl.h"

#include <cstring>
#include <memory>

using namespace qim::platform;

namespace {

// closingSound holds a device that has begun closing until FinishStoppingSound releases it; keys
// holds one byte per key code.
struct DevicesState {
    CNativeWindow *window = nullptr;
    CLog *log = nullptr;
    std::unique_ptr<CAudioDevice> sound;
    std::unique_ptr<CAudioDevice> closingSound;
    std::unique_ptr<CInputSystem> input;
    std::unique_ptr<CKeyboardDevice> keyboard;
    uint8_t keys[256] = {};
    int rate = kDefaultSoundRate;
};

// A function-local static, so the state is built on first use whatever the order of static
// initialisation.
DevicesState &State()
{
    static DevicesState state;
    return state;
}

void Line(const char *text)
{
    if (State().log)
        State().log->WriteLine("%s", text);
}

} // namespace

bool StartDevices(CNativeWindow *window, bool hardware, CLog *log)
{
    DevicesState &state = State();
    state.window = window;
    state.log = log;
    SetDeviceType(hardware ? DeviceKind::Hal : DeviceKind::Ref);
    std::memset(state.keys, 0, sizeof state.keys);
    if (!StartDirect3D(window))
        return false;
    // Both are started even when the first fails, so a failed sound device does not leave the
    // keyboard off.
    const bool sound = StartSound(window);
    const bool keyboard = StartKeyboard();
    return sound && keyboard;
}

void StopDevices()
{
    StopKeyboard();
    StopSound();
    StopDirect3D();
    // A script may have hidden the cursor; the platform keeps its state in step.
    SetCursorShown(true);
}

bool StartSound(CNativeWindow *window)
{
    DevicesState &state = State();
    // The old device is released and any device still closing is waited for before a new one
    // opens.
    state.sound.reset();
    FinishStoppingSound();
    state.sound = CAudioDevice::Create(uint32_t(state.rate));
    if (!state.sound) {
        Line("Direct Sound creation - FAILED!");
        return false;
    }
    Line("Direct Sound creation - successfull.");
    if (!state.sound->SetCooperativeLevel(window)) {
        Line("Direct Sound SetCooperativeLevel - FAILED!");
        return false;
    }
    SetPrimaryFormat(2, state.rate, 16);
    return true;
}

// Example: 44100 is kept, 4000 or 0 become 22050; the rate applies at the next StartSound.
void SetSoundRate(int hz) { State().rate = hz >= 8000 && hz <= 192000 ? hz : kDefaultSoundRate; }

int GetSoundRate() { return State().rate; }

long SetPrimaryFormat(int channels, int frequency, int bits)
{
    (void)channels; // the output is always stereo
    CAudioDevice *device = State().sound.get();
    if (!device)
        return kNotInitialized;
    // Other bit depths or a non-positive frequency leave the format as it is but still give 0.
    if (frequency > 0 && (bits == 8 || bits == 16))
        device->SetPrimaryFormat(static_cast<uint32_t>(frequency), static_cast<uint16_t>(bits));
    return 0;
}

void StopSound()
{
    DevicesState &state = State();
    // Like the keyboard's lines: only a device that existed is reported destroyed.
    if (state.sound) {
        // A device from an earlier StopSound is finished first, since closingSound holds only one.
        FinishStoppingSound();
        state.sound->BeginClose();
        state.closingSound = std::move(state.sound);
        Line("Direct Sound destroyed.");
    }
}

void FinishStoppingSound() { State().closingSound.reset(); }

CAudioDevice *GetSoundDevice() { return State().sound.get(); }

void SetSoundDevice(std::unique_ptr<CAudioDevice> device) { State().sound = std::move(device); }

bool StartKeyboard()
{
    DevicesState &state = State();
    StopKeyboard();
    state.input = CInputSystem::Create();
    if (!state.input) {
        Line("Direct Input creation - FAILED!");
        return false;
    }
    Line("Direct Input creation - successfull.");
    state.keyboard = state.input->CreateKeyboard();
    if (!state.keyboard) {
        Line("Direct Input Device [Keyboard] creation - FAILED!");
        return false;
    }
    Line("Direct Input Device [Keyboard] creation - successfull.");
    if (state.keyboard->SetCooperativeLevel(state.window) != KeyboardResult::Ok) {
        Line("Direct Input Device [Keyboard] SetCooperativeLevel - FAILED!");
        return false;
    }
    // A failed Acquire fails the start but leaves the keyboard and input objects in place for
    // StopKeyboard to release.
    return state.keyboard->Acquire() == KeyboardResult::Ok;
}

void StopKeyboard()
{
    DevicesState &state = State();
    if (state.keyboard)
        state.keyboard->Unacquire();
    // Released whether or not there is a log to say so.
    if (state.keyboard) {
        state.keyboard.reset();
        Line("Direct Input Device [Keyboard] destroyed.");
    }
    if (state.input) {
        state.input.reset();
        Line("Direct Input destroyed.");
    }
}

void ReadKeyboard()
{
    DevicesState &state = State();
    if (!state.keyboard)
        return;
    std::memset(state.keys, 0, sizeof state.keys);
    if (state.keyboard->GetState(state.keys) == KeyboardResult::Ok)
        return;
    // Only InputLost is retried, at most 16 times; any other result ends the loop at once.
    std::memset(state.keys, 0, sizeof state.keys);
    // Take the keyboard back for the next frame; this frame sees no key.
    for (int attempt = 0; attempt < 16 && state.keyboard->Acquire() == KeyboardResult::InputLost; ++attempt) {
    }
}

// Pressed means the high bit of the key's byte; codes outside 0..255 count as up, so IsKeyUp is
// true for them.
bool IsKeyDown(int code) { return code >= 0 && code < 256 && (State().keys[code] & 0x80) != 0; }
bool IsKeyUp(int code) { return !IsKeyDown(code); }
const uint8_t *GetKeyState() { return State().keys; }
CInputSystem *GetInputObject() { return State().input.get(); }
CKeyboardDevice *GetKeyboard() { return State().keyboard.get(); }
