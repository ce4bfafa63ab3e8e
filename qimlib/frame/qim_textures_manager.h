#pragma once
// CTexturesManager: the world's registry of textures: shared by name or loaded anew per request,
// owning them or not.

#include "foundation/qim_manager.h"
#include "frame/qim_texture.h"

#include <unordered_map>
#include <unordered_set>

class CWorldBase;

class CTexturesManager : public CManager<CTexture> {
public:
    CTexturesManager(bool alwaysNew, bool owns) : alwaysNew_(alwaysNew), owns_(owns) {}
    // Owning: destroys every registered texture once. Otherwise the textures live on, detached.
    ~CTexturesManager() override;

    // Never null: the registered texture of that (upper-cased) name, or a newly loaded one. Each
    // request counts as one use until the caller releases it.
    CTexture *GetTexture(CWorldBase *world, const char *name);
    CTexture *GetTexture(CWorldBase *world, const std::string &name) { return GetTexture(world, name.c_str()); }
    // The same, for a caller that has found the file a new texture of that name reads.
    CTexture *GetTexture(CWorldBase *world, const std::string &name, const std::string &file);

    // A holder let go of a texture it requested. A texture loaded anew for one request goes with its
    // last use; a shared one stays for the next request of its name. Textures the manager did not
    // hand out are left alone.
    void Release(CTexture *texture);
    // Another holder of a texture handed out (a copied material).
    void AddUse(CTexture *texture);
    int GetUses(CTexture *texture) const;

    void Add(CTexture *texture);
    void Remove(CTexture *texture);
    // Shared textures whose every use was released are dropped (and destroyed when owned), so the
    // next request of their name reads the file again (a reload after the file changed).
    void DropIdle();
    CTexture *FindByName(const char *name) const { return CManager<CTexture>::FindByName(CString(name)); }

    bool IsAlwaysNew() const { return alwaysNew_; }
    bool Owns() const { return owns_; }

private:
    bool alwaysNew_;
    bool owns_;
    std::unordered_map<CTexture *, int> uses_;
    // Shared textures handed out whose uses all came back.
    std::unordered_set<CTexture *> idle_;
};
