#pragma once
// CZipDirectory: a zip file's central directory, read by us so that a whole entry inflates in one call.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace qim::platform {

// Where an entry's bytes are and what they must turn into, as the central directory says.
struct ZipEntry {
    uint64_t localHeader = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint32_t crc = 0;
    uint16_t method = 0;
};

class CZipDirectory {
public:
    // Reads the directory of the open file `fd` of `fileSize` bytes. False for anything but a plain
    // zip (no end record, spanned or zip64 archives, a directory outside the file); entries that
    // cannot be read in one piece (encrypted, other methods, names met twice) are left out.
    bool Read(int fd, uint64_t fileSize);
    // The entry of a name as given, lower case ("maps/q3dm1.bsp"); null when it is not known.
    const ZipEntry *Find(const std::string &lowerName) const;
    size_t GetCount() const { return entries_.size(); }

private:
    std::unordered_map<std::string, ZipEntry> entries_;
};

// Reads the entry's `entry.size` bytes into `out`: stored ones as they are, deflated ones inflated
// in one call. False on anything odd (a bad local header, bytes past the file, a stream that does
// not give exactly the size, a CRC that does not match); `out` may then hold garbage.
bool ReadZipEntry(int fd, uint64_t fileSize, const ZipEntry &entry, char *out);

} // namespace qim::platform
