/*
 * Exercises textures loaded from BMP, JPEG and raw files, and textures generated at a given size,
 * together with the textures manager that shares, counts and frees them. Each test opens an 800 x
 * 600 window, records every display call, and builds a test world. Its manager is either shared,
 * giving one owned texture per name, or always-new, where each request loads a texture that its
 * user owns. The recorded call log is how the tests count texture releases, inspect lock
 * rectangles and make the next device call fail.
 */
#include "display_test_support.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_texture.h"
#include "frame/qim_textures_manager.h"
#include "test_support.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = MakeTestWindow(800, 600);
        ASSERT_TRUE(window);
        calls = &StartRecordingDisplay();
    }
    // The world is reset first so that its textures are released while recording is still running,
    // before the display stops.
    void TearDown() override
    {
        world.reset();
        StopDirect3D();
    }
    // Both flags go straight to the test world; the tests pair them either as shared and owning or
    // as always-new and not owning.
    CTestWorld &MakeWorld(bool alwaysNew = false, bool owns = true)
    {
        world = std::make_unique<CTestWorld>(std::make_unique<C3DDevice>(window.get(), nullptr), 800, 600, alwaysNew,
                                             owns);
        return *world;
    }
    // Counts the logged calls that begin with the texture tag tex# and contain .Release, one for
    // each released device texture.
    size_t ReleaseCount() const
    {
        return size_t(std::count_if(calls->Calls().begin(), calls->Calls().end(), [](const std::string &call) {
            return call.find(".Release") != std::string::npos && call.rfind("tex#", 0) == 0;
        }));
    }

    TempDir dir;
    std::unique_ptr<CNativeWindow> window;
    CCallLog *calls = nullptr;
    std::unique_ptr<CTestWorld> world;
};

CImage Solid(uint32_t width, uint32_t height, uint32_t argb) { return CImage(width, height, argb); }

// Rows are GetPitch bytes apart, which can exceed the width times four, so the row is located in
// bytes before 32-bit pixels are indexed.
uint32_t Pixel(CTexture &texture, uint32_t x, uint32_t y)
{
    EXPECT_TRUE(texture.Lock());
    const uint32_t value =
        reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(texture.GetBits()) + y * uint32_t(texture.GetPitch()))[x];
    texture.Unlock();
    return value;
}

} // namespace

