/*
 * Keeps a scene's sprites in one owning array, updating and then rendering each in the order it
 * was added, and deleting them all when the manager goes. The free functions load sprites: a file
 * name is resolved in the sprites directory, the sprite file is read into a new sprite named after
 * that path, and an entity's position and scale are applied on top. An image entity makes nothing;
 * it only looks up a sprite already added, by name.
 */
#include "objects2d/qim_spritesmanager.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_world_base.h"
#include "objects2d/qim_sprite.h"
#include "objects2d/qim_spritefile.h"
#include "platform/system/qim_assert.h"

CSpritesManager::~CSpritesManager() { DeleteAll(); }

void CSpritesManager::DeleteAll() { sprites_.DeleteAll(); }

void CSpritesManager::Add(CSprite *sprite)
{
    QIM_ASSERT(sprite != nullptr);
    // Null or duplicate pointers are ignored, so the owning array never holds one sprite twice and
    // DeleteAll deletes each once.
    if (!sprite || sprites_.Contains(sprite))
        return;
    sprites_.Add(sprite);
}

void CSpritesManager::Remove(CSprite *sprite) { sprites_.Remove(sprite); }

CSprite *CSpritesManager::FindByName(const CString &name) const { return FindNamed(sprites_, name.GetBuffer()); }

void CSpritesManager::UpdateAll()
{
    for (CSprite *sprite : sprites_)
        sprite->Update();
}

void CSpritesManager::RenderAll()
{
    for (CSprite *sprite : sprites_)
        sprite->Render();
}

CSprite *LoadSprite(CWorldBase *world, const CString &fileName)
{
    const CString path(world->ResolvePath(fileName.Str(), kResSprite, true));
    CSprite *sprite = LoadSpriteFile(world, path);
    // LoadSpriteFile returns a sprite even when the file does not open, so the name is set without
    // a null check.
    sprite->SetName(path);
    return sprite;
}

CSprite *CreateSpriteFromEntity(CWorldBase *world, const CEntity &entity)
{
    CSprite *sprite = LoadSprite(world, entity.GetPropertyValueAsString("filename"));
    if (entity.PropertyExists("pos"))
        sprite->SetPosition(entity.GetPropertyValueAsVector2("pos"));
    if (entity.PropertyExists("sca"))
        sprite->SetScale(entity.GetPropertyValueAsVector2("sca"));
    return sprite;
}

CSprite *CreateImageFromEntity(CSpritesManager &sprites, const CEntity &entity)
{
    if (!entity.PropertyExists("sprite"))
        return nullptr;
    return sprites.FindByName(entity.GetPropertyValueAsString("sprite"));
}
