/*
 * Gets textures from the world's texture manager by name, in order, and hands each one back on
 * destruction. With no world or no manager the chain is empty.
 */
#include "objects2d/qim_textureschain.h"

#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "platform/system/qim_assert.h"

CTexturesChain::CTexturesChain(CWorldBase *world, const CString &baseName, int count) : world_(world)
{
    CTexturesManager *manager = world ? world->GetTexturesManager() : nullptr;
    for (int i = 0; manager && i < count; ++i) {
        CString name;
        // baseName "fire" and i 2 give "fire\fire2.bmp".
        name.Format("%s\\%s%d.bmp", baseName.GetBuffer(), baseName.GetBuffer(), i);
        textures_.Add(manager->GetTexture(world, name.GetBuffer()));
    }
}

CTexturesChain::CTexturesChain(CWorldBase *world, const CString *names, int count) : world_(world)
{
    CTexturesManager *manager = world ? world->GetTexturesManager() : nullptr;
    // Null names give an empty chain.
    for (int i = 0; manager && names && i < count; ++i)
        textures_.Add(manager->GetTexture(world, names[i].GetBuffer()));
}

CTexturesChain::~CTexturesChain()
{
    // A manager already gone took its textures with it.
    if (CTexturesManager *manager = world_ ? world_->GetTexturesManager() : nullptr)
        for (CTexture *texture : textures_)
            manager->Release(texture);
}

CTexture *CTexturesChain::GetTexture(int index) const
{
    // The range is asserted only; other builds index unchecked.
    QIM_ASSERT(index >= 0 && index < GetCount());
    return textures_.GetAt(index);
}
