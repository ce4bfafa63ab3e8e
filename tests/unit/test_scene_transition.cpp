// Scene transitions: the old scene's last frame kept at the switch and drawn over the new scene's
// frames as the kind says; input reaches the new scene at once; a background that blends.

#include "frame/qim_scene_transition.h"
#include "objects2d/qim_buttonsmanager.h"
#include "platform/image/qim_image.h"
#include "presentation/qim_application.h"
#include "presentation/qim_runtime.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

using namespace qim::platform;

namespace {

// Opaque pure colours as 32-bit pixels. Channel with shift 16 reads kRed's colour byte, and shift
// 0 reads kBlue's.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// A page: its background picture, an optional transition and background blend, and a button over
// (100,200)-(164,232) that asks for the page "red".
std::string Page(const char *name, const char *picture, const std::string &keys)
{
    // keys goes right after the opening brace, so a transition or bkg_transition line belongs to
    // the scene entity itself. mth_init sets the page's own picture, later switches to red.bmp
    // when a test calls it, and the button's back method asks for the red page.
    return std::string("scene ") + name + "\n{\n" + keys +
           " method mth_init\n {\n  code c\n  {\n   APP.SETBKG(" + picture + ")\n  }\n }\n"
           " method back\n {\n  code c\n  {\n   APP.GOTOSCENE(red)\n  }\n }\n"
           " method later\n {\n  code c\n  {\n   APP.SETBKG(red.bmp)\n  }\n }\n"
           " sprite Btn\n {\n  filename = btn.spr\n  pos = 100,200\n }\n"
           " button Ok\n {\n  sprite = BTN\n  mth_click = back\n }\n"
           "}\n";
}

// Pulls out one 8-bit channel. For kBlue, shift 0 gives 255 and shift 16 gives 0.
int Channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }

class TransitionTest : public ::testing::Test {
protected:
    // openGL is passed on to ScratchWorld. TransitionPixelTest sets it for the tests that read
    // pixels back.
    explicit TransitionTest(bool openGL = false) : world(openGL) {}

    void SetUp() override
    {
        // Both pictures fill the 800 by 600 frame, so any pixel shows which page drew it.
        std::filesystem::create_directories(world.Dir().Path("images"));
        WriteBmp(world.Dir().Path("images/red.bmp"), CImage(800, 600, kRed));
        WriteBmp(world.Dir().Path("images/blue.bmp"), CImage(800, 600, kBlue));
        ASSERT_TRUE(world.WriteButtonSprite({{64, 32, 0}}));
        // Steps of an eighth of a second add up exactly.
        world.World()->SimulateClock(0.125f);
    }

    // Shows the red page for a frame, then asks for the blue one entered by `transition`; the next
    // frame switches.
    void EnterBlue(const std::string &transition, const std::string &extra = "")
    {
        // The scripts are rewritten on each call, so each case of the wipe test can enter blue
        // with its own transition.
        world.WriteScript("red.scn", Page("red", "red.bmp", ""));
        world.WriteScript("blue.scn", Page("blue", "blue.bmp", " transition = " + transition + "\n" + extra));
        red.SetImport("red.scn");
        blue.SetImport("blue.scn");
        SetCurrentScene("red");
        red.Start();
        // Red runs for two frames before blue is asked for, so a presented red frame is in the
        // back buffer when the switch keeps it.
        RunFrame();
        RunFrame();
        RequestScene("blue");
        // This frame makes the switch. With a dissolve it also keeps the old frame, at fraction 0.
        RunFrame();
        ASSERT_EQ(GetCurrentScene(), &blue);
    }

    // Each RunFrame moves the simulated clock by 0.125 s, so Frames(4) on a one-second transition
    // adds 0.5 to its fraction.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            RunFrame();
    }

    CImage Frame() const
    {
        CImage frame;
        // A failed read fails the test, but the empty image is still returned.
        EXPECT_EQ(GetWorld()->GetDevice()->GetDevice()->ReadBackBuffer(frame), Result::Ok);
        return frame;
    }

    ScratchWorld world;
    CAppScene red{"red"};
    CAppScene blue{"blue"};
};