TEST_F(TextureTest, SharedManagerReturnsOneTexturePerNameAndDestroysEachOnce)
{
    WriteBmp(dir.Path("A.BMP"), Solid(4, 4, 0xFFFF0000));
    CTestWorld &w = MakeWorld(false, true);
    // Only A.BMP exists; both differently cased names find it and return one texture, so names
    // compare without regard to case.
    CTexture *first = w.GetTexturesManager()->GetTexture(&w, dir.Path("a.bmp"));
    CTexture *second = w.GetTexturesManager()->GetTexture(&w, dir.Path("A.bmp"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(w.GetTexturesManager()->GetCount(), 1);
    // Not deleted here: the owning manager releases it together with the file texture, which gives
    // two releases.
    new CTexture(&w, 2, 2); // generated textures register themselves
    EXPECT_EQ(w.GetTexturesManager()->GetCount(), 2);
    w.DropManager();
    EXPECT_EQ(ReleaseCount(), 2u);
}

TEST_F(TextureTest, AlwaysNewManagerLoadsEveryRequestAndLeavesTexturesToTheirUsers)
{
    WriteBmp(dir.Path("A.BMP"), Solid(4, 4, 0xFFFF0000));
    CTestWorld &w = MakeWorld(true, false);
    CTexture *first = w.GetTexturesManager()->GetTexture(&w, dir.Path("A.BMP"));
    CTexture *second = w.GetTexturesManager()->GetTexture(&w, dir.Path("A.BMP"));
    EXPECT_NE(first, second);
    EXPECT_EQ(w.GetTexturesManager()->GetCount(), 2);
    // A manager that does not own its textures releases none of them and detaches each, so
    // deleting them later releases them.
    w.DropManager();
    EXPECT_EQ(ReleaseCount(), 0u);
    EXPECT_EQ(first->GetManager(), nullptr);
    // The users still own them, and destroying them after their manager is safe.
    delete first;
    delete second;
    EXPECT_EQ(ReleaseCount(), 2u);
}

TEST_F(TextureTest, DropIdleRereadsAReleasedSharedTextureAndKeepsOnesInUse)
{
    WriteBmp(dir.Path("A.BMP"), Solid(4, 4, 0xFFFF0000));
    WriteBmp(dir.Path("B.BMP"), Solid(4, 4, 0xFF00FF00));
    CTestWorld &w = MakeWorld(false, true);
    CTexturesManager *manager = w.GetTexturesManager();
    CTexture *a = manager->GetTexture(&w, dir.Path("A.BMP"));
    CTexture *b = manager->GetTexture(&w, dir.Path("B.BMP"));
    // Release drops a's use count to zero, so DropIdle frees it, while b, still in use once,
    // stays.
    manager->Release(a);
    manager->DropIdle();
    EXPECT_EQ(manager->GetCount(), 1);
    EXPECT_EQ(manager->GetUses(b), 1);
    // The file changed: the next request reads it anew.
    WriteBmp(dir.Path("A.BMP"), Solid(4, 4, 0xFF0000FF));
    CTexture *again = manager->GetTexture(&w, dir.Path("A.BMP"));
    EXPECT_EQ(Pixel(*again, 1, 1), 0xFF0000FFu);
    // Taken again before the drop: kept.
    manager->Release(again);
    // A texture that is released and requested again before DropIdle keeps its pointer and
    // survives the drop.
    EXPECT_EQ(manager->GetTexture(&w, dir.Path("A.BMP")), again);
    manager->DropIdle();
    EXPECT_EQ(manager->GetCount(), 2);
    w.DropManager();
    // The three releases are the first A texture freed at DropIdle, then again and b when the
    // manager goes.
    EXPECT_EQ(ReleaseCount(), 3u);
}

TEST_F(TextureTest, DestroyedTextureLeavesItsManager)
{
    WriteBmp(dir.Path("A.BMP"), Solid(4, 4, 0xFFFF0000));
    CTestWorld &w = MakeWorld();
    CTexture *texture = w.GetTexturesManager()->GetTexture(&w, dir.Path("A.BMP"));
    delete texture;
    EXPECT_EQ(w.GetTexturesManager()->GetCount(), 0);
    EXPECT_EQ(w.GetTexturesManager()->FindByName(dir.Path("A.BMP").c_str()), nullptr);
}

TEST_F(TextureTest, NameWithoutExtensionTriesBmpThenJpgThenTga)
{
    CTestWorld &w = MakeWorld();
    WriteJpeg(dir.Path("WALL.jpg"), Solid(8, 8, 0xFF0000FF));
    {
        CTexture texture(&w, dir.Path("WALL"));
        ASSERT_NE(texture.GetD3DTexture(), nullptr);
        // Only WALL.jpg exists, so the name without an extension loads it. Only alpha and red are
        // compared because JPEG is lossy, and the file name is kept as it was given.
        EXPECT_EQ(Pixel(texture, 3, 3) & 0xFFFF0000u, 0xFF000000u); // blue: the JPEG
        EXPECT_EQ(texture.GetFileName(), dir.Path("WALL"));
    }
    // With WALL.bmp also present, BMP is tried first and wins.
    WriteBmp(dir.Path("WALL.bmp"), Solid(8, 8, 0xFFFF0000));
    CTexture texture(&w, dir.Path("WALL"));
    EXPECT_EQ(Pixel(texture, 3, 3), 0xFFFF0000u);
}

TEST_F(TextureTest, LoadingKeysOpaqueBlackAndBuildsAFullMipChain)
{
    CTestWorld &w = MakeWorld();
    CImage image(8, 4, 0xFF336699);
    // The single opaque black pixel is keyed to fully transparent zero; every other pixel keeps
    // its value.
    image.Set(1, 2, 0xFF000000);
    WriteBmp(dir.Path("K.BMP"), image);
    CTexture texture(&w, dir.Path("K.BMP"));
    ASSERT_NE(texture.GetD3DTexture(), nullptr);
    EXPECT_EQ(texture.GetWidth(), 8u);
    EXPECT_EQ(texture.GetHeight(), 4u);
    EXPECT_EQ(texture.GetDepth(), 1u);
    EXPECT_EQ(texture.GetSurfaceWidth(), 8u);
    EXPECT_EQ(texture.GetLevelCount(), 4u); // 8x4, 4x2, 2x1, 1x1
    EXPECT_EQ(texture.GetSourceRect().right, 8);
    EXPECT_EQ(texture.GetSourceRect().bottom, 4);
    EXPECT_EQ(Pixel(texture, 1, 2), 0x00000000u);
    EXPECT_EQ(Pixel(texture, 0, 0), 0xFF336699u);
    EXPECT_EQ(calls->CallsStartingWith("CreateTexture").back().substr(0, 35), "CreateTexture(8, 4, 0, 0, A8R8G8B8)");
}

TEST_F(TextureTest, MissingOrBrokenFileShowsTheMessageAndStillGivesATexture)
{
    CTestWorld &w = MakeWorld();
    WriteFile(dir.Path("BAD.BMP"), "BM this is no picture");
    MessageCapture messages;
    // The manager request and the direct construction both fail, yet each still gives a texture,
    // with no device texture and with locking refused.
    CTexture *missing = w.GetTexturesManager()->GetTexture(&w, dir.Path("nothing"));
    CTexture broken(&w, dir.Path("BAD.BMP"));
    EXPECT_EQ(missing->GetD3DTexture(), nullptr);
    EXPECT_EQ(broken.GetD3DTexture(), nullptr);
    EXPECT_FALSE(broken.Lock());
    EXPECT_EQ(w.GetTexturesManager()->GetCount(), 1);
    ASSERT_EQ(messages.messages.size(), 2u);
    CString upper(dir.Path("nothing").c_str());
    upper.MakeUpper();
    // The manager's message carries the upper-cased path, while the direct load's message carries
    // the path as written.
    EXPECT_EQ(messages.messages[0], std::string("Cannot load texture: ") + upper.GetBuffer());
    EXPECT_EQ(messages.messages[1], "Cannot load texture: " + dir.Path("BAD.BMP"));
}

TEST_F(TextureTest, GeneratedTextureFailuresShowTheDeviceError)
{
    const struct {
        Result result;
        const char *message;
    } cases[] = {
        {Result::NotAvailable, "D3DERR_NOTAVAILABLE - This device does not support the queried technique."},
        // Messages leave the engine as UTF-8.
        {Result::OutOfVideoMemory, "D3DERR_OUTOFVIDEOMEMORY - Microsoft\u00AE Direct3D\u00AE does not have enough display "
                                   "memory to perform the operation."},
        {Result::InvalidCall, "D3DERR_INVALIDCALL - The method call is invalid. For example, a method's parameter may "
                              "have an invalid value."},
        {Result::OutOfMemory, "E_OUTOFMEMORY - Direct3D could not allocate sufficient memory to complete the call."},
    };
    CTestWorld &w = MakeWorld();
    for (const auto &c : cases) {
        MessageCapture messages;
        // FailNext makes the next CreateTexture return the given result. The generated texture
        // then has no device texture, keeps the name GENERATED and shows exactly one message for
        // that result.
        calls->FailNext("CreateTexture", c.result);
        CTexture texture(&w, 16, 16);
        EXPECT_EQ(texture.GetD3DTexture(), nullptr);
        EXPECT_EQ(texture.GetName().Str(), "GENERATED");
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0], c.message);
    }
}

