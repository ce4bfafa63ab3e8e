// qimtool label: writes button art: a rounded plate with a caption set by the engine's text layer
// (any Unicode string, in any font), in the looks of a button's rest, glow and pressed states. The
// corners are opaque black, which the engine takes as transparent.
#include "qimtool.h"

#include "objects2d/qim_text_font.h"
#include "objects2d/qim_text_layout.h"
#include "platform/files/qim_fs.h"
#include "platform/text/qim_font_lookup.h"
#include "platform/text/qim_utf8.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace qimtool {
namespace {

int Usage()
{
    std::fputs("usage: qimtool label OUT.bmp TEXT [--size WxH|PIXELS] [--style std|glow|click] [--font FILE|FAMILY]\n", stderr);
    return kUsage;
}

struct Style {
    uint8_t plate[3], edge[3], ink[3];
    int sink; // the caption moves down when pressed
};

constexpr char kDefaultFontDir[] = "/usr/share/fonts/truetype/dejavu/";

// Sets `text` centred on the plate: `blend(x, y, ink, coverage)` mixes the ink into a pixel. A size
// of 0 takes the largest that fits. False, with the reason, when the font cannot be had.
template <class Blend>
bool SetCaption(const std::string &text, const std::string &fontName, float size, int width, int height,
                const Style &style, Blend &&blend)
{
    std::string path = fontName;
    if (!qim::platform::FileExists(path) || qim::platform::IsDirectory(path))
        path = qim::platform::FindFontFile(fontName);
    if (path.empty()) {
        std::fprintf(stderr, "qimtool: font '%s' is neither a file nor installed\n", fontName.c_str());
        return false;
    }
    const bool fit = size <= 0;
    if (fit)
        size = float(height) * 0.5f;
    std::unique_ptr<qim::platform::CFont> font;
    CTextLayout layout;
    TextLayoutParams params;
    params.align = TextAlign::Center;
    for (;;) {
        font = LoadFontFile(path, size);
        if (!font) {
            std::fprintf(stderr, "qimtool: cannot read font %s\n", path.c_str());
            return false;
        }
        layout.Lay(*font, text, params);
        float widest = 0;
        for (const LaidLine &line : layout.Lines())
            widest = std::max(widest, line.width);
        if (!fit || size <= 6 || widest <= float(width) - 12)
            break;
        size = std::max(6.0f, size * (float(width) - 12) / widest);
        size = std::floor(size);
    }
    std::vector<uint32_t> cps, offsets;
    qim::platform::DecodeUtf8(text.data(), text.size(), cps, offsets);
    for (uint32_t cp : cps)
        if (cp >= 0x20 && !font->HasGlyph(cp))
            std::fprintf(stderr, "qimtool: the font has no glyph for U+%04X; it shows as a box\n", cp);
    // Centred as a block: the lines' height about the plate's middle.
    const qim::platform::FontMetrics &metrics = font->Metrics();
    const float blockHeight = metrics.lineHeight * float(layout.Lines().size() - 1) + metrics.ascender - metrics.descender;
    const float dx = std::round(float(width) / 2.0f);
    const float dy = std::round((float(height) - blockHeight) / 2.0f) + float(style.sink);
    for (const LaidGlyph &glyph : layout.Glyphs()) {
        qim::platform::GlyphBitmap bitmap;
        if (!font->Rasterise(glyph.glyph, 0, 2048, bitmap))
            continue;
        const int left = int(std::round(glyph.x + dx)) + bitmap.left;
        const int top = int(std::round(glyph.y + dy)) - bitmap.top;
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < bitmap.width; ++x)
                blend(left + x, top + y, style.ink, bitmap.coverage[size_t(y) * size_t(bitmap.width) + size_t(x)]);
    }
    return true;
}

