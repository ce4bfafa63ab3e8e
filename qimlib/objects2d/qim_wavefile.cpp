/*
 * Parses a WAV header into a format block and the bounds of its sample data, then serves reads and
 * seeks within those bounds; it also builds and writes the canonical 44-byte header followed by
 * samples. Open resets validity and calls ReadHeader. ReadHeader counts every byte it consumes in
 * headerBytes_, so SeekData can turn a sample offset into a file offset. ReadData and SeekData do
 * nothing useful until ReadHeader sets valid_, and neither goes past availableData_.
 */
#include "objects2d/qim_wavefile.h"

#include "foundation/qim_message.h"
#include "platform/system/qim_byte_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using qim::platform::LoadU16LE;
using qim::platform::LoadU32LE;

qim::platform::PcmFormat CWaveFormat::ToPcm() const
{
    qim::platform::PcmFormat pcm;
    pcm.formatTag = formatTag;
    pcm.channels = channels;
    pcm.samplesPerSec = samplesPerSec;
    pcm.avgBytesPerSec = avgBytesPerSec;
    pcm.blockAlign = blockAlign;
    pcm.bitsPerSample = bitsPerSample;
    return pcm;
}

bool CWaveFile::Open(const CString &path)
{
    // Cleared first, so a failed open leaves the object invalid even after a valid file.
    valid_ = false;
    if (!file_.Open(path, "rb"))
        return false;
    return ReadHeader();
}

bool CWaveFile::ReadHeader()
{
    // Every field is reset, so a failed parse never keeps values from an earlier header; valid_
    // stays false on every early return.
    std::memset(riff_, 0, sizeof riff_);
    format_ = CWaveFormat();
    dataSize_ = headerBytes_ = skippedFormatBytes_ = availableData_ = dataPos_ = 0;
    valid_ = false;
    if (!file_.IsOpen() || !file_.Seek(0, SEEK_SET))
        return false;

    // Counts the bytes actually read, even on a short read. On success, headerBytes_ therefore
    // ends as the file offset of the first sample.
    auto read = [this](void *to, size_t bytes) {
        const size_t got = file_.Read(to, bytes);
        headerBytes_ += uint32_t(got);
        return got == bytes;
    };

    // The 12 bytes are "RIFF", the RIFF size (stored, not checked) and "WAVE".
    if (!read(riff_, sizeof riff_) || std::memcmp(riff_, "RIFF", 4) != 0 || std::memcmp(riff_ + 8, "WAVE", 4) != 0)
        return false;
    uint8_t word[4];
    if (!read(word, 4) || std::memcmp(word, "fmt ", 4) != 0)
        return false;
    if (!read(word, 4))
        return false;
    const uint32_t formatSize = LoadU32LE(word);
    // The format block holds 18 bytes; a longer chunk is skipped past, never copied.
    uint8_t raw[kFormatBytes] = {};
    // Example: a 16-byte fmt chunk fills raw[0..15] and leaves extraSize zero; a 40-byte chunk
    // keeps 18 bytes and skips 22.
    const size_t kept = std::min<uint32_t>(formatSize, kFormatBytes);
    if (!read(raw, kept))
        return false;
    skippedFormatBytes_ = formatSize - uint32_t(kept);
    if (skippedFormatBytes_ > 0) {
        if (!file_.Seek(long(skippedFormatBytes_), SEEK_CUR))
            return false;
        headerBytes_ += skippedFormatBytes_;
    }
    format_.formatTag = LoadU16LE(raw);
    format_.channels = LoadU16LE(raw + 2);
    format_.samplesPerSec = LoadU32LE(raw + 4);
    format_.avgBytesPerSec = LoadU32LE(raw + 8);
    format_.blockAlign = LoadU16LE(raw + 12);
    format_.bitsPerSample = LoadU16LE(raw + 14);
    format_.extraSize = LoadU16LE(raw + 16);

    // Tag 1 is plain PCM; any other tag ends in failure after the data size is read.
    const bool pcm = format_.formatTag == 1;
    if (pcm) {
        // Chunks between "fmt " and "data" are stepped over four bytes at a time, not by their size.
        for (;;) {
            if (!read(word, 4))
                return false;
            // On a match the file sits at the data chunk's size field, which is read next.
            if (std::memcmp(word, "data", 4) == 0)
                break;
        }
    } else {
        ShowMessage("Only WAVE_FORMAT_PCM supported!");
        uint8_t extra[2];
        if (!read(extra, 2))
            return false;
        format_.extraSize = LoadU16LE(extra);
    }
    if (!read(word, 4))
        return false;
    dataSize_ = LoadU32LE(word);
    // Checked only after the size field, so GetDataSize is filled in even for a rejected header.
    if (!pcm || formatSize < 16)
        return false;

    // Never trust the size beyond what the file holds.
    const long here = file_.Tell();
    long end = here;
    if (here >= 0 && file_.Seek(0, SEEK_END))
        end = file_.Tell();
    // Restores the position, so the file is left at the first sample.
    file_.Seek(here, SEEK_SET);
    // If the end cannot be found, end stays at here and no sample data counts as available.
    const uint64_t left = end > here ? uint64_t(end - here) : 0;
    // Example: a data size of 1000 with only 600 bytes after the header gives availableData_ 600.
    availableData_ = uint32_t(std::min<uint64_t>(dataSize_, left));
    valid_ = true;
    return true;
}

bool CWaveFile::SeekData(uint32_t offset)
{
    // An offset equal to availableData_ is allowed; it places the reader at the end, where
    // ReadData returns 0.
    if (!valid_ || offset > availableData_)
        return false;
    if (!file_.Seek(long(headerBytes_) + long(offset), SEEK_SET))
        return false;
    dataPos_ = offset;
    return true;
}

size_t CWaveFile::ReadData(void *buffer, size_t bytes)
{
    if (!valid_ || !buffer)
        return 0;
    // Clamped to the bytes left. Example: 600 available and 500 already read, so a request for 200
    // reads 100.
    const size_t want = std::min<size_t>(bytes, availableData_ - dataPos_);
    const size_t got = file_.Read(buffer, want);
    // A short read advances the position only by what arrived.
    dataPos_ += uint32_t(got);
    return got;
}

// Example: 100 sample bytes give a RIFF size of 136 and a result of 144 bytes.
std::string MakeWaveFileBytes(const qim::platform::PcmFormat &format, const void *samples, size_t bytes)
{
    std::string out;
    // Little-endian, low byte first, as the RIFF layout uses.
    auto put16 = [&out](uint32_t v) {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    };
    auto put32 = [&put16](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    out += "RIFF";
    // 36 counts everything after the RIFF size field except the samples: "WAVE" (4), the 24-byte
    // fmt chunk and the 8-byte data chunk header.
    put32(uint32_t(36 + bytes));
    out += "WAVEfmt ";
    put32(16);
    put16(format.formatTag);
    put16(format.channels);
    put32(format.samplesPerSec);
    put32(format.avgBytesPerSec);
    put16(format.blockAlign);
    put16(format.bitsPerSample);
    out += "data";
    put32(uint32_t(bytes));
    if (samples && bytes)
        out.append(static_cast<const char *>(samples), bytes);
    return out;
}

bool SaveWaveFile(const CString &path, const qim::platform::PcmFormat &format, const void *samples, size_t bytes)
{
    // The whole file is built in memory and written with one fwrite; a short write returns false.
    const std::string image = MakeWaveFileBytes(format, samples, bytes);
    qim::platform::FilePtr file = qim::platform::OpenFile(path.Str(), "wb");
    return file && std::fwrite(image.data(), 1, image.size(), file.get()) == image.size();
}
