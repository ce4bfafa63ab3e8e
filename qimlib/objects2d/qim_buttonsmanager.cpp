/*
 * Routes the window's left-button and mouse-move input, and keyboard or gamepad focus moves, to
 * the owned buttons. Each button moves between its standard, glow and click states, with the
 * matching sound and method hooks. The mouse handlers and focus moves share focused_: a button the
 * mouse enters takes the focus, and a key-focused button lets go when the mouse makes another
 * glow. A press sets click and reports OnButtonDown. A release over the same button returns it to
 * glow, plays the click, runs its method and reports OnButtonClick. Hooks and receivers may remove
 * or delete buttons, so each step after a hook checks again that the button is in buttons_.
 */
#include "objects2d/qim_buttonsmanager.h"

#include "objects2d/qim_button.h"
#include "objects2d/qim_object_events.h"
#include "platform/system/qim_assert.h"
#include "platform/window/qim_window_sdl.h"

#include <algorithm>
#include <vector>

namespace {

bool Inside(const qim::platform::Rect &r, uint32_t x, uint32_t y)
{
    // Edges are inclusive. Widening to int64_t keeps the comparison signed, so a rect with a
    // negative left or top still compares correctly with the unsigned mouse coordinates: a rect
    // spanning 10..20 contains both x 10 and x 20.
    return r.left <= int64_t(x) && int64_t(x) <= r.right && r.top <= int64_t(y) && int64_t(y) <= r.bottom;
}

} // namespace

void CButtonsManager::Add(CButton *button)
{
    QIM_ASSERT(button != nullptr);
    // Null is rejected even when the assert is compiled out, and a duplicate is skipped, so Clear
    // never deletes a button twice.
    if (!button || buttons_.Contains(button))
        return;
    buttons_.Add(button);
}

void CButtonsManager::Remove(CButton *button)
{
    buttons_.Remove(button);
    // Clearing the focus keeps focused_ from dangling once the button is destroyed.
    if (focused_ == button)
        focused_ = nullptr;
}

void CButtonsManager::Clear()
{
    // Each button removes itself as it goes, so work from a copy and start from an empty list.
    std::vector<CButton *> doomed(buttons_.begin(), buttons_.end());
    buttons_.Clear();
    // The focus is dropped before any delete, so nothing in the manager points at a dying button.
    focused_ = nullptr;
    for (CButton *button : doomed)
        delete button;
}

CButton *CButtonsManager::FindByName(const CString &name) const { return FindNamed(buttons_, name.GetBuffer()); }

void CButtonsManager::Update()
{
    for (CButton *button : buttons_)
        button->Update();
}

void CButtonsManager::Render()
{
    for (CButton *button : buttons_)
        button->Render();
}

// The handlers walk a copy of the list and skip a button that left it meanwhile (a scene's handler
// is free to clear the buttons).
void CButtonsManager::OnLButtonDown(uint32_t x, uint32_t y, uint32_t)
{
    const std::vector<CButton *> buttons(buttons_.begin(), buttons_.end());
    for (CButton *button : buttons) {
        // Only a glowing button can be pressed; a standard one under the cursor ignores the press
        // until a move has made it glow.
        if (!buttons_.Contains(button) || !Inside(button->GetRect(), x, y) || !button->IsGlow())
            continue;
        button->SetStateClick();
        if (CObjectEvents *events = GetObjectEvents())
            events->OnButtonDown(button);
    }
}

void CButtonsManager::OnLButtonUp(uint32_t x, uint32_t y, uint32_t)
{
    const std::vector<CButton *> buttons(buttons_.begin(), buttons_.end());
    for (CButton *button : buttons) {
        // Only a button in the click state reacts to the release, wherever the cursor is now.
        if (!buttons_.Contains(button) || !button->IsClick())
            continue;
        if (Inside(button->GetRect(), x, y)) {
            button->SetStateGlow();
            button->PlaySoundClick();
            button->RunMethodClick();
            // RunMethodClick may remove the button, so the click is reported only while it is
            // still held.
            if (buttons_.Contains(button))
                if (CObjectEvents *events = GetObjectEvents())
                    events->OnButtonClick(button);
        } else {
            // Released away from the button: the press is cancelled, and the button returns to
            // standard with no click.
            button->SetStateStd();
            button->PlaySoundStd();
            button->RunMethodStd();
        }
    }
}

void CButtonsManager::OnMouseMove(uint32_t x, uint32_t y, uint32_t flags)
{
    // With the left button held, the mouse is dragging, and a button entered during the drag does
    // not glow.
    const bool leftDown = (flags & qim::platform::mk::kLButton) != 0;
    const std::vector<CButton *> buttons(buttons_.begin(), buttons_.end());
    for (CButton *button : buttons) {
        if (!buttons_.Contains(button))
            continue;
        if (Inside(button->GetRect(), x, y)) {
            // Nothing changes for a button that already glows or is entered while dragging.
            if (leftDown || button->IsGlow())
                continue;
            // The focus follows the mouse: a button focused by key, and not under the mouse too, lets go.
            if (focused_ && focused_ != button && buttons_.Contains(focused_) && focused_->IsGlow() &&
                !Inside(focused_->GetRect(), x, y)) {
                CButton *left = focused_;
                focused_ = nullptr;
                left->SetStateStd();
                left->PlaySoundStd();
                left->RunMethodStd();
                // The hook of the button that lost the focus may have removed the one just
                // entered.
                if (!buttons_.Contains(button))
                    continue;
            }
            focused_ = button;
            button->SetStateGlow();
            button->PlaySoundGlow();
            button->RunMethodGlow();
        } else if (!button->IsStd()) {
            if (focused_ == button)
                focused_ = nullptr;
            button->SetStateStd();
            button->PlaySoundStd();
            button->RunMethodStd();
        }
    }
}

