/*
 * A polled keyboard bound to a window. SetCooperativeLevel stores the window, Acquire snapshots
 * its focus-loss count, and GetState returns SDL's key state in set-1 layout only while that count
 * is unchanged. CInputSystem starts and stops SDL's event subsystem and hands out unbound devices.
 */
#include "platform/window/qim_keyboard.h"

#include "platform/window/qim_keys.h"
#include "platform/window/qim_window_sdl.h"

#include <SDL.h>

namespace qim::platform {

KeyboardResult CKeyboardDevice::SetCooperativeLevel(CNativeWindow *window)
{
    if (!window)
        return KeyboardResult::InvalidWindow;
    window_ = window;
    return KeyboardResult::Ok;
}

KeyboardResult CKeyboardDevice::Acquire()
{
    if (!window_)
        return KeyboardResult::InvalidWindow;
    // A window that never had the focus yet (just created, not shown) may acquire; one that lost it may not.
    if (!window_->HasFocus() && window_->FocusLossCount() > 0)
        return KeyboardResult::OtherApplicationHasPriority;
    acquired_ = true;
    // Any later focus loss makes this snapshot differ from the window's count, which GetState
    // treats as lost input.
    lossesAtAcquire_ = window_->FocusLossCount();
    return KeyboardResult::Ok;
}

KeyboardResult CKeyboardDevice::GetState(uint8_t out[256])
{
    if (!acquired_ || !window_)
        return KeyboardResult::NotAcquired;
    // The device is unacquired here, so every later call reports NotAcquired until Acquire
    // succeeds again.
    if (window_->FocusLossCount() != lossesAtAcquire_) {
        acquired_ = false;
        return KeyboardResult::InputLost;
    }
    int count = 0;
    const Uint8 *state = SDL_GetKeyboardState(&count);
    FillKeyState(state, count, out);
    return KeyboardResult::Ok;
}

} // namespace qim::platform

namespace qim::platform {

std::unique_ptr<CInputSystem> CInputSystem::Create()
{
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        return nullptr;
    return std::unique_ptr<CInputSystem>(new CInputSystem);
}

// Every system created quits the event subsystem once when it is destroyed.
CInputSystem::~CInputSystem() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

std::unique_ptr<CKeyboardDevice> CInputSystem::CreateKeyboard() { return std::make_unique<CKeyboardDevice>(); }

} // namespace qim::platform
