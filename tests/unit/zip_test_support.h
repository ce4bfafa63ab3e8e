#pragma once
// A writer of small zip archives for the tests: files stored uncompressed, as a .pk3 may be, or
// deflated from bytes the test gives.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One file of an archive: with `packed` empty it is stored, else `packed` is its deflate stream
// (method 8) and `data` what the stream inflates to. `crc` replaces the true CRC-32 when not 0.
struct ZipFile {
    std::string name;
    std::string data;
    std::string packed;
    uint32_t crc = 0;
};

// The archive's bytes: local headers with the files, the central directory, its end record.
std::string MakeZip(const std::vector<ZipFile> &files);
std::string MakeStoredZip(const std::vector<std::pair<std::string, std::string>> &files);
// A deflate stream of stored blocks (at most 65535 bytes each) holding `data`.
std::string DeflateStored(const std::string &data);
