// Text objects in scenes: keys, the fonts directory, file order among sprites, statements, a missing
// font; and the pixels of a string drawn through the OpenGL device.

#include "foundation/qim_log.h"
#include "objects2d/qim_sprite.h"
#include "objects2d/qim_text.h"
#include "objects2d/qim_textsmanager.h"
#include "platform/files/qim_fs.h"
#include "presentation/qim_appscene.h"
#include "scene_test_support.h"
#include "text_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

using namespace qim::platform;

namespace {

// The two texts sit before and between the Back and Front sprites, so the draw order can be
// checked against the file order. The letter case of names differs between declarations (title,
// note), statements (Note, NOTE) and the lookups below, and the title names its font in lower
// case.
const char kTitles[] = "scene Titles\n{\n"
                       " method mth_words\n {\n  code c\n  {\n   title.SETTEXT(New words, with commas)\n   Note.HIDE()\n  }\n }\n"
                       " method mth_back\n {\n  code c\n  {\n   NOTE.SHOW()\n  }\n }\n"
                       " text title\n {\n  string = \"Hello, big world\"\n  font = dejavusans.ttf\n  size = 32\n"
                       "  colour = 255,200,0\n  pos = 400,40\n  align = center\n  shadow = 2,2\n  shadow_colour = 0,0,0,128\n }\n"
                       " sprite Back\n {\n  filename = btn.spr\n  pos = 0,0\n }\n"
                       " text note\n {\n  string = \"One\\nTwo three\"\n  font = DejaVuSans.ttf\n  outline = 2\n"
                       "  outline_colour = 0,0,0\n  width = 300\n  line_spacing = 1.25\n  visible = FALSE\n }\n"
                       " sprite Front\n {\n  filename = btn.spr\n  pos = 10,10\n }\n"
                       "}\n";

// Copies DejaVu Sans into a Fonts directory of the scratch world and writes btn.spr, skipping the
// test when the font is not installed.
class TextSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(DejaVuPath()))
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        // The directory's case differs from the engine's "fonts\": it is found all the same.
        std::filesystem::create_directories(world.Dir().Path("Fonts"));
        std::filesystem::copy_file(DejaVuPath(), world.Dir().Path("Fonts/DejaVuSans.ttf"));
        ASSERT_TRUE(world.WriteButtonSprite({{16, 16, 0}}));
        // Cleared after the files are created so that path lookups see the new Fonts directory.
        ClearPathCache();
    }
    // The primitive types of the draws since `from`.
    std::vector<PrimitiveType> DrawTypes(size_t from) const
    {
        std::vector<PrimitiveType> types;
        // Draws are read from the device recorded by the world's call log; passing the count taken
        // before a render leaves out earlier draws.
        const auto &draws = world.calls->lastDevice->Draws();
        for (size_t i = from; i < draws.size(); ++i)
            types.push_back(draws[i].type);
        return types;
    }

    ScratchWorld world;
};

} // namespace

