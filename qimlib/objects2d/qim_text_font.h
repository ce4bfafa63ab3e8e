#pragma once
// CTextFont: a font at one size with its glyph atlas and the device textures the atlas is drawn
// from; CTextFontCache: the fonts of a scene by file and size; ResolveFontFile finds a font.

#include "foundation/qim_string.h"
#include "platform/gpu/qim_device.h"
#include "platform/text/qim_font.h"
#include "platform/text/qim_glyph_atlas.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CWorldBase;

// A glyph in the atlas: where it lies and where it sits from the pen position.
struct AtlasGlyph {
    qim::platform::AtlasSlot slot;
    int left = 0, top = 0;
    bool drawn = false; // false for a glyph without pixels (a space)
};

class CTextFont {
public:
    explicit CTextFont(std::unique_ptr<qim::platform::CFont> font, int pageSize = 512);
    ~CTextFont();

    const qim::platform::CFont &Font() const { return *font_; }
    // The glyph's place in the atlas, rasterised at first use; `outline` > 0 for its stroke.
    const AtlasGlyph &Glyph(uint32_t glyph, float outline);
    const qim::platform::CGlyphAtlas &Atlas() const { return atlas_; }
    // Sends changed atlas pages to `device`'s textures; the texture of each page, null when it
    // cannot be had. Textures of another device are dropped and made anew.
    bool Upload(qim::platform::CDisplayDevice *device);
    qim::platform::CDeviceTexture *PageTexture(int page) const;
    int TextureUploads() const { return uploads_; }

private:
    std::unique_ptr<qim::platform::CFont> font_;
    qim::platform::CGlyphAtlas atlas_;
    // Keyed by glyph id (low half) and outline width in 1/64 pixels (high half).
    std::unordered_map<uint64_t, AtlasGlyph> glyphs_;
    qim::platform::CDisplayDevice *device_ = nullptr;
    std::vector<std::unique_ptr<qim::platform::CDeviceTexture>> textures_;
    int uploads_ = 0;
};

// The file a "font" value names: a file of the fonts directory, else an installed family; empty
// when there is neither.
std::string ResolveFontFile(CWorldBase *world, const std::string &name);
// Reads and opens a font file at a size; null when it cannot be read or is no font.
std::unique_ptr<qim::platform::CFont> LoadFontFile(const std::string &path, float pixelSize);

class CTextFontCache {
public:
    // The font a "font" value names at `size`; null (with a message, once per name) when it cannot be had.
    CTextFont *Get(CWorldBase *world, const std::string &name, float size);
    void Clear();
    int GetCount() const { return int(fonts_.size()); }

private:
    std::map<std::pair<std::string, float>, std::unique_ptr<CTextFont>> fonts_;
    std::map<std::string, std::string> files_; // names looked up, and their files
};