int RunLabel(const std::vector<std::string> &args)
{
    if (args.size() < 2)
        return Complain(args.empty() ? "OUT.bmp" : "TEXT", "missing"), Usage();
    int width = 160, height = 40;
    float fontSize = 0; // 0: as large as the plate allows
    std::string style = "std";
    std::string fontName = std::string(kDefaultFontDir) + "DejaVuSans-Bold.ttf";
    for (size_t i = 2; i < args.size(); i += 2) {
        if (args[i] != "--size" && args[i] != "--style" && args[i] != "--font")
            return Complain(args[i], "unknown option"), Usage();
        if (i + 1 >= args.size())
            return Complain(args[i], "needs a value"), Usage();
        if (args[i] == "--size") {
            // "WxH" sizes the plate, a single number the type (em size in pixels).
            char extra = 0;
            if (args[i + 1].find('x') != std::string::npos) {
                if (std::sscanf(args[i + 1].c_str(), "%dx%d%c", &width, &height, &extra) != 2 || width < 8 ||
                    height < 8 || width > 2048 || height > 2048)
                    return Complain("--size " + args[i + 1], "takes WxH from 8x8 to 2048x2048"), Usage();
            } else if (std::sscanf(args[i + 1].c_str(), "%f%c", &fontSize, &extra) != 1 || !(fontSize >= 1) ||
                       fontSize > 512) {
                return Complain("--size " + args[i + 1], "takes a type size from 1 to 512 pixels"), Usage();
            }
        } else if (args[i] == "--font") {
            fontName = args[i + 1];
        } else if (args[i] == "--style" && (args[i + 1] == "std" || args[i + 1] == "glow" || args[i + 1] == "click")) {
            style = args[i + 1];
        } else {
            return Complain("--style " + args[i + 1], "takes std, glow or click"), Usage();
        }
    }
    // The plate colours are plain and far apart, so a test can tell the states by one pixel.
    const Style styles[] = {
        {{40, 60, 140}, {120, 140, 220}, {235, 235, 245}, 0},
        {{70, 160, 250}, {200, 240, 255}, {255, 255, 255}, 0},
        {{230, 190, 50}, {120, 80, 10}, {40, 30, 10}, 2},
    };
    const Style &s = styles[style == "std" ? 0 : style == "glow" ? 1 : 2];

    std::vector<uint8_t> pixels(size_t(width) * height * 3, 0);
    auto set = [&](int x, int y, const uint8_t *c) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        std::copy(c, c + 3, &pixels[(size_t(y) * width + x) * 3]);
    };
    // Ink over the plate by coverage; the transparent corners stay untouched.
    auto blend = [&](int x, int y, const uint8_t *c, uint8_t coverage) {
        if (x < 0 || y < 0 || x >= width || y >= height || coverage == 0)
            return;
        uint8_t *p = &pixels[(size_t(y) * width + x) * 3];
        if (p[0] == 0 && p[1] == 0 && p[2] == 0)
            return;
        for (int k = 0; k < 3; ++k)
            p[k] = uint8_t((c[k] * coverage + p[k] * (255 - coverage) + 127) / 255);
    };
    const double radius = std::min(width, height) / 4.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Distance outside the rounded rectangle's inner box: > radius is outside the plate.
            const double dx = std::max({radius - x, 0.0, x - (width - 1 - radius)});
            const double dy = std::max({radius - y, 0.0, y - (height - 1 - radius)});
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > radius)
                continue;
            set(x, y, d > radius - 2.5 ? s.edge : s.plate);
        }
    if (!SetCaption(args[1], fontName, fontSize, width, height, s, blend))
        return kFileError;
    const std::string &out = args[0];
    const std::string ext = Extension(out);
    int ok = 0;
    if (ext == "bmp")
        ok = stbi_write_bmp(out.c_str(), width, height, 3, pixels.data());
    else if (ext == "tga")
        ok = stbi_write_tga(out.c_str(), width, height, 3, pixels.data());
    else if (ext == "png")
        ok = stbi_write_png(out.c_str(), width, height, 3, pixels.data(), width * 3);
    else
        return Usage();
    if (!ok) {
        std::fprintf(stderr, "qimtool: cannot write %s\n", out.c_str());
        return kFileError;
    }
    return kOk;
}

const RegisterCommand kLabel({"label", "OUT.bmp TEXT [--size WxH|PIXELS] [--style std|glow|click] [--font FILE|FAMILY]   write button art", RunLabel});

} // namespace
} // namespace qimtool
