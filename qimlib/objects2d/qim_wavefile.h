#pragma once
// CWaveFile: reader of a RIFF/WAVE file's header and of its PCM samples, streamed or whole.

#include "foundation/qim_stdfile.h"
#include "foundation/qim_string.h"
#include "platform/audio/qim_audio.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The format block of a WAV file (its first 18 bytes; a shorter fmt chunk leaves the rest zero).
struct CWaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;

    qim::platform::PcmFormat ToPcm() const;
};

class CWaveFile {
public:
    static constexpr size_t kFormatBytes = 18;

    CWaveFile() = default;
    CWaveFile(const CWaveFile &) = delete;
    CWaveFile &operator=(const CWaveFile &) = delete;

    // Opens the file for binary reading ("rb"; the user is told when it cannot be opened) and reads
    // its header; true when the file holds usable PCM samples.
    bool Open(const CString &path);
    void Close() { file_.Close(); }
    bool IsOpen() const { return file_.IsOpen(); }

    // The header search: "RIFF"/"WAVE", a "fmt " chunk right after, then "data" sought in steps of four
    // bytes. Leaves the file at the first sample.
    bool ReadHeader();
    // The header was read, the format is PCM and the "data" chunk was found.
    bool IsValid() const { return valid_; }

    uint32_t GetDataSize() const { return dataSize_; }
    uint32_t GetHeaderBytes() const { return headerBytes_; }
    const uint8_t *GetRiff() const { return riff_; }
    const CWaveFormat &GetFormat() const { return format_; }
    // The bytes of the fmt chunk beyond the 18 kept (skipped).
    uint32_t GetSkippedFormatBytes() const { return skippedFormatBytes_; }
    // Sample bytes the file really holds: the data size, or less when the file ends early.
    uint32_t GetAvailableDataSize() const { return availableData_; }

    // Moves to `offset` bytes into the sample data.
    bool SeekData(uint32_t offset);
    // Reads sample data, never beyond the data chunk; returns the bytes read.
    size_t ReadData(void *buffer, size_t bytes);

private:
    CStdFile file_;
    uint8_t riff_[12] = {};
    CWaveFormat format_;
    uint32_t dataSize_ = 0;
    uint32_t headerBytes_ = 0;
    uint32_t skippedFormatBytes_ = 0;
    uint32_t availableData_ = 0;
    uint32_t dataPos_ = 0; // read position inside the sample data
    bool valid_ = false;
};

// The bytes of a canonical WAV file (RIFF, a 16-byte "fmt " chunk, "data") holding `bytes` samples.
std::string MakeWaveFileBytes(const qim::platform::PcmFormat &format, const void *samples, size_t bytes);
// Writes such a file; false when it cannot be written.
bool SaveWaveFile(const CString &path, const qim::platform::PcmFormat &format, const void *samples, size_t bytes);
