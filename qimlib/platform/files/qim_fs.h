#pragma once
// Files for Windows-style paths: backslashes are accepted and names resolve case-insensitively.

#include "platform/system/qim_large_memory.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qim::platform {

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Turns backslashes into slashes and, when the exact path does not exist, matches each component
// without regard to case. For a path that does not exist yet the directory part is resolved and
// the file name kept as given. Never fails: an unresolvable path comes back with slashes only.
std::string ResolveFsPath(const std::string &path);

// fopen with path resolution; "t" in the mode is accepted and ignored (text mode is the default here).
// For reading, a file missing on the disk is looked for in the mounted archives (qim_archive).
FilePtr OpenFile(const std::string &path, const char *mode);
bool FileExists(const std::string &path);
// Copies a file; fails when the target already exists.
bool CopyFile(const std::string &from, const std::string &to);
std::string GetCurrentDir();
bool SetCurrentDir(const std::string &path);
// Whether the path (resolved as OpenFile does) names a directory.
bool IsDirectory(const std::string &path);

// Reads one line of a text file as Windows text mode does: the line feed ends it and a carriage
// return just before it is dropped. Returns false at the end of the file with nothing read.
bool ReadTextLine(std::FILE *file, std::string &line);

// A whole file in memory, not cleared before the read fills it; one byte past the end is there
// for a reader that wants to end the text with a NUL.
// The bytes come from the large-block allocator: a file read again, or the next file of a similar
// size, lands in memory that is already there.
struct FileContents {
    std::unique_ptr<char[], LargeDelete> data;
    size_t size = 0;
};
// Reads the file at `path` (resolved as OpenFile does); false when it cannot be opened.
bool ReadWholeFile(const std::string &path, FileContents &bytes);
// Room for `size` bytes and the NUL after them, as FileContents holds them.
std::unique_ptr<char[], LargeDelete> FileBytes(size_t size);

// Bytes left in a file from its current position; -1 when that cannot be told (a pipe). Seeking
// also measures streams without a descriptor (fmemopen).
long long BytesLeft(std::FILE *file);

// Names of the regular files in a directory (resolved as OpenFile does), in byte order; empty when
// it cannot be read.
std::vector<std::string> ListFiles(const std::string &directory);

// Forgets cached directory listings (after files were created or renamed behind the resolver's back).
void ClearPathCache();

} // namespace qim::platform
