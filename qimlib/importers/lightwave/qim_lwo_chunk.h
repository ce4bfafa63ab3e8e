#pragma once
// CLwoChunkReader: big-endian reading of LightWave object data, confined to the chunk being read.

#include "foundation/qim_string.h"
#include "foundation/qim_vector.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Four ASCII characters as one number, as LightWave files compare their identifiers.
constexpr uint32_t LwoId(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

// Identifier as text, for logs ("FACE").
CString LwoIdText(uint32_t id);

class CLwoChunkReader {
public:
    CLwoChunkReader(const uint8_t *data, size_t size) : data_(data), limit_(size) {}
    CLwoChunkReader(const CLwoChunkReader &) = delete;
    CLwoChunkReader &operator=(const CLwoChunkReader &) = delete;

    size_t GetPosition() const { return position_; }
    // Bytes left before the end of the part being read (chunk, sub-chunk or file).
    size_t GetRemaining() const { return limit_ - position_; }
    bool AtLimit() const { return position_ >= limit_; }
    bool Has(size_t bytes) const { return GetRemaining() >= bytes; }

    // A value the part does not hold reads as 0 and leaves the position at the part's end, so a
    // loop "until the chunk is consumed" always ends.
    uint32_t ReadId() { return ReadU4(); }
    uint8_t ReadU1()
    {
        const uint8_t *p = Take(1);
        return p ? p[0] : 0;
    }
    uint16_t ReadU2()
    {
        const uint8_t *p = Take(2);
        return p ? static_cast<uint16_t>(p[0] << 8 | p[1]) : 0;
    }
    int16_t ReadI2() { return static_cast<int16_t>(ReadU2()); }
    uint32_t ReadU4()
    {
        const uint8_t *p = Take(4);
        return p ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]) : 0;
    }
    float ReadF4()
    {
        const uint32_t bits = ReadU4();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    CVector3 ReadVector()
    {
        const float x = ReadF4();
        const float y = ReadF4();
        const float z = ReadF4();
        return {x, y, z};
    }
    // Bytes up to a NUL (or the part's end); an odd count including the NUL is followed by a pad byte.
    CString ReadString();
    // Two bytes, or four when the first is 0xFF (then the top byte is dropped).
    uint32_t ReadIndex()
    {
        if (Has(1) && data_[position_] == 0xFF)
            return ReadU4() & 0x00FFFFFFu;
        return ReadU2();
    }
    // Three bytes as one number, then a pad byte.
    uint32_t ReadColor24();
    // Size in bytes of the index at the position (0 when the part cannot hold it).
    size_t PeekIndexSize() const
    {
        if (!Has(2))
            return 0;
        if (data_[position_] == 0xFF)
            return Has(4) ? 4 : 0;
        return 2;
    }

    void Skip(size_t bytes);
    void SkipToLimit() { position_ = limit_; }

    // Confines reading to the next `size` bytes (cut at the enclosing part's end); returns the
    // enclosing end for Restore.
    size_t Narrow(size_t size);
    // Skips what is left of the narrowed part and returns to the enclosing one.
    void Restore(size_t enclosingLimit);

private:
    // The next `bytes` bytes, or null (and the position at the part's end) when the part lacks them.
    const uint8_t *Take(size_t bytes)
    {
        if (!Has(bytes)) {
            position_ = limit_;
            return nullptr;
        }
        const uint8_t *p = data_ + position_;
        position_ += bytes;
        return p;
    }

    const uint8_t *data_;
    size_t position_ = 0;
    size_t limit_;
};

// Reads inside one chunk or sub-chunk for its lifetime; the reader ends at the chunk's end after it.
class CLwoChunkScope {
public:
    CLwoChunkScope(CLwoChunkReader &reader, size_t size) : reader_(reader), enclosing_(reader.Narrow(size)) {}
    ~CLwoChunkScope() { reader_.Restore(enclosing_); }
    CLwoChunkScope(const CLwoChunkScope &) = delete;
    CLwoChunkScope &operator=(const CLwoChunkScope &) = delete;

private:
    CLwoChunkReader &reader_;
    size_t enclosing_;
};
