// qimtool picture: writes a recognisable test picture: a colour gradient with a large numeral.
#include "qimtool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace qimtool {
namespace {

int Usage()
{
    std::fputs("usage: qimtool picture OUT.(jpg|bmp|tga|png) NUMBER [--size WxH]\n", stderr);
    return kUsage;
}

struct Rgb {
    float r, g, b;
};

// Converts HSV to RGB using the hue's 60-degree sector. For hue 120, saturation 0.85 and value
// 0.95: h = 2, c ≈ 0.81, x = 0 and m ≈ 0.14, giving about (0.14, 0.95, 0.14).
Rgb FromHue(float hue, float saturation, float value)
{
    const float h = std::fmod(hue, 360.0f) / 60.0f;
    const float c = value * saturation;
    const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    const float m = value - c;
    Rgb rgb{0, 0, 0};
    // int(h) selects the sector. For the non-negative hues Paint passes, h is below 6, so default
    // covers sector 5.
    switch (int(h)) {
    case 0: rgb = {c, x, 0}; break;
    case 1: rgb = {x, c, 0}; break;
    case 2: rgb = {0, c, x}; break;
    case 3: rgb = {0, x, c}; break;
    case 4: rgb = {x, 0, c}; break;
    default: rgb = {c, 0, x}; break;
    }
    return {rgb.r + m, rgb.g + m, rgb.b + m};
}

class Canvas {
public:
    // Three bytes per pixel, stored row by row from the top, which is the layout the stb writers
    // take with 3 components.
    Canvas(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height * 3) {}

