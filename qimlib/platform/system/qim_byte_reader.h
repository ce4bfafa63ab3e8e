#pragma once
// Byte-order loads and stores, and CByteCursor: the one bounded reader every binary format uses.
// It lives at the bottom layer because archives (platform) read zip records with it too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

namespace qim::platform {

inline uint16_t LoadU16LE(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t LoadU32LE(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int16_t LoadI16LE(const uint8_t *p) { return int16_t(LoadU16LE(p)); }
inline int32_t LoadI32LE(const uint8_t *p) { return int32_t(LoadU32LE(p)); }
inline uint16_t LoadU16BE(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t LoadU32BE(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline float FloatFromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline uint32_t BitsFromFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline float LoadF32LE(const uint8_t *p) { return FloatFromBits(LoadU32LE(p)); }

inline void StoreU16LE(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void StoreU32LE(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void StoreF32LE(uint8_t *p, float v) { StoreU32LE(p, BitsFromFloat(v)); }

// A little-endian number of T's size (8, 16 or 32 bits, or a float) read from a stream; false,
// leaving `out` as it was, when the stream ends first.
template <class T>
bool ReadLE(std::FILE *file, T &out)
{
    static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
    uint8_t b[sizeof(T)];
    if (!file || std::fread(b, 1, sizeof b, file) != sizeof b)
        return false;
    if constexpr (std::is_floating_point_v<T>)
        out = LoadF32LE(b);
    else if constexpr (sizeof(T) == 4)
        out = T(LoadU32LE(b));
    else if constexpr (sizeof(T) == 2)
        out = T(LoadU16LE(b));
    else
        out = T(b[0]);
    return true;
}

// Writes a number as ReadLE reads it; false when the stream takes fewer bytes.
template <class T>
bool WriteLE(std::FILE *file, T value)
{
    static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
    uint8_t b[sizeof(T)];
    if constexpr (std::is_floating_point_v<T>)
        StoreF32LE(b, value);
    else if constexpr (sizeof(T) == 4)
        StoreU32LE(b, uint32_t(value));
    else if constexpr (sizeof(T) == 2)
        StoreU16LE(b, uint16_t(value));
    else
        b[0] = uint8_t(value);
    return file && std::fwrite(b, 1, sizeof b, file) == sizeof b;
}

enum class ByteOrder { Little, Big };

// Reads numbers in one byte order from a span, confined to the part being read: a value the part
// does not hold reads as 0 and leaves the position at the part's end, so every loop over a part
// ends, whatever counts the data claims.
class CByteCursor {
public:
    CByteCursor(const uint8_t *data, size_t size, ByteOrder order = ByteOrder::Little)
        : data_(data), limit_(size), order_(order)
    {
    }
    CByteCursor(const CByteCursor &) = delete;
    CByteCursor &operator=(const CByteCursor &) = delete;

    size_t GetPosition() const { return position_; }
    // Bytes left before the end of the part being read.
    size_t GetRemaining() const { return limit_ - position_; }
    bool AtLimit() const { return position_ >= limit_; }
    bool Has(size_t bytes) const { return GetRemaining() >= bytes; }
    // The byte at the position without reading it (0 at the part's end).
    uint8_t Peek() const { return Has(1) ? data_[position_] : 0; }

    uint8_t ReadU1()
    {
        const uint8_t *p = Take(1);
        return p ? p[0] : 0;
    }
    uint16_t ReadU2()
    {
        const uint8_t *p = Take(2);
        return p ? (order_ == ByteOrder::Little ? LoadU16LE(p) : LoadU16BE(p)) : 0;
    }
    int16_t ReadI2() { return int16_t(ReadU2()); }
    uint32_t ReadU4()
    {
        const uint8_t *p = Take(4);
        return p ? (order_ == ByteOrder::Little ? LoadU32LE(p) : LoadU32BE(p)) : 0;
    }
    int32_t ReadI4() { return int32_t(ReadU4()); }
    float ReadF4() { return FloatFromBits(ReadU4()); }
    // A field of `size` bytes as text, up to its first NUL.
    std::string ReadText(size_t size)
    {
        const uint8_t *p = Take(size);
        if (!p)
            return {};
        const void *nul = std::memchr(p, 0, size);
        const size_t length = nul ? size_t(static_cast<const uint8_t *>(nul) - p) : size;
        return std::string(reinterpret_cast<const char *>(p), length);
    }
    // The next `bytes` bytes in place; null, leaving the position at the part's end, when they are
    // not all there.
    const uint8_t *ReadBytes(size_t bytes) { return Take(bytes); }

    void Skip(size_t bytes) { position_ += bytes < GetRemaining() ? bytes : GetRemaining(); }
    void SkipToLimit() { position_ = limit_; }

    // Moves to a part of `count` records of `recordSize` bytes at `offset`: false, leaving the cursor
    // where it was, when a count or offset is negative or the part does not end inside the data.
    bool Seek(int64_t offset, int64_t count, size_t recordSize)
    {
        if (offset < 0 || count < 0 || uint64_t(offset) > limit_)
            return false;
        if (recordSize != 0 && uint64_t(count) > (limit_ - uint64_t(offset)) / recordSize)
            return false;
        position_ = size_t(offset);
        return true;
    }

    // Confines reading to the next `size` bytes (cut at the enclosing part's end); returns the
    // enclosing end for Restore.
    size_t Narrow(size_t size)
    {
        const size_t enclosing = limit_;
        limit_ = position_ + (size < GetRemaining() ? size : GetRemaining());
        return enclosing;
    }
    // Skips what is left of the narrowed part and returns to the enclosing one.
    void Restore(size_t enclosingLimit)
    {
        position_ = limit_;
        limit_ = enclosingLimit;
    }

protected:
    const uint8_t *Data() const { return data_; }

private:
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
    ByteOrder order_;
};

// Reads inside one part for its lifetime; the cursor ends at the part's end after it.
class CByteCursorScope {
public:
    CByteCursorScope(CByteCursor &cursor, size_t size) : cursor_(cursor), enclosing_(cursor.Narrow(size)) {}
    ~CByteCursorScope() { cursor_.Restore(enclosing_); }
    CByteCursorScope(const CByteCursorScope &) = delete;
    CByteCursorScope &operator=(const CByteCursorScope &) = delete;

private:
    CByteCursor &cursor_;
    size_t enclosing_;
};

} // namespace qim::platform
