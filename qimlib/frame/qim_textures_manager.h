#pragma once
// CTexturesManager: the world's registry of textures: shared by name or loaded anew per request,
// owning them or not.

#include "foundation/qim_manager.h"
#include "frame/qim_texture.h"

class CWorldBase;

class CTexturesManager : public CManager<CTexture> {
public:
    CTexturesManager(bool alwaysNew, bool owns) : alwaysNew_(alwaysNew), owns_(owns) {}
    // Owning: destroys every registered texture once. Otherwise the textures live on, detached.
    ~CTexturesManager() override;

    // Never null: the registered texture of that (upper-cased) name, or a newly loaded one.
    CTexture *GetTexture(CWorldBase *world, const char *name);
    CTexture *GetTexture(CWorldBase *world, const std::string &name) { return GetTexture(world, name.c_str()); }

    void Add(CTexture *texture);
    void Remove(CTexture *texture);
    CTexture *FindByName(const char *name) const { return CManager<CTexture>::FindByName(CString(name)); }

    bool IsAlwaysNew() const { return alwaysNew_; }
    bool Owns() const { return owns_; }

private:
    bool alwaysNew_;
    bool owns_;
};
