/*
 * Checks how CLwoChunkReader decodes big-endian numbers, variable-length indices and even-padded
 * strings, and how CLwoChunkScope narrows reads to a part. It also checks the exact bytes
 * CLwoWriter produces. A read running past the current part's end stops there and yields zero or a
 * shortened value, which several cases rely on.
 */
#include "authoring/qim_lwo_writer.h"
#include "importers/lightwave/qim_lwo_chunk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sized std::string constructors are used so that embedded zero bytes are copied too.
std::vector<uint8_t> Bytes(const std::string &text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(LwoChunkReader, IndexTakesTwoOrFourBytes)
{
    struct Case {
        std::string bytes;
        uint32_t index;
        size_t consumed;
    };
    // A first byte of 0xFF marks a four-byte index whose last three bytes are the value. Otherwise
    // two bytes form the value, so 0xFEFF still reads in the short form.
    const Case cases[] = {
        {std::string("\xFF\x00\x01\x23", 4), 0x000123, 4},
        {std::string("\xFF\xAB\xCD\xEF", 4), 0xABCDEF, 4},
        {std::string("\x01\x23", 2), 0x0123, 2},
        {std::string("\xFE\xFF", 2), 0xFEFF, 2},
        {std::string("\xFF\x00", 2), 0, 2}, // a long index cut off reads as 0 and ends the part
        {std::string("\x01", 1), 0, 1},
    };
    for (const Case &c : cases) {
        const auto data = Bytes(c.bytes);
        CLwoChunkReader in(data.data(), data.size());
        EXPECT_EQ(in.ReadIndex(), c.index) << testing::PrintToString(c.bytes);
        EXPECT_EQ(in.GetPosition(), c.consumed);
    }
}

TEST(LwoChunkReader, StringsArePaddedToEvenLengths)
{
    struct Case {
        std::string bytes;
        std::string text;
        size_t consumed;
    };
    // A string ends at its zero byte, and the bytes consumed are rounded up to even. "abc" plus
    // its terminator takes 4 bytes, and "ab" plus its terminator, 3 bytes, is padded to 4.
    const Case cases[] = {
        {std::string("ab\0\0XY", 6), "ab", 4},
        {std::string("abc\0XY", 6), "abc", 4},
        {std::string("\0\0XY", 4), "", 2},
        {std::string("abc", 3), "abc", 3}, // no terminator: the part's end stops it
        {std::string("a\0", 2), "a", 2},
        {std::string("ab\0", 3), "ab", 3}, // the pad byte is missing at the end
    };
    for (const Case &c : cases) {
        const auto data = Bytes(c.bytes);
        CLwoChunkReader in(data.data(), data.size());
        EXPECT_EQ(in.ReadString().Str(), c.text);
        EXPECT_EQ(in.GetPosition(), c.consumed);
    }
}

TEST(LwoChunkReader, ReadsStayInsideTheNarrowedPart)
{
    // Two sub-chunks: the first declares 2 bytes but its reader wants a float.
    const auto data = Bytes(std::string("\x00\x05\xAA\xBB\x12\x34\x56\x78", 8));
    CLwoChunkReader in(data.data(), data.size());
    {
        // Limits reads to bytes 0 to 3. The failed float read still runs to the part's end, and
        // leaving the scope leaves the position at 4.
        CLwoChunkScope scope(in, 4);
        EXPECT_EQ(in.ReadU2(), 5);
        EXPECT_EQ(in.ReadF4(), 0.0f); // only two bytes left in the part
        EXPECT_TRUE(in.AtLimit());
    }
    EXPECT_EQ(in.GetPosition(), 4u);
    {
        // A size larger than the enclosing part is cut at its end.
        CLwoChunkScope scope(in, 1000);
        EXPECT_EQ(in.GetRemaining(), 4u);
        EXPECT_EQ(in.ReadU1(), 0x12);
    }
    // Leaving the scope after one byte moves the position to the scope's end, here the end of the
    // data, so the following read yields 0.
    EXPECT_TRUE(in.AtLimit());
    EXPECT_EQ(in.ReadU4(), 0u);
}

TEST(LwoChunkReader, BigEndianValues)
{
    const auto data = Bytes(std::string("\x3F\x80\x00\x00\xFF\xFE\x12\x34\x56\x00", 10));
    CLwoChunkReader in(data.data(), data.size());
    EXPECT_EQ(in.ReadF4(), 1.0f);
    EXPECT_EQ(in.ReadI2(), -2);
    EXPECT_EQ(in.ReadColor24(), 0x123456u);
    EXPECT_TRUE(in.AtLimit());
}

TEST(LwoWriter, SizesArePatchedAndIndexesUseTheShortFormWhenTheyCan)
{
    CLwoWriter w(LwoId("LWO2"));
    w.BeginChunk(LwoId("TEST"));
    w.BeginSubChunk(LwoId("SUB "));
    w.String("abc");
    w.End();
    w.Index(0x12);
    w.Index(0xFF00);
    const std::string bytes = w.GetBytes();
    // FORM's size 0x1c = 28 covers "LWO2" (4), the TEST header (8) and TEST's 16-byte body. That
    // body is the SUB header with its two-byte size (6), "abc" plus its terminator (4), and the
    // indices (6). 0x12 fits the short form 00 12, but 0xFF00 needs the long form FF 00 FF 00
    // because its first byte would read as the 0xFF marker.
    const std::string expected = std::string("FORM\0\0\0\x1c" "LWO2" "TEST\0\0\0\x10" "SUB \0\x04" "abc\0", 30) +
                                 std::string("\0\x12\xFF\0\xFF\0", 6);
    EXPECT_EQ(bytes, expected);
}

} // namespace
