/*
 * Checks the OpenGL-backed C3DDevice and its display device pixel by pixel: background copies
 * under sprites, cull modes on screen-space quads, screenshot files, full-screen scaling with
 * mouse mapping, adapter modes and caps, surface copies, mip levels and reset. SetUp opens an 800
 * x 600 window and calls StartDirect3D; TearDown drops the world before StopDirect3D. MakeWorld
 * gives the device to a CTestWorld that owns it and returns a raw pointer, which stays valid while
 * the world lives. Each test draws, then reads the back buffer with ReadBackBuffer and compares
 * pixels.
 */
#include "display_test_support.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_surface_image.h"
#include "frame/qim_texture.h"
#include "test_support.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

// Matches the layout of fvf::kXyzRhw | fvf::kDiffuse | fvf::kTex1: a screen position with rhw,
// packed ARGB and one uv pair.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
// Seven 4-byte fields with no padding, so sizeof is the stride handed to DrawPrimitiveUP.
static_assert(sizeof(ScreenVertex) == 28);

// Draws a texture at its own size the way sprites do: point filtering, alpha test, no blending.
void DrawSprite(CDisplayDevice *device, CTexture *texture, float left, float top, bool clockwise = true)
{
    // The quad spans exactly the texture's pixel size, with uv from 0 to 1, so each texel lands on
    // one pixel.
    const float right = left + float(texture->GetWidth()), bottom = top + float(texture->GetHeight());
    // In y-down screen space the order top-left, top-right, bottom-right, bottom-left winds
    // clockwise.
    ScreenVertex quad[4] = {{left, top, 0, 1, 0xFFFFFFFF, 0, 0},
                            {right, top, 0, 1, 0xFFFFFFFF, 1, 0},
                            {right, bottom, 0, 1, 0xFFFFFFFF, 1, 1},
                            {left, bottom, 0, 1, 0xFFFFFFFF, 0, 1}};
    // Swapping the second and fourth corners gives top-left, bottom-left, bottom-right, top-right,
    // which winds counter-clockwise over the same area.
    if (!clockwise)
        std::swap(quad[1], quad[3]);
    device->SetSamplerState(0, SamplerState::MinFilter, uint32_t(TextureFilter::Point));
    device->SetSamplerState(0, SamplerState::MagFilter, uint32_t(TextureFilter::Point));
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetRenderState(RenderState::AlphaTestEnable, 1);
    device->SetRenderState(RenderState::AlphaRef, 0);
    // With reference 0 and Greater, only texels whose alpha is 0 are discarded; these are the
    // sprite's transparent pixels.
    device->SetRenderState(RenderState::AlphaFunc, uint32_t(CompareFunc::Greater));
    device->SetTexture(0, texture->GetD3DTexture());
    device->SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
    device->SetRenderState(RenderState::FillMode, uint32_t(FillMode::Solid));
    // With no vertex shader, the FVF set next decides how the vertices are read.
    device->SetVertexShader(nullptr);
    device->SetFVF(fvf::kXyzRhw | fvf::kDiffuse | fvf::kTex1);
    // A fan of 4 vertices makes 2 triangles.
    ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad, sizeof(ScreenVertex)), Result::Ok);
}

class GLDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = MakeTestWindow(800, 600, true);
        ASSERT_TRUE(window) << "no OpenGL window";
        ASSERT_TRUE(StartDirect3D(window.get())) << "no OpenGL context";
    }
    void TearDown() override
    {
        // The world owns the device, so it must go before StopDirect3D.
        world.reset();
        StopDirect3D();
    }
    C3DDevice *MakeWorld(std::unique_ptr<C3DDevice> device)
    {
        C3DDevice *raw = device.get();
        world = std::make_unique<CTestWorld>(std::move(device), 800, 600);
        return raw;
    }

    TempDir dir;
    std::unique_ptr<CNativeWindow> window;
    std::unique_ptr<CTestWorld> world;
};

} // namespace

