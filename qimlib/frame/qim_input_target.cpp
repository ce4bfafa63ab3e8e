/*
 * Routes a window mouse message to the matching virtual handler of a CInputTarget through a fixed
 * table of message and member-function pairs; DispatchMouse scans the table and reports whether
 * the message was a mouse one.
 */
#include "frame/qim_input_target.h"

using qim::platform::MessageType;

namespace {

using MouseHandler = void (CInputTarget::*)(uint32_t, uint32_t, uint32_t);

struct MouseRoute {
    MessageType message;
    MouseHandler handler;
};

// Each message appears once, so the first match is the only one; a message left out of this table
// makes DispatchMouse return false.
constexpr MouseRoute kMouseRoutes[] = {
    {MessageType::MouseMove, &CInputTarget::OnMouseMove},
    {MessageType::LButtonDown, &CInputTarget::OnLButtonDown},
    {MessageType::LButtonDblClk, &CInputTarget::OnLButtonDblClk},
    {MessageType::LButtonUp, &CInputTarget::OnLButtonUp},
    {MessageType::MButtonDown, &CInputTarget::OnMButtonDown},
    {MessageType::MButtonDblClk, &CInputTarget::OnMButtonDblClk},
    {MessageType::MButtonUp, &CInputTarget::OnMButtonUp},
    {MessageType::RButtonDown, &CInputTarget::OnRButtonDown},
    {MessageType::RButtonDblClk, &CInputTarget::OnRButtonDblClk},
    {MessageType::RButtonUp, &CInputTarget::OnRButtonUp},
};

} // namespace

bool DispatchMouse(CInputTarget &target, MessageType message, uint32_t x, uint32_t y, uint32_t flags)
{
    for (const MouseRoute &route : kMouseRoutes) {
        if (route.message == message) {
            (target.*route.handler)(x, y, flags);
            return true;
        }
    }
    return false;
}
