/*
 * Packs glyph coverage bitmaps onto square pages, shelf by shelf. Add reserves a padded cell on
 * the last page through Place, opens a fresh zeroed page when it does not fit, and copies the rows
 * in. Only the last page takes new glyphs, so space left on earlier pages is never reused. Each
 * page's changed mark is set when the page is created and on every Add, and TakeChanged reads and
 * clears it.
 */
#include "platform/text/qim_glyph_atlas.h"

#include <algorithm>
#include <cstring>

namespace qim::platform {

namespace {
// Empty texels between glyphs keep neighbours out of each other's edges.
constexpr int kPadding = 1;
} // namespace

// Sizes outside 16..4096 are clamped, so a page is never smaller than 16 texels.
CGlyphAtlas::CGlyphAtlas(int pageSize) : pageSize_(std::clamp(pageSize, 16, 4096)) {}

bool CGlyphAtlas::Place(Page &page, int width, int height, int &x, int &y) const
{
    // A cell wider than what is left of the shelf starts a new shelf at the current shelf's
    // bottom, even when the next check then fails.
    if (page.cursorX + width > pageSize_) {
        // A new shelf under the current one.
        page.shelfY += page.shelfHeight;
        page.shelfHeight = 0;
        page.cursorX = 0;
    }
    if (page.shelfY + height > pageSize_ || width > pageSize_)
        return false;
    x = page.cursorX;
    y = page.shelfY;
    page.cursorX += width;
    page.shelfHeight = std::max(page.shelfHeight, height);
    return true;
}

bool CGlyphAtlas::Add(const GlyphBitmap &bitmap, AtlasSlot &out)
{
    // The padding goes on the right and bottom of each cell: a 10x12 glyph takes an 11x13 cell,
    // and the next glyph starts 11 texels along.
    const int width = bitmap.width + kPadding, height = bitmap.height + kPadding;
    if (bitmap.width <= 0 || bitmap.height <= 0 || width > pageSize_ || height > pageSize_ ||
        bitmap.coverage.size() < size_t(bitmap.width) * size_t(bitmap.height))
        return false;
    int x = 0, y = 0;
    if (pages_.empty() || !Place(pages_.back(), width, height, x, y)) {
        Page page;
        page.pixels.assign(size_t(pageSize_) * size_t(pageSize_), 0);
        pages_.push_back(std::move(page));
        // A fresh page can still refuse a cell when the bitmap's height plus padding exceeds the
        // page, and Add then fails with the new page left empty.
        if (!Place(pages_.back(), width, height, x, y))
            return false;
    }
    Page &page = pages_.back();
    for (int row = 0; row < bitmap.height; ++row)
        std::memcpy(&page.pixels[size_t(y + row) * size_t(pageSize_) + size_t(x)],
                    &bitmap.coverage[size_t(row) * size_t(bitmap.width)], size_t(bitmap.width));
    page.changed = true;
    out = {int(pages_.size()) - 1, x, y, bitmap.width, bitmap.height};
    return true;
}

bool CGlyphAtlas::TakeChanged(int page)
{
    if (page < 0 || page >= PageCount())
        return false;
    const bool changed = pages_[size_t(page)].changed;
    pages_[size_t(page)].changed = false;
    return changed;
}

} // namespace qim::platform
