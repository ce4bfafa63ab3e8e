#pragma once
// A writer of small zip archives for the tests: every file stored uncompressed, as a .pk3 may be.

#include <string>
#include <utility>
#include <vector>

// The archive's bytes: local headers with the files, the central directory, its end record.
std::string MakeStoredZip(const std::vector<std::pair<std::string, std::string>> &files);
