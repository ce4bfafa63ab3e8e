#pragma once
// CScenesManager: the 3D scenes of an application scene, one of them current; it owns them.

#include "foundation/qim_arrayptr.h"
#include "foundation/qim_string.h"

class CScene;

class CScenesManager {
public:
    CScenesManager() = default;
    CScenesManager(const CScenesManager &) = delete;
    CScenesManager &operator=(const CScenesManager &) = delete;
    virtual ~CScenesManager();

    // Takes ownership; a scene already held is not added twice; the first one becomes current.
    void Add(CScene *scene);
    int GetCount() const { return scenes_.GetCount(); }
    CScene *GetAt(int index) const;
    CScene *GetCurrent() const { return current_; }
    void SetCurrent(CScene *scene) { current_ = scene; }
    // Upper-cased name, first match, null when none.
    CScene *FindByName(const CString &name) const;
    // Stops the current scene's timeline.
    void StopCurrent();
    // Destroys every scene; the current pointer goes with them.
    void DeleteAll();

private:
    CArrayPtr<CScene> scenes_;
    CScene *current_ = nullptr;
};
