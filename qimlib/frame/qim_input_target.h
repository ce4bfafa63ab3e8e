#pragma once
// CInputTarget: something that takes the window's mouse, key and timer input; every handler does
// nothing until a target overrides it.

#include "platform/window/qim_window_sdl.h"

#include <cstdint>

class CInputTarget {
public:
    virtual ~CInputTarget() = default;

    // Mouse input in client pixels with the message's key flags.
    virtual void OnLButtonDown(uint32_t, uint32_t, uint32_t) {}
    virtual void OnLButtonDblClk(uint32_t, uint32_t, uint32_t) {}
    virtual void OnLButtonUp(uint32_t, uint32_t, uint32_t) {}
    virtual void OnMButtonDown(uint32_t, uint32_t, uint32_t) {}
    virtual void OnMButtonDblClk(uint32_t, uint32_t, uint32_t) {}
    virtual void OnMButtonUp(uint32_t, uint32_t, uint32_t) {}
    virtual void OnRButtonDown(uint32_t, uint32_t, uint32_t) {}
    virtual void OnRButtonDblClk(uint32_t, uint32_t, uint32_t) {}
    virtual void OnRButtonUp(uint32_t, uint32_t, uint32_t) {}
    virtual void OnMouseMove(uint32_t, uint32_t, uint32_t) {}
    virtual void OnKeyDown(uint32_t) {}
    virtual void OnKeyUp(uint32_t) {}
    virtual void OnTimer(uintptr_t) {}
};

// Calls the target's handler of a mouse message; false when the message is not the mouse's.
bool DispatchMouse(CInputTarget &target, qim::platform::MessageType message, uint32_t x, uint32_t y, uint32_t flags);
