#pragma once
// CSpritesManager: a scene's sprites, owned, updated and drawn in order; and the sprite and image
// factories of scene files.

#include "foundation/qim_arrayptr.h"
#include "foundation/qim_string.h"

class CAppScene;
class CEntity;
class CSprite;
class CWorldBase;

class CSpritesManager {
public:
    CSpritesManager() = default;
    ~CSpritesManager();
    CSpritesManager(const CSpritesManager &) = delete;
    CSpritesManager &operator=(const CSpritesManager &) = delete;

    // Takes ownership; a sprite already held is not added twice.
    void Add(CSprite *sprite);
    // Removes without deleting.
    void Remove(CSprite *sprite);
    // The first sprite of that name, any case; null when none.
    CSprite *FindByName(const CString &name) const;
    void UpdateAll();
    void RenderAll();
    void DeleteAll();

    int GetCount() const { return sprites_.GetCount(); }
    CSprite *GetAt(int index) const { return sprites_.GetAt(index); }

private:
    CArrayPtr<CSprite> sprites_;
};

// The sprite of the file named in the sprites directory, named after the resolved path.
CSprite *LoadSprite(CWorldBase *world, const CString &fileName);
// A "sprite" entity: its "filename" loaded, placed at "pos", scaled by "sca"; the caller names it
// and adds it to the scene.
CSprite *CreateSpriteFromEntity(CWorldBase *world, const CEntity &entity);
// An "image" entity: the scene's sprite its "sprite" property names, or null; nothing is made.
CSprite *CreateImageFromEntity(CSpritesManager &sprites, const CEntity &entity);
