#pragma once
// CLwoChunkReader: big-endian reading of LightWave object data, confined to the chunk being read.

#include "foundation/qim_string.h"
#include "foundation/qim_vector.h"
#include "platform/system/qim_byte_reader.h"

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

// Big-endian reading of LightWave data: the common cursor plus LightWave's strings, indices and colours.
class CLwoChunkReader : public qim::platform::CByteCursor {
public:
    CLwoChunkReader(const uint8_t *data, size_t size) : CByteCursor(data, size, qim::platform::ByteOrder::Big) {}

    uint32_t ReadId() { return ReadU4(); }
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
        if (Peek() == 0xFF && Has(1))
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
        if (Peek() == 0xFF)
            return Has(4) ? 4 : 0;
        return 2;
    }
};

// Reads inside one chunk or sub-chunk for its lifetime; the reader ends at the chunk's end after it.
using CLwoChunkScope = qim::platform::CByteCursorScope;
