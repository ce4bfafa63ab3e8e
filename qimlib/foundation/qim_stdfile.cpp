/*
 * Each operation first checks that a file is open and returns 0, false or -1 instead of using a
 * null handle.
 */
#include "foundation/qim_stdfile.h"

#include "foundation/qim_message.h"

bool CStdFile::Open(const CString &path, const char *mode)
{
    // The old file is closed even when the new open then fails, which leaves no file open.
    file_.reset();
    file_ = qim::platform::OpenFile(path.Str(), mode);
    if (!file_) {
        ShowMessage("Can't open file: %s in mode: %s", path.GetBuffer(), mode);
        return false;
    }
    return true;
}

size_t CStdFile::Read(void *buffer, size_t bytes)
{
    return file_ && bytes ? std::fread(buffer, 1, bytes, file_.get()) : 0;
}

size_t CStdFile::Write(const void *buffer, size_t bytes)
{
    return file_ && bytes ? std::fwrite(buffer, 1, bytes, file_.get()) : 0;
}

bool CStdFile::Seek(long offset, int origin) { return file_ && std::fseek(file_.get(), offset, origin) == 0; }

long CStdFile::Tell() const { return file_ ? std::ftell(file_.get()) : -1L; }
