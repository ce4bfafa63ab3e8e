#pragma once
// CTexturesChain: an ordered list of textures loaded from numbered image files.

#include "foundation/qim_array.h"
#include "foundation/qim_string.h"

class CTexture;
class CWorldBase;

class CTexturesChain {
public:
    // 'base\base0.bmp', 'base\base1.bmp', ... 'base\base<count-1>.bmp' through the texture manager.
    CTexturesChain(CWorldBase *world, const CString &baseName, int count);
    // The given names, in order.
    CTexturesChain(CWorldBase *world, const CString *names, int count);
    // Gives each texture back to the world's texture manager (a texture loaded for this chain alone
    // goes with it).
    ~CTexturesChain();
    CTexturesChain(const CTexturesChain &) = delete;
    CTexturesChain &operator=(const CTexturesChain &) = delete;

    CTexture *GetTexture(int index) const;
    int GetCount() const { return textures_.GetCount(); }

private:
    CWorldBase *world_;
    CArray<CTexture *> textures_;
};
