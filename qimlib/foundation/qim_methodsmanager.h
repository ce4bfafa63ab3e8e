#pragma once
// CMethodsManager: a scene's script methods, owned, found by name.

#include "foundation/qim_arrayptr.h"
#include "foundation/qim_method.h"

class CMethodsManager {
public:
    CMethodsManager() = default;
    CMethodsManager(const CMethodsManager &) = delete;
    CMethodsManager &operator=(const CMethodsManager &) = delete;
    virtual ~CMethodsManager() { DeleteAll(); }

    // Takes ownership; the same method is never listed twice.
    void Add(CScriptMethod *method);
    // Removes without deleting.
    void Remove(CScriptMethod *method);
    void DeleteAll() { methods_.DeleteAll(); }

    int GetCount() const { return methods_.GetCount(); }
    CScriptMethod *GetAt(int index) const { return methods_.GetAt(index); }
    // First method whose name equals `name` ignoring case; null when none.
    CScriptMethod *FindByName(const CString &name) const;

private:
    CArrayPtr<CScriptMethod> methods_;
};
