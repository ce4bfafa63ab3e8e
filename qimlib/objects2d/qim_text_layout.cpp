/*
 * Sets UTF-8 text in lines. Lay splits the text at line feeds and hands each paragraph to
 * LayParagraph. LayParagraph decodes the paragraph and takes its bidi levels. When wrapping, it
 * shapes each level run once to get per-code-point advances and breaks greedily within the width.
 * It then places the glyphs of each line's visual runs from a left-to-right pen and shifts the
 * line for alignment. The `top` reference carries down from paragraph to paragraph, so each line
 * sits one line advance below the previous one. Glyph positions are absolute.
 */
#include "objects2d/qim_text_layout.h"

#include "platform/text/qim_bidi.h"
#include "platform/text/qim_utf8.h"

#include <algorithm>
#include <cmath>

using namespace qim::platform;

namespace {

// No-break and ideographic spaces count as blanks here, so a line can break after them.
bool IsBlank(uint32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000 || cp == 0xA0; }

// Ideographic scripts break between any two characters.
bool IsIdeographic(uint32_t cp)
{
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0x20000 && cp <= 0x3FFFF);
}

} // namespace

void CTextLayout::Lay(const CFont &font, const std::string &text, const TextLayoutParams &params)
{
    glyphs_.clear();
    lines_.clear();
    float top = params.y;
    size_t start = 0;
    // `<=` gives empty text one empty line and a trailing line feed an empty last paragraph: "a\n"
    // lays [0,1) and then [2,2).
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        LayParagraph(font, text, start, end, params, top);
        start = end + 1;
    }
}