// A 640 x 480 picture is copied to the top-left of the 800 x 600 back buffer. The samples show the
// copy paints everything outside the picture black, replacing the green clear.
TEST_F(GLDeviceTest, BackgroundPictureAndTransparentSpritePixels)
{
    C3DDevice *device = MakeWorld(std::make_unique<C3DDevice>(window.get(), nullptr));
    ASSERT_TRUE(device->IsCreated());
    CImage picture(640, 480, 0xFF3060C0);
    picture.Set(639, 479, 0xFFFFFF00);
    WriteBmp(dir.Path("BKG.BMP"), picture);
    CSurfaceImage background(world.get(), dir.Path("BKG.BMP"));
    // 16 x 16: red on the left half, opaque black (so transparent) on the right.
    CImage sprite(16, 16, 0xFF000000);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            sprite.Set(x, y, 0xFFE01010);
    WriteBmp(dir.Path("SPRITE.BMP"), sprite);
    CTexture *texture = world->GetTexturesManager()->GetTexture(world.get(), dir.Path("SPRITE.BMP"));
    ASSERT_NE(texture->GetD3DTexture(), nullptr);

    ASSERT_TRUE(device->ClearColor(0x00, 0xFF, 0x00));
    ASSERT_TRUE(device->CopyToBackBuffer(&background));
    ASSERT_TRUE(device->ClearDepth());
    ASSERT_TRUE(device->BeginScene());
    // This 16 x 16 sprite covers x and y from 100 to 115, so pixel 116 and pixel 99 fall outside
    // it.
    DrawSprite(device->GetDevice(), texture, 100, 100); // over the picture
    // The right half of this sprite, x 708 to 715, lies over the black border.
    DrawSprite(device->GetDevice(), texture, 700, 50);  // over the black border
    ASSERT_TRUE(device->EndScene());
    ASSERT_EQ(device->Present(), Result::Ok);

    CImage frame;
    ASSERT_EQ(device->GetDevice()->ReadBackBuffer(frame), Result::Ok);
    ASSERT_EQ(frame.Width(), 800u);
    ASSERT_EQ(frame.Height(), 600u);
    const struct {
        uint32_t x, y, argb;
        const char *what;
    } samples[] = {
        {0, 0, 0xFF3060C0, "picture top-left"},
        {639, 479, 0xFFFFFF00, "picture's last pixel"},
        {640, 0, 0xFF000000, "right of the picture"},
        {0, 480, 0xFF000000, "below the picture"},
        {799, 599, 0xFF000000, "bottom-right corner"},
        {100, 100, 0xFFE01010, "sprite's first pixel"},
        {107, 115, 0xFFE01010, "sprite's left half"},
        {108, 100, 0xFF3060C0, "transparent half shows the picture"},
        {115, 115, 0xFF3060C0, "transparent half shows the picture"},
        {116, 100, 0xFF3060C0, "right of the sprite"},
        {100, 116, 0xFF3060C0, "below the sprite"},
        {99, 99, 0xFF3060C0, "above-left of the sprite"},
        {700, 50, 0xFFE01010, "second sprite"},
        {710, 60, 0xFF000000, "its transparent half shows black"},
    };
    for (const auto &s : samples)
        EXPECT_EQ(frame.At(s.x, s.y), s.argb) << s.what << " at " << s.x << "," << s.y;
}

// Six cases: None draws both windings, Clockwise culls the clockwise quad and CounterClockwise
// culls the counter-clockwise one. Pixel (13,13) lies inside the 8 x 8 quad at (10,10).
TEST_F(GLDeviceTest, CullModesFollowTheScreenWinding)
{
    C3DDevice *device = MakeWorld(std::make_unique<C3DDevice>(window.get(), nullptr));
    ASSERT_TRUE(device->IsCreated());
    CTexture white(world.get(), 8, 8);
    white.FillRect(Rect{0, 0, 8, 8}, 0xFFFFFFFF);
    const struct {
        CullMode mode;
        bool clockwise;
        bool drawn;
    } cases[] = {
        {CullMode::None, true, true},           {CullMode::None, false, true},
        {CullMode::Clockwise, true, false},     {CullMode::Clockwise, false, true},
        {CullMode::CounterClockwise, true, true}, {CullMode::CounterClockwise, false, false},
    };
    for (const auto &c : cases) {
        device->ClearColor(0, 0, 0);
        device->BeginScene();
        device->SetRenderState(RenderState::CullMode, uint32_t(c.mode));
        DrawSprite(device->GetDevice(), &white, 10, 10, c.clockwise);
        device->EndScene();
        CImage frame;
        ASSERT_EQ(device->GetDevice()->ReadBackBuffer(frame), Result::Ok);
        EXPECT_EQ(frame.At(13, 13), c.drawn ? 0xFFFFFFFFu : 0xFF000000u)
            << "cull " << uint32_t(c.mode) << (c.clockwise ? " clockwise" : " counter-clockwise");
    }
}

