/*
 * Tests image decoding and writing into CImage, whose pixels read back as 0xAARRGGBB words with
 * the top row first. Tga builds small TGA files in memory, while BMP, JPEG and PNG files come from
 * the write helpers in a temporary directory. Every decode goes through DecodeImage or
 * LoadImageFile. The failing cases start from a non-empty image and check that a refused input
 * leaves it empty. The size checks first confirm that each unedited file decodes, so a refusal
 * comes from the edit alone.
 */
#include "display_test_support.h"
#include "platform/image/qim_image.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qim::platform;

namespace {

std::vector<uint8_t> Bytes(const std::string &text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A 2 x 2 TGA, 32 bits with alpha, rows bottom first; `rle` packs the pixels in runs.
std::vector<uint8_t> Tga(bool rle)
{
    // Only the third byte differs between the two forms; bytes 12 and 14 hold the width and height
    // that the size tests overwrite.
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
    // Every pixel is opaque, so the decoded BMP can match them exactly; the white top-right and
    // black bottom-left pixels pin the row order.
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
        // The file stores the bottom row first, so the green and blue pixels come out at y = 0,
        // and green's alpha of 128 becomes the 0x80 top byte.
        EXPECT_EQ(decoded.At(0, 0), 0x8000FF00u) << rle;
        EXPECT_EQ(decoded.At(1, 0), 0xFF0000FFu) << rle;
        EXPECT_EQ(decoded.At(0, 1), 0xFFFF0000u) << rle;
        EXPECT_EQ(decoded.At(1, 1), 0xFFFF0000u) << rle;
    }
}

// Each channel layout stb gives back (grey, grey and alpha, RGB, RGBA) widens to the same A8R8G8B8.
TEST(Image, EveryChannelLayoutWidensToArgb)
{
    // Each expected value is the pixel widened to A, R, G, B. Grey 0x40 repeats into all three
    // colours with alpha 0xFF, and stored B, G, R bytes 10, 20, 30 come out as 0xFF302010.
    struct Case {
        const char *name;
        uint8_t type, bits;
        std::vector<uint8_t> pixels; // two pixels, as the file stores them
        uint32_t first, second;
    } cases[] = {
        {"grey", 3, 8, {0x40, 0xFF}, 0xFF404040u, 0xFFFFFFFFu},
        {"grey and alpha", 3, 16, {0x40, 0x80, 0x00, 0x00}, 0x80404040u, 0x00000000u},
        {"BGR", 2, 24, {0x10, 0x20, 0x30, 0xFF, 0x00, 0x7F}, 0xFF302010u, 0xFF7F00FFu},
        {"BGRA", 2, 32, {0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x7F, 0x01}, 0x40302010u, 0x017F00FFu},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 2 x 1, top row first (descriptor bit 5), the alpha bits counted where there are any.
        std::vector<uint8_t> bytes = {0, 0, c.type, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, c.bits,
                                      uint8_t(0x20 | (c.bits == 32 ? 8 : c.bits == 16 && c.type == 3 ? 8 : 0))};
        bytes.insert(bytes.end(), c.pixels.begin(), c.pixels.end());
        CImage decoded;
        ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), decoded));
        ASSERT_EQ(decoded.Width(), 2u);
        EXPECT_EQ(decoded.At(0, 0), c.first);
        EXPECT_EQ(decoded.At(1, 0), c.second);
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
    // JPEG is lossy, so each colour channel may drift by up to 3 while alpha stays 0xFF.
    EXPECT_NEAR(int((p >> 16) & 0xFF), 0x40, 3);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 0x80, 3);
    EXPECT_NEAR(int(p & 0xFF), 0xC0, 3);
}

TEST(Image, PngWrittenReadsBackExactly)
{
    TempDir dir;
    CImage picture(5, 3, 0x80FF8000);
    // A half-transparent colour and a fully transparent pixel must both survive the PNG round trip
    // unchanged.
    picture.Set(4, 2, 0x00000000);
    ASSERT_TRUE(WritePng(dir.Path("p.png"), picture));
    CImage decoded;
    ASSERT_TRUE(LoadImageFile(dir.Path("p.png"), decoded));
    EXPECT_EQ(decoded.Pixels(), picture.Pixels());
    // An image with no pixels is not written.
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
        // Starts as 1 x 1, so Empty() afterwards shows that a refused decode clears the output.
        CImage decoded(1, 1);
        EXPECT_FALSE(DecodeImage(cases[i].data(), cases[i].size(), decoded)) << i;
        EXPECT_TRUE(decoded.Empty()) << i;
    }
    CImage missing;
    EXPECT_FALSE(LoadImageFile("/nonexistent/picture.bmp", missing));
}

