/*
 * Converts between 32-bit ARGB values and four stored pixel formats. StorePixel packs channels by
 * dropping low bits, and LoadPixel widens them back with Expand, giving alpha 0xFF for every
 * format but A8R8G8B8. Any other format is 0 bytes wide, stores nothing and loads 0.
 */
#include "platform/gpu/qim_pixels.h"

#include <cstring>

namespace qim::platform {
namespace {

// Widens an n-bit channel to 8 bits, repeating the high bits so full scale stays 255.
uint32_t Expand(uint32_t value, int bits)
{
    // For 5 bits, 31 becomes 248 | 7 = 255; for 6 bits, 63 becomes 252 | 3 = 255.
    return (value << (8 - bits)) | (value >> (2 * bits - 8));
}

} // namespace

uint32_t BytesPerPixel(Format format)
{
    switch (format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
        return 4;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
        return 2;
    default:
        return 0;
    }
}

void StorePixel(uint32_t argb, Format format, uint8_t *out)
{
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (format) {
    case Format::A8R8G8B8:
        // Copied in native byte order, the same order LoadPixel reads back.
        std::memcpy(out, &argb, 4);
        break;
    case Format::X8R8G8B8: {
        const uint32_t value = argb | 0xFF000000u;
        std::memcpy(out, &value, 4);
        break;
    }
    case Format::R5G6B5: {
        // Low bits are dropped: red 255, green 128 and blue 0 pack to 31 << 11 | 32 << 5 = 0xFC00.
        const uint16_t value = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        std::memcpy(out, &value, 2);
        break;
    }
    case Format::X1R5G5B5: {
        // Bit 15 is always set here, and LoadPixel ignores it.
        const uint16_t value = uint16_t(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        std::memcpy(out, &value, 2);
        break;
    }
    default:
        break;
    }
}

uint32_t LoadPixel(const uint8_t *in, Format format)
{
    switch (format) {
    case Format::A8R8G8B8: {
        uint32_t value;
        std::memcpy(&value, in, 4);
        return value;
    }
    case Format::X8R8G8B8: {
        uint32_t value;
        std::memcpy(&value, in, 4);
        return value | 0xFF000000u;
    }
    case Format::R5G6B5: {
        uint16_t v;
        std::memcpy(&v, in, 2);
        // A stored 0xF800 loads as 0xFFFF0000: red 31 expands to 255, and green and blue stay 0.
        return 0xFF000000u | (Expand((v >> 11) & 0x1F, 5) << 16) | (Expand((v >> 5) & 0x3F, 6) << 8) |
               Expand(v & 0x1F, 5);
    }
    case Format::X1R5G5B5: {
        uint16_t v;
        std::memcpy(&v, in, 2);
        return 0xFF000000u | (Expand((v >> 10) & 0x1F, 5) << 16) | (Expand((v >> 5) & 0x1F, 5) << 8) |
               Expand(v & 0x1F, 5);
    }
    default:
        return 0;
    }
}

} // namespace qim::platform
