// Copying the back buffer into a texture: the recording device copies its simulated pixels, the
// OpenGL device the frame it drew, which then draws back unchanged.

#include "frame/qim_screen_quad.h"
#include "geometry_test_support.h"

#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

using FrameCaptureTest = RecordingWorldTest;
using FrameCapturePixelTest = GLWorldTest;

} // namespace

// The recording device keeps simulated pixels, so the copy's result can be read back from the
// texture's memory and compared, without drawing anything.
TEST_F(FrameCaptureTest, TheBackBufferIsCopiedIntoATextureOfItsSize)
{
    CDisplayDevice &device = *world->GetDevice()->GetDevice();
    // One clear colour over the whole back buffer means any copied pixel, first or last, must
    // equal 0xFF204060.
    ASSERT_EQ(device.Clear(kClearTarget, 0xFF204060u, 1.0f, 0), Result::Ok);
    std::unique_ptr<CDeviceTexture> texture, small, deep;
    ASSERT_EQ(device.CreateTexture(800, 600, 1, 0, Format::A8R8G8B8, Pool::Default, texture), Result::Ok);
    // Emptying the call log here leaves only what the copy itself recorded, so the check below
    // sees one call and no texture locks.
    calls->Clear();
    ASSERT_EQ(device.CopyBackBufferToTexture(texture.get()), Result::Ok);
    EXPECT_EQ(calls->Calls(), std::vector<std::string>{"CopyBackBufferToTexture(tex#" +
                                                       std::to_string(static_cast<CRecordingTexture *>(texture.get())->Id()) + ")"})
        << "one call, without the texture's own locks";
    // Level 0 is read through CMemoryTexture; with A8R8G8B8 each pixel is one uint32_t, so index
    // 800 * 600 - 1 is the last pixel of the 800x600 texture.
    const CPixelBlock &level = static_cast<CMemoryTexture *>(texture.get())->Level(0);
    const auto *pixels = reinterpret_cast<const uint32_t *>(level.Data());
    EXPECT_EQ(pixels[0], 0xFF204060u);
    EXPECT_EQ(pixels[800 * 600 - 1], 0xFF204060u);

    // Another size, a format of another size, no texture, or a failing device copy nothing.
    ASSERT_EQ(device.CreateTexture(400, 300, 1, 0, Format::A8R8G8B8, Pool::Default, small), Result::Ok);
    // 400x300 does not match the 800x600 back buffer, so the copy is refused.
    EXPECT_EQ(device.CopyBackBufferToTexture(small.get()), Result::InvalidCall);
    ASSERT_EQ(device.CreateTexture(800, 600, 1, 0, Format::R5G6B5, Pool::Default, deep), Result::Ok);
    // The size matches, but R5G6B5 has 16 bits per pixel against the 32 of A8R8G8B8, so this copy
    // is refused as well.
    EXPECT_EQ(device.CopyBackBufferToTexture(deep.get()), Result::InvalidCall);
    EXPECT_EQ(device.CopyBackBufferToTexture(nullptr), Result::InvalidCall);
    // Clearing to black first means a failed copy that still wrote pixels would change pixels[0],
    // and the last check would catch it.
    ASSERT_EQ(device.Clear(kClearTarget, 0xFF000000u, 1.0f, 0), Result::Ok);
    calls->FailNext("CopyBackBufferToTexture", Result::DeviceLost);
    EXPECT_EQ(device.CopyBackBufferToTexture(texture.get()), Result::DeviceLost);
    EXPECT_EQ(pixels[0], 0xFF204060u) << "a failed copy leaves the texture as it was";
}

TEST_F(FrameCapturePixelTest, ACopiedFrameDrawsBackAsItWas)
{
    CDisplayDevice &d = *device->GetDevice();
    // A frame of two halves: blue on the left, the clear colour on the right, and one odd pixel.
    BeginView();
    ASSERT_EQ(d.Clear(kClearTarget, 0xFFC08040u, 1.0f, 0), Result::Ok);
    ScreenQuad left;
    left.right = 400;
    left.bottom = 600;
    DrawScreenQuad(d, nullptr, left, 0xFF0000FFu);
    ScreenQuad dot;
    // The single green pixel in the top-right corner ends up in another corner if the copy is
    // mirrored or flipped.
    dot.left = 799;
    dot.top = 0;
    dot.right = 800;
    dot.bottom = 1;
    DrawScreenQuad(d, nullptr, dot, 0xFF00FF00u);
    const CImage drawn = EndView();
    ASSERT_EQ(drawn.At(10, 10), 0xFF0000FFu);
    ASSERT_EQ(drawn.At(799, 0), 0xFF00FF00u);
    // The copy is taken after Present, so the test also shows that the presented frame can still
    // be read.
    ASSERT_EQ(device->Present(), Result::Ok);

    std::unique_ptr<CDeviceTexture> texture;
    ASSERT_EQ(d.CreateTexture(800, 600, 1, 0, Format::A8R8G8B8, Pool::Default, texture), Result::Ok);
    ASSERT_EQ(d.CopyBackBufferToTexture(texture.get()), Result::Ok) << "after the present the frame is still there";

    // Drawn back over a black frame, whole, then its right half half-opaque over white.
    BeginView();
    ScreenQuad whole;
    whole.right = 800;
    whole.bottom = 600;
    DrawScreenQuad(d, texture.get(), whole, 0xFFFFFFFFu);
    const CImage copied = EndView();
    // The points lie on both sides of the split at x 400 and in three corners, so a flip or a
    // shift of one pixel changes at least one of them.
    for (const auto &[x, y] : {std::pair{10u, 10u}, {399u, 599u}, {400u, 0u}, {799u, 0u}, {799u, 599u}, {0u, 599u}})
        EXPECT_EQ(copied.At(x, y), drawn.At(x, y)) << x << "," << y << ": upside down or shifted";

    BeginView();
    ASSERT_EQ(d.Clear(kClearTarget, 0xFFFFFFFFu, 1.0f, 0), Result::Ok);
    ScreenQuad right;
    right.left = 400;
    right.right = 800;
    right.bottom = 600;
    // u0 = 0.5 samples only the texture's right half, which holds the clear colour 0xFFC08040.
    right.u0 = 0.5f;
    DrawScreenQuad(d, texture.get(), right, WithOpacity(0xFFFFFF, 0.5f));
    const CImage blended = EndView();
    // The left half is not drawn over, so it keeps the white clear colour.
    EXPECT_EQ(blended.At(10, 10), 0xFFFFFFFFu);
    const uint32_t mix = blended.At(600, 300);
    // At half opacity over white, red is (0xC0 + 0xFF) / 2 = 223 and blue is (0x40 + 0xFF) / 2 =
    // 159; the tolerance of 3 allows for rounding in the blend.
    EXPECT_NEAR(int((mix >> 16) & 0xFF), (0xC0 + 0xFF) / 2, 3);
    EXPECT_NEAR(int(mix & 0xFF), (0x40 + 0xFF) / 2, 3);
}
