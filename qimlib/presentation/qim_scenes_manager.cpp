/*
 * Owns a list of 3D scenes with one marked current. The first scene added becomes current, and
 * DeleteAll clears the mark before destroying them.
 */
#include "presentation/qim_scenes_manager.h"

#include "platform/system/qim_assert.h"
#include "world3d/qim_scene.h"

CScenesManager::~CScenesManager() { DeleteAll(); }

void CScenesManager::Add(CScene *scene)
{
    QIM_ASSERT(scene != nullptr);
    // Null and already-held scenes are dropped here even if the assertion lets them through.
    if (!scene || scenes_.Contains(scene))
        return;
    scenes_.Add(scene);
    if (scenes_.GetCount() == 1)
        current_ = scene;
}

CScene *CScenesManager::GetAt(int index) const
{
    QIM_ASSERT(index >= 0 && index < scenes_.GetCount());
    // An index out of range returns null once past the assertion.
    return index >= 0 && index < scenes_.GetCount() ? scenes_.GetAt(index) : nullptr;
}

CScene *CScenesManager::FindByName(const CString &name) const { return FindNamed(scenes_, name.GetBuffer()); }

void CScenesManager::StopCurrent()
{
    if (current_)
        current_->StopTimeline();
}

void CScenesManager::DeleteAll()
{
    current_ = nullptr;
    scenes_.DeleteAll();
}