TEST_F(GLDeviceTest, ScreenshotFileHoldsThePresentedFrame)
{
    const std::string path = dir.Path("shot.png");
    // Set only while this device is constructed, then cleared, so later devices in the test write
    // no screenshot.
    setenv("QIM_SCREENSHOT", path.c_str(), 1);
    {
        C3DDevice device(window.get(), nullptr);
        unsetenv("QIM_SCREENSHOT");
        ASSERT_TRUE(device.IsCreated());
        device.ClearColor(0x12, 0x34, 0x56);
        // Only a presented frame reaches the file, so 0x123456 is the colour expected at
        // (400,300).
        device.Present();
        device.ClearColor(0xFF, 0xFF, 0xFF); // drawn after the last present: not in the file
    }
    CImage shot;
    ASSERT_TRUE(LoadImageFile(path, shot));
    ASSERT_EQ(shot.Width(), 800u);
    EXPECT_EQ(shot.At(400, 300), 0xFF123456u);

    C3DDevice device(window.get(), nullptr);
    device.ClearColor(0x65, 0x43, 0x21);
    // SaveScreenshot writes the current back buffer without a Present.
    ASSERT_TRUE(device.SaveScreenshot(dir.Path("tool.png")));
    ASSERT_TRUE(LoadImageFile(dir.Path("tool.png"), shot));
    EXPECT_EQ(shot.At(0, 0), 0xFF654321u);
}

TEST_F(GLDeviceTest, FullScreenFrameIsScaledIntoTheDesktopAndMouseMapsBack)
{
    int desktopWidth = 0, desktopHeight = 0;
    ASSERT_TRUE(GetDesktopSize(desktopWidth, desktopHeight));
    // Full-screen at 640 x 480: the window's client area takes the desktop size, while the back
    // buffer stays 640 wide.
    C3DDevice device(window.get(), 640, 480, 16, nullptr);
    ASSERT_TRUE(device.IsCreated());
    EXPECT_EQ(device.GetPresentParams().backBufferWidth, 640u);
    int width = 0, height = 0;
    window->GetClientSize(width, height);
    EXPECT_EQ(width, desktopWidth);
    EXPECT_EQ(height, desktopHeight);
    int vx, vy, vw, vh;
    window->GetFrameViewport(vx, vy, vw, vh);
    // The frame keeps its aspect and is centred.
    EXPECT_NEAR(double(vw) / vh, 640.0 / 480.0, 0.01);
    // The frame is scaled until one side fills the desktop; the other side is centred with
    // borders.
    EXPECT_TRUE(vw == desktopWidth || vh == desktopHeight);
    int fx, fy;
    // The viewport's centre maps back to frame point (320,240), within 1, and its top-left to
    // (0,0).
    window->WindowToFrame(vx + vw / 2, vy + vh / 2, fx, fy);
    EXPECT_NEAR(fx, 320, 1);
    EXPECT_NEAR(fy, 240, 1);
    window->WindowToFrame(vx, vy, fx, fy);
    EXPECT_EQ(fx, 0);
    EXPECT_EQ(fy, 0);
    CImage frame;
    device.ClearColor(1, 2, 3);
    ASSERT_EQ(device.Present(), Result::Ok);
    ASSERT_EQ(device.GetDevice()->ReadBackBuffer(frame), Result::Ok);
    EXPECT_EQ(frame.Width(), 640u);
}

TEST_F(GLDeviceTest, AdaptersOfferClassicModesInEveryFormatAndTheReportIsFilled)
{
    CGraphicsCard *card = GetCurrentGraphicsCard();
    ASSERT_NE(card, nullptr);
    // Every pairing of 15, 16, 24 and 32 bits with 640 x 480, 800 x 600 and 1024 x 768 must be
    // found, while 1234 x 567 must not.
    for (int bits : {15, 16, 24, 32})
        for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}}) {
            DisplayMode mode;
            EXPECT_TRUE(card->FindDisplayMode(mode, w, h, bits)) << w << "x" << h << " at " << bits;
        }
    DisplayMode mode;
    EXPECT_FALSE(card->FindDisplayMode(mode, 1234, 567, 16));
    EXPECT_FALSE(card->GetIdentifier().description.empty());
    // Requires textures of at least 2048 wide, at least two texture stages and the D24S8 depth
    // format on X8R8G8B8.
    EXPECT_GE(card->GetHalCaps().maxTextureWidth, 2048u);
    EXPECT_GE(card->GetHalCaps().maxSimultaneousTextures, 2u);
    EXPECT_TRUE(card->CheckDepthFormat(Format::D24S8, Format::X8R8G8B8));
}

