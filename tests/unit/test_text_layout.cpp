// Text layout against HarfBuzz's own shaping, bidirectional text, wrapping, alignment and glyphs
// the font lacks.

#include "objects2d/qim_text_layout.h"
#include "platform/text/qim_bidi.h"
#include "platform/text/qim_glyph_atlas.h"
#include "platform/text/qim_utf8.h"
#include "test_support.h"
#include "text_test_support.h"

#include <gtest/gtest.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

using namespace qim::platform;

namespace {

// Loads DejaVu Sans at size 24 before each test and skips the test when that fails, so test bodies
// can use font without a null check.
class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        font = LoadDejaVu(24);
        if (!font)
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    std::unique_ptr<CFont> font;
};

// Returns the part of text a laid line covers; start and end are byte offsets, with end exclusive.
std::string Slice(const std::string &text, const LaidLine &line) { return text.substr(line.start, line.end - line.start); }

} // namespace

TEST_F(TextLayoutTest, LatinAdvancesEqualHarfBuzzsOwnShaping)
{
    // Kerning pairs such as AV and To, and the fi and ffl sequences, make a layout that skipped
    // shaping disagree with HarfBuzz.
    const std::string text = "AVAST Wavy type: fi ffl, To. 2026!";
    CTextLayout layout;
    layout.Lay(*font, text, {});
    ASSERT_EQ(layout.Lines().size(), 1u);

    // The blob borrows bytes (read-only, no destroy callback), so bytes must outlive the HarfBuzz
    // objects destroyed at the end.
    const std::string bytes = ReadFile(DejaVuPath());
    hb_blob_t *blob = hb_blob_create(bytes.data(), unsigned(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t *face = hb_face_create(blob, 0);
    hb_font_t *hbFont = hb_font_create(face);
    // HarfBuzz positions come in 26.6 fixed point, 64 units per pixel, at the same size 24 as the
    // layout font, so each is divided by 64 below.
    hb_font_set_scale(hbFont, 24 * 64, 24 * 64);
    hb_buffer_t *buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.c_str(), int(text.size()), 0, int(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(hbFont, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, nullptr);

    // After hb_shape each info's codepoint field holds a glyph index, so the glyphs must match one
    // for one in logical order.
    ASSERT_EQ(layout.Glyphs().size(), size_t(count));
    // The pen sums advances in 64ths. If the first two advances are 960 and 1024, glyph 2 is
    // expected at (1984 + its x_offset) / 64, which is 31.0 with no offset.
    int32_t pen = 0;
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_EQ(layout.Glyphs()[i].glyph, infos[i].codepoint) << i;
        EXPECT_FLOAT_EQ(layout.Glyphs()[i].x, float(pen + positions[i].x_offset) / 64.0f) << i;
        pen += positions[i].x_advance;
    }
    EXPECT_FLOAT_EQ(layout.Lines()[0].width, float(pen) / 64.0f);
    // Kerning pulls "AV" together: the pair is narrower than its letters' plain advances.
    EXPECT_LT(layout.Glyphs()[1].x - layout.Glyphs()[0].x, 24.0f * 0.7f);
    hb_buffer_destroy(buffer);
    hb_font_destroy(hbFont);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

TEST_F(TextLayoutTest, ArabicIsShapedAndLaidRightToLeft)
{
    // "salam": four letters that join.
    const std::string word = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";
    CTextLayout layout;
    layout.Lay(*font, word, {});
    ASSERT_EQ(layout.Lines().size(), 1u);
    EXPECT_TRUE(layout.Lines()[0].rightToLeft);
    const std::vector<LaidGlyph> &glyphs = layout.Glyphs();
    ASSERT_GE(glyphs.size(), 3u);
    // Joined forms, not the isolated letters the character map gives.
    std::vector<uint32_t> cps, offsets, plain;
    // offsets receives each code point's byte offset, the same unit as a glyph's cluster, so
    // offsets.back() is the last letter's cluster.
    DecodeUtf8(word.data(), word.size(), cps, offsets);
    for (uint32_t cp : cps)
        plain.push_back(font->GlyphIndex(cp));
    std::vector<uint32_t> shaped;
    for (const LaidGlyph &g : glyphs)
        shaped.push_back(g.glyph);
    std::vector<uint32_t> reversedPlain(plain.rbegin(), plain.rend());
    // Joined forms replace the character-map glyphs, so the run matches neither their logical nor
    // their reversed order.
    EXPECT_NE(shaped, reversedPlain);
    EXPECT_NE(shaped, plain);
    EXPECT_EQ(std::count(shaped.begin(), shaped.end(), 0u), 0) << "DejaVu Sans has Arabic";
    // The first letter is the rightmost glyph, the last letter the leftmost.
    const auto first = std::find_if(glyphs.begin(), glyphs.end(), [](const LaidGlyph &g) { return g.cluster == 0; });
    ASSERT_NE(first, glyphs.end());
    for (const LaidGlyph &g : glyphs)
        EXPECT_LE(g.x, first->x);
    // Glyphs are stored left to right, so the leftmost one carries the last letter's cluster.
    EXPECT_EQ(glyphs.front().cluster, offsets.back());

    // In a left-to-right paragraph the Arabic word sits between the Latin words, read right to left.
    const size_t wordGlyphs = glyphs.size();
    const std::string mixed = "ab " + word + " cd";
    layout.Lay(*font, mixed, {});
    ASSERT_EQ(layout.Lines().size(), 1u);
    EXPECT_FALSE(layout.Lines()[0].rightToLeft);
    std::vector<uint32_t> order;
    for (const LaidGlyph &g : layout.Glyphs())
        order.push_back(g.cluster);
    // The positions are a, b, blank, the word's glyphs, blank, c, d; clusters are byte offsets
    // into mixed, where the word begins at byte 3.
    ASSERT_EQ(order.size(), 2u + 1 + wordGlyphs + 1 + 2);
    EXPECT_EQ(order.front(), 0u);
    EXPECT_EQ(order.back(), uint32_t(mixed.size() - 1));
    // The embedded run is reversed: its first slot holds the last letter, at 3 plus that letter's
    // offset in word, and its last slot holds the first letter, at byte 3.
    EXPECT_EQ(order[3], uint32_t(3 + offsets.back())) << "the word's last letter comes first from the left";
    EXPECT_EQ(order[3 + wordGlyphs - 1], 3u);
}

TEST_F(TextLayoutTest, LinesWrapAtBlanksWithinTheWidth)
{
    const std::string text = "The quick brown fox jumps over the lazy dog again and again";
    CTextLayout unwrapped;
    unwrapped.Lay(*font, text, {});
    ASSERT_EQ(unwrapped.Lines().size(), 1u);
    TextLayoutParams params;
    params.width = 200;
    CTextLayout layout;
    layout.Lay(*font, text, params);
    ASSERT_GE(layout.Lines().size(), 3u);
    std::string joined;
    for (const LaidLine &line : layout.Lines()) {
        EXPECT_LE(line.width, 200.0f) << Slice(text, line);
        const std::string words = Slice(text, line);
        // The blank at each break belongs to neither line, and rejoining the lines with single
        // blanks rebuilds the text, so each break consumes exactly one blank.
        EXPECT_NE(words.front(), ' ');
        EXPECT_NE(words.back(), ' ');
        joined += (joined.empty() ? "" : " ") + words;
    }
    EXPECT_EQ(joined, text);
    // Every line but the last is full: the next word would not have fitted.
    for (size_t i = 0; i + 1 < layout.Lines().size(); ++i) {
        // Greedy check: a line plus a blank and the next line's first word, laid without a width,
        // must exceed 200, or else that word belonged on the earlier line.
        const std::string next = Slice(text, layout.Lines()[i + 1]);
        const std::string extended = Slice(text, layout.Lines()[i]) + " " + next.substr(0, next.find(' '));
        CTextLayout probe;
        probe.Lay(*font, extended, {});
        EXPECT_GT(probe.Lines()[0].width, 200.0f) << extended;
    }
    // Lines step down by the font's line height times the spacing.
    params.lineSpacing = 1.5f;
    layout.Lay(*font, text, params);
    EXPECT_FLOAT_EQ(layout.Lines()[1].top - layout.Lines()[0].top, font->Metrics().lineHeight * 1.5f);

    // A word longer than the width stays whole on its own line; line feeds always break.
    params.lineSpacing = 1;
    params.width = 30;
    layout.Lay(*font, "Extraordinary\nab\n\ncd", params);
    // The four lines are Extraordinary overflowing alone, ab, an empty line of width 0 from the
    // doubled line feed, and cd.
    ASSERT_EQ(layout.Lines().size(), 4u);
    EXPECT_GT(layout.Lines()[0].width, 30.0f);
    EXPECT_EQ(layout.Lines()[2].width, 0.0f);
}

TEST_F(TextLayoutTest, AlignmentPutsTheAnchorAtTheLeftCentreOrRightOfEachLine)
{
    const struct {
        TextAlign align;
        float factor; // of the line's width left of the anchor
    } cases[] = {{TextAlign::Left, 0}, {TextAlign::Center, 0.5f}, {TextAlign::Right, 1}};
    for (const auto &c : cases) {
        TextLayoutParams params;
        params.x = 400;
        params.y = 100;
        params.align = c.align;
        CTextLayout layout;
        layout.Lay(*font, "Wide first line\nshort", params);
        ASSERT_EQ(layout.Lines().size(), 2u);
        for (const LaidLine &line : layout.Lines()) {
            EXPECT_FLOAT_EQ(line.left, 400 - line.width * c.factor);
            EXPECT_GT(line.width, 0);
        }
        EXPECT_FLOAT_EQ(layout.Lines()[0].top, 100);
        EXPECT_FLOAT_EQ(layout.Lines()[0].baseline, 100 + font->Metrics().ascender);
        // The first glyph starts at the line's left edge.
        EXPECT_FLOAT_EQ(layout.Glyphs()[0].x, layout.Lines()[0].left);
    }
}

TEST_F(TextLayoutTest, ACharacterWithoutAGlyphBecomesNotdefWithItsBox)
{
    // A CJK ideograph: DejaVu Sans has none.
    const std::string text = "a\xE4\xB8\xAD" "b";
    ASSERT_FALSE(font->HasGlyph(0x4E2D));
    CTextLayout layout;
    layout.Lay(*font, text, {});
    // Three characters give three glyphs: the missing ideograph becomes glyph 0 rather than being
    // dropped or split per byte.
    ASSERT_EQ(layout.Glyphs().size(), 3u);
    EXPECT_EQ(layout.Glyphs()[1].glyph, 0u);
    EXPECT_GT(layout.Glyphs()[2].x, layout.Glyphs()[1].x) << ".notdef has an advance";
    GlyphBitmap bitmap;
    EXPECT_TRUE(font->Rasterise(0, 0, 256, bitmap)) << "the .notdef box has ink";
    EXPECT_GT(bitmap.width, 2);
}

TEST(TextUtf8, BadBytesDecodeAsReplacementsOneByteAtATime)
{
    const struct {
        std::string bytes;
        std::vector<uint32_t> codepoints;
    } cases[] = {
        {"a\xC3\xA9", {'a', 0xE9}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xC3", {kReplacementChar}},                                    // cut short
        {"\xE2\x82", {kReplacementChar, kReplacementChar}},              // cut short
        {"\xC0\xAF", {kReplacementChar, kReplacementChar}},              // overlong
        {"\xED\xA0\x80", {kReplacementChar, kReplacementChar, kReplacementChar}}, // surrogate
        {"\xF4\x90\x80\x80", {kReplacementChar, kReplacementChar, kReplacementChar, kReplacementChar}},
        {std::string("x\0y", 3), {'x', 0, 'y'}},
    };
    // Each invalid byte becomes its own replacement, so the cut-short three-byte sequence gives
    // two and the surrogate gives three; a zero byte decodes as code point 0 and does not end the
    // input.
    for (const auto &c : cases) {
        std::vector<uint32_t> cps, offsets;
        DecodeUtf8(c.bytes.data(), c.bytes.size(), cps, offsets);
        EXPECT_EQ(cps, c.codepoints) << c.bytes;
        ASSERT_EQ(offsets.size(), cps.size());
        for (size_t i = 1; i < offsets.size(); ++i)
            EXPECT_LT(offsets[i - 1], offsets[i]);
    }
}

TEST(TextBidi, RunsOfALineAreReorderedByLevel)
{
    // Levels 0 0 1 1 2 2 1 0: the odd run reverses with the even run inside it.
    const std::vector<uint8_t> levels = {0, 0, 1, 1, 2, 2, 1, 0};
    // The runs, at levels 0,1,2,1,0, start at 0,2,4,6,7. The level-2 run is reversed alone and
    // stays one run. The runs at level 1 or more, 2,4,6, then reverse to 6,4,2, and the level-0
    // runs stay in place, giving 0,6,4,2,7.
    const std::vector<BidiRun> runs = VisualRuns(levels, 0, levels.size());
    std::vector<size_t> starts;
    for (const BidiRun &run : runs)
        starts.push_back(run.start);
    EXPECT_EQ(starts, (std::vector<size_t>{0, 6, 4, 2, 7}));
    // A range whose start equals its end gives no runs.
    EXPECT_TRUE(VisualRuns(levels, 3, 3).empty());
}

TEST(TextAtlas, GlyphsArePackedWithoutOverlapAndNewPagesOpenWhenFull)
{
    CGlyphAtlas atlas(64);
    GlyphBitmap bitmap;
    bitmap.width = 20;
    bitmap.height = 10;
    bitmap.coverage.assign(200, 7);
    std::vector<AtlasSlot> slots;
    for (int i = 0; i < 20; ++i) {
        AtlasSlot slot;
        ASSERT_TRUE(atlas.Add(bitmap, slot));
        slots.push_back(slot);
    }
    // With fifteen per page, the twenty adds leave five on a second page, and each add still
    // succeeds.
    EXPECT_EQ(atlas.PageCount(), 2) << "15 fit a 64 x 64 page with padding";
    // Slots on one page must be disjoint: one rectangle lies wholly left of, right of, above or
    // below the other.
    for (size_t a = 0; a < slots.size(); ++a)
        for (size_t b = a + 1; b < slots.size(); ++b) {
            if (slots[a].page != slots[b].page)
                continue;
            EXPECT_TRUE(slots[a].x + slots[a].width <= slots[b].x || slots[b].x + slots[b].width <= slots[a].x ||
                        slots[a].y + slots[a].height <= slots[b].y || slots[b].y + slots[b].height <= slots[a].y);
        }
    // Page pixels are rows of 64 entries, so a slot's top-left coverage is at y * 64 + x.
    EXPECT_EQ(atlas.PagePixels(slots[3].page)[size_t(slots[3].y) * 64 + size_t(slots[3].x)], 7);
    // TakeChanged reports page 0 once and clears the mark, so an immediate second call gets false.
    EXPECT_TRUE(atlas.TakeChanged(0));
    EXPECT_FALSE(atlas.TakeChanged(0));
    // A bitmap as wide as the page leaves no room for padding, even on a fresh page, so Add fails.
    bitmap.width = 64;
    bitmap.coverage.assign(640, 1);
    AtlasSlot slot;
    EXPECT_FALSE(atlas.Add(bitmap, slot)) << "no room for padding";
}

TEST(TextFont, BytesThatAreNoFontGiveNoFont)
{
    // Empty input, all zeros, and eight leading bytes padded with 0xFF to 300 bytes must each give
    // no font.
    EXPECT_EQ(CFont::FromBytes({}, 24), nullptr);
    EXPECT_EQ(CFont::FromBytes(std::vector<uint8_t>(100, 0), 24), nullptr);
    std::vector<uint8_t> header = {0, 1, 0, 0, 0, 9, 0, 0};
    header.resize(300, 0xFF);
    EXPECT_EQ(CFont::FromBytes(header, 24), nullptr);
}