void CTextLayout::LayParagraph(const CFont &font, const std::string &text, size_t start, size_t end,
                               const TextLayoutParams &params, float &top)
{
    const float spacing = std::isfinite(params.lineSpacing) ? params.lineSpacing : 1.0f;
    const float lineAdvance = font.Metrics().lineHeight * spacing;
    std::vector<uint32_t> cps, offsets;
    DecodeUtf8(text.data() + start, end - start, cps, offsets);
    // Offsets are made absolute to match shaping clusters, which are byte offsets in the whole
    // text.
    for (uint32_t &offset : offsets)
        offset += uint32_t(start);
    // A line feed alone still makes an empty line.
    if (cps.empty()) {
        LaidLine line;
        line.start = line.end = start;
        line.top = top;
        line.baseline = top + font.Metrics().ascender;
        line.left = params.x;
        lines_.push_back(line);
        top += lineAdvance;
        return;
    }
    std::vector<uint8_t> levels;
    const bool rtl = BidiLevels(cps, levels);
    const size_t count = cps.size();
    // One past the last code point maps to the paragraph's end byte, so ranges stop at the line
    // feed.
    auto byteOf = [&](size_t index) { return index < count ? size_t(offsets[index]) : end; };

    // Advances per character from shaping the paragraph once, in logical runs.
    std::vector<float> advance(count, 0.0f);
    // The logical runs' glyphs, kept for lines that hold a run whole (a line is shaped again only
    // where it cuts a run).
    struct ShapedRun {
        size_t start, end;
        std::vector<GlyphPosition> glyphs;
    };
    std::vector<ShapedRun> runs;
    // Advances are needed only to wrap; without a width, every run is shaped in the placing loop
    // below.
    if (params.width > 0) {
        for (size_t i = 0; i < count;) {
            size_t j = i + 1;
            while (j < count && levels[j] == levels[i])
                ++j;
            runs.push_back({i, j, {}});
            std::vector<GlyphPosition> &shaped = runs.back().glyphs;
            // The whole text is passed with a range, so shaping can see the surrounding
            // characters.
            font.Shape(text.data(), text.size(), byteOf(i), byteOf(j) - byteOf(i), (levels[i] & 1) != 0, shaped);
            for (const GlyphPosition &glyph : shaped) {
                // Each glyph's advance goes to the last code point starting at or before its
                // cluster: with offsets {0,1,3}, cluster 2 goes to index 1.
                const auto it = std::upper_bound(offsets.begin(), offsets.end(), glyph.cluster);
                const size_t index = it == offsets.begin() ? 0 : size_t(it - offsets.begin()) - 1;
                advance[std::min(index, count - 1)] += glyph.advance;
            }
            i = j;
        }
    }

    // Greedy lines: break after blanks and around ideographs, as late as the width allows.
    std::vector<std::pair<size_t, size_t>> lineRanges; // code point ranges
    if (params.width <= 0) {
        lineRanges.push_back({0, count});
    } else {
        size_t lineStart = 0;
        while (lineStart < count) {
            float width = 0;
            size_t lastBreak = lineStart; // a break after this many code points (relative: absolute index)
            size_t i = lineStart;
            size_t lineEnd = count;
            for (; i < count; ++i) {
                // A break goes before a non-blank that follows a blank, so blanks end the line
                // they follow.
                const bool canBreakBefore = i > lineStart && (IsBlank(cps[i - 1]) && !IsBlank(cps[i]));
                const bool ideoBreak = i > lineStart && (IsIdeographic(cps[i]) || IsIdeographic(cps[i - 1]));
                if (canBreakBefore || ideoBreak)
                    lastBreak = i;
                if (!IsBlank(cps[i])) {
                    // Width up to and including this character, trailing blanks before it included.
                    width += advance[i];
                    // Only non-blanks can overflow, and only when a break exists after lineStart,
                    // so a word wider than the width keeps a line to itself. Width 45 with
                    // advances of 10 in "ab cd": d reaches 50, lastBreak is 3, giving lines [0,3)
                    // and [3,5).
                    if (width > params.width && lastBreak > lineStart) {
                        lineEnd = lastBreak;
                        break;
                    }
                } else {
                    width += advance[i];
                }
            }
            if (i >= count)
                lineEnd = count;
            lineRanges.push_back({lineStart, lineEnd});
            lineStart = lineEnd;
        }
    }

    std::vector<GlyphPosition> shaped;
    for (const auto &[from, toWithBlanks] : lineRanges) {
        size_t to = toWithBlanks;
        // Trailing blanks are trimmed, so they add no width and do not shift centred or
        // right-aligned lines.
        while (to > from && IsBlank(cps[to - 1]))
            --to;
        LaidLine line;
        line.start = byteOf(from);
        line.end = byteOf(to);
        line.top = top;
        line.baseline = top + font.Metrics().ascender;
        line.rightToLeft = rtl;
        const size_t firstGlyph = glyphs_.size();
        float pen = 0;
        // Runs come in display order, and the pen always moves rightwards, whatever their
        // direction.
        for (const BidiRun &run : VisualRuns(levels, from, to)) {
            const std::vector<GlyphPosition> *glyphs = &shaped;
            // A run the line holds whole reuses its paragraph shaping; a run the line cuts is
            // shaped again, since its edges may shape differently.
            const auto whole = std::find_if(runs.begin(), runs.end(), [&](const ShapedRun &r) {
                return r.start == run.start && r.end == run.end;
            });
            if (whole != runs.end()) {
                glyphs = &whole->glyphs;
            } else {
                shaped.clear();
                font.Shape(text.data(), text.size(), byteOf(run.start), byteOf(run.end) - byteOf(run.start),
                           run.RightToLeft(), shaped);
            }
            for (const GlyphPosition &glyph : *glyphs) {
                // The shaper's y offset points up and the screen's y down, hence the subtraction.
                glyphs_.push_back({glyph.glyph, glyph.cluster, pen + glyph.xOffset, line.baseline - glyph.yOffset});
                pen += glyph.advance;
            }
        }
        line.width = pen;
        switch (params.align) {
        case TextAlign::Left:
            line.left = params.x;
            break;
        case TextAlign::Center:
            // Pen 100 and anchor 300 give left 250.
            line.left = params.x - pen / 2.0f;
            break;
        case TextAlign::Right:
            line.left = params.x - pen;
            break;
        }
        // Positions become absolute only once the line's width is known.
        for (size_t g = firstGlyph; g < glyphs_.size(); ++g)
            glyphs_[g].x += line.left;
        lines_.push_back(line);
        top += lineAdvance;
    }
}

TextBox CTextLayout::InkBounds(const CFont &font) const
{
    TextBox box;
    for (const LaidGlyph &glyph : glyphs_) {
        const GlyphBox g = font.Box(glyph.glyph);
        if (g.empty)
            continue;
        // Positions are rounded to whole pixels before the glyph's box is added.
        const float x = std::round(glyph.x), y = std::round(glyph.y);
        const float left = x + g.xMin, right = x + g.xMax, top = y - g.yMax, bottom = y - g.yMin;
        if (box.empty) {
            box = {left, top, right, bottom, false};
        } else {
            box.left = std::min(box.left, left);
            box.top = std::min(box.top, top);
            box.right = std::max(box.right, right);
            box.bottom = std::max(box.bottom, bottom);
        }
    }
    return box;
}
