#include "display_test_support.h"
#include "platform/qim_image.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

std::vector<uint8_t> Bytes(const std::string &text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A 2 x 2 TGA, 32 bits with alpha, rows bottom first; `rle` packs the pixels in runs.
std::vector<uint8_t> Tga(bool rle)
{
    const uint8_t header[18] = {0, 0, uint8_t(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
    std::vector<uint8_t> bytes;
    bytes.reserve(64);
    auto append = [&bytes](const uint8_t *p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            bytes.push_back(p[i]);
    };
    append(header, sizeof header);
    // Pixels are B, G, R, A. Bottom row: two opaque reds; top row: a half-transparent green, a blue.
    const uint8_t red[4] = {0, 0, 255, 255}, green[4] = {0, 255, 0, 128}, blue[4] = {255, 0, 0, 255};
    if (rle) {
        bytes.push_back(0x81); // a run of two
        append(red, 4);
        bytes.push_back(0x01); // two raw pixels
        append(green, 4);
        append(blue, 4);
    } else {
        for (const uint8_t *p : {red, red, green, blue})
            append(p, 4);
    }
    return bytes;
}

} // namespace

TEST(Image, BmpDecodesTopRowFirstAndOpaque)
{
    TempDir dir;
    CImage picture(3, 2, 0xFF102030);
    picture.Set(2, 0, 0xFFFFFFFF);
    picture.Set(0, 1, 0xFF000000);
    WriteBmp(dir.Path("p.bmp"), picture);
    CImage decoded;
    ASSERT_TRUE(LoadImageFile(dir.Path("p.bmp"), decoded));
    EXPECT_EQ(decoded.Width(), 3u);
    EXPECT_EQ(decoded.Height(), 2u);
    EXPECT_EQ(decoded.Pixels(), picture.Pixels());
}

TEST(Image, TgaPlainAndRunLengthAgree)
{
    for (bool rle : {false, true}) {
        const std::vector<uint8_t> bytes = Tga(rle);
        CImage decoded;
        ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), decoded)) << rle;
        EXPECT_EQ(decoded.At(0, 0), 0x8000FF00u) << rle;
        EXPECT_EQ(decoded.At(1, 0), 0xFF0000FFu) << rle;
        EXPECT_EQ(decoded.At(0, 1), 0xFFFF0000u) << rle;
        EXPECT_EQ(decoded.At(1, 1), 0xFFFF0000u) << rle;
    }
}

TEST(Image, JpegDecodesCloseToItsColours)
{
    TempDir dir;
    WriteJpeg(dir.Path("p.jpg"), CImage(16, 8, 0xFF4080C0));
    CImage decoded;
    ASSERT_TRUE(LoadImageFile(dir.Path("P.JPG"), decoded)); // names resolve without regard to case
    EXPECT_EQ(decoded.Width(), 16u);
    EXPECT_EQ(decoded.Height(), 8u);
    const uint32_t p = decoded.At(5, 5);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(int((p >> 16) & 0xFF), 0x40, 3);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 0x80, 3);
    EXPECT_NEAR(int(p & 0xFF), 0xC0, 3);
}

TEST(Image, PngWrittenReadsBackExactly)
{
    TempDir dir;
    CImage picture(5, 3, 0x80FF8000);
    picture.Set(4, 2, 0x00000000);
    ASSERT_TRUE(WritePng(dir.Path("p.png"), picture));
    CImage decoded;
    ASSERT_TRUE(LoadImageFile(dir.Path("p.png"), decoded));
    EXPECT_EQ(decoded.Pixels(), picture.Pixels());
    EXPECT_FALSE(WritePng(dir.Path("empty.png"), CImage()));
}

TEST(Image, AnythingElseIsRefused)
{
    std::vector<uint8_t> tga = Tga(false);
    std::vector<uint8_t> hugeBmp = Bytes(std::string("BM") + std::string(52, '\0'));
    hugeBmp[10] = 54;
    hugeBmp[14] = 40;
    hugeBmp[18] = 0xFF, hugeBmp[19] = 0x3F; // 16383 x 16383: more pixels than allowed
    hugeBmp[22] = 0xFF, hugeBmp[23] = 0x3F;
    hugeBmp[26] = 1;
    hugeBmp[28] = 24;
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        Bytes("not a picture at all"),
        Bytes("BM"),
        {0xFF, 0xD8, 0xFF, 0xE0, 0x00},                      // a JPEG that stops at once
        hugeBmp,
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        CImage decoded(1, 1);
        EXPECT_FALSE(DecodeImage(cases[i].data(), cases[i].size(), decoded)) << i;
        EXPECT_TRUE(decoded.Empty()) << i;
    }
    // A picture cut short keeps what it has; the missing rest reads as zero.
    const std::vector<uint8_t> cut(tga.begin(), tga.begin() + 26);
    CImage partial;
    ASSERT_TRUE(DecodeImage(cut.data(), cut.size(), partial));
    EXPECT_EQ(partial.At(0, 1), 0xFFFF0000u);
    EXPECT_EQ(partial.At(0, 0), 0u);
    CImage missing;
    EXPECT_FALSE(LoadImageFile("/nonexistent/picture.bmp", missing));
}