TEST_F(GLDeviceTest, BackgroundCopiesShowEveryWriteToTheSurface)
{
    C3DDevice *device = MakeWorld(std::make_unique<C3DDevice>(window.get(), nullptr));
    ASSERT_TRUE(device->IsCreated());
    CDisplayDevice *gl = device->GetDevice();
    CDeviceSurface *backBuffer = nullptr;
    ASSERT_EQ(gl->GetRenderTarget(0, backBuffer), Result::Ok);
    const Format format = backBuffer->GetDesc().format;
    ASSERT_EQ(BytesPerPixel(format), 4u);
    std::unique_ptr<CDeviceSurface> surface;
    // An 8 x 4 system-memory surface in the back buffer's own 4-byte format.
    ASSERT_EQ(gl->CreateOffscreenPlainSurface(8, 4, format, Pool::SystemMem, surface), Result::Ok);
    // Fills every pixel with argb except the bottom-right (7,3), which gets corner; rows advance
    // by pitch.
    auto fill = [&](uint32_t argb, uint32_t corner) {
        LockedRect locked;
        ASSERT_EQ(surface->LockRect(locked, nullptr, 0), Result::Ok);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 8; ++x) {
                const uint32_t value = x == 7 && y == 3 ? corner : argb;
                std::memcpy(static_cast<uint8_t *>(locked.bits) + y * uint32_t(locked.pitch) + x * 4, &value, 4);
            }
        ASSERT_EQ(surface->UnlockRect(), Result::Ok);
    };
    // Clears to black before each copy, so only the pixels just copied show.
    auto copyAndRead = [&](const Rect *area, const Point &at) {
        CImage frame;
        device->ClearColor(0, 0, 0);
        EXPECT_EQ(gl->UpdateSurface(surface.get(), area, backBuffer, &at), Result::Ok);
        EXPECT_EQ(gl->ReadBackBuffer(frame), Result::Ok);
        return frame;
    };
    // Opaque pixels, then pixels whose alpha is not opaque (a frame's colour is what shows), each
    // copied twice with no write between (the second copy must not show stale or missing pixels),
    // then a part of the surface elsewhere.
    const struct {
        uint32_t argb, corner;
    } fills[] = {{0xFF102030, 0xFFA0B0C0}, {0x00405060, 0x80708090}};
    // Copied to (10,20), the corner pixel lands at (17,23) and (18,23) lies outside. The frame
    // shows each colour with opaque alpha, whatever alpha the surface held.
    for (const auto &f : fills) {
        fill(f.argb, f.corner);
        for (int pass = 0; pass < 2; ++pass) {
            const CImage frame = copyAndRead(nullptr, Point{10, 20});
            EXPECT_EQ(frame.At(10, 20), f.argb | 0xFF000000u) << std::hex << f.argb << " pass " << pass;
            EXPECT_EQ(frame.At(17, 23), f.corner | 0xFF000000u) << std::hex << f.corner << " pass " << pass;
            EXPECT_EQ(frame.At(18, 23), 0xFF000000u);
        }
    }
    // The area covers x 6 to 7 and y 2 to 3 (right and bottom excluded). Copied to (0,0), source
    // (7,3), the corner, lands at (1,1); source (6,2) lands at (0,0); (2,0) stays black.
    const Rect corner{6, 2, 8, 4};
    const CImage frame = copyAndRead(&corner, Point{0, 0});
    EXPECT_EQ(frame.At(1, 1), 0xFF708090u);
    EXPECT_EQ(frame.At(0, 0), 0xFF405060u);
    EXPECT_EQ(frame.At(2, 0), 0xFF000000u);
}

