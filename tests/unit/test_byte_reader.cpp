// The bounded cursor every binary reader uses, and the stream helpers: values a part does not hold
// read as 0 and end the part; seeks whose counts do not fit are refused.
#include "platform/system/qim_byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>

using qim::platform::ByteOrder;
using qim::platform::CByteCursor;
using qim::platform::CByteCursorScope;

// Bytes are little-endian by default, so 01 02 reads as 0x0201, and 00 00 80 3F is the float 1.0.
// With one byte left, ReadU4 gives 0 and ends the part, so the following ReadU1 also reads 0.
TEST(ByteCursor, ReadsEachOrderAndStopsAtThePartsEnd)
{
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x80, 0x3F, 0xAA};
    CByteCursor little(bytes, sizeof bytes);
    EXPECT_EQ(little.ReadU2(), 0x0201u);
    EXPECT_EQ(little.ReadU2(), 0x0403u);
    EXPECT_EQ(little.ReadF4(), 1.0f);
    EXPECT_EQ(little.ReadU4(), 0u) << "one byte left cannot give four";
    EXPECT_TRUE(little.AtLimit());
    EXPECT_EQ(little.ReadU1(), 0u);

    // In big-endian order the same bytes read as 0x01020304, then 00 00 as 0, and Peek shows 0x80
    // without moving on.
    CByteCursor big(bytes, sizeof bytes, ByteOrder::Big);
    EXPECT_EQ(big.ReadU4(), 0x01020304u);
    EXPECT_EQ(big.ReadI2(), 0);
    EXPECT_EQ(big.Peek(), 0x80u);
}

// A seek must keep offset + count × recordSize within the 64 bytes: 60 + 1 × 4 = 64 fits exactly,
// 60 + 2 × 4 = 68 does not. A refused seek leaves the position at 3, where Skip put it.
TEST(ByteCursor, SeekRefusesPartsThatDoNotFit)
{
    const uint8_t bytes[64] = {};
    struct Case {
        int64_t offset, count;
        size_t recordSize;
        bool fits;
    };
    const Case cases[] = {
        {0, 16, 4, true},
        {60, 1, 4, true},
        {64, 0, 4, true},
        {60, 2, 4, false},
        {-1, 1, 1, false},
        {0, -1, 1, false},
        {65, 0, 1, false},
        // A product that would wrap around a 64-bit size.
        {0, std::numeric_limits<int64_t>::max(), 8, false},
    };
    for (const Case &c : cases) {
        CByteCursor in(bytes, sizeof bytes);
        in.Skip(3);
        EXPECT_EQ(in.Seek(c.offset, c.count, c.recordSize), c.fits) << c.offset << " " << c.count;
        EXPECT_EQ(in.GetPosition(), c.fits ? size_t(c.offset) : 3u);
    }
}

TEST(ByteCursor, ScopeConfinesReadingAndEndsAtThePartsEnd)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    CByteCursor in(bytes, sizeof bytes);
    in.Skip(1);
    {
        // A two-byte scope from position 1 cannot give four bytes, so ReadU4 reads 0, and leaving
        // the scope puts the cursor at the part's end, 3.
        CByteCursorScope part(in, 2);
        EXPECT_EQ(in.GetRemaining(), 2u);
        EXPECT_EQ(in.ReadU4(), 0u);
    }
    EXPECT_EQ(in.GetPosition(), 3u);
    {
        // A part claiming more than the whole holds is cut at the whole's end.
        CByteCursorScope part(in, 1000);
        // From position 3, only 3 bytes remain, and leaving this scope puts the cursor at the
        // limit.
        EXPECT_EQ(in.GetRemaining(), 3u);
    }
    EXPECT_TRUE(in.AtLimit());
}

TEST(ByteStream, WritesAndReadsBackEachSizeAndStopsAtTheEnd)
{
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(qim::platform::WriteLE(file, uint16_t(0xBEEF)));
    EXPECT_TRUE(qim::platform::WriteLE(file, int32_t(-2)));
    EXPECT_TRUE(qim::platform::WriteLE(file, 2.5f));
    std::rewind(file);
    uint16_t u = 0;
    int32_t i = 0;
    float f = 0;
    EXPECT_TRUE(qim::platform::ReadLE(file, u));
    EXPECT_TRUE(qim::platform::ReadLE(file, i));
    EXPECT_TRUE(qim::platform::ReadLE(file, f));
    EXPECT_EQ(u, 0xBEEF);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(f, 2.5f);
    int32_t past = 7;
    // A read past the end fails and leaves the variable as it was, 7.
    EXPECT_FALSE(qim::platform::ReadLE(file, past));
    EXPECT_EQ(past, 7);
    std::fclose(file);
}
