/*
 * Checks how a bitmap file becomes a device surface on the recording display. The surface takes
 * the device's size and format, the picture sits at the top left with black around it, a larger
 * picture is cut to fit, and failures show message boxes. Each test starts the recording display,
 * builds a CTestWorld around a C3DDevice on the 800 by 600 test window and writes a BMP into the
 * scratch directory. It then reads pixels back by locking the surface or reading the back buffer.
 */
#include "display_test_support.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_surface_image.h"
#include "platform/gpu/qim_pixels.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

class SurfaceImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT_TRUE in SetUp ends it on failure, and gtest then skips the test body.
        window = MakeTestWindow(800, 600);
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        // The world owns the device, so it is released before the display is stopped.
        world.reset();
        StopDirect3D();
    }

    TempDir dir;
    std::unique_ptr<CNativeWindow> window;
    std::unique_ptr<CTestWorld> world;
};

// Locks the whole surface and finds the pixel's row by y times the pitch, which is the byte width
// of a row and may exceed the width times the pixel size. The column comes from x times the
// format's bytes per pixel. LoadPixel decodes the pixel to ARGB before the surface is unlocked
// again.
uint32_t SurfacePixel(CDeviceSurface *surface, uint32_t x, uint32_t y)
{
    LockedRect locked;
    EXPECT_EQ(surface->LockRect(locked, nullptr, 0), Result::Ok);
    const Format format = surface->GetDesc().format;
    const uint32_t value =
        LoadPixel(static_cast<uint8_t *>(locked.bits) + size_t(y) * size_t(locked.pitch) + x * BytesPerPixel(format), format);
    surface->UnlockRect();
    return value;
}

CImage Picture(uint32_t width, uint32_t height)
{
    // Every pixel gets one colour except (0,0), so the samples can tell the picture's own black
    // corner from the black border around it.
    CImage image(width, height, 0xFF2040F0);
    image.Set(0, 0, 0xFF000000); // black stays black: no colour key here
    return image;
}

} // namespace

TEST_F(SurfaceImageTest, PictureSitsTopLeftAndTheRestIsBlack)
{
    StartRecordingDisplay();
    world = std::make_unique<CTestWorld>(std::make_unique<C3DDevice>(window.get(), nullptr), 800, 600);
    WriteBmp(dir.Path("BKG.BMP"), Picture(640, 480));
    CSurfaceImage image(world.get(), dir.Path("BKG.BMP"), 7);
    ASSERT_NE(image.GetSurface(), nullptr);
    // The surface takes the device's 800 by 600 size and windowed format, not the 640 by 480 size
    // of the picture, and keeps the flag passed to the constructor as given.
    EXPECT_EQ(image.GetWidth(), 800u);
    EXPECT_EQ(image.GetHeight(), 600u);
    EXPECT_EQ(image.GetFormat(), Format::X8R8G8B8);
    EXPECT_EQ(image.GetFlag(), 7);
    // Samples on both sides of the picture's edge: (639,479) is its last pixel, (640,0) and
    // (0,480) lie just past it, and (0,0) is its own black pixel.
    const struct {
        uint32_t x, y, argb;
    } samples[] = {{0, 0, 0xFF000000}, {1, 0, 0xFF2040F0}, {639, 479, 0xFF2040F0}, {640, 0, 0xFF000000},
                   {0, 480, 0xFF000000}, {799, 599, 0xFF000000}, {700, 100, 0xFF000000}};
    for (const auto &s : samples)
        EXPECT_EQ(SurfacePixel(image.GetSurface(), s.x, s.y), s.argb) << s.x << "," << s.y;
}