namespace {

std::vector<uint8_t> FileBytes(const std::string &path)
{
    const std::string text = ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Writes the low 16 bits of value at offset at, low byte first unless bigEndian, which the PNG and
// JPEG headers need.
void Put16(std::vector<uint8_t> &bytes, size_t at, uint32_t value, bool bigEndian = false)
{
    bytes[at + (bigEndian ? 1 : 0)] = uint8_t(value);
    bytes[at + (bigEndian ? 0 : 1)] = uint8_t(value >> 8);
}

} // namespace

// Headers that claim more than their file can hold are refused before the pixels are allocated;
// the same files with honest sizes decode.
TEST(Image, ClaimsBeyondTheInputAreRefused)
{
    TempDir dir;
    WriteBmp(dir.Path("p.bmp"), CImage(4, 4, 0xFF102030));
    WriteJpeg(dir.Path("p.jpg"), CImage(8, 8, 0xFF102030));
    ASSERT_TRUE(WritePng(dir.Path("p.png"), CImage(2, 2, 0xFF102030)));
    const std::vector<uint8_t> bmp = FileBytes(dir.Path("p.bmp")), jpeg = FileBytes(dir.Path("p.jpg")),
                               png = FileBytes(dir.Path("p.png")), tga = Tga(false), rle = Tga(true);
    ASSERT_FALSE(bmp.empty());
    size_t sof = 0;
    // Scans for the first FF C0 or FF C2 start-of-frame marker; i + 9 < size keeps the height at
    // sof + 5 and the width at sof + 7 inside the file.
    for (size_t i = 2; i + 9 < jpeg.size() && !sof; ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2))
            sof = i;
    ASSERT_NE(sof, 0u);

    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        std::function<void(std::vector<uint8_t> &)> edit;
    };
    // The plain TGA's 34 bytes are an 18-byte header and four 4-byte pixels, so resizing to 26
    // keeps two pixels. The PNG width and height are 4-byte big-endian fields at 16 and 20, after
    // the 8-byte signature and the IHDR length and type. Writing at +2 therefore sets their low
    // halves.
    const std::vector<Case> cases = {
        {"plain TGA cut short", tga, [](auto &b) { b.resize(26); }},
        {"plain TGA of 16384 x 4096 in 34 bytes", tga, [](auto &b) { Put16(b, 12, 16384), Put16(b, 14, 4096); }},
        {"TGA image id past the end", tga, [](auto &b) { b[0] = 200; }},
        {"run-length TGA of 4096 x 4096 in 31 bytes", rle, [](auto &b) { Put16(b, 12, 4096), Put16(b, 14, 4096); }},
        {"BMP cut short", bmp, [](auto &b) { b.resize(b.size() - 1); }},
        {"BMP of 4096 x 4096", bmp, [](auto &b) { Put16(b, 18, 4096), Put16(b, 22, 4096); }},
        {"BMP pixels start past the end", bmp, [](auto &b) { Put16(b, 10, 0xF000); }},
        {"BMP in runs", bmp, [](auto &b) { b[30] = 1; }},
        {"JPEG of 8192 x 8192", jpeg, [sof](auto &b) { Put16(b, sof + 5, 8192, true), Put16(b, sof + 7, 8192, true); }},
        {"PNG of 16384 x 4096", png, [](auto &b) { Put16(b, 16 + 2, 16384, true), Put16(b, 20 + 2, 4096, true); }},
    };
    for (const Case &c : cases) {
        CImage honest;
        EXPECT_TRUE(DecodeImage(c.bytes.data(), c.bytes.size(), honest)) << c.what << " (unchanged)";
        std::vector<uint8_t> hostile = c.bytes;
        c.edit(hostile);
        CImage decoded(1, 1);
        EXPECT_FALSE(DecodeImage(hostile.data(), hostile.size(), decoded)) << c.what;
        EXPECT_TRUE(decoded.Empty()) << c.what;
    }
}
