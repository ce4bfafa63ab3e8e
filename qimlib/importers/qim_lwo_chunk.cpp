/*
 * Reads big-endian values from a byte buffer, and every read stays inside a movable limit. Narrow
 * lowers the limit to a chunk's end and returns the old limit. Restore jumps past the chunk's
 * unread bytes and puts that limit back, so nested chunks are all read through one position. A
 * read that would cross the limit moves the position to the limit and yields 0 or an empty result.
 */
#include "importers/qim_lwo_chunk.h"

#include <algorithm>
#include <cstring>
#include <string>

// The highest byte is the first character, and bytes outside printable ASCII show as '?'.
CString LwoIdText(uint32_t id)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char ch = static_cast<char>(id >> (24 - 8 * i));
        text[static_cast<size_t>(i)] = (ch >= 32 && ch < 127) ? ch : '?';
    }
    return CString(text);
}

// Returns the bytes and moves past them. A short read uses up the rest of the part, so a loop that
// tests AtLimit still ends.
const uint8_t *CLwoChunkReader::Take(size_t bytes)
{
    if (!Has(bytes)) {
        position_ = limit_;
        return nullptr;
    }
    const uint8_t *p = data_ + position_;
    position_ += bytes;
    return p;
}

uint8_t CLwoChunkReader::ReadU1()
{
    const uint8_t *p = Take(1);
    return p ? p[0] : 0;
}

uint16_t CLwoChunkReader::ReadU2()
{
    const uint8_t *p = Take(2);
    return p ? static_cast<uint16_t>(p[0] << 8 | p[1]) : 0;
}

uint32_t CLwoChunkReader::ReadU4()
{
    const uint8_t *p = Take(4);
    return p ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]) : 0;
}

float CLwoChunkReader::ReadF4()
{
    const uint32_t bits = ReadU4();
    float value;
    // The four bytes, put together most significant first, are taken as the bits of a float.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

CVector3 CLwoChunkReader::ReadVector()
{
    const float x = ReadF4();
    const float y = ReadF4();
    const float z = ReadF4();
    return {x, y, z};
}

CString CLwoChunkReader::ReadString()
{
    const size_t available = GetRemaining();
    if (available == 0)
        return CString();
    const uint8_t *start = data_ + position_;
    const void *nul = std::memchr(start, 0, available);
    if (!nul) {
        position_ = limit_;
        return CString(std::string(reinterpret_cast<const char *>(start), available));
    }
    const size_t length = static_cast<size_t>(static_cast<const uint8_t *>(nul) - start);
    CString text(std::string(reinterpret_cast<const char *>(start), length));
    Skip(length + 1);
    // Example: "ab" and its NUL make three bytes, so one pad byte follows and four are used in
    // all; "abc" and its NUL make four, with no pad.
    if ((length + 1) % 2 == 1)
        Skip(1);
    return text;
}

size_t CLwoChunkReader::PeekIndexSize() const
{
    // A part with fewer than two bytes holds no index of either size.
    if (!Has(2))
        return 0;
    if (data_[position_] == 0xFF)
        return Has(4) ? 4 : 0;
    return 2;
}

uint32_t CLwoChunkReader::ReadIndex()
{
    // Example: FF 01 02 03 gives 0x010203, and 01 02 gives 0x0102.
    if (Has(1) && data_[position_] == 0xFF)
        return ReadU4() & 0x00FFFFFFu;
    return ReadU2();
}

uint32_t CLwoChunkReader::ReadColor24()
{
    // Red, green and blue bytes, then a pad: 10 20 30 00 gives 0x102030.
    const uint8_t *p = Take(4);
    return p ? uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]) : 0;
}

void CLwoChunkReader::Skip(size_t bytes) { position_ += std::min(bytes, GetRemaining()); }

size_t CLwoChunkReader::Narrow(size_t size)
{
    const size_t enclosing = limit_;
    // The new limit never passes the enclosing one. Example: position 8, limit 20 and size 100
    // give a limit of 20, not 108.
    limit_ = position_ + std::min(size, GetRemaining());
    return enclosing;
}

void CLwoChunkReader::Restore(size_t enclosingLimit)
{
    // Moving the position to the narrowed end first skips whatever the chunk's reader left unread.
    position_ = limit_;
    limit_ = enclosingLimit;
}
