#pragma once
// CButtonsManager: the buttons of the current scene, owned, taking the window's mouse input.

#include "foundation/qim_arrayptr.h"
#include "foundation/qim_string.h"
#include "frame/qim_input_target.h"

#include <cstdint>
#include <vector>

class CButton;

class CButtonsManager : public CInputTarget {
public:
    CButtonsManager() = default;
    ~CButtonsManager() override { Clear(); }
    CButtonsManager(const CButtonsManager &) = delete;
    CButtonsManager &operator=(const CButtonsManager &) = delete;

    // Only the left button and moves act.
    void OnLButtonDown(uint32_t x, uint32_t y, uint32_t flags) override;
    void OnLButtonUp(uint32_t x, uint32_t y, uint32_t flags) override;
    void OnMouseMove(uint32_t x, uint32_t y, uint32_t flags) override;

    // Takes ownership; a button already held is not added twice.
    void Add(CButton *button);
    // Removes without deleting (buttons call it as they are destroyed).
    void Remove(CButton *button);
    // Deletes every button once.
    void Clear();
    CButton *FindByName(const CString &name) const;
    void Update();
    void Render();

    int GetCount() const { return buttons_.GetCount(); }
    CButton *GetAt(int index) const { return buttons_.GetAt(index); }

    // Keyboard and gamepad focus. The buttons in reading order: rows top to bottom (buttons whose
    // rectangles overlap vertically share a row), each row left to right.
    std::vector<CButton *> InReadingOrder() const;
    // The next (`step` 1) or previous (-1) button in reading order, wrapping; the first or last
    // when none has the focus. The focused button glows with its sound and method as on mouse
    // entry, the one left goes back to STD as on mouse exit.
    void MoveFocus(int step);
    // The nearest button whose centre lies in the direction (dx, dy) from the focused one; without
    // one there, the focus stays. Without a focus, as MoveFocus.
    void MoveFocusToward(int dx, int dy);
    // Press and release of the focused button, exactly as a left click on it.
    void PressFocused();
    void ReleaseFocused();
    CButton *GetFocused() const { return focused_; }

private:
    void Focus(CButton *button);

    CArrayPtr<CButton> buttons_;
    // Follows the mouse too: the button the mouse entered has the focus.
    CButton *focused_ = nullptr;
};
