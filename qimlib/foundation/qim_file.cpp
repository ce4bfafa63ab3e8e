/*
 * Wraps the platform calls for file existence and copying, and writes and reads length-prefixed
 * strings on C streams. The CStdFile overloads pass their stream handle to the FILE* versions. The
 * writer emits a little-endian 32-bit length and then the raw bytes, and the reader expects
 * exactly that layout.
 */
#include "foundation/qim_file.h"

#include "foundation/qim_stdfile.h"
#include "platform/files/qim_fs.h"
#include "platform/system/qim_assert.h"
#include "platform/system/qim_byte_reader.h"

#include <algorithm>
#include <cstdint>
#include <string>

bool FileExists(const CString &path) { return qim::platform::FileExists(path.Str()); }

bool CopyFile(const CString &from, const CString &to) { return qim::platform::CopyFile(from.Str(), to.Str()); }

bool WriteFileString(std::FILE *file, const CString &text)
{
    QIM_ASSERT(file);
    if (!file)
        return false;
    const uint32_t length = static_cast<uint32_t>(text.GetLength());
    if (!qim::platform::WriteLE(file, length))
        return false;
    // An empty string writes only its four length bytes, so no zero-byte fwrite is attempted.
    return length == 0 || std::fwrite(text.GetBuffer(), 1, length, file) == length;
}

bool ReadFileString(std::FILE *file, CString &text)
{
    QIM_ASSERT(file);
    // Cleared before any check, so every failure path leaves text empty.
    text = CString();
    if (!file)
        return false;
    int32_t length = 0;
    if (!qim::platform::ReadLE(file, length) || length < 0)
        return false;
    // Grow with what is really read, so a huge length in a short file costs one small chunk.
    std::string value;
    char chunk[4096];
    size_t left = static_cast<size_t>(length);
    // Example: a length of 10000 is read as chunks of 4096, 4096 and 1808. A short read on any
    // chunk returns false and drops the partial value.
    while (left > 0) {
        const size_t want = std::min(left, sizeof chunk);
        const size_t got = std::fread(chunk, 1, want, file);
        value.append(chunk, got);
        if (got != want)
            return false;
        left -= got;
    }
    text = CString(value);
    return true;
}

bool WriteFileString(CStdFile &file, const CString &text) { return WriteFileString(file.GetHandle(), text); }

bool ReadFileString(CStdFile &file, CString &text) { return ReadFileString(file.GetHandle(), text); }