TEST_F(GLDeviceTest, SmallerLevelsReachTheDrawsThatSampleThem)
{
    C3DDevice *device = MakeWorld(std::make_unique<C3DDevice>(window.get(), nullptr));
    ASSERT_TRUE(device->IsCreated());
    // 64 x 64 with a colour of its own in each level; drawn 16 x 16, a mip filter reads level 2.
    CTexture texture(world.get(), 64, 64);
    CDeviceTexture *levels = texture.GetD3DTexture();
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->GetLevelCount(), 7u);
    const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF};
    for (uint32_t level = 0; level < 7; ++level) {
        SurfaceDesc desc;
        LockedRect locked;
        ASSERT_EQ(levels->GetLevelDesc(level, desc), Result::Ok);
        ASSERT_EQ(levels->LockRect(level, locked, nullptr, 0), Result::Ok);
        // Each level takes its own size from GetLevelDesc and is filled with the colour for that
        // level.
        for (uint32_t y = 0; y < desc.height; ++y)
            for (uint32_t x = 0; x < desc.width; ++x)
                std::memcpy(static_cast<uint8_t *>(locked.bits) + y * uint32_t(locked.pitch) + x * 4, &colours[level], 4);
        ASSERT_EQ(levels->UnlockRect(level), Result::Ok);
    }
    CDisplayDevice *gl = device->GetDevice();
    // Draws a 16 x 16 quad from 10 to 26 and returns pixel (17,17) inside it. Shrinking 64 texels
    // onto 16 pixels is a factor of 4, which matches level 2.
    auto draw = [&](TextureFilter mip) {
        const ScreenVertex quad[4] = {{10, 10, 0, 1, 0xFFFFFFFF, 0, 0},
                                      {26, 10, 0, 1, 0xFFFFFFFF, 1, 0},
                                      {26, 26, 0, 1, 0xFFFFFFFF, 1, 1},
                                      {10, 26, 0, 1, 0xFFFFFFFF, 0, 1}};
        device->ClearColor(0, 0, 0);
        device->BeginScene();
        gl->SetSamplerState(0, SamplerState::MinFilter, uint32_t(TextureFilter::Point));
        gl->SetSamplerState(0, SamplerState::MagFilter, uint32_t(TextureFilter::Point));
        gl->SetSamplerState(0, SamplerState::MipFilter, uint32_t(mip));
        gl->SetRenderState(RenderState::AlphaTestEnable, 0);
        gl->SetTexture(0, levels);
        gl->SetFVF(fvf::kXyzRhw | fvf::kDiffuse | fvf::kTex1);
        EXPECT_EQ(gl->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad, sizeof(ScreenVertex)), Result::Ok);
        device->EndScene();
        CImage frame;
        EXPECT_EQ(gl->ReadBackBuffer(frame), Result::Ok);
        return frame.At(17, 17);
    };
    // With mip filter None, only level 0 is sampled; Point picks level 2.
    EXPECT_EQ(draw(TextureFilter::None), colours[0]);
    EXPECT_EQ(draw(TextureFilter::Point), colours[2]);
    // A level written after the chain reached GL is seen as well.
    LockedRect locked;
    // Rewrites level 2 after it has already been drawn from; the next draw must show the new
    // colour, and level 0 draws stay as they were.
    ASSERT_EQ(levels->LockRect(2, locked, nullptr, 0), Result::Ok);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            std::memcpy(static_cast<uint8_t *>(locked.bits) + y * uint32_t(locked.pitch) + x * 4, &colours[6], 4);
    ASSERT_EQ(levels->UnlockRect(2), Result::Ok);
    EXPECT_EQ(draw(TextureFilter::Point), colours[6]);
    EXPECT_EQ(draw(TextureFilter::None), colours[0]);
}

TEST_F(GLDeviceTest, ResetWithTheSameFrameClearsItAndKeepsTheBackBuffer)
{
    C3DDevice *device = MakeWorld(std::make_unique<C3DDevice>(window.get(), nullptr));
    ASSERT_TRUE(device->IsCreated());
    CDisplayDevice *gl = device->GetDevice();
    CDeviceSurface *before = nullptr, *after = nullptr;
    ASSERT_EQ(gl->GetRenderTarget(0, before), Result::Ok);
    ASSERT_TRUE(device->ClearColor(0x20, 0x40, 0x60));
    // Reset with the same frame must return the same render-target object at 800 wide, and must
    // leave it cleared to black.
    ASSERT_TRUE(device->Reset());
    ASSERT_EQ(gl->GetRenderTarget(0, after), Result::Ok);
    EXPECT_EQ(after, before);
    EXPECT_EQ(after->GetDesc().width, 800u);
    CImage frame;
    ASSERT_EQ(gl->ReadBackBuffer(frame), Result::Ok);
    EXPECT_EQ(frame.At(400, 300), 0xFF000000u);
    // The frame still draws after the reset.
    ASSERT_TRUE(device->ClearColor(0x20, 0x40, 0x60));
    ASSERT_EQ(gl->ReadBackBuffer(frame), Result::Ok);
    EXPECT_EQ(frame.At(400, 300), 0xFF204060u);
}
