/*
 * Checks that CWaveFile parses RIFF/WAVE files built byte by byte, reports the fmt fields, the
 * data size, where the samples start and how many bytes the file really holds, and reads only
 * those samples. Le32, Wave and FmtBody assemble the headers. ReadWave writes them to one
 * temporary file, opens it and copies every getter into a Read, so each case compares plain
 * values. The cases cover valid layouts, rejected layouts, a non-PCM tag, every truncation of a
 * file and a missing file, and they also check which messages the reader emits.
 */
#include "audio_test_support.h"
#include "objects2d/qim_wavefile.h"
#include "platform/files/qim_fs.h"
#include "test_support.h"

#include <gtest/gtest.h>

using qim::platform::MakePcmFormat;

namespace {

// Little-endian, lowest byte first, so Le32(8) gives the bytes 08 00 00 00.
std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// RIFF/WAVE header, a fmt chunk with `fmt` as its body, then `rest`.
std::string Wave(const std::string &fmt, const std::string &rest)
{
    // The RIFF size counts everything after itself: 4 for "WAVE", 8 for the fmt chunk's id and
    // size, then both bodies, so a 16-byte fmt body and a 16-byte rest give 44.
    return "RIFF" + Le32(uint32_t(4 + 8 + fmt.size() + rest.size())) + "WAVEfmt " + Le32(uint32_t(fmt.size())) + fmt + rest;
}

// Builds the 16-byte PCM fmt body, deriving the block alignment and the byte rate from the
// channels and bits.
std::string FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    // Integer division: 2 channels of 16 bits give 4, while 1 channel of 4 bits gives 0, which
    // makes the byte rate written after it 0 too.
    const uint16_t align = uint16_t(channels * bits / 8);
    std::string s;
    s += char(tag), s += char(tag >> 8), s += char(channels), s += char(channels >> 8);
    s += Le32(rate) + Le32(rate * align);
    s += char(align), s += char(align >> 8), s += char(bits), s += char(bits >> 8);
    return s;
}

struct Read {
    bool valid;
    CWaveFormat format;
    uint32_t dataSize, headerBytes, available;
    std::string samples;
};

// Every call rewrites the same t.wav in the given directory, and it clears the path cache before
// opening because each case reuses that path.
Read ReadWave(const TempDir &dir, const std::string &bytes)
{
    const std::string path = dir.Path("t.wav");
    WriteFile(path, bytes);
    qim::platform::ClearPathCache();
    CWaveFile file;
    Read r{};
    r.valid = file.Open(CString(path));
    r.format = file.GetFormat();
    r.dataSize = file.GetDataSize();
    r.headerBytes = file.GetHeaderBytes();
    r.available = file.GetAvailableDataSize();
    r.samples.resize(r.available);
    // The request is 100 bytes larger than the reported available size, and the string is then cut
    // to the count ReadData returns, so a read that stops at the file's end shows up as a shorter
    // string.
    r.samples.resize(file.ReadData(r.samples.data(), r.samples.size() + 100));
    return r;
}

} // namespace

