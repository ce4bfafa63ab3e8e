/*
 * Owns a scene's texts, each with the number of sprites drawn before it, along with the font cache
 * the texts point into. RenderWithSprites merges the texts into the sprite sequence. The merge
 * keeps file order only when texts are added with non-decreasing spritesBefore.
 */
#include "objects2d/qim_textsmanager.h"

#include "objects2d/qim_sprite.h"
#include "objects2d/qim_spritesmanager.h"
#include "objects2d/qim_text.h"
#include "platform/system/qim_assert.h"

CTextsManager::CTextsManager() = default;

CTextsManager::~CTextsManager() { DeleteAll(); }

void CTextsManager::Add(CText *text, int spritesBefore)
{
    // Debug builds stop on null; other builds ignore it.
    QIM_ASSERT(text != nullptr);
    if (!text)
        return;
    texts_.push_back({std::unique_ptr<CText>(text), spritesBefore});
}

CText *CTextsManager::FindByName(const CString &name) const
{
    CString key(name);
    // The key is upper-cased and compared as it is with each Name(), so it matches names kept in
    // upper case.
    key.MakeUpper();
    for (const Entry &entry : texts_)
        if (entry.text->Name() == key)
            return entry.text.get();
    return nullptr;
}

void CTextsManager::RenderWithSprites(CSpritesManager &sprites)
{
    size_t next = 0;
    for (int i = 0; i < sprites.GetCount(); ++i) {
        // A text with spritesBefore 2 is drawn after sprites 0 and 1.
        for (; next < texts_.size() && texts_[next].spritesBefore <= i; ++next)
            texts_[next].text->Render();
        sprites.GetAt(i)->Render();
    }
    // Texts past the last sprite, or all texts when there are no sprites, are drawn last.
    for (; next < texts_.size(); ++next)
        texts_[next].text->Render();
}

void CTextsManager::DeleteAll()
{
    // Texts first: they point into the fonts.
    texts_.clear();
    fonts_.Clear();
}
