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
    // The textures stay the texture manager's.
    ~CTexturesChain() = default;

    CTexture *GetTexture(int index) const;
    int GetCount() const { return textures_.GetCount(); }

private:
    CArray<CTexture *> textures_;
};
