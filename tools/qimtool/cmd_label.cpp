// qimtool label: writes button art: a rounded plate with a caption in a blocky 5 x 7 type, in the
// looks of a button's rest, glow and pressed states. The corners are opaque black, which the engine
// takes as transparent.
#include "qimtool.h"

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
    std::fputs("usage: qimtool label OUT.bmp TEXT [--size WxH] [--style std|glow|click]\n", stderr);
    return kUsage;
}

// Rows of each glyph, top to bottom; '#' is ink.
const std::map<char, std::vector<const char *>> &Glyphs()
{
    static const std::map<char, std::vector<const char *>> glyphs = {
        {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
        {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
        {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
        {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
        {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
        {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
        {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ### "}},
        {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
        {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
        {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
        {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
        {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
        {'M', {"#   #", "## ##", "# # #", "#   #", "#   #", "#   #", "#   #"}},
        {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
        {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
        {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
        {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
        {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
        {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
        {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
        {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
        {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
        {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
        {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
        {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
        {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
        {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
        {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
        {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
        {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
        {'<', {"   # ", "  #  ", " #   ", "#    ", " #   ", "  #  ", "   # "}},
        {'>', {" #   ", "  #  ", "   # ", "    #", "   # ", "  #  ", " #   "}},
        {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
        {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
        {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
    };
    return glyphs;
}

struct Style {
    uint8_t plate[3], edge[3], ink[3];
    int sink; // the caption moves down when pressed
};

int RunLabel(const std::vector<std::string> &args)
{
    if (args.size() < 2)
        return Complain(args.empty() ? "OUT.bmp" : "TEXT", "missing"), Usage();
    int width = 160, height = 40;
    std::string style = "std";
    for (size_t i = 2; i < args.size(); i += 2) {
        if (args[i] != "--size" && args[i] != "--style")
            return Complain(args[i], "unknown option"), Usage();
        if (i + 1 >= args.size())
            return Complain(args[i], "needs a value"), Usage();
        if (args[i] == "--size") {
            if (std::sscanf(args[i + 1].c_str(), "%dx%d", &width, &height) != 2 || width < 8 || height < 8 ||
                width > 2048 || height > 2048)
                return Complain("--size " + args[i + 1], "takes WxH from 8x8 to 2048x2048"), Usage();
        } else if (args[i + 1] == "std" || args[i + 1] == "glow" || args[i + 1] == "click") {
            style = args[i + 1];
        } else {
            return Complain("--style " + args[i + 1], "takes std, glow or click"), Usage();
        }
    }
    std::string text = args[1];
    for (char &c : text) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
        if (!Glyphs().count(c)) {
            std::fprintf(stderr, "qimtool: no glyph for '%c'\n", c);
            return kUsage;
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
    const int scale = std::max(1, std::min((height - 8) / 7, (width - 8) / std::max<int>(1, int(text.size()) * 6)));
    const int textWidth = int(text.size()) * 6 * scale - scale;
    const int left = (width - textWidth) / 2, top = (height - 7 * scale) / 2 + s.sink;
    for (size_t i = 0; i < text.size(); ++i) {
        const std::vector<const char *> &rows = Glyphs().at(text[i]);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (rows[size_t(row)][col] == '#')
                    for (int yy = 0; yy < scale; ++yy)
                        for (int xx = 0; xx < scale; ++xx)
                            set(left + int(i) * 6 * scale + col * scale + xx, top + row * scale + yy, s.ink);
    }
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

const RegisterCommand kLabel({"label", "OUT.bmp TEXT [--size WxH] [--style std|glow|click]   write button art", RunLabel});

} // namespace
} // namespace qimtool