std::vector<CButton *> CButtonsManager::InReadingOrder() const
{
    std::vector<CButton *> order(buttons_.begin(), buttons_.end());
    // A stable sort keeps buttons with equal tops in list order.
    std::stable_sort(order.begin(), order.end(), [](CButton *a, CButton *b) { return a->GetRect().top < b->GetRect().top; });
    // Rows: a button starting above the bottom of the row's first button joins that row.
    for (size_t start = 0; start < order.size();) {
        const int64_t bottom = order[start]->GetRect().bottom;
        size_t end = start + 1;
        // Rows are measured against the first button's bottom only: with tops 0, 5 and 40 and a
        // first bottom of 30, the first two share a row and 40 starts the next.
        while (end < order.size() && order[end]->GetRect().top < bottom)
            ++end;
        std::stable_sort(order.begin() + long(start), order.begin() + long(end),
                         [](CButton *a, CButton *b) { return a->GetRect().left < b->GetRect().left; });
        start = end;
    }
    return order;
}

void CButtonsManager::Focus(CButton *button)
{
    // Refocusing the focused button runs no hooks.
    if (button == focused_)
        return;
    CButton *left = focused_;
    // focused_ is set before the hooks run, so a hook that calls Focus again wins, and the check
    // below ends this call.
    focused_ = button;
    // Each hook may change the buttons: every step checks the button is still here.
    if (left && buttons_.Contains(left) && !left->IsStd()) {
        left->SetStateStd();
        left->PlaySoundStd();
        left->RunMethodStd();
    }
    if (focused_ != button || !button || !buttons_.Contains(button))
        return;
    // A button the mouse already made glow keeps its state, and its hooks do not run again.
    if (!button->IsGlow()) {
        button->SetStateGlow();
        button->PlaySoundGlow();
        button->RunMethodGlow();
    }
}

void CButtonsManager::MoveFocus(int step)
{
    const std::vector<CButton *> order = InReadingOrder();
    if (order.empty())
        return;
    const auto at = std::find(order.begin(), order.end(), focused_);
    const long count = long(order.size());
    long index;
    // With no focus in the list, forward starts at the first button and back at the last.
    // Otherwise, adding count before the modulo keeps a step back from 0 non-negative: with 4
    // buttons, (0 - 1 + 4) % 4 = 3. Only the sign of step matters.
    if (at == order.end())
        index = step >= 0 ? 0 : count - 1;
    else
        index = ((at - order.begin()) + (step >= 0 ? 1 : -1) + count) % count;
    Focus(order[size_t(index)]);
}

void CButtonsManager::MoveFocusToward(int dx, int dy)
{
    if (!focused_ || !buttons_.Contains(focused_)) {
        // Without a usable focus, the direction falls back to reading order, where right or down
        // (dx + dy >= 0) goes forward.
        MoveFocus(dx + dy >= 0 ? 1 : -1);
        return;
    }
    const qim::platform::Rect from = focused_->GetRect();
    const int64_t fx = (from.left + from.right) / 2, fy = (from.top + from.bottom) / 2;
    CButton *best = nullptr;
    int64_t bestScore = 0;
    for (CButton *button : buttons_) {
        if (button == focused_)
            continue;
        const qim::platform::Rect r = button->GetRect();
        const int64_t ox = (r.left + r.right) / 2 - fx, oy = (r.top + r.bottom) / 2 - fy;
        // The centre offset is projected on the direction; buttons behind the focus or level with
        // it are skipped. The across term is |oy| when dx is nonzero, else |ox|.
        const int64_t along = ox * dx + oy * dy;
        if (along <= 0)
            continue;
        const int64_t across = dx != 0 ? (oy < 0 ? -oy : oy) : (ox < 0 ? -ox : ox);
        // Straight ahead beats off to the side.
        const int64_t score = along + 2 * across;
        // Moving right (1, 0), a button 100 ahead and 10 off scores 120, and one 60 ahead and 40
        // off scores 140, so the first wins. On a tie, the earlier button in the list stays.
        if (!best || score < bestScore) {
            best = button;
            bestScore = score;
        }
    }
    if (best)
        Focus(best);
}

void CButtonsManager::PressFocused()
{
    CButton *button = focused_;
    // As in OnLButtonDown, only a glowing focused button can be pressed.
    if (!button || !buttons_.Contains(button) || !button->IsGlow())
        return;
    button->SetStateClick();
    if (CObjectEvents *events = GetObjectEvents())
        events->OnButtonDown(button);
}

void CButtonsManager::ReleaseFocused()
{
    CButton *button = focused_;
    if (!button || !buttons_.Contains(button) || !button->IsClick())
        return;
    button->SetStateGlow();
    button->PlaySoundClick();
    button->RunMethodClick();
    // As in OnLButtonUp, the click method may remove the button, so the event goes out only while
    // it is still held.
    if (buttons_.Contains(button))
        if (CObjectEvents *events = GetObjectEvents())
            events->OnButtonClick(button);
}
