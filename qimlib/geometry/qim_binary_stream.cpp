#include "geometry/qim_binary_stream.h"

#include <cstring>

CBinaryReader::CBinaryReader(std::FILE *file) : file_(file)
{
    if (!file_)
        return;
    const long position = std::ftell(file_);
    if (position >= 0 && std::fseek(file_, 0, SEEK_END) == 0) {
        end_ = std::ftell(file_);
        std::fseek(file_, position, SEEK_SET);
    }
}

bool CBinaryReader::ReadBytes(void *out, size_t size)
{
    return file_ && (size == 0 || std::fread(out, 1, size, file_) == size);
}

bool CBinaryReader::ReadU8(uint8_t &out) { return ReadBytes(&out, 1); }

bool CBinaryReader::ReadU16(uint16_t &out)
{
    uint8_t b[2];
    if (!ReadBytes(b, 2))
        return false;
    out = uint16_t(b[0] | b[1] << 8);
    return true;
}

bool CBinaryReader::ReadI32(int32_t &out)
{
    uint8_t b[4];
    if (!ReadBytes(b, 4))
        return false;
    out = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

bool CBinaryReader::ReadF32(float &out)
{
    int32_t bits;
    if (!ReadI32(bits))
        return false;
    std::memcpy(&out, &bits, 4);
    return true;
}

bool CBinaryReader::ReadString(std::string &out)
{
    int32_t length;
    if (!ReadI32(length) || length < 0 || !Holds(uint64_t(length)))
        return false;
    out.assign(size_t(length), '\0');
    return ReadBytes(out.data(), out.size());
}

bool CBinaryReader::Holds(uint64_t bytes) const
{
    if (!file_)
        return false;
    if (end_ < 0)
        return true;
    const long position = std::ftell(file_);
    return position >= 0 && position <= end_ && bytes <= uint64_t(end_ - position);
}

void CBinaryWriter::WriteBytes(const void *data, size_t size)
{
    if (!ok_)
        return;
    if (!file_ || (size > 0 && std::fwrite(data, 1, size, file_) != size))
        ok_ = false;
}

void CBinaryWriter::WriteU8(uint8_t value) { WriteBytes(&value, 1); }

void CBinaryWriter::WriteU16(uint16_t value)
{
    const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    WriteBytes(b, 2);
}

void CBinaryWriter::WriteI32(int32_t value)
{
    const uint32_t v = uint32_t(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    WriteBytes(b, 4);
}

void CBinaryWriter::WriteF32(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteI32(bits);
}

void CBinaryWriter::WriteString(const std::string &text)
{
    WriteI32(int32_t(text.size()));
    WriteBytes(text.data(), text.size());
}
