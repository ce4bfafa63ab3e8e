#pragma once
// CGlyphAtlas: glyph bitmaps packed on shelves into square pages of coverage, for upload as textures.

#include "platform/text/qim_font.h"

#include <cstdint>
#include <vector>

namespace qim::platform {

struct AtlasSlot {
    int page = -1;
    int x = 0, y = 0, width = 0, height = 0;
};

class CGlyphAtlas {
public:
    explicit CGlyphAtlas(int pageSize = 512);

    // Copies the bitmap into a page (a new one when the last is full); false when it is larger
    // than a page. The page is marked changed.
    bool Add(const GlyphBitmap &bitmap, AtlasSlot &out);

    int PageSize() const { return pageSize_; }
    int PageCount() const { return int(pages_.size()); }
    const uint8_t *PagePixels(int page) const { return pages_[size_t(page)].pixels.data(); }
    // Whether the page changed since the last call; clears the mark.
    bool TakeChanged(int page);

private:
    struct Page {
        std::vector<uint8_t> pixels;
        int shelfY = 0, shelfHeight = 0, cursorX = 0;
        bool changed = true;
    };
    bool Place(Page &page, int width, int height, int &x, int &y) const;

    int pageSize_;
    std::vector<Page> pages_;
};

} // namespace qim::platform
