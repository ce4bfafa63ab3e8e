#pragma once
// CFont: one font face at one pixel size, read from bytes: metrics, shaping of runs and glyph
// coverage bitmaps (FreeType outlines and rasterising, HarfBuzz shaping).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qim::platform {

// One shaped glyph; `cluster` is the byte offset in the shaped text of the character it shows.
struct GlyphPosition {
    uint32_t glyph = 0;
    uint32_t cluster = 0;
    float advance = 0;
    float xOffset = 0;
    float yOffset = 0;
};

// Coverage (0..255) of a glyph, `left`/`top` from the pen position on the baseline (top upwards).
struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;
    std::vector<uint8_t> coverage;
};

// A glyph's outline box in pixels from the pen position, y upwards.
struct GlyphBox {
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool empty = true;
};

struct FontMetrics {
    float ascender = 0;  // above the baseline
    float descender = 0; // below the baseline, negative
    float lineHeight = 0;
};

class CFont {
public:
    // Pixel sizes are clamped to this range.
    static constexpr float kMinPixelSize = 1.0f;
    static constexpr float kMaxPixelSize = 512.0f;

    // The face of a font file held in memory; null when the bytes are not a usable font.
    static std::unique_ptr<CFont> FromBytes(std::vector<uint8_t> bytes, float pixelSize);
    ~CFont();
    CFont(const CFont &) = delete;
    CFont &operator=(const CFont &) = delete;

    float PixelSize() const { return pixelSize_; }
    const FontMetrics &Metrics() const { return metrics_; }
    std::string FamilyName() const;
    uint32_t GlyphCount() const;

    // The glyph the font maps a character to; 0 (.notdef) when it has none.
    uint32_t GlyphIndex(uint32_t codepoint) const;
    bool HasGlyph(uint32_t codepoint) const { return GlyphIndex(codepoint) != 0; }

    // Shapes text[start, start + length) as one run of one direction and appends its glyphs in
    // visual order (left to right); the script is found per stretch of characters.
    void Shape(const char *text, size_t textLength, size_t start, size_t length, bool rightToLeft,
               std::vector<GlyphPosition> &out) const;

    // The coverage of a glyph; with `outline` > 0 the stroke of that many pixels around it.
    // False for a glyph with no pixels or one larger than `maxExtent` on a side.
    bool Rasterise(uint32_t glyph, float outline, int maxExtent, GlyphBitmap &out) const;
    GlyphBox Box(uint32_t glyph) const;

private:
    struct Impl;
    explicit CFont(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl_;
    float pixelSize_ = 0;
    FontMetrics metrics_;
};

} // namespace qim::platform
