/*
 * Builds script methods from entities and runs them: a code block turns each "method_call" child
 * into a statement, and a script method hands its block's statements in order to its owner, or to
 * the default owner when it has none. Hooks test the method's liveness token before running it.
 */
#include "foundation/qim_method.h"

#include "foundation/qim_entity.h"

namespace {
// Stays null until SetDefaultMethodOwner is called; until then, methods without an owner run
// nothing.
CMethodOwner *g_defaultOwner = nullptr;
}

void SetDefaultMethodOwner(CMethodOwner *owner) { g_defaultOwner = owner; }

CCodeBlock::CCodeBlock(const CEntity &codeEntity) : CNamed2(codeEntity.Name())
{
    for (int i = 0; i < codeEntity.GetChildrenCount(); ++i) {
        const CEntity *child = codeEntity.GetChildEntity(i);
        if (!child || child->Category() != "method_call")
            continue;
        auto *call = new CMethodCall;
        call->object = child->GetPropertyValueAsString("object");
        call->method = child->GetPropertyValueAsString("method");
        for (int p = 0; p < child->GetPropertiesCount(); ++p) {
            const CProperty *property = child->GetProperty(p);
            // Each property named "param" adds one argument, in property order.
            if (property && property->GetName() == "param")
                call->params.Add(property->GetValue());
        }
        calls_.Add(call);
    }
}

CCodeBlock::~CCodeBlock() { calls_.DeleteAll(); }

CScriptMethod::CScriptMethod(CMethodOwner *owner, const CEntity &methodEntity) : CNamed2(methodEntity.Name()), owner_(owner)
{
    // Only the last code child counts.
    for (int i = 0; i < methodEntity.GetChildrenCount(); ++i) {
        const CEntity *child = methodEntity.GetChildEntity(i);
        // Set deletes the block it held before, so a later code child replaces an earlier one.
        if (child && child->Category() == "code")
            code_.Set(new CCodeBlock(*child));
    }
}

CScriptMethod::~CScriptMethod() = default;

void CScriptMethod::Execute()
{
    CMethodOwner *runner = owner_ ? owner_ : g_defaultOwner;
    if (!code_ || !runner)
        return;
    // The block cannot change while it runs: commands only set requests the main loop reads later.
    const CCodeBlock &code = *code_.Get();
    for (int i = 0; i < code.GetCallsCount(); ++i)
        runner->RunCall(code.GetCall(i));
}

void CMethodHook::Set(CScriptMethod *method)
{
    method_ = method;
    // The weak pointer expires when the method's token is destroyed with it, which is what Get
    // checks.
    alive_ = method ? std::weak_ptr<int>(method->alive_) : std::weak_ptr<int>();
}

bool CMethodHook::Run() const
{
    CScriptMethod *method = Get();
    if (!method)
        return false;
    method->Execute();
    return true;
}
