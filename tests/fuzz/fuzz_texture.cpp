// Raw texture files of any bytes: a texture is made only when the file holds all its pixels, and
// what is made writes back as read (each pixel's alpha one lower).
#include "fuzz_support.h"
#include "frame/qim_texture.h"
#include "fuzz_world.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using fuzz::Require;

uint32_t U32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FuzzWorld world;
    world.Fresh();
    std::FILE *in = size ? fmemopen(const_cast<uint8_t *>(data), size, "rb") : nullptr;
    if (!in)
        return 0;
    std::unique_ptr<CTexture> texture(ReadTexture(&world, in));
    std::fclose(in);
    if (!texture)
        return 0;
    const uint64_t width = texture->GetWidth(), height = texture->GetHeight();
    Require(size >= 8 && width == U32(data) && height == U32(data + 4));
    Require(width * height * 4 <= size - 8);

    char *buffer = nullptr;
    size_t written = 0;
    std::FILE *out = open_memstream(&buffer, &written);
    if (!out)
        return 0;
    const bool locks = texture->Lock();
    if (locks)
        texture->Unlock();
    Require(WriteTexture(texture.get(), out));
    std::fclose(out);
    const auto *bytes = reinterpret_cast<const uint8_t *>(buffer);
    Require(written == (locks ? 8 + width * height * 4 : 8));
    Require(U32(bytes) == width && U32(bytes + 4) == height);
    for (size_t at = 8; at + 4 <= written; at += 4)
        Require(U32(bytes + at) == U32(data + at) - 0x01000000u);
    std::free(buffer);
    return 0;
}
