#pragma once
// Little-endian reads and writes of the binary records. Reads never go past the end of the file,
// and a count read from a file can be checked against the bytes that are left.

#include <cstdint>
#include <cstdio>
#include <string>

class CBinaryReader {
public:
    explicit CBinaryReader(std::FILE *file);

    std::FILE *File() const { return file_; }
    bool ReadU8(uint8_t &out);
    bool ReadU16(uint16_t &out);
    bool ReadI32(int32_t &out);
    bool ReadF32(float &out);
    bool ReadBytes(void *out, size_t size);
    // A 32-bit length, then that many characters; false when the file holds fewer.
    bool ReadString(std::string &out);
    // True when the file still holds `bytes` bytes (always true for a stream that cannot tell).
    bool Holds(uint64_t bytes) const;

private:
    std::FILE *file_;
    long end_ = -1;
};

class CBinaryWriter {
public:
    explicit CBinaryWriter(std::FILE *file) : file_(file) {}

    std::FILE *File() const { return file_; }
    // False once any write failed.
    bool Ok() const { return ok_; }
    void WriteU8(uint8_t value);
    void WriteU16(uint16_t value);
    void WriteI32(int32_t value);
    void WriteF32(float value);
    void WriteBytes(const void *data, size_t size);
    void WriteString(const std::string &text);

private:
    template <class T>
    void Write(T value);

    std::FILE *file_;
    bool ok_ = true;
};
