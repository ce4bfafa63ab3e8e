#pragma once
// The system keyboard as a polled device bound to a window: it delivers the state of all keys only
// while the window is in the foreground, and reports input as lost once the window went to the background.

#include <cstdint>
#include <memory>

namespace qim::platform {

class CNativeWindow;

enum class KeyboardResult { Ok, InputLost, NotAcquired, OtherApplicationHasPriority, InvalidWindow };

class CKeyboardDevice {
public:
    CKeyboardDevice() = default;
    // Binds the device to its window (foreground, non-exclusive use).
    KeyboardResult SetCooperativeLevel(CNativeWindow *window);
    // Fails while the window is in the background.
    KeyboardResult Acquire();
    void Unacquire() { acquired_ = false; }
    bool IsAcquired() const { return acquired_; }
    // 256 bytes indexed by set-1 scan code, bit 7 set for a pressed key.
    KeyboardResult GetState(uint8_t out[256]);

private:
    CNativeWindow *window_ = nullptr;
    bool acquired_ = false;
    uint32_t lossesAtAcquire_ = 0;
};

} // namespace qim::platform

namespace qim::platform {

// The input system the keyboard device is created from (SDL's event subsystem).
class CInputSystem {
public:
    // Null when SDL's events cannot start.
    static std::unique_ptr<CInputSystem> Create();
    ~CInputSystem();
    CInputSystem(const CInputSystem &) = delete;
    CInputSystem &operator=(const CInputSystem &) = delete;

    std::unique_ptr<CKeyboardDevice> CreateKeyboard();

private:
    CInputSystem() = default;
};

} // namespace qim::platform
