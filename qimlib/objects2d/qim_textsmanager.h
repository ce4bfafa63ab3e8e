#pragma once
// CTextsManager: a scene's text objects, owned, with the fonts they are set in; drawn among the
// scene's sprites in the order of the scene file.

#include "foundation/qim_string.h"
#include "objects2d/qim_text_font.h"

#include <memory>
#include <vector>

class CSpritesManager;
class CText;

class CTextsManager {
public:
    CTextsManager();
    ~CTextsManager();
    CTextsManager(const CTextsManager &) = delete;
    CTextsManager &operator=(const CTextsManager &) = delete;

    // Takes ownership; the text is drawn after the first `spritesBefore` sprites of the scene.
    void Add(CText *text, int spritesBefore);
    // The first text of that name, any case; null when none.
    CText *FindByName(const CString &name) const;
    // The sprites and texts, each group in file order, interleaved as the file placed them.
    void RenderWithSprites(CSpritesManager &sprites);
    void DeleteAll();

    int GetCount() const { return int(texts_.size()); }
    CText *GetAt(int index) const { return texts_[size_t(index)].text.get(); }
    CTextFontCache &GetFonts() { return fonts_; }

private:
    struct Entry {
        std::unique_ptr<CText> text;
        int spritesBefore = 0;
    };
    std::vector<Entry> texts_;
    CTextFontCache fonts_;
};
