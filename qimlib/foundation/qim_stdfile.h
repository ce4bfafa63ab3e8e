#pragma once
// CStdFile: a C runtime file that tells the user when it cannot be opened; closed when destroyed.

#include "foundation/qim_string.h"
#include "platform/files/qim_fs.h"

#include <cstddef>
#include <cstdio>

class CStdFile {
public:
    CStdFile() = default;
    virtual ~CStdFile() = default; // the FilePtr closes
    CStdFile(const CStdFile &) = delete;
    CStdFile &operator=(const CStdFile &) = delete;

    // Closes a file already open, then opens `path`; on failure shows
    // "Can't open file: <path> in mode: <mode>" and returns false.
    bool Open(const CString &path, const char *mode);
    void Close() { file_.reset(); }
    bool IsOpen() const { return file_ != nullptr; }

    // Bytes actually read or written (0 when no file is open).
    size_t Read(void *buffer, size_t bytes);
    size_t Write(const void *buffer, size_t bytes);
    // fseek; false on failure or when no file is open.
    bool Seek(long offset, int origin);
    long Tell() const;

    std::FILE *GetHandle() const { return file_.get(); }

private:
    qim::platform::FilePtr file_;
};
