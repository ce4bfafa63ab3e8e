/*
 * Reads little-endian integers, floats and fixed-size text from a byte span. Any read that would
 * pass the end yields 0 or an empty string and parks the position at the end, so every later read
 * fails the same way.
 */
#include "importers/md2/qim_md2_reader.h"

#include <algorithm>
#include <cstring>

bool CMd2Cursor::Seek(int64_t offset, int64_t count, size_t recordSize)
{
    // Example: with 1000 bytes, offset 900 and 10 records of 12 bytes need 120 bytes but only 100
    // remain, so Seek fails.
    if (offset < 0 || count < 0 || uint64_t(offset) > limit_)
        return false;
    // Counts are bounded by the format's limits before this, so the product cannot overflow.
    if (uint64_t(count) * recordSize > limit_ - uint64_t(offset))
        return false;
    position_ = size_t(offset);
    return true;
}

const uint8_t *CMd2Cursor::Take(size_t bytes)
{
    if (GetRemaining() < bytes) {
        position_ = limit_;
        return nullptr;
    }
    const uint8_t *p = data_ + position_;
    position_ += bytes;
    return p;
}

uint8_t CMd2Cursor::ReadU1()
{
    const uint8_t *p = Take(1);
    return p ? p[0] : 0;
}

int16_t CMd2Cursor::ReadI2()
{
    const uint8_t *p = Take(2);
    // Bytes 0x34 0x12 read as 0x1234; the cast through int16_t makes a set high bit negative.
    return p ? int16_t(uint16_t(p[0] | p[1] << 8)) : 0;
}

int32_t CMd2Cursor::ReadI4()
{
    const uint8_t *p = Take(4);
    return p ? int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24) : 0;
}

float CMd2Cursor::ReadF4()
{
    const auto bits = uint32_t(ReadI4());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string CMd2Cursor::ReadText(size_t size)
{
    const uint8_t *p = Take(size);
    if (!p)
        return {};
    const void *nul = std::memchr(p, 0, size);
    const size_t length = nul ? size_t(static_cast<const uint8_t *>(nul) - p) : size;
    return std::string(reinterpret_cast<const char *>(p), length);
}

void CMd2Cursor::Skip(size_t bytes) { position_ += std::min(bytes, GetRemaining()); }
