/*
 * Keeps textures in the base registry and counts the uses of each texture it hands out. Release
 * counts down; at zero it deletes the texture in always-new mode or parks it in idle_ for
 * DropIdle. Add and Remove keep each texture's manager pointer in step with the registry.
 */
#include "frame/qim_textures_manager.h"

#include "platform/system/qim_assert.h"

CTexturesManager::~CTexturesManager()
{
    // Each pass removes the first entry, so the loop ends when the registry is empty. Held
    // textures are only detached and left to their holder.
    while (GetCount() > 0) {
        CTexture *texture = GetAt(0);
        CManager<CTexture>::Remove(texture);
        texture->SetManager(nullptr);
        if (owns_ && !texture->IsHeld())
            delete texture;
    }
}

CTexture *CTexturesManager::GetTexture(CWorldBase *world, const char *name)
{
    return GetTexture(world, std::string(name ? name : ""), std::string());
}

CTexture *CTexturesManager::GetTexture(CWorldBase *world, const std::string &name, const std::string &file)
{
    CString key(name.c_str());
    key.MakeUpper();
    if (!alwaysNew_)
        if (CTexture *found = FindByName(key.GetBuffer())) {
            // Reusing a parked texture takes it out of idle_ so that DropIdle leaves it alone.
            ++uses_[found];
            idle_.erase(found);
            return found;
        }
    // In always-new mode every call loads again, even for a name that is already registered.
    auto *texture = new CTexture(world, key.GetBuffer(), file);
    Add(texture);
    ++uses_[texture];
    return texture;
}

void CTexturesManager::Release(CTexture *texture)
{
    auto found = uses_.find(texture);
    if (found == uses_.end())
        return;
    if (--found->second > 0)
        return;
    uses_.erase(found);
    if (alwaysNew_)
        delete texture;
    else
        idle_.insert(texture);
}

void CTexturesManager::DropIdle()
{
    // idle_ is moved out first because Remove erases from it while this loop runs.
    const std::unordered_set<CTexture *> idle = std::move(idle_);
    idle_.clear();
    for (CTexture *texture : idle) {
        // Skips textures that moved to another manager or were requested again after being parked.
        if (texture->GetManager() != this || uses_.count(texture))
            continue;
        Remove(texture);
        if (owns_ && !texture->IsHeld())
            delete texture;
    }
}

void CTexturesManager::AddUse(CTexture *texture)
{
    auto found = uses_.find(texture);
    if (found != uses_.end())
        ++found->second;
}

int CTexturesManager::GetUses(CTexture *texture) const
{
    auto found = uses_.find(texture);
    return found == uses_.end() ? 0 : found->second;
}

void CTexturesManager::Add(CTexture *texture)
{
    QIM_ASSERT(texture != nullptr);
    if (!texture)
        return;
    // A texture belongs to one manager at a time.
    if (texture->GetManager() && texture->GetManager() != this)
        texture->GetManager()->Remove(texture);
    CManager<CTexture>::Add(texture);
    texture->SetManager(this);
}

void CTexturesManager::Remove(CTexture *texture)
{
    QIM_ASSERT(texture != nullptr);
    if (!texture)
        return;
    CManager<CTexture>::Remove(texture);
    uses_.erase(texture);
    idle_.erase(texture);
    if (texture->GetManager() == this)
        texture->SetManager(nullptr);
}
