#include "objects2d/qim_buttonsmanager.h"

#include "objects2d/qim_button.h"
#include "objects2d/qim_object_events.h"
#include "platform/system/qim_assert.h"
#include "platform/window/qim_window_sdl.h"

#include <vector>

namespace {

bool Inside(const qim::platform::Rect &r, uint32_t x, uint32_t y)
{
    return r.left <= int64_t(x) && int64_t(x) <= r.right && r.top <= int64_t(y) && int64_t(y) <= r.bottom;
}

} // namespace

void CButtonsManager::Add(CButton *button)
{
    QIM_ASSERT(button != nullptr);
    if (!button || buttons_.Contains(button))
        return;
    buttons_.Add(button);
}

void CButtonsManager::Remove(CButton *button) { buttons_.Remove(button); }

void CButtonsManager::Clear()
{
    // Each button removes itself as it goes, so work from a copy and start from an empty list.
    std::vector<CButton *> doomed(buttons_.begin(), buttons_.end());
    buttons_.Clear();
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
        if (!buttons_.Contains(button) || !button->IsClick())
            continue;
        if (Inside(button->GetRect(), x, y)) {
            button->SetStateGlow();
            button->PlaySoundClick();
            button->RunMethodClick();
            if (buttons_.Contains(button))
                if (CObjectEvents *events = GetObjectEvents())
                    events->OnButtonClick(button);
        } else {
            button->SetStateStd();
            button->PlaySoundStd();
            button->RunMethodStd();
        }
    }
}

void CButtonsManager::OnMouseMove(uint32_t x, uint32_t y, uint32_t flags)
{
    const bool leftDown = (flags & qim::platform::mk::kLButton) != 0;
    const std::vector<CButton *> buttons(buttons_.begin(), buttons_.end());
    for (CButton *button : buttons) {
        if (!buttons_.Contains(button))
            continue;
        if (Inside(button->GetRect(), x, y)) {
            if (leftDown || button->IsGlow())
                continue;
            button->SetStateGlow();
            button->PlaySoundGlow();
            button->RunMethodGlow();
        } else if (!button->IsStd()) {
            button->SetStateStd();
            button->PlaySoundStd();
            button->RunMethodStd();
        }
    }
}
