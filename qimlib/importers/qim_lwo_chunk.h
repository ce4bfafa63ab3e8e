#pragma once
// CLwoChunkReader: big-endian reading of LightWave object data, confined to the chunk being read.

#include "foundation/qim_string.h"
#include "foundation/qim_vector.h"

#include <cstddef>
#include <cstdint>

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
    uint8_t ReadU1();
    uint16_t ReadU2();
    int16_t ReadI2() { return static_cast<int16_t>(ReadU2()); }
    uint32_t ReadU4();
    float ReadF4();
    CVector3 ReadVector();
    // Bytes up to a NUL (or the part's end); an odd count including the NUL is followed by a pad byte.
    CString ReadString();
    // Two bytes, or four when the first is 0xFF (then the top byte is dropped).
    uint32_t ReadIndex();
    // Three bytes as one number, then a pad byte.
    uint32_t ReadColor24();
    // Size in bytes of the index at the position (0 when the part cannot hold it).
    size_t PeekIndexSize() const;

    void Skip(size_t bytes);
    void SkipToLimit() { position_ = limit_; }

    // Confines reading to the next `size` bytes (cut at the enclosing part's end); returns the
    // enclosing end for Restore.
    size_t Narrow(size_t size);
    // Skips what is left of the narrowed part and returns to the enclosing one.
    void Restore(size_t enclosingLimit);

private:
    const uint8_t *Take(size_t bytes);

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
