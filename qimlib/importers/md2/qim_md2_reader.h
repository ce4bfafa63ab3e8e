#pragma once
// CMd2Cursor: little-endian reading of MD2 data, confined to the part being read.

#include <cstddef>
#include <cstdint>
#include <string>

class CMd2Cursor {
public:
    CMd2Cursor(const uint8_t *data, size_t size) : data_(data), limit_(size) {}
    CMd2Cursor(const CMd2Cursor &) = delete;
    CMd2Cursor &operator=(const CMd2Cursor &) = delete;

    // A part of `count` records of `recordSize` bytes at `offset`: false, leaving the cursor
    // where it was, when a count or offset is negative or the part does not end inside the data.
    bool Seek(int64_t offset, int64_t count, size_t recordSize);

    size_t GetPosition() const { return position_; }
    size_t GetRemaining() const { return limit_ - position_; }

    // A value the data does not hold reads as 0 and leaves the position at the end.
    uint8_t ReadU1();
    int16_t ReadI2();
    int32_t ReadI4();
    float ReadF4();
    // A field of `size` bytes as text, up to its first NUL.
    std::string ReadText(size_t size);
    void Skip(size_t bytes);
    // The next `bytes` bytes in place; null, leaving the position at the end, when they are not all there.
    const uint8_t *ReadBytes(size_t bytes) { return Take(bytes); }

private:
    const uint8_t *Take(size_t bytes);

    const uint8_t *data_;
    size_t position_ = 0;
    size_t limit_;
};
