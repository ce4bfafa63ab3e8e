#pragma once
// Archives (.pk3, .zip) whose files read as if they lay in directories of the disk while mounted.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qim::platform {

// A folder of an archive ("" for its root) seen as a directory of the disk.
struct ArchiveView {
    std::string directory;
    std::string folder;
};

class ArchiveMount;
struct FileContents;

// Mounts `archive` with its views; null when it cannot be opened as an archive. Files on the disk
// come before archived ones; of two archives, the one mounted later wins. Names inside the
// archive match without regard to case, as the disk's do.
std::unique_ptr<ArchiveMount> MountArchive(const std::string &archive, const std::vector<ArchiveView> &views);

// Holds an archive mounted; destroying it takes its views away. Files still open from it stay
// readable until they are closed.
class ArchiveMount {
public:
    ~ArchiveMount();
    ArchiveMount(const ArchiveMount &) = delete;
    ArchiveMount &operator=(const ArchiveMount &) = delete;

    const std::string &GetArchive() const { return archive_; }
    // The archive's files, lower case, with their folders ("maps/q3dm1.bsp"), sorted.
    const std::vector<std::string> &GetFiles() const { return files_; }
    int GetFilesCount() const { return int(files_.size()); }

private:
    friend std::unique_ptr<ArchiveMount> MountArchive(const std::string &, const std::vector<ArchiveView> &);
    ArchiveMount(std::string archive, int id, std::vector<std::string> files)
        : archive_(std::move(archive)), id_(id), files_(std::move(files))
    {
    }

    std::string archive_;
    int id_;
    std::vector<std::string> files_;
};

// The file at `path` (a disk path, as OpenFile takes it) inside a mounted archive, open for
// reading as a stream; null when no view holds it.
std::FILE *OpenArchivedFile(const std::string &path);
// Reads the whole file at `path` from a mounted archive in one call (a zip's entry stored or inflated
// straight into `bytes`, its CRC checked); false when no view holds it or the entry is anything but
// plain, for the caller to read it through OpenArchivedFile instead.
bool ReadArchivedFile(const std::string &path, FileContents &bytes);
// Whether a view of a mounted archive holds a file at `path`, without opening it.
bool ArchivedFileExists(const std::string &path);
// Whether any archive is mounted (OpenFile asks before it builds a lookup).
bool ArchivesMounted();

} // namespace qim::platform
