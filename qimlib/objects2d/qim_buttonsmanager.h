#pragma once
// CButtonsManager: the buttons of the current scene, owned, taking the window's mouse input.

#include "foundation/qim_arrayptr.h"
#include "foundation/qim_string.h"

#include <cstdint>

class CButton;

class CButtonsManager {
public:
    CButtonsManager() = default;
    virtual ~CButtonsManager() { Clear(); }
    CButtonsManager(const CButtonsManager &) = delete;
    CButtonsManager &operator=(const CButtonsManager &) = delete;

    // Mouse input in client pixels with the message's key flags; only the left button and moves act.
    virtual void OnLButtonDown(uint32_t x, uint32_t y, uint32_t flags);
    virtual void OnLButtonDblClk(uint32_t, uint32_t, uint32_t) {}
    virtual void OnLButtonUp(uint32_t x, uint32_t y, uint32_t flags);
    virtual void OnMButtonDown(uint32_t, uint32_t, uint32_t) {}
    virtual void OnMButtonDblClk(uint32_t, uint32_t, uint32_t) {}
    virtual void OnMButtonUp(uint32_t, uint32_t, uint32_t) {}
    virtual void OnRButtonDown(uint32_t, uint32_t, uint32_t) {}
    virtual void OnRButtonDblClk(uint32_t, uint32_t, uint32_t) {}
    virtual void OnRButtonUp(uint32_t, uint32_t, uint32_t) {}
    virtual void OnMouseMove(uint32_t x, uint32_t y, uint32_t flags);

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
