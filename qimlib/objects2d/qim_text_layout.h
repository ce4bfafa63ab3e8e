#pragma once
// CTextLayout: a UTF-8 text set in lines: paragraphs at line feeds, bidirectional runs, wrapping at
// a width, alignment about an anchor and line spacing.

#include "platform/text/qim_font.h"

#include <cstdint>
#include <string>
#include <vector>

enum class TextAlign { Left, Center, Right };

struct TextLayoutParams {
    float x = 0, y = 0; // anchor: Y is the top of the first line
    TextAlign align = TextAlign::Left;
    float width = 0; // wrap width in pixels; 0: no wrapping
    float lineSpacing = 1.0f;
};

// One glyph placed: the pen position on its line's baseline.
struct LaidGlyph {
    uint32_t glyph = 0;
    uint32_t cluster = 0; // byte offset in the text
    float x = 0, y = 0;
};

struct LaidLine {
    size_t start = 0, end = 0; // bytes of the text, trailing blanks excluded
    float left = 0, top = 0, width = 0, baseline = 0;
    bool rightToLeft = false; // the paragraph's direction
};

struct TextBox {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;
};

class CTextLayout {
public:
    void Lay(const qim::platform::CFont &font, const std::string &text, const TextLayoutParams &params);

    const std::vector<LaidGlyph> &Glyphs() const { return glyphs_; }
    const std::vector<LaidLine> &Lines() const { return lines_; }
    // The union of the glyphs' outline boxes, y downwards.
    TextBox InkBounds(const qim::platform::CFont &font) const;

private:
    void LayParagraph(const qim::platform::CFont &font, const std::string &text, size_t start, size_t end,
                      const TextLayoutParams &params, float &top);

    std::vector<LaidGlyph> glyphs_;
    std::vector<LaidLine> lines_;
};
