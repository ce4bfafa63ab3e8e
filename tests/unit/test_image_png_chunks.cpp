// A PNG whose chunks claim more bytes than the file holds is refused before the decoder sizes a
// buffer by the claim; one cut only in its last check value still decodes.
#include "platform/image/qim_image.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using qim::platform::CImage;
using qim::platform::DecodeImage;

namespace {

std::vector<uint8_t> Bytes(const std::string &text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Returns the offset of the first place the four-byte tag appears, or 0 when it is absent. A chunk
// type cannot sit at 0 behind the 8-byte signature, so the caller's > 8 check also proves the tag
// was found.
size_t Find(const std::vector<uint8_t> &bytes, const char *tag)
{
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, tag, 4) == 0)
            return i;
    return 0;
}

// Stores value as a 4-byte big-endian number, the form PNG chunk lengths take.
void PutBe32(std::vector<uint8_t> &bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

} // namespace

TEST(ImagePngChunks, LengthsBeyondTheFileAreRefused)
{
    TempDir dir;
    ASSERT_TRUE(qim::platform::WritePng(dir.Path("p.png"), CImage(3, 2, 0xFF304050)));
    const std::vector<uint8_t> png = Bytes(ReadFile(dir.Path("p.png")));
    const size_t idat = Find(png, "IDAT"), iend = Find(png, "IEND");
    // Each chunk's length sits in the four bytes just before its type, hence idat - 4 and iend - 4
    // below.
    ASSERT_GT(idat, 8u);
    ASSERT_GT(iend, idat);
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> edit;
        bool decodes;
    };
    // The whole file's size as the data length exceeds the bytes left after the length field.
    // 0x80000010 passes 2^31 - 1, the largest length PNG allows. idat + 6 keeps only two bytes of
    // the data.
    const Case cases[] = {
        {"as written", [](auto &) {}, true},
        {"end marker's check value cut off", [](auto &b) { b.resize(b.size() - 4); }, true},
        {"data chunk claiming a gigabyte", [idat](auto &b) { PutBe32(b, idat - 4, 1u << 30); }, false},
        {"data chunk claiming one byte more than there is", [idat](auto &b) { PutBe32(b, idat - 4, uint32_t(b.size())); }, false},
        {"length with the top bit set", [idat](auto &b) { PutBe32(b, idat - 4, 0x80000010u); }, false},
        {"end marker claiming bytes", [iend](auto &b) { PutBe32(b, iend - 4, 100); }, false},
        {"cut inside the data", [idat](auto &b) { b.resize(idat + 6); }, false},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = png;
        c.edit(bytes);
        CImage image;
        EXPECT_EQ(DecodeImage(bytes.data(), bytes.size(), image), c.decodes) << c.what;
        if (c.decodes) {
            ASSERT_EQ(image.Width(), 3u) << c.what;
            EXPECT_EQ(image.At(2, 1), 0xFF304050u) << c.what;
        }
    }
}

TEST(ImagePngChunks, TheFuzzedPictureIsRefused)
{
    const std::string path = std::string(QIM_TEST_DATA) + "/../fuzz/corpus/image/1ac7f3ca071b0791600e6046229203a556298c89";
    const std::vector<uint8_t> bytes = Bytes(ReadFile(path));
    // The size check fails first if the corpus file changes, so the refusal below tests the
    // expected bytes.
    ASSERT_EQ(bytes.size(), 333u);
    CImage image;
    EXPECT_FALSE(DecodeImage(bytes.data(), bytes.size(), image));
}
