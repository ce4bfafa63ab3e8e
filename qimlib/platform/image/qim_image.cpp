#include "platform/image/qim_image.h"

#include "platform/files/qim_fs.h"
#include "platform/system/qim_byte_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <turbojpeg.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#ifndef __clang__
// Its channel widening, inlined with a channel count known only at run time, looks unbounded to GCC
// (clang has no such warning, and would refuse the unknown name under -Werror).
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
// A picture cut short leaves part of the output unwritten: it must read as zero, not as old memory.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace qim::platform {
namespace {

struct JpegHandle {
    tjhandle handle = tjInitDecompress();
    ~JpegHandle()
    {
        if (handle)
            tjDestroy(handle);
    }
};

bool Acceptable(int width, int height)
{
    return width > 0 && height > 0 && uint32_t(width) <= CImage::kMaxSide && uint32_t(height) <= CImage::kMaxSide &&
           uint64_t(width) * uint64_t(height) <= CImage::kMaxPixels;
}

bool IsJpeg(const uint8_t *data, size_t size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// Every chunk up to the end marker holds the bytes its length claims. The decoder grows its buffer
// to a data chunk's claimed length before it reads: a few hundred bytes claiming a gigabyte would
// cost a gigabyte first.
bool PngChunksFit(const uint8_t *data, size_t size)
{
    size_t at = 8;
    while (size - at >= 8) {
        const uint32_t length = LoadU32BE(data + at);
        // A length above 2^31 - 1 is not a PNG's.
        if (length > 0x7FFFFFFFu || length > size - at - 8)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        // The check value after the data may be cut off; the next chunk then is not there.
        at += 8 + size_t(length);
        if (size - at < 4)
            return true;
        at += 4;
    }
    return true;
}

// The most pixels `size` bytes can describe: an uncompressed picture (BMP, TGA) must hold every
// pixel it claims; compressed ones are bounded by the best ratio their coding allows (deflate
// 1032:1 at one bit a pixel, TGA runs of 128 pixels in two bytes, a JPEG block of 64 pixels in one
// bit). So a tiny input never claims millions of pixels.
bool FitsInput(const uint8_t *data, size_t size, int width, int height)
{
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        if (size < 34)
            return false;
        // The oldest header (12 bytes) has 16-bit sizes and no compression field.
        const bool old = LoadU32LE(data + 14) == 12;
        const uint32_t offset = LoadU32LE(data + 10), bits = LoadU16LE(data + (old ? 24 : 28));
        const uint32_t compression = old ? 0 : LoadU32LE(data + 30);
        if (compression != 0 && compression != 3) // runs (which stb refuses anyway) or others
            return false;
        const uint64_t row = (uint64_t(width) * bits + 31) / 32 * 4;
        return offset <= size && row * uint64_t(height) <= size - offset;
    }
    if (IsJpeg(data, size))
        return pixels <= uint64_t(size) * 512;
    if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0)
        return pixels <= uint64_t(size) * 8 * 1032 && PngChunksFit(data, size);
    // Otherwise stb took it for a TGA.
    if (size < 18)
        return false;
    const uint32_t type = data[2], bits = data[16];
    const uint64_t header = 18 + uint64_t(data[0]) + (data[1] ? uint64_t(LoadU16LE(data + 5)) * ((data[7] + 7) / 8) : 0);
    if (type >= 8) // runs
        return pixels <= uint64_t(size) * 64;
    return header <= size && pixels * ((bits + 7) / 8) <= size - header;
}

bool DecodeJpeg(const uint8_t *data, size_t size, CImage &out)
{
    // One decoder per thread, kept: making one costs more than a small picture's decoding.
    thread_local JpegHandle jpeg;
    if (!jpeg.handle || size > 0xFFFFFFFFu)
        return false;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(jpeg.handle, data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colorspace) != 0)
        return false;
    if (!Acceptable(width, height) || !FitsInput(data, size, width, height))
        return false;
    CImage image{uint32_t(width), uint32_t(height)};
    // Little-endian BGRA bytes are exactly 0xAARRGGBB words; the decoder gives every pixel it writes
    // an opaque alpha.
    if (tjDecompress2(jpeg.handle, data, static_cast<unsigned long>(size),
                      reinterpret_cast<unsigned char *>(image.Pixels().data()), width, width * 4, height, TJPF_BGRA,
                      0) != 0) {
        // A truncated picture still decodes what it has (the rest opaque black); anything worse is refused.
        if (tjGetErrorCode(jpeg.handle) != TJERR_WARNING)
            return false;
        for (uint32_t &pixel : image.Pixels())
            pixel |= 0xFF000000u;
    }
    out = std::move(image);
    return true;
}

