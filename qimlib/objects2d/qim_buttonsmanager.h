#pragma once
// CButtonsManager: the buttons of the current scene, owned, taking the window's mouse input.

#include "foundation/qim_arrayptr.h"
#include "foundation/qim_string.h"
#include "frame/qim_input_target.h"

#include <cstdint>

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

private:
    CArrayPtr<CButton> buttons_;
};
