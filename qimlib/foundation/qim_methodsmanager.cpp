/*
 * Keeps a scene's script methods in an owning array, without duplicates, and finds them by
 * case-insensitive name.
 */
#include "foundation/qim_methodsmanager.h"

#include "platform/system/qim_assert.h"

void CMethodsManager::Add(CScriptMethod *method)
{
    QIM_ASSERT(method != nullptr);
    // Null is skipped even if the assert lets it through.
    if (method && !methods_.Contains(method))
        methods_.Add(method);
}

void CMethodsManager::Remove(CScriptMethod *method)
{
    QIM_ASSERT(method != nullptr);
    methods_.Remove(method);
}

CScriptMethod *CMethodsManager::FindByName(const CString &name) const { return FindNamed(methods_, name); }
