#pragma once
// CVideoInput: FFmpeg's custom I/O over a file of our file layer (archives, case-insensitive names).

#include "platform/files/qim_fs.h"

#include <cstdint>
#include <memory>
#include <string>

struct AVIOContext;

namespace qim::platform {

class CVideoInput {
public:
    // Null when the file cannot be opened.
    static std::unique_ptr<CVideoInput> Open(const std::string &path);
    // Over a file already open (a memory stream in the fuzz harness); null for a null file.
    static std::unique_ptr<CVideoInput> FromFile(FilePtr file);
    ~CVideoInput();
    CVideoInput(const CVideoInput &) = delete;
    CVideoInput &operator=(const CVideoInput &) = delete;

    AVIOContext *GetContext() const { return io_; }
    int64_t GetSize() const { return size_; }

private:
    explicit CVideoInput(FilePtr file);
    static int Read(void *opaque, uint8_t *buffer, int size);
    static int64_t Seek(void *opaque, int64_t offset, int whence);

    FilePtr file_;
    AVIOContext *io_ = nullptr;
    int64_t size_ = -1;
};

} // namespace qim::platform