bool DecodeWithStb(const uint8_t *data, size_t size, CImage &out)
{
    if (size > 0x7FFFFFFF)
        return false;
    int width = 0, height = 0, channels = 0;
    // Look at the header first so a huge claimed size is refused before anything is allocated.
    if (!stbi_info_from_memory(data, int(size), &width, &height, &channels) || !Acceptable(width, height) ||
        !FitsInput(data, size, width, height))
        return false;
    // The file's own channels, widened here in one pass: asked for four, stb would widen them in a
    // copy of its own first.
    stbi_uc *decoded = stbi_load_from_memory(data, int(size), &width, &height, &channels, 0);
    if (!decoded)
        return false;
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4) {
        stbi_image_free(decoded);
        return false;
    }
    CImage image{uint32_t(width), uint32_t(height)};
    const size_t count = size_t(width) * size_t(height);
    uint32_t *pixels = image.Pixels().data();
    const stbi_uc *p = decoded;
    switch (channels) {
    case 1: // grey
        for (size_t i = 0; i < count; ++i, p += 1)
            pixels[i] = 0xFF000000u | uint32_t(p[0]) * 0x010101u;
        break;
    case 2: // grey and alpha
        for (size_t i = 0; i < count; ++i, p += 2)
            pixels[i] = uint32_t(p[1]) << 24 | uint32_t(p[0]) * 0x010101u;
        break;
    case 3:
        for (size_t i = 0; i < count; ++i, p += 3)
            pixels[i] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        break;
    default: {
        // RGBA bytes read as a little-endian word are 0xAABBGGRR: red and blue trade places.
        for (size_t i = 0; i < count; ++i, p += 4) {
            uint32_t word;
            std::memcpy(&word, p, 4);
            pixels[i] = (word & 0xFF00FF00u) | (word >> 16 & 0xFFu) | (word & 0xFFu) << 16;
        }
        break;
    }
    }
    stbi_image_free(decoded);
    out = std::move(image);
    return true;
}

void AppendBytes(void *context, void *data, int size)
{
    auto *bytes = static_cast<std::vector<uint8_t> *>(context);
    const auto *begin = static_cast<const uint8_t *>(data);
    bytes->insert(bytes->end(), begin, begin + size);
}

} // namespace

CImage::CImage(uint32_t width, uint32_t height, uint32_t fill)
    : width_(width), height_(height), pixels_(size_t(width) * height, fill)
{
}

bool DecodeImage(const uint8_t *data, size_t size, CImage &out)
{
    out = CImage();
    if (!data || size == 0)
        return false;
    if (IsJpeg(data, size))
        return DecodeJpeg(data, size, out);
    return DecodeWithStb(data, size, out);
}

bool LoadImageFile(const std::string &path, CImage &out)
{
    out = CImage();
    // One read into one block: a picture file is not copied piece by piece into a growing buffer.
    FileContents bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    return DecodeImage(reinterpret_cast<const uint8_t *>(bytes.data.get()), bytes.size, out);
}

bool WritePng(const std::string &path, const CImage &image)
{
    if (image.Empty())
        return false;
    std::vector<uint8_t> rgba(image.Pixels().size() * 4);
    for (size_t i = 0; i < image.Pixels().size(); ++i) {
        const uint32_t p = image.Pixels()[i];
        rgba[i * 4 + 0] = uint8_t(p >> 16);
        rgba[i * 4 + 1] = uint8_t(p >> 8);
        rgba[i * 4 + 2] = uint8_t(p);
        rgba[i * 4 + 3] = uint8_t(p >> 24);
    }
    std::vector<uint8_t> encoded;
    if (!stbi_write_png_to_func(AppendBytes, &encoded, int(image.Width()), int(image.Height()), 4, rgba.data(),
                                int(image.Width() * 4)))
        return false;
    FilePtr file = OpenFile(path, "wb");
    if (!file)
        return false;
    return std::fwrite(encoded.data(), 1, encoded.size(), file.get()) == encoded.size();
}

} // namespace qim::platform
