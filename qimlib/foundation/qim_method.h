#pragma once
// Script methods: a statement (CMethodCall), a code block, a named method and a hook that outlives it safely.

#include "foundation/qim_array.h"
#include "foundation/qim_arrayptr.h"
#include "foundation/qim_named.h"
#include "foundation/qim_ownedptr.h"
#include "foundation/qim_string.h"

#include <memory>

class CEntity;
class CMethodCall;

// What methods belong to; it runs their statements (an application scene runs them with its command set).
class CMethodOwner {
public:
    virtual void RunCall(const CMethodCall &call) = 0;

protected:
    ~CMethodOwner() = default;
};

// Runs the statements of methods that have no owner; the presentation installs its command set.
void SetDefaultMethodOwner(CMethodOwner *owner);

// One statement `object.method(param, ...)`.
class CMethodCall {
public:
    CMethodCall() : params(qim::kArrayInitialCapacity) {}

    CString object;
    CString method;
    CArray<CString> params;
};

// The statements of one "code" entity.
class CCodeBlock : public CNamed2 {
public:
    explicit CCodeBlock(const CEntity &codeEntity);
    ~CCodeBlock() override;
    // A code block alone runs nothing; its method runs the calls.
    virtual void Execute() {}

    int GetCallsCount() const { return calls_.GetCount(); }
    const CMethodCall &GetCall(int index) const { return *calls_.GetAt(index); }

private:
    CArrayPtr<CMethodCall> calls_;
};

// A named method of a scene: its last "code" child, run statement by statement.
class CScriptMethod : public CNamed2 {
public:
    CScriptMethod(CMethodOwner *owner, const CEntity &methodEntity);
    ~CScriptMethod() override;
    virtual void Execute();

    CMethodOwner *GetOwner() const { return owner_; }
    const CCodeBlock *GetCode() const { return code_.Get(); }

private:
    friend class CMethodHook;

    COwnedPtr<CCodeBlock> code_;
    CMethodOwner *owner_;
    // Expires with the method, so hooks held elsewhere see that it is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// A non-owning reference to a script method that goes empty when the method is destroyed. Objects
// that may outlive their scene's methods (music, sounds, buttons, 3D scenes) hold their hooks this way.
class CMethodHook {
public:
    CMethodHook() = default;
    explicit CMethodHook(CScriptMethod *method) { Set(method); }

    void Set(CScriptMethod *method);
    void Clear() { Set(nullptr); }
    // The method while it lives, else null.
    CScriptMethod *Get() const { return alive_.expired() ? nullptr : method_; }
    explicit operator bool() const { return Get() != nullptr; }
    // Runs the method when it still exists; false when there is nothing to run.
    bool Run() const;

private:
    CScriptMethod *method_ = nullptr;
    std::weak_ptr<int> alive_;
};
