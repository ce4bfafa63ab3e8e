/*
 * Reads and writes little-endian integers, floats and length-prefixed strings through a stdio
 * file. The reader records where the file ends once, at construction, so Holds can compare a count
 * read from the file with the bytes left before anything is sized; ReadString relies on this. The
 * writer keeps one flag that turns false on the first failed write, and every later write then
 * does nothing, so a caller can write a whole record and check Ok once.
 */
#include "geometry/qim_binary_stream.h"

#include "platform/system/qim_byte_reader.h"
#include <cstring>

CBinaryReader::CBinaryReader(std::FILE *file) : file_(file)
{
    if (!file_)
        return;
    const long position = std::ftell(file_);
    // The end is found by seeking to it and back again; if ftell fails or the stream cannot seek,
    // end_ stays -1 and Holds accepts any count.
    if (position >= 0 && std::fseek(file_, 0, SEEK_END) == 0) {
        end_ = std::ftell(file_);
        std::fseek(file_, position, SEEK_SET);
    }
}

bool CBinaryReader::ReadBytes(void *out, size_t size)
{
    // A zero size succeeds without calling fread, so out may be null then; a short read fails.
    return file_ && (size == 0 || std::fread(out, 1, size, file_) == size);
}

bool CBinaryReader::ReadU8(uint8_t &out) { return ReadBytes(&out, 1); }

bool CBinaryReader::ReadU16(uint16_t &out) { return qim::platform::ReadLE(file_, out); }
bool CBinaryReader::ReadI32(int32_t &out) { return qim::platform::ReadLE(file_, out); }
bool CBinaryReader::ReadF32(float &out) { return qim::platform::ReadLE(file_, out); }

bool CBinaryReader::ReadString(std::string &out)
{
    int32_t length;
    // A negative length, or one beyond the bytes left, is refused before the string is sized; e.g.
    // a length of 1000 with 10 bytes left returns false and allocates nothing.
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
    // A position past the end recorded at construction holds nothing; otherwise the bytes left are
    // the end minus the position.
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

template <class T>
void CBinaryWriter::Write(T value)
{
    if (ok_ && !qim::platform::WriteLE(file_, value))
        ok_ = false;
}

void CBinaryWriter::WriteU16(uint16_t value) { Write(value); }
void CBinaryWriter::WriteI32(int32_t value) { Write(value); }
void CBinaryWriter::WriteF32(float value) { Write(value); }

void CBinaryWriter::WriteString(const std::string &text)
{
    // The length goes first as 32 bits, the layout ReadString expects.
    WriteI32(int32_t(text.size()));
    WriteBytes(text.data(), text.size());
}
