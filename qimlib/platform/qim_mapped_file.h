#pragma once
// CMappedFile: a whole file's bytes, read-only, mapped into memory rather than copied (engine path
// rules apply); readers of large files take their bytes from it in one pass.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qim::platform {

class CMappedFile {
public:
    CMappedFile() = default;
    ~CMappedFile();
    CMappedFile(const CMappedFile &) = delete;
    CMappedFile &operator=(const CMappedFile &) = delete;

    // False when the path names no regular file that can be mapped (missing, a pipe, empty): the
    // caller reads it another way.
    bool Open(const std::string &path);

    const uint8_t *Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
};

} // namespace qim::platform
