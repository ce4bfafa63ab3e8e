/*
 * Gathers start-up facts: physical memory, taken from the text of /proc/meminfo or else from
 * sysinfo(), and the kernel name and release from uname. QueryMemoryStatus reads the whole file
 * into one string and hands it to ParseMemInfo, which can also be given any text directly.
 * MemInfoValue finds a "key:" line and reads its kB number; LoadPercent turns total and available
 * memory into a share in use. QueryVersion keeps the release text and derives a build number from
 * its third dotted field.
 */
#include "platform/system/qim_sysinfo.h"

#include "platform/files/qim_fs.h"

#include <cctype>
#include <cstdlib>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace qim::platform {
namespace {

// Value in kB of the line "<key>: <n> kB"; false when the key is absent.
bool MemInfoValue(const std::string &text, const char *key, uint64_t &kilobytes)
{
    // The colon keeps a key from matching a longer key that starts with it.
    const std::string wanted = std::string(key) + ":";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Only the start of each line is compared, so a key inside a line never matches.
        if (text.compare(start, wanted.size(), wanted) == 0) {
            size_t p = start + wanted.size();
            while (p < end && (text[p] == ' ' || text[p] == '\t'))
                ++p;
            // Stops at the first matching line: a key followed by no number counts as absent, and
            // later lines are not searched.
            if (p == end || !std::isdigit(static_cast<unsigned char>(text[p])))
                return false;
            uint64_t value = 0;
            for (; p < end && std::isdigit(static_cast<unsigned char>(text[p])); ++p) {
                if (value > UINT64_MAX / 10 / 1024)
                    return false; // no real machine; refuse rather than wrap
                value = value * 10 + static_cast<uint64_t>(text[p] - '0');
            }
            kilobytes = value;
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Gives 0 for an empty total or when nothing is in use; total 8000 with 2000 available gives 6000
// * 100 / 8000 = 75.
int LoadPercent(uint64_t total, uint64_t available)
{
    if (total == 0 || available >= total)
        return 0;
    return static_cast<int>((total - available) * 100 / total);
}

} // namespace

bool ParseMemInfo(const std::string &text, MemoryStatus &status)
{
    uint64_t total = 0, available = 0;
    if (!MemInfoValue(text, "MemTotal", total) || total == 0)
        return false;
    // MemAvailable is preferred and MemFree is the fallback; with neither, available is 0, which
    // reports a load of 100.
    if (!MemInfoValue(text, "MemAvailable", available) && !MemInfoValue(text, "MemFree", available))
        available = 0;
    // Keeps load in 0..100 and available memory no larger than the total.
    if (available > total)
        available = total;
    // Values in the file are in kB.
    status.totalBytes = total * 1024;
    status.availableBytes = available * 1024;
    status.loadPercent = LoadPercent(total, available);
    return true;
}

bool QueryMemoryStatus(MemoryStatus &status)
{
    if (FilePtr file = OpenFile("/proc/meminfo", "r")) {
        std::string text, line;
        // The lines are joined again with newlines, so ParseMemInfo can split them the same way it
        // splits the raw text.
        while (ReadTextLine(file.get(), line))
            text += line + "\n";
        // A file with no usable MemTotal falls through to sysinfo().
        if (ParseMemInfo(text, status))
            return true;
    }
    struct sysinfo info {};
    if (::sysinfo(&info) != 0 || info.totalram == 0)
        return false;
    // sysinfo counts in units of mem_unit bytes; a unit of 0 is treated as 1.
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    status.totalBytes = static_cast<uint64_t>(info.totalram) * unit;
    status.availableBytes = static_cast<uint64_t>(info.freeram) * unit;
    status.loadPercent = LoadPercent(status.totalBytes, status.availableBytes);
    return true;
}

// For "6.1.42-foo" it skips "6" and ".", then "1" and ".", reads 42 and stops at '-'.
int BuildFromRelease(const std::string &release)
{
    // Skip two dotted numbers, then read the third.
    size_t p = 0;
    for (int field = 0; field < 2; ++field) {
        while (p < release.size() && std::isdigit(static_cast<unsigned char>(release[p])))
            ++p;
        // A release with fewer than two dotted fields gives 0.
        if (p >= release.size() || release[p] != '.')
            return 0;
        ++p;
    }
    unsigned value = 0;
    bool any = false;
    for (; p < release.size() && std::isdigit(static_cast<unsigned char>(release[p])); ++p) {
        // Masking at each step keeps the value in 16 bits without overflow; 70000 ends as 70000 &
        // 0xFFFF = 4464.
        value = (value * 10 + static_cast<unsigned>(release[p] - '0')) & 0xFFFFu;
        any = true;
    }
    return any ? static_cast<int>(value) : 0;
}

bool QueryVersion(VersionInfo &info)
{
    struct utsname names {};
    if (::uname(&names) != 0)
        return false;
    info.text = std::string(names.sysname) + " " + names.release;
    info.build = BuildFromRelease(names.release);
    return true;
}

} // namespace qim::platform
