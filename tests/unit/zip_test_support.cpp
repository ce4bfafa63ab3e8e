#include "zip_test_support.h"

#include <cstdint>

namespace {

uint32_t Crc32(const std::string &bytes)
{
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
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void Put32(std::string &out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The fields a local header and a central entry share, from "version needed" to the extra length.
void PutCommon(std::string &out, const std::string &name, const std::string &data)
{
    Put16(out, 10);      // version needed: stored files
    Put16(out, 0);       // flags
    Put16(out, 0);       // method: stored
    Put16(out, 0);       // time
    Put16(out, 0x21);    // date: 1980-01-01
    Put32(out, Crc32(data));
    Put32(out, uint32_t(data.size()));
    Put32(out, uint32_t(data.size()));
    Put16(out, uint32_t(name.size()));
    Put16(out, 0); // extra length
}

} // namespace

std::string MakeStoredZip(const std::vector<std::pair<std::string, std::string>> &files)
{
    std::string zip, central;
    for (const auto &[name, data] : files) {
        const uint32_t offset = uint32_t(zip.size());
        Put32(zip, 0x04034B50u);
        PutCommon(zip, name, data);
        zip += name;
        zip += data;
        Put32(central, 0x02014B50u);
        Put16(central, 20); // made by
        PutCommon(central, name, data);
        Put16(central, 0); // comment length
        Put16(central, 0); // disk
        Put16(central, 0); // internal attributes
        Put32(central, 0); // external attributes
        Put32(central, offset);
        central += name;
    }
    const uint32_t centralOffset = uint32_t(zip.size());
    zip += central;
    Put32(zip, 0x06054B50u);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, uint32_t(files.size()));
    Put16(zip, uint32_t(files.size()));
    Put32(zip, uint32_t(central.size()));
    Put32(zip, centralOffset);
    Put16(zip, 0);
    return zip;
}