    void Set(int x, int y, Rgb c)
    {
        // Pixels outside the canvas are dropped, so Fill and DrawDigit may pass rectangles that
        // run past the edges.
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return;
        uint8_t *p = &pixels_[(size_t(y) * width_ + x) * 3];
        // Each channel is clamped to 0..1 and rounded to the nearest byte.
        p[0] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
        p[1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
        p[2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    // Fills the half-open rectangle from x0 up to x1 and from y0 up to y1.
    void Fill(int x0, int y0, int x1, int y1, Rgb c)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, c);
    }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const uint8_t *Data() const { return pixels_.data(); }

private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
};

// Segments a..g of a seven-segment digit: a top, b top right, c bottom right, d bottom,
// e bottom left, f top left, g middle.
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Draws one digit in a w × h cell whose top-left corner is (left, top), with bars t thick. Bit s
// of the digit's kSegments entry turns on rectangle s.
void DrawDigit(Canvas &canvas, int digit, int left, int top, int w, int h, int t, Rgb colour)
{
    // Each vertical bar reaches half a bar past mid, so b, c, e and f overlap the middle bar g
    // with no gap.
    const int mid = top + h / 2;
    const struct {
        int x0, y0, x1, y1;
    } rects[7] = {
        {left, top, left + w, top + t},                  // a
        {left + w - t, top, left + w, mid + t / 2},      // b
        {left + w - t, mid - t / 2, left + w, top + h},  // c
        {left, top + h - t, left + w, top + h},          // d
        {left, mid - t / 2, left + t, top + h},          // e
        {left, top, left + t, mid + t / 2},              // f
        {left, mid - t / 2, left + w, mid + t / 2},      // g
    };
    for (int s = 0; s < 7; ++s)
        if (kSegments[digit] & (1 << s))
            canvas.Fill(rects[s].x0, rects[s].y0, rects[s].x1, rects[s].y1, colour);
}

void Paint(Canvas &canvas, int number)
{
    // Neighbouring numbers get far-apart hues so consecutive slides never look alike.
    const float hue = float((number * 200) % 360);
    const int w = canvas.Width(), h = canvas.Height();
    for (int y = 0; y < h; ++y) {
        // Brightness falls from 0.95 on the top row to 0.40 on the bottom row. max(h-1,1) keeps
        // the divisor non-zero.
        const float v = 0.95f - 0.55f * float(y) / float(std::max(h - 1, 1));
        const Rgb row = FromHue(hue, 0.85f, v);
        canvas.Fill(0, y, w, y + 1, row);
    }
    // A light frame, then the number's digits centred, dark outline under white.
    const int border = std::max(2, w / 100);
    const Rgb light{1.0f, 1.0f, 1.0f};
    canvas.Fill(0, 0, w, border, light);
    canvas.Fill(0, h - border, w, h, light);
    canvas.Fill(0, 0, border, h, light);
    canvas.Fill(w - border, 0, w, h, light);

    const std::string digits = std::to_string(number);
    // Digit sizes follow the height. At 800 × 600: dh = 360, dw = 180, t = 40 and gap = 60.
    const int dh = h * 6 / 10, dw = dh / 2, t = std::max(2, dh / 9), gap = dw / 3;
    // total is the width of all digits and gaps. For "42" it is 420, so the first digit starts at
    // left = 190, with top = 120.
    const int total = int(digits.size()) * dw + int(digits.size() - 1) * gap;
    int left = (w - total) / 2;
    const int top = (h - dh) / 2;
    // The outline is the same digit grown by o on every side (10 px in that example) and drawn
    // first in near-black, so the white digit on top keeps a dark rim.
    const int o = std::max(1, t / 4);
    for (char ch : digits) {
        // A one is a single bar on the right: move it to the middle of its cell.
        const int x = ch == '1' ? left - (dw - t) / 2 : left;
        DrawDigit(canvas, ch - '0', x - o, top - o, dw + 2 * o, dh + 2 * o, t + 2 * o, Rgb{0.05f, 0.05f, 0.05f});
        DrawDigit(canvas, ch - '0', x, top, dw, dh, t, light);
        // Moves to the next digit's cell.
        left += dw + gap;
    }
}

int RunPicture(const std::vector<std::string> &args)
{
    std::string out;
    int number = -1;
    int width = 800, height = 600;
    // An argument not starting with "--" is taken as OUT the first time and as NUMBER the second
    // time. A third one is an error.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--size") {
            if (i + 1 >= args.size())
                return Complain(args[i], "needs a value"), Usage();
            // Both dimensions must be from 16 to 8192.
            if (std::sscanf(args[i + 1].c_str(), "%dx%d", &width, &height) != 2 || width < 16 || height < 16 ||
                width > 8192 || height > 8192)
                return Complain("--size " + args[i + 1], "takes WxH from 16x16 to 8192x8192"), Usage();
            ++i;
        } else if (args[i].rfind("--", 0) == 0) {
            return Complain(args[i], "unknown option"), Usage();
        } else if (out.empty()) {
            out = args[i];
        } else if (number < 0) {
            char *end = nullptr;
            const long value = std::strtol(args[i].c_str(), &end, 10);
            // NUMBER must be decimal with nothing after it, from 0 to 999999. That range keeps
            // number * 200 within int in Paint.
            if (args[i].empty() || *end || value < 0 || value > 999999)
                return Complain(args[i], "NUMBER is a whole number from 0 to 999999"), Usage();
            number = int(value);
        } else {
            return Complain(args[i], "one picture and one number"), Usage();
        }
    }
    if (out.empty() || number < 0)
        return Complain(out.empty() ? "OUT" : "NUMBER", "missing"), Usage();

    Canvas canvas(width, height);
    Paint(canvas, number);
    const std::string ext = Extension(out);
    int ok = 0;
    // The writer is chosen by extension. JPEG is written at quality 92, and PNG with a row stride
    // of width * 3 bytes.
    if (ext == "jpg" || ext == "jpeg")
        ok = stbi_write_jpg(out.c_str(), width, height, 3, canvas.Data(), 92);
    else if (ext == "bmp")
        ok = stbi_write_bmp(out.c_str(), width, height, 3, canvas.Data());
    else if (ext == "tga")
        ok = stbi_write_tga(out.c_str(), width, height, 3, canvas.Data());
    else if (ext == "png")
        ok = stbi_write_png(out.c_str(), width, height, 3, canvas.Data(), width * 3);
    else
        return Complain(out, "the picture is .jpg, .bmp, .tga or .png"), Usage();
    // The stb writers return 0 on failure.
    if (!ok) {
        CannotWrite(out);
        return kFileError;
    }
    return kOk;
}

const RegisterCommand kRegister({"picture", "OUT NUMBER [--size WxH]  test picture: gradient and numeral (jpg, bmp, tga, png)",
                                 RunPicture});

} // namespace
} // namespace qimtool
