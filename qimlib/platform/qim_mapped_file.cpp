/*
 * Maps a whole regular file read-only into memory, loading every page at once. Open sets the span
 * once, and the destructor unmaps it.
 */
#include "platform/qim_mapped_file.h"

#include "platform/qim_fs.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qim::platform {

CMappedFile::~CMappedFile()
{
    if (data_)
        munmap(const_cast<uint8_t *>(data_), size_);
}

bool CMappedFile::Open(const std::string &path)
{
    // A second Open on an object that is already mapped fails, so the first mapping is never lost.
    if (data_)
        return false;
    const int fd = open(ResolveFsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    void *mapped = MAP_FAILED;
    // All pages are mapped up front: the reader goes through every byte anyway.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        mapped = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    // The mapping keeps the file's pages after the descriptor closes.
    close(fd);
    // Stays MAP_FAILED also when fstat fails or the file is not regular or is empty.
    if (mapped == MAP_FAILED)
        return false;
    data_ = static_cast<const uint8_t *>(mapped);
    size_ = size_t(info.st_size);
    return true;
}

} // namespace qim::platform