TEST(WaveFile, ReadsPcmHeadersAndFindsTheSamples)
{
    TempDir dir;
    MessageCapture messages;
    const std::string samples = Bytes16({1, 2, 3, 4});
    struct Case {
        const char *name;
        std::string file;
        bool valid;
        uint16_t channels, bits;
        // headerBytes is the offset of the first sample: 12 for the RIFF header, 8 plus the body
        // for fmt, 8 for the data chunk header, plus any skipped chunk. So 12+24+8 gives 44, an
        // 18-byte fmt gives 46, an 8-byte LIST chunk adds 16 for 60, and a 40-byte fmt gives 68.
        uint32_t headerBytes;
    } cases[] = {
        {"16-bit stereo", MakeWaveFileBytes(MakePcmFormat(2, 44100, 16), samples.data(), 8), true, 2, 16, 44},
        {"8-bit mono", MakeWaveFileBytes(MakePcmFormat(1, 11025, 8), samples.data(), 8), true, 1, 8, 44},
        {"fmt of 18 bytes", Wave(FmtBody(1, 1, 22050, 16) + std::string(2, '\0'), "data" + Le32(8) + samples), true, 1, 16,
         46},
        {"LIST chunk of 8 bytes before data", Wave(FmtBody(1, 2, 22050, 16), "LIST" + Le32(8) + "INFOabcd" + "data" + Le32(8) + samples),
         true, 2, 16, 60},
        // The search steps four bytes at a time, so a chunk of 6 bytes hides "data".
        {"LIST chunk of 6 bytes", Wave(FmtBody(1, 2, 22050, 16), "LIST" + Le32(6) + "INFOab" + "data" + Le32(8) + samples),
         false, 2, 16, 0},
        {"no data chunk", Wave(FmtBody(1, 2, 22050, 16), "junkjunkjunk"), false, 2, 16, 0},
        {"fmt chunk of 40 bytes", Wave(FmtBody(1, 2, 8000, 16) + std::string(24, 'x'), "data" + Le32(8) + samples), true, 2,
         16, 68},
        {"fmt chunk of 2 bytes", Wave(std::string("\x01\x00", 2), "data" + Le32(8) + samples), false, 0, 0, 0},
        {"not RIFF", "RIFX" + MakeWaveFileBytes(MakePcmFormat(2, 44100, 16), samples.data(), 8).substr(4), false, 0, 0, 0},
        {"no fmt right after the header", "RIFF" + Le32(20) + "WAVE" + "LIST" + Le32(0) + "fmt ", false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = ReadWave(dir, c.file);
        EXPECT_EQ(r.valid, c.valid);
        EXPECT_EQ(r.format.channels, c.channels);
        EXPECT_EQ(r.format.bitsPerSample, c.bits);
        // Rejected cases still compare channels and bits: where fmt parsed but no data chunk was
        // found, the format still reads 2 channels of 16 bits, while a bad or misplaced fmt leaves
        // both at zero.
        if (c.valid) {
            EXPECT_EQ(r.headerBytes, c.headerBytes);
            EXPECT_EQ(r.dataSize, 8u);
            EXPECT_EQ(r.samples, samples);
        }
    }
    EXPECT_TRUE(messages.messages.empty()) << "only a non-PCM format is worth a message";
}

TEST(WaveFile, NonPcmFormatIsReportedAndUnusable)
{
    TempDir dir;
    MessageCapture messages;
    // The reader takes two more bytes as the extra size, then the data size.
    const Read r = ReadWave(dir, Wave(FmtBody(2, 1, 22050, 4), std::string("\x20\x00", 2) + Le32(1234) + "abcd"));
    EXPECT_FALSE(r.valid);
    // FmtBody(2, 1, 22050, 4) writes a block alignment and byte rate of 0, and the reader still
    // reports tag 2.
    EXPECT_EQ(r.format.formatTag, 2);
    EXPECT_EQ(r.format.extraSize, 0x20);
    EXPECT_EQ(r.dataSize, 1234u);
    // A rejected file yields no samples, even though four bytes follow the claimed size.
    EXPECT_TRUE(r.samples.empty());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "Only WAVE_FORMAT_PCM supported!");
}

TEST(WaveFile, TruncatedFilesNeverReadPastTheirEnd)
{
    TempDir dir;
    MessageCapture messages;
    const std::string samples = Bytes16({7, 8, 9, 10, 11, 12});
    const std::string whole = MakeWaveFileBytes(MakePcmFormat(2, 22050, 16), samples.data(), samples.size());
    // Every prefix, from the empty file to the whole one of 44 header bytes and 12 sample bytes.
    for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        const Read r = ReadWave(dir, whole.substr(0, length));
        // Only a prefix holding the full 44-byte header opens. A length of 50, for example, keeps
        // dataSize at 12 from the header but reports 6 available and reads the first 6 sample
        // bytes.
        EXPECT_EQ(r.valid, length >= 44);
        if (r.valid) {
            EXPECT_EQ(r.dataSize, samples.size()) << "the header's claim";
            EXPECT_EQ(r.available, length - 44) << "what the file holds";
            EXPECT_EQ(r.samples, samples.substr(0, length - 44));
        }
    }
}

TEST(WaveFile, MissingFileIsReported)
{
    TempDir dir;
    MessageCapture messages;
    CWaveFile file;
    EXPECT_FALSE(file.Open(CString(dir.Path("none.wav"))));
    ASSERT_EQ(messages.messages.size(), 1u);
    // The message names the path and the open mode.
    EXPECT_EQ(messages.messages[0], "Can't open file: " + dir.Path("none.wav") + " in mode: rb");
    char buffer[4];
    // After a failed Open, ReadData returns 0 bytes.
    EXPECT_EQ(file.ReadData(buffer, 4), 0u);
}