TEST_F(SurfaceImageTest, LargerPictureIsCutAndFullScreenUsesTheModeFormat)
{
    // A full-screen device at 640 by 480 with 16 bits: the surface takes the mode's R5G6B5 format,
    // and the 700 by 500 picture is cut to the surface, so its corner pixel (639,479) still holds
    // the picture colour and reads back as 0xFFFF0000.
    RecordingAdapter adapter = DefaultRecordingAdapter();
    StartRecordingDisplay({adapter});
    world = std::make_unique<CTestWorld>(std::make_unique<C3DDevice>(window.get(), 640, 480, 16, nullptr), 640, 480);
    WriteBmp(dir.Path("BIG.BMP"), CImage(700, 500, 0xFFF80000));
    CSurfaceImage image(world.get(), dir.Path("BIG.BMP"));
    EXPECT_EQ(image.GetFormat(), Format::R5G6B5);
    EXPECT_EQ(SurfacePixel(image.GetSurface(), 639, 479), 0xFFFF0000u);
}

TEST_F(SurfaceImageTest, FailuresShowTheirMessages)
{
    CCallLog &calls = StartRecordingDisplay();
    world = std::make_unique<CTestWorld>(std::make_unique<C3DDevice>(window.get(), nullptr), 800, 600);
    {
        // A missing file gives exactly one message, which names the path.
        MessageCapture messages;
        CSurfaceImage missing(world.get(), dir.Path("NONE.BMP"));
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0], "Cannot load surface file: " + dir.Path("NONE.BMP"));
    }
    {
        WriteBmp(dir.Path("OK.BMP"), Picture(4, 4));
        // When surface creation fails, two messages come in order, first the device's error text
        // and then the same load message, and no surface is kept.
        calls.FailNext("CreateOffscreenPlainSurface", Result::InvalidCall);
        MessageCapture messages;
        CSurfaceImage image(world.get(), dir.Path("OK.BMP"));
        EXPECT_EQ(image.GetSurface(), nullptr);
        ASSERT_EQ(messages.messages.size(), 2u);
        EXPECT_EQ(messages.messages[0],
                  "The method call is invalid. For example, a method's \t\t\tparameter may have an invalid value.");
        EXPECT_EQ(messages.messages[1], "Cannot load surface file: " + dir.Path("OK.BMP"));
    }
}

TEST_F(SurfaceImageTest, BackgroundCopyFillsTheBackBufferAndAMissingPictureClearsIt)
{
    CCallLog &calls = StartRecordingDisplay();
    auto device = std::make_unique<C3DDevice>(window.get(), nullptr);
    // The raw pointer is taken before the device moves into the world, which owns it from then on.
    C3DDevice *d = device.get();
    world = std::make_unique<CTestWorld>(std::move(device), 800, 600);
    WriteBmp(dir.Path("BKG.BMP"), Picture(640, 480));
    CSurfaceImage image(world.get(), dir.Path("BKG.BMP"));
    d->ClearColor(0xFF, 0xFF, 0xFF);
    calls.Clear();
    // The back buffer was cleared to white first, so the black seen outside the picture comes from
    // the surface copy, which takes a single UpdateSurface call.
    EXPECT_TRUE(d->CopyToBackBuffer(&image));
    ASSERT_EQ(calls.CallsStartingWith("UpdateSurface").size(), 1u);
    CImage frame;
    ASSERT_EQ(d->GetDevice()->ReadBackBuffer(frame), Result::Ok);
    EXPECT_EQ(frame.At(10, 10), 0xFF2040F0u);
    EXPECT_EQ(frame.At(700, 10), 0xFF000000u);

    // Swallows the messages of the two failing loads below.
    MessageCapture quiet;
    CSurfaceImage broken(world.get(), dir.Path("NONE.BMP"));
    // A surface whose creation failed makes CopyToBackBuffer return false and clear the back
    // buffer to black. rfind from position 0 checks that the last recorded call starts with that
    // Clear, and the read-back pixel confirms the black.
    calls.FailNext("CreateOffscreenPlainSurface", Result::OutOfMemory);
    CSurfaceImage empty(world.get(), dir.Path("BKG.BMP"));
    EXPECT_FALSE(d->CopyToBackBuffer(&empty));
    EXPECT_EQ(calls.Calls().back().rfind("Clear(1, 0xFF000000", 0), 0u);
    ASSERT_EQ(d->GetDevice()->ReadBackBuffer(frame), Result::Ok);
    EXPECT_EQ(frame.At(10, 10), 0xFF000000u);
}