TEST_F(TextureTest, RawTextureRoundTripDropsAlphaByOne)
{
    CTestWorld &w = MakeWorld();
    CTexture source(&w, 2, 2);
    ASSERT_TRUE(source.Lock());
    // The pixels are set under one lock; the call at x 2 lies outside the 2 x 2 area.
    source.SetPixel(0, 0, 0xFF112233);
    source.SetPixel(1, 0, 0x00445566);
    source.SetPixel(0, 1, 0x80ABCDEF);
    source.SetPixel(1, 1, 0x01000000);
    source.SetPixel(2, 0, 0xDEADBEEF); // outside: ignored
    source.Unlock();

    const std::string path = dir.Path("raw.tex");
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(WriteTexture(&source, file));
    std::fclose(file);
    // Twenty-four bytes: the two sizes, then four pixels in 16 bytes, so the out-of-range pixel is
    // not stored.
    EXPECT_EQ(ReadFile(path), std::string("\x02\0\0\0\x02\0\0\0"
                                          "\x33\x22\x11\xFF\x66\x55\x44\x00\xEF\xCD\xAB\x80\x00\x00\x00\x01",
                                          24));

    file = std::fopen(path.c_str(), "rb");
    CTexture *read = ReadTexture(&w, file);
    std::fclose(file);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetWidth(), 2u);
    // Reading lowers each alpha by one, wrapping at zero: 0xFF becomes 0xFE, 0x80 becomes 0x7F,
    // 0x01 becomes 0x00 and 0x00 becomes 0xFF.
    EXPECT_EQ(Pixel(*read, 0, 0), 0xFE112233u);
    EXPECT_EQ(Pixel(*read, 1, 0), 0xFF445566u);
    EXPECT_EQ(Pixel(*read, 0, 1), 0x7FABCDEFu);
    EXPECT_EQ(Pixel(*read, 1, 1), 0x00000000u);
    // A lookup by the generated name gives back the source, not the texture that was just read.
    EXPECT_EQ(w.GetTexturesManager()->FindByName("generated"), &source);
}

