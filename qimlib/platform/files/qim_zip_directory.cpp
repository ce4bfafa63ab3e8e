/*
 * Reads a zip file's end record and central directory with pread and keeps, under a lower-case
 * name, each entry that can be read in one piece. ReadZipEntry then fetches one such entry and
 * checks its CRC: stored data is copied as it is and deflated data is inflated with libdeflate.
 * Read must run before Find gives anything. ReadZipEntry is given an entry from Find together with
 * the descriptor and size Read saw. pread leaves the descriptor's file position alone throughout.
 */
#include "platform/files/qim_zip_directory.h"

#include "platform/system/qim_byte_reader.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace qim::platform {
namespace {

// Little-endian record signatures, and the fixed sizes of the end record, a central directory
// record and a local header. kMaxComment is the largest value the end record's 16-bit comment
// length can hold.
constexpr uint32_t kEndSignature = 0x06054B50u;
constexpr uint32_t kCentralSignature = 0x02014B50u;
constexpr uint32_t kLocalSignature = 0x04034B50u;
constexpr size_t kEndBytes = 22;
constexpr size_t kCentralBytes = 46;
constexpr size_t kLocalBytes = 30;
constexpr size_t kMaxComment = 0xFFFF;
// A directory larger than this is left to PhysicsFS rather than read into memory at once.
constexpr uint64_t kMaxDirectoryBytes = uint64_t(64) << 20;
// Entries larger than this are left to PhysicsFS (which refuses them in turn).
constexpr uint32_t kMaxEntryBytes = uint32_t(1) << 30;
// Deflate turns at most 258 bytes into one bit and a bit of its block header: no stream inflates
// to more than about 1032 times its size.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kEncryptedFlag = 1;


// pread may return fewer bytes than asked, so the read loops. End of file (0) or an error (-1)
// fails it.
bool ReadAt(int fd, uint64_t offset, void *out, size_t size)
{
    auto *bytes = static_cast<char *>(out);
    while (size > 0) {
        const ssize_t got = ::pread(fd, bytes, size, off_t(offset));
        if (got <= 0)
            return false;
        bytes += got;
        offset += uint64_t(got);
        size -= size_t(got);
    }
    return true;
}

// Names PhysicsFS would see differently (or refuse) are not ours to answer for.
bool PlainName(const std::string &name)
{
    // Rejected outright: empty names, a leading or trailing slash, and any backslash or NUL byte.
    if (name.empty() || name.front() == '/' || name.back() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // Walks every slash-separated part, the last one included, since start may reach name.size().
    // "a//b", "a/./b" and "../a" all fail on an empty, "." or ".." part.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Lower-cases ASCII letters only and keeps all other bytes; this is the form of key Find expects.
std::string Lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

struct DecompressorFree {
    void operator()(libdeflate_decompressor *decompressor) const { libdeflate_free_decompressor(decompressor); }
};

} // namespace

bool CZipDirectory::Read(int fd, uint64_t fileSize)
{
    // Cleared first, so a failed read leaves no entries behind.
    entries_.clear();
    if (fd < 0 || fileSize < kEndBytes)
        return false;
    // The end record is in the last 22 bytes plus its comment.
    const size_t tailSize = size_t(std::min<uint64_t>(fileSize, kEndBytes + kMaxComment));
    const uint64_t tailStart = fileSize - tailSize;
    std::vector<unsigned char> tail(tailSize);
    if (!ReadAt(fd, tailStart, tail.data(), tailSize))
        return false;
    size_t end = tailSize;
    // at starts at tailSize - 22, the last place a full record fits, and goes down to 0. The
    // signature nearest the end whose comment fits in the tail wins.
    for (size_t at = tailSize - kEndBytes + 1; at-- > 0;) {
        if (LoadU32LE(&tail[at]) == kEndSignature && at + kEndBytes + LoadU16LE(&tail[at + 20]) <= tailSize) {
            end = at;
            break;
        }
    }
    if (end == tailSize)
        return false;
    const unsigned char *record = &tail[end];
    // Field offsets in the end record: disk numbers at 4 and 6, entry counts at 8 and 10,
    // directory size at 12, directory offset at 16.
    const uint32_t disk = LoadU16LE(record + 4), directoryDisk = LoadU16LE(record + 6);
    const uint32_t entriesHere = LoadU16LE(record + 8), entries = LoadU16LE(record + 10);
    const uint64_t directorySize = LoadU32LE(record + 12), directoryOffset = LoadU32LE(record + 16);
    const uint64_t endOffset = tailStart + end;
    // The directory must lie wholly before the end record. The offset is checked first and then
    // the size against the remainder, so the subtraction cannot underflow.
    if (disk != 0 || directoryDisk != 0 || entriesHere != entries || directorySize > kMaxDirectoryBytes ||
        directoryOffset > endOffset || directorySize > endOffset - directoryOffset)
        return false;
    std::vector<unsigned char> directory(static_cast<size_t>(directorySize));
    if (!ReadAt(fd, directoryOffset, directory.data(), directory.size()))
        return false;
    std::unordered_set<std::string> twice;
    size_t at = 0;
    // A record that is cut short or lacks its signature ends the scan. Read still returns true
    // with the entries found so far.
    for (uint32_t i = 0; i < entries; ++i) {
        if (directory.size() - at < kCentralBytes)
            break;
        const unsigned char *p = directory.data() + at;
        if (LoadU32LE(p) != kCentralSignature)
            break;
        const size_t nameLength = LoadU16LE(p + 28), extraLength = LoadU16LE(p + 30), commentLength = LoadU16LE(p + 32);
        const size_t whole = kCentralBytes + nameLength + extraLength + commentLength;
        if (directory.size() - at < whole)
            break;
        // at moves past the record before the filters below, so a skipped entry does not stop the
        // scan.
        at += whole;
        ZipEntry entry;
        const uint32_t flags = LoadU16LE(p + 8);
        entry.method = uint16_t(LoadU16LE(p + 10));
        entry.crc = LoadU32LE(p + 16);
        entry.compressedSize = LoadU32LE(p + 20);
        entry.size = LoadU32LE(p + 24);
        entry.localHeader = LoadU32LE(p + 42);
        const uint32_t startDisk = LoadU16LE(p + 34);
        const std::string name(reinterpret_cast<const char *>(p + kCentralBytes), nameLength);
        // Skipped: encrypted entries, entries on another disk, names PlainName refuses, sizes over
        // 1 GiB, and entries whose local header or compressed size reaches the directory offset.
        if ((flags & kEncryptedFlag) != 0 || startDisk != 0 || !PlainName(name) || entry.size > kMaxEntryBytes ||
            entry.localHeader >= directoryOffset || entry.compressedSize > directoryOffset)
            continue;
        // Stored entries must have equal sizes. Deflated ones may inflate to at most 1032 times
        // their size plus 64 bytes, so 10 compressed bytes allow 10384. Other methods are skipped.
        if (entry.method == kStored ? entry.compressedSize != entry.size
                                    : entry.method != kDeflated ||
                                          uint64_t(entry.size) > uint64_t(entry.compressedSize) * kMaxDeflateRatio + 64)
            continue;
        std::string key = Lower(name);
        // A name seen twice is dropped and remembered in twice, so a third copy does not come
        // back: "A.txt" followed by "a.TXT" leaves neither.
        if (twice.count(key))
            continue;
        // Two entries of one name (in any case): which one PhysicsFS gives is its own affair.
        if (!entries_.emplace(key, entry).second) {
            entries_.erase(key);
            twice.insert(std::move(key));
        }
    }
    return true;
}

// The lookup does no lower-casing, so a name with upper-case letters finds nothing.
const ZipEntry *CZipDirectory::Find(const std::string &lowerName) const
{
    auto found = entries_.find(lowerName);
    return found == entries_.end() ? nullptr : &found->second;
}

bool ReadZipEntry(int fd, uint64_t fileSize, const ZipEntry &entry, char *out)
{
    unsigned char local[kLocalBytes];
    // The offset is checked against the file size before the subtraction, so a header past the end
    // cannot underflow.
    if (entry.localHeader > fileSize || fileSize - entry.localHeader < kLocalBytes ||
        !ReadAt(fd, entry.localHeader, local, kLocalBytes) || LoadU32LE(local) != kLocalSignature)
        return false;
    // Data starts after the local header's own name and extra lengths (offsets 26 and 28), which
    // may differ from the central directory's.
    const uint64_t dataStart = entry.localHeader + kLocalBytes + LoadU16LE(local + 26) + LoadU16LE(local + 28);
    if (dataStart > fileSize || fileSize - dataStart < entry.compressedSize)
        return false;
    if (entry.method == kStored) {
        if (entry.compressedSize != entry.size || !ReadAt(fd, dataStart, out, entry.size))
            return false;
    } else if (entry.method == kDeflated) {
        // At least one byte, so an empty deflated entry still has a buffer.
        std::unique_ptr<char[]> packed(new char[std::max<uint32_t>(entry.compressedSize, 1)]);
        std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(libdeflate_alloc_decompressor());
        size_t produced = 0;
        // produced must equal the expected size. libdeflate reports success for a stream that ends
        // short when it is given a place to store the actual length.
        if (!inflater || !ReadAt(fd, dataStart, packed.get(), entry.compressedSize) ||
            libdeflate_deflate_decompress(inflater.get(), packed.get(), entry.compressedSize, out, entry.size,
                                          &produced) != LIBDEFLATE_SUCCESS ||
            produced != entry.size)
            return false;
    } else {
        return false;
    }
    // The CRC covers the output for both methods, starting from 0.
    return libdeflate_crc32(0, out, entry.size) == entry.crc;
}

} // namespace qim::platform
