/*
 * Holds one font in memory for FreeType, which rasterises and measures, and for HarfBuzz, which
 * shapes. Both read the same bytes at the same 26.6 size, so their advances agree. FromBytes
 * builds the Impl (the bytes, a FreeType library and face, a HarfBuzz font and a reusable buffer)
 * and derives line metrics. Shape splits a byte range into stretches of one script and shapes
 * each, appending glyph positions in drawing order. Rasterise and Box load glyphs into the face's
 * one glyph slot, and Shape reuses the one buffer, so all three share state held in Impl.
 */
#include "platform/text/qim_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include <hb.h>

#include <algorithm>
#include <cmath>

namespace qim::platform {

namespace {

// Light hinting: sharp horizontal stems without moving glyphs off their shaped advances.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

// Lets unique_ptr release the HarfBuzz buffer.
struct HbBufferDeleter {
    void operator()(hb_buffer_t *buffer) const { hb_buffer_destroy(buffer); }
};

} // namespace

struct CFont::Impl {
    // Owned here because the FreeType face and the read-only HarfBuzz blob read these bytes in
    // place.
    std::vector<uint8_t> bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t *font = nullptr;
    std::unique_ptr<hb_buffer_t, HbBufferDeleter> buffer;

    // Frees the HarfBuzz font, then the face, then the library, which must outlive its faces; the
    // members, bytes among them, are destroyed only after this body.
    ~Impl()
    {
        if (font)
            hb_font_destroy(font);
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

CFont::CFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

CFont::~CFont() = default;

std::unique_ptr<CFont> CFont::FromBytes(std::vector<uint8_t> bytes, float pixelSize)
{
    // NaN and infinities are rejected before the clamp, which cannot order them.
    if (bytes.empty() || !std::isfinite(pixelSize))
        return nullptr;
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    // On each early return below, the Impl destructor releases whatever was already created.
    if (FT_Init_FreeType(&impl->library) != 0)
        return nullptr;
    if (FT_New_Memory_Face(impl->library, impl->bytes.data(), FT_Long(impl->bytes.size()), 0, &impl->face) != 0)
        return nullptr;
    // Outline fonts only: a bitmap font cannot be set at an arbitrary size.
    if (!FT_IS_SCALABLE(impl->face) || impl->face->units_per_EM == 0)
        return nullptr;
    // The size in 26.6 fixed point: 12.5 px becomes 800.
    const auto size26 = FT_F26Dot6(std::lround(pixelSize * 64.0f));
    // At 72 dpi a point equals a pixel, so this size is in pixels.
    if (FT_Set_Char_Size(impl->face, 0, size26, 72, 72) != 0)
        return nullptr;
    FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE);
    // HarfBuzz reads the same face, so shaping and rasterising agree on every advance.
    hb_blob_t *blob = hb_blob_create(reinterpret_cast<const char *>(impl->bytes.data()),
                                     unsigned(impl->bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    // The HarfBuzz face holds its own reference to the blob, so this one can be dropped at once.
    hb_face_t *face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    impl->font = hb_font_create(face);
    hb_face_destroy(face);
    // The scale is in 26.6 units, so HarfBuzz positions come in 1/64 pixel and Shape divides them
    // by 64.
    hb_font_set_scale(impl->font, int(size26), int(size26));
    impl->buffer.reset(hb_buffer_create());
    // A failed create gives HarfBuzz's empty buffer, which this test detects.
    if (!hb_buffer_allocation_successful(impl->buffer.get()))
        return nullptr;

    std::unique_ptr<CFont> font(new CFont(std::move(impl)));
    font->pixelSize_ = pixelSize;
    const FT_Size_Metrics &m = font->impl_->face->size->metrics;
    font->metrics_.ascender = float(m.ascender) / 64.0f;
    font->metrics_.descender = float(m.descender) / 64.0f;
    font->metrics_.lineHeight = float(m.height) / 64.0f;
    // A missing height falls back to ascender minus descender: 10 and -3 give 13.
    if (font->metrics_.lineHeight <= 0)
        font->metrics_.lineHeight = font->metrics_.ascender - font->metrics_.descender;
    // An empty or absurd height falls back to 1.2 times the pixel size.
    if (font->metrics_.lineHeight <= 0 || font->metrics_.lineHeight > 4 * kMaxPixelSize)
        font->metrics_.lineHeight = pixelSize * 1.2f;
    return font;
}

std::string CFont::FamilyName() const
{
    const char *name = impl_->face->family_name;
    return name ? std::string(name) : std::string();
}

// A negative count from the face becomes 0.
uint32_t CFont::GlyphCount() const { return uint32_t(std::max<FT_Long>(impl_->face->num_glyphs, 0)); }

// FreeType returns 0, the missing glyph, for a code point the font lacks.
uint32_t CFont::GlyphIndex(uint32_t codepoint) const { return FT_Get_Char_Index(impl_->face, codepoint); }

void CFont::Shape(const char *text, size_t textLength, size_t start, size_t length, bool rightToLeft,
                  std::vector<GlyphPosition> &out) const
{
    // Written as length > textLength - start so no sum can overflow; the INT32 limit fits
    // HarfBuzz's int length.
    if (start > textLength || length > textLength - start || length == 0 || textLength > size_t(INT32_MAX))
        return;
    hb_buffer_t *buffer = impl_->buffer.get();
    hb_unicode_funcs_t *unicode = hb_unicode_funcs_get_default();
    // Stretches of one script, so each is shaped by the rules of its own script.
    struct Stretch {
        size_t start, length;
        hb_script_t script;
    };
    std::vector<Stretch> stretches;
    {
        hb_buffer_reset(buffer);
        // The whole text is given as context, but only the range is added; clusters are byte
        // offsets into the whole text. This pass only reads code points, nothing is shaped.
        hb_buffer_add_utf8(buffer, text, int(textLength), unsigned(start), int(length));
        unsigned count = 0;
        const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
        hb_script_t current = HB_SCRIPT_UNKNOWN;
        size_t stretchStart = start;
        for (unsigned i = 0; i < count; ++i) {
            hb_script_t script = hb_unicode_script(unicode, infos[i].codepoint);
            // Common, inherited and unknown characters join whatever stretch they fall in.
            if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN)
                continue;
            if (current == HB_SCRIPT_UNKNOWN) {
                current = script;
            } else if (script != current) {
                // A new script closes the stretch at that character's byte offset; with "abc אבג"
                // the space stays with the Latin stretch.
                stretches.push_back({stretchStart, infos[i].cluster - stretchStart, current});
                stretchStart = infos[i].cluster;
                current = script;
            }
        }
        // The last stretch runs to the end of the range; if no script was found it is the whole
        // range with the script unknown.
        stretches.push_back({stretchStart, start + length - stretchStart, current});
    }
    std::vector<GlyphPosition> stretchGlyphs;
    for (size_t s = 0; s < stretches.size(); ++s) {
        // Right to left: the last stretch is drawn first.
        const Stretch &stretch = stretches[rightToLeft ? stretches.size() - 1 - s : s];
        if (stretch.length == 0)
            continue;
        hb_buffer_reset(buffer);
        hb_buffer_add_utf8(buffer, text, int(textLength), unsigned(stretch.start), int(stretch.length));
        hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        // An unknown script, and the language, are left to guess_segment_properties.
        if (stretch.script != HB_SCRIPT_UNKNOWN)
            hb_buffer_set_script(buffer, stretch.script);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(impl_->font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, nullptr);
        for (unsigned i = 0; i < count; ++i) {
            GlyphPosition glyph;
            glyph.glyph = infos[i].codepoint;
            glyph.cluster = infos[i].cluster;
            glyph.advance = float(positions[i].x_advance) / 64.0f;
            glyph.xOffset = float(positions[i].x_offset) / 64.0f;
            glyph.yOffset = float(positions[i].y_offset) / 64.0f;
            // Appended, not replacing: out is never cleared here.
            out.push_back(glyph);
        }
    }
}

bool CFont::Rasterise(uint32_t glyph, float outline, int maxExtent, GlyphBitmap &out) const
{
    FT_Face face = impl_->face;
    // The index is checked before loading, so a bad glyph number fails instead of reaching
    // FreeType.
    if (glyph >= GlyphCount() || FT_Load_Glyph(face, glyph, kLoadFlags) != 0)
        return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    // Stroking and rendering work on this copy, so the face's glyph slot is untouched.
    FT_Glyph copy = nullptr;
    if (FT_Get_Glyph(face->glyph, &copy) != 0)
        return false;
    bool ok = true;
    if (outline > 0 && std::isfinite(outline)) {
        FT_Stroker stroker = nullptr;
        ok = FT_Stroker_New(impl_->library, &stroker) == 0;
        if (ok) {
            // The radius is capped at 64 pixels and given in 26.6 units.
            const float radius = std::min(outline, 64.0f);
            FT_Stroker_Set(stroker, FT_Fixed(radius * 64.0f), FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            // With destroy set, the stroked glyph replaces the copy and frees the old one.
            ok = FT_Glyph_Stroke(&copy, stroker, 1) == 0;
            FT_Stroker_Done(stroker);
        }
    }
    if (ok) {
        // The box first: a glyph too large for the atlas is not rendered at all.
        FT_BBox box;
        // Measured in whole pixels before rendering, so an oversized glyph costs no bitmap.
        FT_Glyph_Get_CBox(copy, FT_GLYPH_BBOX_PIXELS, &box);
        ok = box.xMax - box.xMin <= maxExtent && box.yMax - box.yMin <= maxExtent;
    }
    if (ok)
        ok = FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0;
    if (ok) {
        auto *bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(copy);
        const FT_Bitmap &bitmap = bitmapGlyph->bitmap;
        // Checked again on the real bitmap; an empty bitmap, such as a space, fails here.
        ok = bitmap.width > 0 && bitmap.rows > 0 && int(bitmap.width) <= maxExtent && int(bitmap.rows) <= maxExtent &&
             (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bitmap.pixel_mode == FT_PIXEL_MODE_MONO);
        if (ok) {
            out.width = int(bitmap.width);
            out.height = int(bitmap.rows);
            out.left = bitmapGlyph->left;
            out.top = bitmapGlyph->top;
            out.coverage.assign(size_t(out.width) * size_t(out.height), 0);
            for (int y = 0; y < out.height; ++y) {
                const unsigned char *row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
                // A negative pitch stores rows in the other order; the row index is flipped so
                // coverage row 0 is always the top.
                if (bitmap.pitch < 0)
                    row = bitmap.buffer + std::ptrdiff_t(out.height - 1 - y) * -bitmap.pitch;
                for (int x = 0; x < out.width; ++x) {
                    uint8_t value;
                    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                        value = bitmap.num_grays == 256 ? row[x] : uint8_t(row[x] * 255 / std::max(1, bitmap.num_grays - 1));
                    else
                        value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                    out.coverage[size_t(y) * size_t(out.width) + size_t(x)] = value;
                }
            }
        }
    }
    // Frees copy on every path, whatever form it has reached by then.
    FT_Done_Glyph(copy);
    return ok;
}

GlyphBox CFont::Box(uint32_t glyph) const
{
    GlyphBox result;
    FT_Face face = impl_->face;
    // On any failure, or for an outline with no points, the default box is returned; only success
    // sets empty to false.
    if (glyph >= GlyphCount() || FT_Load_Glyph(face, glyph, kLoadFlags) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0)
        return result;
    FT_BBox box;
    // The control box, in 26.6 pixels, includes control points, so it can be a little larger than
    // the drawn shape.
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    result.xMin = float(box.xMin) / 64.0f;
    result.yMin = float(box.yMin) / 64.0f;
    result.xMax = float(box.xMax) / 64.0f;
    result.yMax = float(box.yMax) / 64.0f;
    result.empty = false;
    return result;
}

} // namespace qim::platform
