// The text layer on any bytes: as a UTF-8 string set in DejaVu Sans (read from the system at run
// time), as a font file, and as patches to DejaVu Sans's bytes. Layout, shaping and rasterising
// into an atlas must survive them all.
#include "fuzz_support.h"
#include "objects2d/qim_text_layout.h"
#include "platform/files/qim_fs.h"
#include "platform/text/qim_font.h"
#include "platform/text/qim_glyph_atlas.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace qim::platform;

namespace {

const std::vector<uint8_t> &DejaVuBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        FileContents contents;
        std::vector<uint8_t> out;
        if (ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", contents))
            out.assign(contents.data.get(), contents.data.get() + contents.size);
        return out;
    }();
    return bytes;
}

const CFont *DejaVu()
{
    static const std::unique_ptr<CFont> font = CFont::FromBytes(DejaVuBytes(), 18);
    return font.get();
}

// Lays `text` and rasterises what was laid; checks what the layout promises.
void Exercise(const CFont &font, const std::string &text, float width, TextAlign align)
{
    TextLayoutParams params;
    params.width = width;
    params.align = align;
    params.x = 100;
    CTextLayout layout;
    layout.Lay(font, text, params);
    for (const LaidGlyph &glyph : layout.Glyphs())
        fuzz::Require(glyph.cluster <= text.size());
    for (const LaidLine &line : layout.Lines())
        fuzz::Require(line.start <= line.end && line.end <= text.size());
    CGlyphAtlas atlas(128);
    size_t done = 0;
    for (const LaidGlyph &glyph : layout.Glyphs()) {
        if (++done > 64)
            break;
        GlyphBitmap bitmap;
        if (font.Rasterise(glyph.glyph, done % 7 == 0 ? 1.5f : 0.0f, 127, bitmap)) {
            fuzz::Require(bitmap.coverage.size() == size_t(bitmap.width) * size_t(bitmap.height));
            AtlasSlot slot;
            atlas.Add(bitmap, slot);
        }
    }
    layout.InkBounds(font);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = data[0] % 3;
    const uint8_t knob = data[1];
    data += 2;
    size -= 2;
    const TextAlign align = TextAlign(knob % 3);
    if (mode == 0) {
        // A string in a real font, wrapped at a width the input picks (0: none).
        if (const CFont *font = DejaVu())
            Exercise(*font, std::string(reinterpret_cast<const char *>(data), size), float(knob / 3) * 4.0f, align);
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (mode == 1) {
        bytes.assign(data, data + size);
    } else {
        // Patches "offset (4 bytes), length (1 byte), bytes" to DejaVu Sans: damage deep inside a real font.
        bytes = DejaVuBytes();
        if (bytes.empty())
            return 0;
        size_t at = 0;
        while (at + 5 <= size) {
            uint32_t offset;
            std::memcpy(&offset, data + at, 4);
            const size_t length = std::min<size_t>(data[at + 4], size - at - 5);
            offset %= uint32_t(bytes.size());
            for (size_t i = 0; i < length && offset + i < bytes.size(); ++i)
                bytes[offset + i] = data[at + 5 + i];
            at += 5 + length;
        }
    }
    std::unique_ptr<CFont> font = CFont::FromBytes(std::move(bytes), float(4 + knob % 40));
    if (font)
        Exercise(*font, "Text: fi \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xE0\xA4\xA8\xE0\xA4\xBF 2026\n\xE4\xB8\xAD", 120, align);
    return 0;
}