TEST_F(TextSceneTest, TextsAreBuiltFromTheirKeysAndDrawnAmongSpritesInFileOrder)
{
    world.WriteScript("titles.scn", kTitles);
    CAppScene scene("titles");
    scene.SetImport("titles.scn");
    scene.Start();
    // Two texts, found below by name regardless of case.
    ASSERT_EQ(scene.GetTexts().GetCount(), 2);
    CText *title = scene.GetTexts().FindByName("Title");
    CText *note = scene.GetTexts().FindByName("NOTE");
    ASSERT_TRUE(title && note);
    EXPECT_EQ(title->GetText(), "Hello, big world");
    EXPECT_EQ(title->GetStyle().size, 32.0f);
    // A colour with three components gets alpha 255, so 255,200,0 becomes 0xFFFFC800; a fourth
    // component is the alpha, so 0,0,0,128 gives 0x80000000.
    EXPECT_EQ(title->GetStyle().colour, 0xFFFFC800u);
    EXPECT_EQ(title->GetStyle().align, TextAlign::Center);
    EXPECT_TRUE(title->GetStyle().shadow);
    EXPECT_EQ(title->GetStyle().shadowColour, 0x80000000u);
    EXPECT_EQ(title->GetPosition().x, 400.0f);
    EXPECT_TRUE(title->IsVisible());
    // The backslash-n inside the quoted script string becomes a real line break, which yields
    // exactly two lines within the width of 300.
    EXPECT_EQ(note->GetText(), "One\nTwo three");
    EXPECT_EQ(note->GetLayout().Lines().size(), 2u);
    EXPECT_EQ(note->GetStyle().outline, 2.0f);
    EXPECT_EQ(note->GetStyle().lineSpacing, 1.25f);
    EXPECT_FALSE(note->IsVisible());
    // Both texts share one font file; two sizes make two fonts.
    EXPECT_EQ(scene.GetTexts().GetFonts().GetCount(), 2);

    CRecordingDevice *device = world.calls->lastDevice;
    size_t before = device->Draws().size();
    scene.Render();
    // The title, then the back sprite; the hidden note draws nothing; then the front sprite.
    EXPECT_EQ(DrawTypes(before), (std::vector<PrimitiveType>{PrimitiveType::TriangleList, PrimitiveType::TriangleFan,
                                                             PrimitiveType::TriangleFan}));
    // Shadow and fill quads: two triangles per inked glyph, twice.
    const std::vector<CTextVertex> &quads = title->GetVertices();
    // Six vertices per quad and one quad per inked glyph, for both the shadow pass and the fill
    // pass, make a multiple of 12. The whole array goes out in the single TriangleList draw.
    EXPECT_EQ(quads.size() % 12, 0u);
    EXPECT_EQ(quads.size(), device->Draws()[before].vertices.size() / sizeof(CTextVertex));
    EXPECT_EQ(quads.front().color, 0x80000000u) << "the shadow is drawn first";
    EXPECT_EQ(quads.back().color, 0xFFFFC800u);

    // Clearing the call log here limits the blend states inspected below to the second render.
    world.calls->Clear();
    // SETTEXT keeps the commas inside one text argument; HIDE on a text that is already hidden
    // leaves it hidden.
    scene.GetMethods().FindByName("mth_words")->Execute();
    EXPECT_EQ(title->GetText(), "New words, with commas");
    EXPECT_FALSE(note->IsVisible());
    scene.GetMethods().FindByName("mth_back")->Execute();
    EXPECT_TRUE(note->IsVisible());
    before = device->Draws().size();
    scene.Render();
    EXPECT_EQ(DrawTypes(before), (std::vector<PrimitiveType>{PrimitiveType::TriangleList, PrimitiveType::TriangleFan,
                                                             PrimitiveType::TriangleList, PrimitiveType::TriangleFan}));
    // Blending is on for text and off again for what follows.
    const std::vector<std::string> blends = world.calls->CallsStartingWith("SetRenderState(AlphaBlendEnable");
    ASSERT_FALSE(blends.empty());
    // The last blend change turns blending off, so sprites drawn after a text are not blended.
    EXPECT_EQ(blends.back(), "SetRenderState(AlphaBlendEnable, 0)");
    EXPECT_NE(std::find(blends.begin(), blends.end(), "SetRenderState(AlphaBlendEnable, 1)"), blends.end());

    TempDir logs;
    {
        CLog log(logs.Path("text.log"));
        log.SetEnabled(true);
        // The dump shows the name upper-cased and the text as it was last set.
        title->Dump(&log);
    }
    const std::string dump = ReadFile(logs.Path("text.log"));
    EXPECT_NE(dump.find("Name = TITLE"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Text = New words, with commas"), std::string::npos) << dump;

    scene.Finish();
    // Finish removes the texts and releases every cached font.
    EXPECT_EQ(scene.GetTexts().GetCount(), 0);
    EXPECT_EQ(scene.GetTexts().GetFonts().GetCount(), 0);
}

TEST_F(TextSceneTest, AMissingFontIsReportedAndOnlyItsTextSkipped)
{
    world.WriteScript("missing.scn", "scene Missing\n{\n"
                                     " text lost\n {\n  string = Hi\n  font = NoSuchFontAnywhere\n }\n"
                                     " text lost2\n {\n  string = Again\n  font = NoSuchFontAnywhere\n }\n"
                                     " text kept\n {\n  string = Hi\n  font = dejavusans.ttf\n }\n"
                                     " sprite Back\n {\n  filename = btn.spr\n }\n}\n");
    CAppScene scene("missing");
    scene.SetImport("missing.scn");
    MessageCapture capture;
    scene.Start();
    // Two texts name the missing font, but it is reported only once; both are skipped, while the
    // third text and the sprite still load.
    EXPECT_EQ(capture.messages, (std::vector<std::string>{"Cannot find font: NoSuchFontAnywhere"}));
    EXPECT_EQ(scene.GetTexts().GetCount(), 1);
    EXPECT_NE(scene.GetTexts().FindByName("kept"), nullptr);
    EXPECT_EQ(scene.GetSprites().GetCount(), 1);
    scene.Finish();
}

TEST_F(TextSceneTest, AFamilyNameFindsAnInstalledFont)
{
    // No file is copied for this family name, so it is resolved among the fonts installed on the
    // system, without any message.
    CTextFontCache fonts;
    MessageCapture capture;
    CTextFont *font = fonts.Get(world.World(), "DejaVu Serif", 20);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Font().FamilyName(), "DejaVu Serif");
    EXPECT_TRUE(capture.messages.empty());
}

TEST(TextPixels, InkLiesWhereTheLayoutSays)
{
    std::unique_ptr<CFont> loaded = LoadDejaVu(40);
    if (!loaded)
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // The true argument gives a world whose device renders real pixels into a back buffer that can
    // be read after EndScene.
    ScratchWorld world(true);
    C3DDevice *device = world.World()->GetDevice();
    ASSERT_TRUE(device && device->IsCreated());
    CTextFont font(std::move(loaded));
    TextStyle style;
    style.colour = 0xFFFFFFFF;
    for (TextAlign align : {TextAlign::Left, TextAlign::Right}) {
        style.align = align;
        CText text(world.World(), &font, style);
        text.SetPosition(CVector2(align == TextAlign::Left ? 100.0f : 700, 200));
        // The backslash-n becomes a line break, giving two lines; the Arabic word puts a
        // right-to-left run inside the first line.
        text.SetText("Quixotic gyms, \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\\n(2026)");
        ASSERT_EQ(text.GetLayout().Lines().size(), 2u);

        ASSERT_TRUE(device->ClearColor(0, 0, 0));
        ASSERT_TRUE(device->BeginScene());
        text.Render();
        ASSERT_TRUE(device->EndScene());
        CImage frame;
        ASSERT_EQ(device->GetDevice()->ReadBackBuffer(frame), Result::Ok);
        ASSERT_EQ(device->Present(), Result::Ok);

        // This is the bounding box of every pixel with nonzero RGB; the frame was cleared to
        // black, so only ink counts.
        int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
        for (uint32_t y = 0; y < frame.Height(); ++y)
            for (uint32_t x = 0; x < frame.Width(); ++x)
                if ((frame.At(x, y) & 0xFFFFFF) != 0) {
                    minX = std::min(minX, int(x));
                    maxX = std::max(maxX, int(x));
                    minY = std::min(minY, int(y));
                    maxY = std::max(maxY, int(y));
                }
        ASSERT_GE(maxX, 0) << "no ink";
        TextBox box = text.GetLayout().InkBounds(font.Font());
        // The layout's origin is the anchor; the text is drawn at its position, on whole pixels.
        const float dx = text.GetPosition().x, dy = text.GetPosition().y;
        EXPECT_NEAR(minX, std::round(box.left + dx), 1.0);
        // maxX and maxY are the last inked pixels, so adding one compares them with the box's
        // exclusive right and bottom edges; the tolerance of 1 absorbs rounding to whole pixels.
        EXPECT_NEAR(maxX + 1, std::round(box.right + dx), 1.0);
        EXPECT_NEAR(minY, std::round(box.top + dy), 1.0);
        EXPECT_NEAR(maxY + 1, std::round(box.bottom + dy), 1.0);
    }
}