TEST_F(TextureTest, RawTextureReaderRefusesUnusableSizes)
{
    CTestWorld &w = MakeWorld();
    const std::string cases[] = {
        std::string("\x02\0\0", 3),                                  // no height
        std::string("\0\0\0\0\x01\0\0\0", 8),                       // zero width
        std::string("\xFF\xFF\xFF\x7F\x01\0\0\0", 8),               // huge width
        std::string("\x02\0\0\0\x02\0\0\0\x01\x02\x03\x04", 12),   // fewer pixels than claimed
    };
    for (const std::string &bytes : cases) {
        const std::string path = dir.Path("bad.tex");
        WriteFile(path, bytes);
        std::FILE *file = std::fopen(path.c_str(), "rb");
        EXPECT_EQ(ReadTexture(&w, file), nullptr);
        std::fclose(file);
    }
    // None of the refused files leaves a texture behind in the manager.
    EXPECT_EQ(w.GetTexturesManager()->GetCount(), 0);
}

TEST_F(TextureTest, FailedLockWritesOnlyTheSizes)
{
    CTestWorld &w = MakeWorld();
    CTexture texture(&w, 3, 1);
    calls->FailNext("LockRect", Result::InvalidCall);
    const std::string path = dir.Path("sizes.tex");
    std::FILE *file = std::fopen(path.c_str(), "wb");
    // The failed lock still counts as a successful write, one that holds only the 8 bytes of the
    // sizes.
    EXPECT_TRUE(WriteTexture(&texture, file));
    std::fclose(file);
    EXPECT_EQ(ReadFile(path), std::string("\x03\0\0\0\x01\0\0\0", 8));
}

TEST_F(TextureTest, FillRectLocksOnlyTheRectangle)
{
    CTestWorld &w = MakeWorld();
    CTexture texture(&w, 4, 4);
    calls->Clear();
    // Right and bottom are exclusive: {1,1,3,2} fills only (1,1) and (2,1), and only that
    // rectangle is locked.
    texture.FillRect(Rect{1, 1, 3, 2}, 0xFFABCDEF);
    // Each call name begins with a per-texture tag before the dot, so only the method and its
    // arguments are compared.
    EXPECT_EQ(calls->CallsStartingWith("tex#")[0].substr(calls->CallsStartingWith("tex#")[0].find('.')),
              ".LockRect(0, 1,1,3,2)");
    EXPECT_EQ(Pixel(texture, 1, 1), 0xFFABCDEFu);
    EXPECT_EQ(Pixel(texture, 2, 1), 0xFFABCDEFu);
    EXPECT_EQ(Pixel(texture, 3, 1), 0u);
    EXPECT_EQ(Pixel(texture, 1, 2), 0u);
    // A rectangle outside the texture changes nothing.
    texture.FillRect(Rect{2, 2, 9, 9}, 0xFFFFFFFF);
    // Pixel (3,3) lies inside both the texture and the rectangle, yet stays zero: a rectangle that
    // reaches outside is refused whole rather than clipped.
    EXPECT_EQ(Pixel(texture, 3, 3), 0u);
}
