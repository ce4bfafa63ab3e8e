/*
 * Writes zip archive bytes in memory for the tests. MakeZip appends each file's local header, name
 * and bytes to the archive and builds its central-directory entry in a separate string. It then
 * appends that directory and an end record pointing back to it. PutCommon writes the fields both
 * headers share. MakeStoredZip wraps name and data pairs as stored files, and DeflateStored wraps
 * bytes in uncompressed deflate blocks for a ZipFile's `packed` stream.
 */
#include "zip_test_support.h"

#include <algorithm>
#include <cstdint>

namespace {

uint32_t Crc32(const std::string &bytes)
{
    // Standard reflected CRC-32: start with all ones, shift out one bit at a time with polynomial
    // 0xEDB88320, and invert at the end.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put16(std::string &out, uint32_t value)
{
    // Zip fields are little-endian: low byte first.
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void Put32(std::string &out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The fields a local header and a central entry share, from "version needed" to the extra length.
void PutCommon(std::string &out, const ZipFile &file)
{
    const bool deflated = !file.packed.empty();
    Put16(out, deflated ? 20 : 10); // version needed
    Put16(out, 0);                  // flags
    Put16(out, deflated ? 8 : 0);   // method
    Put16(out, 0);                  // time
    Put16(out, 0x21);               // date: 1980-01-01
    // A non-zero `crc` goes in unchanged, so a test can write a wrong checksum on purpose.
    Put32(out, file.crc ? file.crc : Crc32(file.data));
    Put32(out, uint32_t(deflated ? file.packed.size() : file.data.size()));
    Put32(out, uint32_t(file.data.size()));
    Put16(out, uint32_t(file.name.size()));
    Put16(out, 0); // extra length
}

} // namespace

std::string MakeZip(const std::vector<ZipFile> &files)
{
    std::string zip, central;
    for (const ZipFile &file : files) {
        // Taken before the local header is written; the central entry stores it so readers can
        // find the header.
        const uint32_t offset = uint32_t(zip.size());
        Put32(zip, 0x04034B50u);
        PutCommon(zip, file);
        zip += file.name;
        // Stored files hold `data` itself, deflated ones the given stream; the sizes in PutCommon
        // follow the same choice.
        zip += file.packed.empty() ? file.data : file.packed;
        Put32(central, 0x02014B50u);
        Put16(central, 20); // made by
        PutCommon(central, file);
        Put16(central, 0); // comment length
        Put16(central, 0); // disk
        Put16(central, 0); // internal attributes
        Put32(central, 0); // external attributes
        Put32(central, offset);
        central += file.name;
    }
    // The central directory starts right after the last file's bytes.
    const uint32_t centralOffset = uint32_t(zip.size());
    zip += central;
    Put32(zip, 0x06054B50u);
    // Disk numbers: the archive is always a single disk.
    Put16(zip, 0);
    Put16(zip, 0);
    // Entries on this disk and in total, which are the same for a single disk.
    Put16(zip, uint32_t(files.size()));
    Put16(zip, uint32_t(files.size()));
    Put32(zip, uint32_t(central.size()));
    Put32(zip, centralOffset);
    // No archive comment.
    Put16(zip, 0);
    return zip;
}

std::string MakeStoredZip(const std::vector<std::pair<std::string, std::string>> &files)
{
    std::vector<ZipFile> stored;
    for (const auto &[name, data] : files)
        stored.push_back({name, data, "", 0});
    return MakeZip(stored);
}

std::string DeflateStored(const std::string &data)
{
    std::string out;
    size_t at = 0;
    // The do-while writes one final empty block even for empty data, so the stream is still valid.
    do {
        const size_t length = std::min<size_t>(data.size() - at, 0xFFFF);
        // For 70000 bytes the blocks hold 65535 and then 4465, and only the second is marked
        // final.
        const bool last = at + length == data.size();
        out += char(last ? 1 : 0); // final bit, block type 0
        Put16(out, uint32_t(length));
        // NLEN is the one's complement of LEN: a length of 5 gives 0xFFFA.
        Put16(out, uint32_t(~length & 0xFFFF));
        out.append(data, at, length);
        at += length;
    } while (at < data.size());
    return out;
}
