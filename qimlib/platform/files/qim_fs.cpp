/*
 * Resolves paths on a case-sensitive disk as if it ignored case, and opens, reads and copies files
 * through that resolution with mounted archives as a fallback. ResolveFsPath keeps each component
 * that exists and otherwise asks MatchInDirectory for a case-insensitive match. MatchInDirectory
 * caches directory listings by path and modification time under g_cacheMutex, and anything that
 * may add a name clears that cache. OpenFile, FileExists and ReadWholeFile try the disk first and
 * ask qim_archive only while an archive is mounted.
 */
#include "platform/files/qim_fs.h"

#include "platform/files/qim_archive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <unordered_map>
#include <vector>

namespace qim::platform {
namespace {

// Names of one directory with the mtime they were read at, keyed by the directory as ResolveFsPath
// built it.
struct Listing {
    bool loaded = false;
    struct timespec mtime {};
    std::vector<std::string> names;
};

std::mutex g_cacheMutex;
std::unordered_map<std::string, Listing> g_listings;

bool Exists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Marks the listing loaded even when opendir fails, leaving it empty until the mtime changes or a
// miss reloads it.
void LoadListing(const std::string &dir, const struct timespec &mtime, Listing &listing)
{
    listing.names.clear();
    listing.mtime = mtime;
    listing.loaded = true;
    if (DIR *d = ::opendir(dir.c_str())) {
        while (const dirent *entry = ::readdir(d))
            listing.names.emplace_back(entry->d_name);
        ::closedir(d);
    }
}

// Finds `name` ignoring case in the directory `prefix` names ("" for the current directory, else
// ending with a slash); empty when nothing matches. The cached listing is only a hint: its mtime
// cannot be trusted (coarse clock, chdir changes what a relative prefix means), so a hit is checked
// on disk and a miss reads the directory again.
std::string MatchInDirectory(const std::string &prefix, const std::string &name)
{
    const std::string dir = prefix.empty() ? "." : prefix;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    // The lock is held through any reload, so two threads never fill one listing at once.
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    Listing &listing = g_listings[dir];
    bool fresh = false;
    if (!listing.loaded || listing.mtime.tv_sec != st.st_mtim.tv_sec || listing.mtime.tv_nsec != st.st_mtim.tv_nsec) {
        LoadListing(dir, st.st_mtim, listing);
        fresh = true;
    }
    // At most two passes: a miss in an older listing reads the directory once more, then gives up.
    for (;;) {
        for (const std::string &candidate : listing.names)
            if (::strcasecmp(candidate.c_str(), name.c_str()) == 0 && Exists(prefix + candidate))
                return candidate;
        if (fresh)
            return {};
        LoadListing(dir, st.st_mtim, listing);
        fresh = true;
    }
}

std::string ToSlashes(const std::string &path)
{
    std::string out = path;
    for (char &c : out)
        if (c == '\\')
            c = '/';
    return out;
}

} // namespace

// Example: with "maps/q3dm1.bsp" on disk, "Maps/Q3DM1.bsp" is not found as given; "Maps" matches
// "maps" in "." and "Q3DM1.bsp" matches in "maps/", giving "maps/q3dm1.bsp". Doubled and trailing
// slashes are kept as written.
std::string ResolveFsPath(const std::string &path)
{
    const std::string slashed = ToSlashes(path);
    if (slashed.empty() || Exists(slashed))
        return slashed;

    std::string resolved = slashed[0] == '/' ? "/" : "";
    size_t start = slashed[0] == '/' ? 1 : 0;
    bool matching = true; // stays true while every component so far exists
    while (start <= slashed.size()) {
        size_t end = slashed.find('/', start);
        if (end == std::string::npos)
            end = slashed.size();
        const std::string part = slashed.substr(start, end - start);
        const bool last = end == slashed.size();
        if (!part.empty()) {
            std::string chosen = part;
            // Once a component has no match, the rest are kept as given, since nothing below it
            // can be listed; "." and ".." pass through unchanged.
            if (matching && part != "." && part != "..") {
                if (!Exists(resolved + part)) {
                    const std::string match = MatchInDirectory(resolved, part);
                    if (!match.empty())
                        chosen = match;
                    else
                        matching = false;
                }
            }
            resolved += chosen;
        }
        if (!last)
            resolved += '/';
        start = end + 1;
    }
    return resolved;
}

namespace {

// The disk's file only; `cleanMode` is fopen's mode.
FilePtr OpenDiskFile(const std::string &path, const char *cleanMode)
{
    const std::string resolved = ResolveFsPath(path);
    FilePtr file(std::fopen(resolved.c_str(), cleanMode));
    if (!file)
        return file;
    // A directory opens for reading here but is never a file the engine can use.
    struct stat st {};
    if (::fstat(::fileno(file.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    // A write or append may create a name that cached listings lack, so they are dropped.
    if (cleanMode[0] != 'r')
        ClearPathCache();
    return file;
}

} // namespace

FilePtr OpenFile(const std::string &path, const char *mode)
{
    // Text-mode 't' flags are removed and at most seven characters kept, so "rt" opens as "r".
    char cleanMode[8] = {};
    size_t n = 0;
    for (const char *m = mode; *m && n + 1 < sizeof cleanMode; ++m)
        if (*m != 't')
            cleanMode[n++] = *m;
    FilePtr file = OpenDiskFile(path, cleanMode);
    // Files on the disk come first; a mounted archive may hold the rest.
    if (!file && cleanMode[0] == 'r' && !std::strchr(cleanMode, '+') && ArchivesMounted())
        file.reset(OpenArchivedFile(path));
    return file;
}

// The disk file is opened only to test it and closed again at once.
bool FileExists(const std::string &path)
{
    // An archived file is known from the archive's index without opening it.
    return static_cast<bool>(OpenDiskFile(path, "r")) || (ArchivesMounted() && ArchivedFileExists(path));
}

bool CopyFile(const std::string &from, const std::string &to)
{
    FilePtr in = OpenFile(from, "rb");
    if (!in)
        return false;
    const std::string target = ResolveFsPath(to);
    // O_EXCL makes the copy fail when `to` already exists, so no file is overwritten and the
    // unlink below only ever removes a file this call created.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return false;
    FilePtr out(::fdopen(fd, "wb"));
    if (!out) {
        ::close(fd);
        return false;
    }
    char buffer[65536];
    size_t got;
    bool ok = true;
    while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0)
        if (std::fwrite(buffer, 1, got, out.get()) != got) {
            ok = false;
            break;
        }
    ok = ok && !std::ferror(in.get());
    // release() hands the FILE to fclose so its result is seen and FilePtr does not close it
    // again; a close error counts because buffered bytes are written there.
    ok = (std::fclose(out.release()) == 0) && ok;
    if (!ok)
        ::unlink(target.c_str()); // no half-copied file is left behind
    // The new file may be a name that cached listings lack.
    ClearPathCache();
    return ok;
}

// Doubles the buffer while getcwd reports ERANGE (4096, 8192, ...); any other failure yields ".".
std::string GetCurrentDir()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return ".";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool SetCurrentDir(const std::string &path)
{
    return ::chdir(ResolveFsPath(path).c_str()) == 0;
}

bool IsDirectory(const std::string &path)
{
    struct stat info;
    return ::stat(ResolveFsPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// True when at least one byte was read, so a lone "\n" gives an empty line and true, and a last
// line with no newline still counts. A '\r' is removed only when the line ended with '\n'.
bool ReadTextLine(std::FILE *file, std::string &line)
{
    line.clear();
    int ch;
    bool any = false;
    while ((ch = std::fgetc(file)) != EOF) {
        any = true;
        if (ch == '\n')
            break;
        line += static_cast<char>(ch);
    }
    if (!line.empty() && line.back() == '\r' && ch == '\n')
        line.pop_back();
    return any;
}

// Only regular files count, with stat following links; the names are sorted byte by byte.
std::vector<std::string> ListFiles(const std::string &directory)
{
    std::vector<std::string> names;
    const std::string resolved = ResolveFsPath(directory.empty() ? "." : directory);
    DIR *d = ::opendir(resolved.c_str());
    if (!d)
        return names;
    while (const dirent *entry = ::readdir(d)) {
        struct stat st {};
        if (::stat((resolved + "/" + entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.emplace_back(entry->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

void ClearPathCache()
{
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_listings.clear();
}

// Allocates one byte more than `size`, and LargeDelete is given the same count.
std::unique_ptr<char[], LargeDelete> FileBytes(size_t size)
{
    return std::unique_ptr<char[], LargeDelete>(static_cast<char *>(AllocateLarge(size + 1)), LargeDelete{size + 1});
}

// Order: the disk, then a whole archived read in one call, then the archived stream;
// ReadArchivedFile leaves `bytes` alone when it declines.
bool ReadWholeFile(const std::string &path, FileContents &bytes)
{
    FilePtr file = OpenDiskFile(path, "rb");
    if (!file && ArchivesMounted()) {
        // A whole archived file comes in one read where the archive allows, else through its stream.
        if (ReadArchivedFile(path, bytes))
            return true;
        file.reset(OpenArchivedFile(path));
    }
    if (!file)
        return false;
    bytes = {};
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(file.get());
        if (size >= 0 && std::fseek(file.get(), 0, SEEK_SET) == 0) {
            bytes.data = FileBytes(size_t(size));
            bytes.size = std::fread(bytes.data.get(), 1, size_t(size), file.get());
            // Example: for a 10-byte file fread returns 10 without setting EOF, so the loop below
            // runs once, reads nothing and returns with size 10.
            if (bytes.size < size_t(size) || std::feof(file.get()))
                return true;
            // Still growing: what came after the size was taken is read as from a pipe.
            std::vector<char> rest;
            char piece[65536];
            size_t n;
            while ((n = std::fread(piece, 1, sizeof piece, file.get())) > 0)
                rest.insert(rest.end(), piece, piece + n);
            if (!rest.empty()) {
                auto whole = FileBytes(bytes.size + rest.size());
                std::memcpy(whole.get(), bytes.data.get(), bytes.size);
                std::memcpy(whole.get() + bytes.size, rest.data(), rest.size());
                bytes.data = std::move(whole);
                bytes.size += rest.size();
            }
            return true;
        }
        // ftell or the seek back failed; rewind restarts from the beginning and clears the error
        // before the piecewise read.
        std::rewind(file.get());
    }
    // Not seekable: read in pieces.
    std::vector<char> whole;
    char piece[65536];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, file.get())) > 0)
        whole.insert(whole.end(), piece, piece + n);
    // Even an empty result gets a buffer, one byte long.
    bytes.data = FileBytes(whole.size());
    std::memcpy(bytes.data.get(), whole.data(), whole.size());
    bytes.size = whole.size();
    return true;
}

// Leaves the position where it was; -1 when the stream cannot tell or seek.
long long BytesLeft(std::FILE *file)
{
    const long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    if (std::fseek(file, position, SEEK_SET) != 0 || end < position)
        return -1;
    return static_cast<long long>(end) - position;
}

} // namespace qim::platform
