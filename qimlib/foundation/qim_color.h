/*
 * An RGBA colour of four float components, converted to and from a packed 32-bit value with alpha
 * in the top byte, then red, green and blue.
 */
#pragma once
// CColor: an RGBA colour of floats, 1.0 meaning full intensity.

#include <cstdint>

class CColor {
public:
    float r = 0, g = 0, b = 0, a = 0;

    constexpr CColor() = default;
    constexpr CColor(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const CColor &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }

    // Packed A8R8G8B8, each component clamped to 0..1.
    uint32_t ToArgb() const
    {
        auto byte = [](float v) -> uint32_t {
            v = v < 0 ? 0 : (v > 1 ? 1 : v);
            // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.
            return static_cast<uint32_t>(v * 255.0f + 0.5f);
        };
        return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
    }
    static constexpr CColor FromArgb(uint32_t argb)
    {
        // Each byte is divided by 255 without clamping, so every result lies in 0..1.
        return {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f, ((argb >> 24) & 0xFF) / 255.0f};
    }
};