// The last draw of the frame and its four vertices' colours and places.
struct QuadVertex {
    // Must match the recorded vertex bytes exactly, because VertexOf copies raw bytes into it: a
    // screen position with rhw, a packed ARGB colour, then one texture coordinate pair.
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

// Copies vertex index out of the draw's raw bytes. If the buffer is too short, the check fails and
// a zeroed vertex comes back without reading past the end. For example, index 2 needs three
// vertices' worth of bytes. Index 0 is the quad's top-left corner and index 2 its bottom-right.
QuadVertex VertexOf(const RecordedDraw &draw, int index)
{
    QuadVertex vertex {};
    EXPECT_GE(draw.vertices.size(), size_t(index + 1) * sizeof(QuadVertex));
    if (draw.vertices.size() >= size_t(index + 1) * sizeof(QuadVertex))
        std::memcpy(&vertex, draw.vertices.data() + size_t(index) * sizeof(QuadVertex), sizeof(QuadVertex));
    return vertex;
}

// The static cast is unchecked: it holds only while the world's inner device is the recording one.
CRecordingDevice &Recorder() { return *static_cast<CRecordingDevice *>(GetWorld()->GetDevice()->GetDevice()); }

} // namespace

TEST(TransitionSpec, ReadsKindSecondsAndColour)
{
    struct Case {
        const char *text;
        bool ok;
        TransitionKind kind;
        float seconds;
        uint32_t color;
    };
    // A good spec has a lower-case kind, then a duration above 0 that is below the rejected 61,
    // unless the kind is cut. Only fade takes an r,g,b colour, each part up to 255, with no extra
    // text after it. The colour is packed with alpha 255: 255,128,0 becomes 0xFFFF8000. Without a
    // colour the default is opaque black.
    const Case cases[] = {
        {"cut", true, TransitionKind::Cut, 0.0f, 0xFF000000u},
        {"dissolve 1", true, TransitionKind::Dissolve, 1.0f, 0xFF000000u},
        {"fade 0.5", true, TransitionKind::Fade, 0.5f, 0xFF000000u},
        {"fade 2 255,128,0", true, TransitionKind::Fade, 2.0f, 0xFFFF8000u},
        {"  wipe_left   0.25 ", true, TransitionKind::WipeLeft, 0.25f, 0xFF000000u},
        {"slide_down 3", true, TransitionKind::SlideDown, 3.0f, 0xFF000000u},
        {"", false, TransitionKind::Cut, 0, 0},
        {"dissolve", false, TransitionKind::Cut, 0, 0},
        {"dissolve 0", false, TransitionKind::Cut, 0, 0},
        {"dissolve -1", false, TransitionKind::Cut, 0, 0},
        {"dissolve 61", false, TransitionKind::Cut, 0, 0},
        {"dissolve 1s", false, TransitionKind::Cut, 0, 0},
        {"dissolve nan", false, TransitionKind::Cut, 0, 0},
        {"dissolve 1 255,0,0", false, TransitionKind::Cut, 0, 0},
        {"fade 1 256,0,0", false, TransitionKind::Cut, 0, 0},
        {"fade 1 1,2", false, TransitionKind::Cut, 0, 0},
        {"fade 1 1,2,3,", false, TransitionKind::Cut, 0, 0},
        {"fade 1 1,2,3 4", false, TransitionKind::Cut, 0, 0},
        {"Dissolve 1", false, TransitionKind::Cut, 0, 0},
        {"wipe 1", false, TransitionKind::Cut, 0, 0},
    };
    for (const Case &c : cases) {
        CTransitionSpec spec;
        std::string why;
        EXPECT_EQ(ParseTransition(c.text, spec, &why), c.ok) << "'" << c.text << "': " << why;
        // A rejected spec must come with a reason. Its fields are not checked.
        if (!c.ok) {
            EXPECT_FALSE(why.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(spec.kind, c.kind) << c.text;
        EXPECT_FLOAT_EQ(spec.seconds, c.seconds) << c.text;
        EXPECT_EQ(spec.color, c.color) << c.text;
    }
}

TEST_F(TransitionTest, TheOldFrameIsKeptAtTheSwitchAndDissolvesOverTheNewOne)
{
    EnterBlue("dissolve 1");
    const CSceneTransition &transition = GetWorld()->GetTransition();
    ASSERT_TRUE(transition.IsActive());
    // Exactly one copy of the back buffer into a texture: the kept old frame.
    EXPECT_EQ(world.calls->CallsStartingWith("CopyBackBufferToTexture").size(), 1u);
    EXPECT_FLOAT_EQ(transition.GetFraction(), 0.0f) << "the switch frame shows the old page whole";
    // The recorder's back buffer held the red page when it was kept.
    const CPixelBlock &kept = static_cast<const CMemoryTexture *>(transition.GetKeptFrame())->Level(0);
    ASSERT_EQ(kept.Width(), 800u);
    EXPECT_EQ(reinterpret_cast<const uint32_t *>(kept.Data())[0], kRed);

    Frames(4);
    // Four frames of 0.125 s make half of the one-second dissolve.
    EXPECT_FLOAT_EQ(transition.GetFraction(), 0.5f);
    const RecordedDraw &last = Recorder().Draws().back();
    EXPECT_NE(last.textureId, 0u) << "the kept frame is drawn last, over everything";
    EXPECT_EQ(VertexOf(last, 0).color >> 24, 128u) << "half way the old frame is half opaque";
    // Vertex 2 sits at 800,600, so the kept quad covers the whole frame.
    EXPECT_FLOAT_EQ(VertexOf(last, 2).x, 800.0f);
    EXPECT_FLOAT_EQ(VertexOf(last, 2).y, 600.0f);
    EXPECT_EQ(Recorder().GetRenderStateValue(RenderState::AlphaBlendEnable), 0u) << "blending is off again";

    // Four more frames reach the full second, which ends the transition and frees the kept frame.
    Frames(4);
    EXPECT_FALSE(transition.IsActive()) << "after its second the kept frame goes";
    EXPECT_EQ(transition.GetKeptFrame(), nullptr);
}

TEST_F(TransitionTest, ACutOrAFirstFrameKeepsNothing)
{
    EnterBlue("cut");
    EXPECT_FALSE(GetWorld()->GetTransition().IsActive());
    EXPECT_TRUE(world.calls->CallsStartingWith("CopyBackBufferToTexture").empty());
    // A reset clears the back buffer: no frame is there to keep until the next one is presented.
    CTransitionSpec dissolve;
    ASSERT_TRUE(ParseTransition("dissolve 1", dissolve, nullptr));
    // After the reset, BeginTransition refuses until RunFrame presents a new frame.
    GetWorld()->RestoreDevice();
    EXPECT_FALSE(GetWorld()->BeginTransition(dissolve));
    RunFrame();
    EXPECT_TRUE(GetWorld()->BeginTransition(dissolve));
}

TEST_F(TransitionTest, TheFadeDrawsTheColourOverTheOldFrameThenOverTheNewOne)
{
    EnterBlue("fade 1 0,255,0");
    Frames(2); // a quarter: the old frame, half covered by green
    std::vector<RecordedDraw> draws = Recorder().Draws();
    ASSERT_GE(draws.size(), 2u);
    // At a quarter, the old frame is drawn textured and then the colour quad untextured. A fade
    // reaches full colour at its middle, so 0.25 means colour strength 0.5, which is alpha 0x80.
    EXPECT_NE(draws[draws.size() - 2].textureId, 0u);
    EXPECT_EQ(draws.back().textureId, 0u);
    EXPECT_EQ(VertexOf(draws.back(), 0).color, 0x8000FF00u);
    Frames(2); // the middle: all colour
    const RecordedDraw &middle = Recorder().Draws().back();
    EXPECT_EQ(middle.textureId, 0u);
    EXPECT_EQ(VertexOf(middle, 0).color, 0xFF00FF00u);
}

TEST_F(TransitionTest, WipesAndSlidesPlaceTheOldFrameByTheirFraction)
{
    struct Case {
        const char *kind;
        float left, top, right, bottom, u0, u1;
    };
    // At a quarter of the time.
    const Case cases[] = {
        {"wipe_left 1", 0, 0, 600, 600, 0, 0.75f},   {"wipe_right 1", 200, 0, 800, 600, 0.25f, 1},
        {"wipe_up 1", 0, 0, 800, 450, 0, 1},         {"wipe_down 1", 0, 150, 800, 600, 0, 1},
        {"slide_left 1", -200, 0, 600, 600, 0, 1},   {"slide_right 1", 200, 0, 1000, 600, 0, 1},
        {"slide_up 1", 0, -150, 800, 450, 0, 1},     {"slide_down 1", 0, 150, 800, 750, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // As a switch does: the buttons go with their scene's sprites.
        blue.Finish();
        GetWorld()->GetButtonsManager()->Clear();
        EnterBlue(c.kind);
        Frames(2);
        const RecordedDraw &last = Recorder().Draws().back();
        ASSERT_NE(last.textureId, 0u);
        const QuadVertex a = VertexOf(last, 0), b = VertexOf(last, 2);
        EXPECT_FLOAT_EQ(a.x, c.left);
        EXPECT_FLOAT_EQ(a.y, c.top);
        EXPECT_FLOAT_EQ(b.x, c.right);
        EXPECT_FLOAT_EQ(b.y, c.bottom);
        EXPECT_FLOAT_EQ(a.u, c.u0);
        EXPECT_FLOAT_EQ(b.u, c.u1);
        // Wipes and slides place the old frame rather than fade it, so it stays fully opaque.
        EXPECT_EQ(a.color >> 24, 255u);
    }
}

TEST_F(TransitionTest, InputDuringATransitionReachesTheNewScene)
{
    EnterBlue("dissolve 1");
    ASSERT_TRUE(GetWorld()->GetTransition().IsActive());
    CWorld *w = GetWorld();
    // The point (110,210) lies inside the button at (100,200)-(164,232).
    w->OnMouseMove(110, 210, 0);
    w->OnLButtonDown(110, 210, mk::kLButton);
    w->OnLButtonUp(110, 210, 0);
    EXPECT_EQ(GetPendingScene(), &red) << "the new page's button answered while the old page still showed";
}

TEST_F(TransitionTest, APausedPresentationHoldsItsTransition)
{
    EnterBlue("dissolve 1");
    Frames(2);
    const float before = GetWorld()->GetTransition().GetFraction();
    // While paused, frames still run but the fraction holds. After unpausing, one frame adds
    // exactly one 0.125 s step.
    TogglePause();
    Frames(5);
    EXPECT_FLOAT_EQ(GetWorld()->GetTransition().GetFraction(), before);
    TogglePause();
    RunFrame();
    EXPECT_FLOAT_EQ(GetWorld()->GetTransition().GetFraction(), before + 0.125f);
}

TEST_F(TransitionTest, BackgroundChangesBlendOnlyAfterTheSceneStarted)
{
    // A cut into blue whose later background changes blend over half a second.
    EnterBlue("cut", " bkg_transition = dissolve 0.5\n");
    EXPECT_FALSE(GetWorld()->GetBackgroundBlend().IsActive()) << "mth_init's SETBKG is part of the entrance";
    // The fade setting is read from the scene at entry, even though the entrance's own SETBKG did
    // not blend.
    EXPECT_FLOAT_EQ(GetWorld()->GetBackgroundFade(), 0.5f);
    // later changes the background after the start, and that change is what blends.
    blue.GetMethods().FindByName("later")->Execute();
    ASSERT_TRUE(GetWorld()->GetBackgroundBlend().IsActive());
    RunFrame();
    RunFrame();
    // A fraction of 0.25 over the half second is one 0.125 s step.
    EXPECT_FLOAT_EQ(GetWorld()->GetBackgroundBlend().GetFraction(), 0.25f);
    // The blue picture kept, three quarters opaque over the new red one, drawn first in the frame.
    const RecordedDraw &first = Recorder().Draws()[Recorder().Draws().size() - 3];
    EXPECT_NE(first.textureId, 0u);
    EXPECT_EQ(VertexOf(first, 0).color >> 24, 191u);
    Frames(3);
    EXPECT_FALSE(GetWorld()->GetBackgroundBlend().IsActive());
    // Leaving the scene ends its blending setting.
    RequestScene("red");
    RunFrame();
    // Entering red drops blue's blend setting back to 0.
    EXPECT_FLOAT_EQ(GetWorld()->GetBackgroundFade(), 0.0f);
}

namespace {

// Builds the world with openGL set, for tests that check read-back pixels rather than recorded
// draws.
class TransitionPixelTest : public TransitionTest {
protected:
    TransitionPixelTest() : TransitionTest(true) {}
};

} // namespace

TEST_F(TransitionPixelTest, ADissolveHalfWayIsTheEvenMix)
{
    EnterBlue("dissolve 1");
    EXPECT_EQ(Frame().At(400, 300), kRed) << "the switch frame shows the old page";
    Frames(4);
    const uint32_t mixed = Frame().At(400, 300);
    // Half way, red and blue each give about 128 in their own channel and green stays near 0,
    // within 3 for rounding.
    EXPECT_NEAR(Channel(mixed, 16), 128, 3);
    EXPECT_NEAR(Channel(mixed, 8), 0, 3);
    EXPECT_NEAR(Channel(mixed, 0), 128, 3);
    Frames(4);
    EXPECT_EQ(Frame().At(400, 300), kBlue);
}

TEST_F(TransitionPixelTest, AFadeIsItsColourAtItsMiddle)
{
    EnterBlue("fade 1");
    Frames(2);
    const uint32_t quarter = Frame().At(400, 300);
    // A quarter into a fade to black, the old red is half covered, so its channel is about 128.
    EXPECT_NEAR(Channel(quarter, 16), 128, 3) << "the old page half dark";
    EXPECT_NEAR(Channel(quarter, 0), 0, 3);
    Frames(2);
    // At the middle the frame is just the fade colour, opaque black.
    EXPECT_EQ(Frame().At(400, 300), 0xFF000000u);
    Frames(1);
    const uint32_t later = Frame().At(400, 300);
    // At five eighths the black covers 2 × (1 − 0.625) = 0.75 of the new page, leaving about 64 of
    // blue's 255.
    EXPECT_NEAR(Channel(later, 0), 64, 3) << "the new page rises from black";
    EXPECT_NEAR(Channel(later, 16), 0, 3);
}

TEST_F(TransitionPixelTest, AWipesEdgeIsWhereItsFractionSays)
{
    // wipe_right at 0.25 puts the old frame's edge at x = 0.25 × 800 = 200, so column 199 is new
    // and column 200 old.
    EnterBlue("wipe_right 1");
    Frames(2);
    const CImage frame = Frame();
    EXPECT_EQ(frame.At(199, 300), kBlue) << "left of the edge the new page";
    EXPECT_EQ(frame.At(200, 300), kRed) << "from the edge on the old one";
    EXPECT_EQ(frame.At(0, 0), kBlue);
    EXPECT_EQ(frame.At(799, 599), kRed);
}

TEST_F(TransitionPixelTest, ABackgroundBlendMixesTheTwoPictures)
{
    EnterBlue("cut", " bkg_transition = dissolve 1\n");
    blue.GetMethods().FindByName("later")->Execute();
    RunFrame();
    Frames(4);
    // The pixel mixes the two pictures, with about 128 each of red and blue, within 3.
    const uint32_t mixed = Frame().At(400, 300);
    EXPECT_NEAR(Channel(mixed, 16), 128, 3);
    EXPECT_NEAR(Channel(mixed, 0), 128, 3);
}
