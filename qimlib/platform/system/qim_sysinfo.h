#pragma once
// System information for the start-up report: physical memory and the operating system's version.

#include <cstdint>
#include <string>

namespace qim::platform {

struct MemoryStatus {
    uint64_t totalBytes = 0;
    uint64_t availableBytes = 0;
    int loadPercent = 0; // share of physical memory in use, 0..100
};

// From /proc/meminfo (MemAvailable, or MemFree on old kernels), else from sysinfo().
bool QueryMemoryStatus(MemoryStatus &status);
// Parses the text of /proc/meminfo; false when MemTotal is missing or zero.
bool ParseMemInfo(const std::string &text, MemoryStatus &status);

struct VersionInfo {
    std::string text; // system name and release, e.g. "Linux 6.1.0-18-amd64"
    int build = 0;    // low 16 bits of the release's patch level
};

bool QueryVersion(VersionInfo &info);
// The third number of a release text ("6.1.42-foo" gives 42), 0 when there is none; low 16 bits.
int BuildFromRelease(const std::string &release);

} // namespace qim::platform
