/*
 * Covers sprites end to end: frame bounds, timed events and their entry sounds, event lookup,
 * rendering through the recording device, and the sprite file format with truncated or
 * inconsistent files. It also covers dumps, texture ownership, texture chains and creation from
 * entities. Texture makes a texture filled from a pixel function, and Pixels reads one back row by
 * row. Sample builds the two-frame, two-event sprite that most tests start from, and saving it
 * gives a reference file. I32, Name and RawTexture assemble raw file bytes that reach limits a
 * saved sprite never would.
 */
#include "foundation/qim_entity.h"
#include "foundation/qim_log.h"
#include "frame/qim_texture.h"
#include "frame/qim_textures_manager.h"
#include "objects2d/qim_soundlist.h"
#include "objects2d/qim_sprite.h"
#include "objects2d/qim_spritefile.h"
#include "objects2d/qim_spritesmanager.h"
#include "objects2d/qim_textureschain.h"
#include "objects2d/qim_wavefile.h"
#include "platform/files/qim_fs.h"
#include "presentation/qim_application.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

using namespace qim::platform;

namespace {

// Compares all four edges, for use inside EXPECT_TRUE.
bool SameRect(const Rect &a, const Rect &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class SpriteTest : public ::testing::Test {
protected:
    // A generated texture whose pixels come from `pixel(x, y)`.
    CTexture *Texture(uint32_t width, uint32_t height, std::function<uint32_t(uint32_t, uint32_t)> pixel = nullptr)
    {
        // Without a pixel function, or if Lock fails, the texture is returned unfilled.
        auto *texture = new CTexture(world.World(), width, height);
        if (pixel && texture->Lock()) {
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    texture->SetPixel(x, y, pixel(x, y));
            texture->Unlock();
        }
        return texture;
    }
    // Returns an empty vector if the texture cannot be locked.
    std::vector<uint32_t> Pixels(CTexture *texture)
    {
        std::vector<uint32_t> out;
        if (!texture->Lock())
            return out;
        for (uint32_t y = 0; y < texture->GetHeight(); ++y) {
            // Rows are found by a byte offset of y*pitch, because the pitch can exceed width*4;
            // both factors are widened to size_t before multiplying.
            const auto *row = reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(texture->GetBits()) +
                                                                 size_t(y) * size_t(texture->GetPitch()));
            out.insert(out.end(), row, row + texture->GetWidth());
        }
        texture->Unlock();
        return out;
    }
    // Frames A (two layers) and B, events STD (frame 1) and WALK (0, 1, 0).
    std::unique_ptr<CSprite> Sample()
    {
        auto sprite = std::make_unique<CSprite>(world.World());
        auto *a = new CSpriteFrame(CString("a"));
        // Column 0 is zero, so those texels are fully transparent; the file round trip must keep
        // them that way.
        a->AddLayer(Texture(4, 2, [](uint32_t x, uint32_t y) { return x == 0 ? 0u : 0xFF000000u | (y << 8) | x; }), 0, 0);
        // This 2x2 layer at (4, 1) widens frame a's bounds to 6 by 3.
        a->AddLayer(Texture(2, 2, [](uint32_t, uint32_t) { return 0x80123456u; }), 4, 1);
        auto *b = new CSpriteFrame(CString("b"));
        // Frame b's only layer sits at a negative x.
        b->AddLayer(Texture(3, 3, [](uint32_t x, uint32_t y) { return 0xFF000000u | (x * 16 + y); }), -2, 5);
        sprite->AddFrame(a);
        sprite->AddFrame(b);
        auto *std = new CSpriteEvent(CString("std"), world.World());
        std->AddFrameIndex(1);
        // An entry keeps a frame index and, separately, a frame pointer, so both are set.
        // SetFrame's second argument is the entry's position.
        std->SetFrame(b, 0);
        auto *walk = new CSpriteEvent(CString("walk"), world.World());
        for (int index : {0, 1, 0}) {
            walk->AddFrameIndex(index);
            // GetEntriesCount() - 1 is the entry just added, so entries 0, 1 and 2 point at frames
            // a, b and a.
            walk->SetFrame(sprite->GetFrame(index), walk->GetEntriesCount() - 1);
        }
        sprite->AddEvent(std);
        sprite->AddEvent(walk);
        return sprite;
    }

    ScratchWorld world;
};

} // namespace

TEST_F(SpriteTest, FrameBoundsCoverEveryLayerAndTheOrigin)
{
    CSprite sprite(world.World());
    // A sprite with no frames has an empty rectangle at the origin.
    EXPECT_TRUE(SameRect(sprite.GetRect(), Rect{0, 0, 0, 0}));
    auto *wide = new CSpriteFrame;
    wide->AddLayer(Texture(256, 256), 0, 0);
    wide->AddLayer(Texture(256, 256), 256, 0);
    // Two 256-wide layers side by side give bounds of 512 by 256.
    EXPECT_TRUE(SameRect(wide->GetBounds(), Rect{0, 0, 512, 256}));
    auto *offset = new CSpriteFrame;
    offset->AddLayer(Texture(8, 8), 10, 10);
    // Bounds start at the origin, so an 8x8 layer at (10, 10) gives 18 by 18.
    EXPECT_TRUE(SameRect(offset->GetBounds(), Rect{0, 0, 18, 18}));
    sprite.AddFrame(wide);
    sprite.AddFrame(offset);
    EXPECT_EQ(sprite.GetCurrentFrame(), wide) << "the first frame added";
    sprite.SetPosition(CVector2(100, 50));
    EXPECT_TRUE(SameRect(sprite.GetRect(), Rect{100, 50, 612, 306}));
    sprite.SetPosition(CVector2(10.75f, -0.5f));
    // Each edge is truncated on its own. Top is int(-0.5) = 0 but bottom is int(-0.5 + 256) = 255,
    // and right is int(10.75 + 512) = 522.
    EXPECT_TRUE(SameRect(sprite.GetRect(), Rect{10, 0, 522, 255}));
}

TEST_F(SpriteTest, AStartedEventStepsEveryHalfSecondAndNeverRestsOnItsLastEntry)
{
    auto sprite = Sample();
    CSpriteEvent *walk = sprite->GetEvent(1);
    CSpriteFrame *a = sprite->GetFrame(0), *b = sprite->GetFrame(1);
    // Before Start, even a full second leaves the event on entry 0.
    walk->Advance(1.0f);
    EXPECT_EQ(walk->GetCurrentFrame(), a) << "not started: nothing moves";
    walk->Start();
    struct Step {
        float seconds;
        int index;
        CSpriteFrame *frame;
    } steps[] = {{0.4f, 0, a}, {0.2f, 1, b}, {0.3f, 1, b}, {0.2f, 0, a}, {0.3f, 0, a}, {0.2f, 1, b}};
    for (const Step &step : steps) {
        walk->Advance(step.seconds);
        EXPECT_EQ(walk->GetCurrentIndex(), step.index);
        EXPECT_EQ(walk->GetCurrentFrame(), step.frame);
    }
    // A stall of hours costs a few steps, not millions.
    walk->Advance(1.0e9f);
    EXPECT_TRUE(walk->IsActive());
}

// An entry that names a sound plays a new one each time it comes up; the previous one goes.
TEST_F(SpriteTest, EntrySoundsPlayAsTheirEntriesComeUp)
{
    const std::string tone = Bytes16(Tone(440, 22050, 500));
    world.Write("sounds/step.wav", MakeWaveFileBytes(MakePcmFormat(1, 22050, 16), tone.data(), tone.size()));
    auto sprite = Sample();
    CSpriteEvent *walk = sprite->GetEvent(1);
    walk->SetEntrySound("step.wav", 0);
    EXPECT_EQ(walk->GetEntry(0).sound, "step.wav");
    // Starting lands on entry 0, whose sound is created and played at once.
    walk->Start();
    CSoundBase *first = walk->GetSound();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsPlaying());
    walk->Advance(0.6f); // entry 1: no sound of its own
    EXPECT_EQ(walk->GetSound(), first);
    walk->Advance(0.5f); // the last entry, then entry 0 again at once
    ASSERT_NE(walk->GetSound(), nullptr);
    EXPECT_EQ(GetSoundsCount(), 1) << "the first sound was deleted";
}

TEST_F(SpriteTest, UpdateShowsTheCurrentEventsFrameByTheFrameClock)
{
    auto sprite = Sample();
    sprite->SelectEvent("WALK");
    // Two clock ticks 0.6 s apart pass while the event is only selected, so Update shows its first
    // frame.
    world.World()->FrameClockAt(10.0f);
    world.World()->FrameClockAt(10.6f);
    sprite->Update();
    EXPECT_EQ(sprite->GetCurrentFrame(), sprite->GetFrame(0)) << "selected, not started: its first frame";
    sprite->StartEvent("walk");
    // The started event sees the 0.6 s since the previous tick, which is enough to reach entry 1
    // and frame b.
    world.World()->FrameClockAt(11.2f);
    sprite->Update();
    EXPECT_EQ(sprite->GetCurrentFrame(), sprite->GetFrame(1));
}

TEST_F(SpriteTest, EventsAreSelectedByExactNameAndStartedByAnyCase)
{
    auto sprite = Sample();
    EXPECT_EQ(sprite->GetCurrentEvent(), sprite->GetEvent(0));
    EXPECT_TRUE(sprite->HasEvent("WALK"));
    // Event names are stored in capitals, and HasEvent compares them exactly.
    EXPECT_FALSE(sprite->HasEvent("walk"));
    sprite->SelectEvent("GLOW");
    EXPECT_EQ(sprite->GetCurrentEvent(), sprite->GetEvent(0)) << "no such event: unchanged";
    sprite->SelectEvent("WALK");
    EXPECT_EQ(sprite->GetCurrentEvent(), sprite->GetEvent(1));
    EXPECT_FALSE(sprite->GetEvent(1)->IsActive());
    // StartEvent finds STD from Std, makes it the current event and activates it.
    sprite->StartEvent("Std");
    EXPECT_EQ(sprite->GetCurrentEvent(), sprite->GetEvent(0));
    EXPECT_TRUE(sprite->GetEvent(0)->IsActive());
}

TEST_F(SpriteTest, RenderDrawsEachLayerAsAnAlphaTestedQuad)
{
    auto sprite = Sample();
    sprite->SetPosition(CVector2(100, 50));
    // Clearing the recorded calls leaves only those made by this Render.
    world.calls->Clear();
    CRecordingDevice *device = world.calls->lastDevice;
    const size_t before = device->Draws().size();
    // The current frame is still frame a, the first one added, so its two layers give two fans.
    sprite->Render();
    const std::vector<std::string> expected = {
        "SetSamplerState(0, MinFilter, 1)", "SetSamplerState(0, MagFilter, 1)", "SetRenderState(AlphaBlendEnable, 0)",
        "SetRenderState(AlphaTestEnable, 1)", "SetRenderState(AlphaRef, 0)", "SetRenderState(AlphaFunc, 5)",
    };
    const std::vector<std::string> &calls = world.calls->Calls();
    ASSERT_GE(calls.size(), expected.size());
    // The filter and alpha states must be the first six calls, in exactly this order.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 6), expected);
    EXPECT_EQ(world.calls->CallsStartingWith("DrawPrimitiveUP"),
              (std::vector<std::string>{"DrawPrimitiveUP(TriangleFan, 2, 28)", "DrawPrimitiveUP(TriangleFan, 2, 28)"}));
    EXPECT_EQ(world.calls->CallsStartingWith("SetFVF"), (std::vector<std::string>(2, "SetFVF(0x144)")));
    ASSERT_EQ(device->Draws().size(), before + 2);
    CSpriteVertex quad[4];
    // The last draw is frame a's second layer; its four vertices are copied out as CSpriteVertex.
    std::memcpy(quad, device->Draws().back().vertices.data(), sizeof quad);
    // The second layer: 2 x 2 at (4, 1) inside the sprite.
    EXPECT_EQ(quad[0].x, 104.0f);
    EXPECT_EQ(quad[0].y, 51.0f);
    EXPECT_EQ(quad[2].x, 106.0f);
    EXPECT_EQ(quad[2].y, 53.0f);
    // Texture coordinates span 0 to 1 over the quad, the vertices are white and rhw is 1.
    EXPECT_EQ(quad[2].u, 1.0f);
    EXPECT_EQ(quad[3].v, 1.0f);
    EXPECT_EQ(quad[1].color, 0xFFFFFFFFu);
    EXPECT_EQ(quad[1].rhw, 1.0f);

    world.calls->Clear();
    sprite->SetVisible(false);
    sprite->Render();
    CSprite empty(world.World());
    empty.Render();
    // An invisible sprite and a sprite without frames make no device call at all.
    EXPECT_TRUE(world.calls->Calls().empty());
}

TEST_F(SpriteTest, RenderTakesTheAlphaFromTheTextureWhateverStageZeroHeld)
{
    // A particle system leaves stage 0's alpha off; a sprite drawn after it must still let its
    // transparent texels through.
    auto sprite = Sample();
    CRecordingDevice *device = world.calls->lastDevice;
    device->SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::Disable));
    device->SetTextureStageState(0, TextureStageState::ColorOp, uint32_t(TextureOp::SelectArg2));
    world.calls->Clear();
    sprite->Render();
    // Only the last setting of each stage state counts, since earlier settings may also be
    // recorded.
    const std::vector<std::string> stages = world.calls->CallsStartingWith("SetTextureStageState(0, AlphaOp");
    ASSERT_FALSE(stages.empty());
    // Stage 0's alpha must end up taken from the texture alone, with its colour modulated.
    EXPECT_EQ(stages.back(), "SetTextureStageState(0, AlphaOp, " + std::to_string(uint32_t(TextureOp::SelectArg1)) + ")");
    EXPECT_EQ(world.calls->CallsStartingWith("SetTextureStageState(0, AlphaArg1").back(),
              "SetTextureStageState(0, AlphaArg1, " + std::to_string(uint32_t(TextureArg::Texture)) + ")");
    EXPECT_EQ(world.calls->CallsStartingWith("SetTextureStageState(0, ColorOp").back(),
              "SetTextureStageState(0, ColorOp, " + std::to_string(uint32_t(TextureOp::Modulate)) + ")");
}

TEST_F(SpriteTest, SavedSpritesReadBackAsTheyWere)
{
    auto sprite = Sample();
    const CString path(world.Dir().Path("sample.spr"));
    // The saved sprite is read back and compared frame by frame, layer by layer and texel by
    // texel.
    ASSERT_TRUE(SaveSpriteFile(*sprite, path));
    std::unique_ptr<CSprite> loaded(LoadSpriteFile(world.World(), path));
    ASSERT_EQ(loaded->GetFramesCount(), 2);
    for (int f = 0; f < 2; ++f) {
        CSpriteFrame *want = sprite->GetFrame(f), *got = loaded->GetFrame(f);
        EXPECT_EQ(got->GetName(), want->GetName());
        ASSERT_EQ(got->GetLayersCount(), want->GetLayersCount());
        EXPECT_TRUE(SameRect(got->GetBounds(), want->GetBounds()));
        for (int l = 0; l < got->GetLayersCount(); ++l) {
            EXPECT_EQ(got->GetLayer(l).x, want->GetLayer(l).x);
            EXPECT_EQ(got->GetLayer(l).y, want->GetLayer(l).y);
            EXPECT_EQ(Pixels(got->GetLayer(l).texture), Pixels(want->GetLayer(l).texture)) << "transparency kept too";
        }
    }
    ASSERT_EQ(loaded->GetEventsCount(), 2);
    CSpriteEvent *walk = loaded->GetEvent(1);
    // Names come back in capitals.
    EXPECT_EQ(walk->GetName(), "WALK");
    ASSERT_EQ(walk->GetEntriesCount(), 3);
    EXPECT_EQ(walk->GetFrameIndex(1), 1);
    // Entries are linked to frames again through their stored index.
    EXPECT_EQ(walk->GetEntry(1).frame, loaded->GetFrame(1));
    // The std event's current frame and the sprite's current event are restored as well.
    EXPECT_EQ(loaded->GetEvent(0)->GetCurrentFrame(), loaded->GetFrame(1));
    EXPECT_EQ(loaded->GetCurrentEvent(), loaded->GetEvent(0));

    // And the file itself survives a load and save unchanged.
    const CString again(world.Dir().Path("again.spr"));
    ASSERT_TRUE(SaveSpriteFile(*loaded, again));
    // Saving a loaded sprite must give the same bytes as the first save.
    EXPECT_EQ(ReadFile(again.Str()), ReadFile(path.Str()));
}

TEST_F(SpriteTest, DamagedFilesKeepWhatWasReadAndLinkNoMissingFrame)
{
    auto sprite = Sample();
    const CString path(world.Dir().Path("sample.spr"));
    ASSERT_TRUE(SaveSpriteFile(*sprite, path));
    const std::string whole = ReadFile(path.Str());
    const std::string cut = world.Dir().Path("cut.spr");
    MessageCapture messages;
    // Every proper prefix of the file, from zero bytes up, is loaded. None may give more frames or
    // events than were saved, and each entry's frame pointer must be either the frame its index
    // names or null.
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        WriteFile(cut, whole.substr(0, length));
        // LoadSpriteFile is expected to return a sprite even for an empty or cut file.
        std::unique_ptr<CSprite> loaded(LoadSpriteFile(world.World(), CString(cut)));
        EXPECT_LE(loaded->GetFramesCount(), 2);
        EXPECT_LE(loaded->GetEventsCount(), 2);
        for (int e = 0; e < loaded->GetEventsCount(); ++e)
            for (int k = 0; k < loaded->GetEvent(e)->GetEntriesCount(); ++k) {
                const CSpriteEvent::Entry &entry = loaded->GetEvent(e)->GetEntry(k);
                EXPECT_EQ(entry.frame, entry.frameIndex < loaded->GetFramesCount() ? loaded->GetFrame(entry.frameIndex)
                                                                                   : nullptr);
            }
    }
    // An index past the frames, and counts far beyond the data.
    std::string bad = whole;
    bad[bad.size() - 12] = 7; // the first entry of WALK names frame 7
    bad += std::string("\x10\x00\x00\x00", 4);
    WriteFile(cut, bad);
    std::unique_ptr<CSprite> loaded(LoadSpriteFile(world.World(), CString(cut)));
    ASSERT_EQ(loaded->GetEventsCount(), 2);
    // The out-of-range index is kept as read, but its entry gets no frame.
    EXPECT_EQ(loaded->GetEvent(1)->GetFrameIndex(0), 7);
    EXPECT_EQ(loaded->GetEvent(1)->GetEntry(0).frame, nullptr);
    EXPECT_EQ(loaded->GetEvent(1)->GetCurrentFrame(), loaded->GetFrame(1)) << "the first entry linked";
    // Four bytes alone are read as a frame count with nothing after it, and must give no frames.
    WriteFile(cut, std::string("\xFF\xFF\xFF\x7F", 4));
    loaded.reset(LoadSpriteFile(world.World(), CString(cut)));
    EXPECT_EQ(loaded->GetFramesCount(), 0);

    // A missing file gives an empty sprite, and no message is captured.
    loaded.reset(LoadSpriteFile(world.World(), CString(world.Dir().Path("missing.spr"))));
    EXPECT_EQ(loaded->GetFramesCount(), 0);
    EXPECT_TRUE(messages.messages.empty()) << "a missing sprite file is not reported";
}

// Sprite file pieces: little-endian numbers, names with their length, raw texture records.
namespace {

// Little-endian, low byte first: I32(1) is the byte 1 followed by three zero bytes.
std::string I32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// A name is its length followed by its characters, with no terminator.
std::string Name(const std::string &text) { return I32(uint32_t(text.size())) + text; }
// Width and height are followed by `pixels` texels of four bytes each; pixels may differ from
// width*height, which makes records that are too short.
std::string RawTexture(uint32_t width, uint32_t height, size_t pixels)
{
    return I32(width) + I32(height) + std::string(pixels * 4, '\x7F');
}

} // namespace

TEST_F(SpriteTest, CountsAndSizesBeyondTheFileAreRefusedBeforeAnythingIsMade)
{
    // A frame is a name, a layer count, then x, y and a texture for each layer. A file is a frame
    // count, the frames, an event count, then events. Each event is a name, an entry count and one
    // frame index per entry.
    const std::string frameA = Name("a") + I32(1) + I32(0) + I32(0) + RawTexture(1, 1, 1);
    // An event with two entries, both naming frame 0.
    const std::string walk = Name("walk") + I32(2) + I32(0) + I32(0);
    struct Case {
        const char *what;
        std::string bytes;
        int frames, layers, events, entries; // what is kept (layers of frame 0, entries of event 0)
    };
    // The first case is well formed. Counts too large for the remaining bytes are refused while
    // earlier frames stay, and a texture record short of width*height texels leaves its frame with
    // no layers.
    const Case cases[] = {
        {"a sound file", I32(1) + frameA + I32(1) + walk, 1, 1, 1, 2},
        {"frames beyond the file", I32(1000) + frameA + I32(0), 0, 0, 0, 0},
        {"most frames possible", I32(0x7FFFFFFF), 0, 0, 0, 0},
        {"negative frames read as none", I32(0xFFFFFFFF) + I32(1) + walk, 0, 0, 1, 2},
        {"layers beyond the file", I32(1) + Name("a") + I32(100000) + I32(0) + I32(0) + RawTexture(1, 1, 1) + I32(0), 0, 0,
         0, 0},
        {"a texture larger than the file", I32(1) + Name("a") + I32(1) + I32(0) + I32(0) + RawTexture(16384, 16384, 1), 1, 0,
         0, 0},
        {"a texture one row short", I32(1) + Name("a") + I32(1) + I32(0) + I32(0) + RawTexture(4, 4, 12), 1, 0, 0, 0},
        {"events beyond the file", I32(1) + frameA + I32(5000) + walk, 1, 1, 0, 0},
        {"entries beyond the file", I32(1) + frameA + I32(1) + Name("walk") + I32(1000000) + I32(0) + I32(0), 1, 1, 0, 0},
    };
    const std::string path = world.Dir().Path("hostile.spr");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, c.bytes);
        world.calls->Clear();
        std::unique_ptr<CSprite> loaded(LoadSpriteFile(world.World(), CString(path)));
        ASSERT_EQ(loaded->GetFramesCount(), c.frames);
        if (c.frames) {
            EXPECT_EQ(loaded->GetFrame(0)->GetLayersCount(), c.layers);
        }
        ASSERT_EQ(loaded->GetEventsCount(), c.events);
        if (c.events) {
            EXPECT_EQ(loaded->GetEvent(0)->GetEntriesCount(), c.entries);
        }
        // Only textures whose records were fully present reach the device, so the number created
        // equals the layers kept.
        EXPECT_EQ(world.calls->CallsStartingWith("CreateTexture").size(), size_t(c.layers))
            << "only textures the file holds reach the device";
    }
}

TEST_F(SpriteTest, DumpListsFramesAndEvents)
{
    auto sprite = Sample();
    sprite->SetName("hero");
    const std::string path = world.Dir().Path("dump.log");
    {
        CLog log(path.c_str());
        // The block ends the log's life before its file is read.
        sprite->Dump(&log);
    }
    const std::string text = ReadFile(path);
    // The name is written in capitals. The second frame and the second event both appear under a
    // "Frame 1] " heading, and each walk entry lists its frame index.
    for (const char *line : {"Name = HERO\n", "\tFrames\n", "Frame 1] \n{\nName = B\n}\n", "\tEvents\n",
                             "Frame 1] \n{\nName = WALK\nFrames no = 3\nFrames order:\nFrame 0 uses index: 0\n"
                             "Frame 1 uses index: 1\nFrame 2 uses index: 0\n}\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
}

TEST_F(SpriteTest, TexturesReadFromAFileGoWithTheSpriteEvenAfterTheManager)
{
    const CString path(world.Dir().Path("hero.spr"));
    ASSERT_TRUE(SaveSpriteFile(*Sample(), path));
    CTexturesManager *manager = world.World()->GetTexturesManager();
    const int before = manager->GetCount();
    {
        std::unique_ptr<CSprite> loaded(LoadSpriteFile(world.World(), path));
        ASSERT_EQ(loaded->GetFramesCount(), 2);
        // Frame a's two textures and frame b's one are registered with the manager while the
        // sprite lives, and are gone from it once the sprite is destroyed.
        EXPECT_EQ(manager->GetCount(), before + 3) << "registered while they live";
    }
    EXPECT_EQ(manager->GetCount(), before);

    // The world (and its owning manager) may go first: the frame still deletes each texture once.
    std::unique_ptr<CSprite> late(LoadSpriteFile(world.World(), path));
    world.calls->Clear();
    GetApplication().world.reset();
    // tex# calls are counted once the world is gone; deleting the sprite afterwards must add
    // exactly three more.
    const size_t releasedWithWorld = world.calls->CallsStartingWith("tex#").size();
    late.reset();
    EXPECT_EQ(world.calls->CallsStartingWith("tex#").size(), releasedWithWorld + 3) << "the sprite's own three";
}

TEST_F(SpriteTest, TextureChainsLoadNumberedFiles)
{
    MessageCapture messages; // the files do not exist
    // A stem and a count give names of the form FIRE\FIRE<n>.BMP. The files are missing, yet the
    // textures are still made and named.
    CTexturesChain chain(world.World(), CString("fire"), 3);
    ASSERT_EQ(chain.GetCount(), 3);
    EXPECT_EQ(chain.GetTexture(0)->GetName(), "FIRE\\FIRE0.BMP");
    EXPECT_EQ(chain.GetTexture(2)->GetName(), "FIRE\\FIRE2.BMP");
    const CString names[] = {CString("a.bmp"), CString("b.bmp")};
    CTexturesChain given(world.World(), names, 2);
    EXPECT_EQ(given.GetTexture(1)->GetName(), "B.BMP");
    // Chain textures can be found by name in the world's textures manager.
    EXPECT_EQ(world.World()->GetTexturesManager()->FindByName("FIRE\\FIRE1.BMP"), chain.GetTexture(1));
}

TEST_F(SpriteTest, SpriteTakesOrLinksItsTextureChain)
{
    MessageCapture messages; // the files do not exist
    const CString names[] = {CString("a.bmp"), CString("b.bmp")};
    CTexturesChain linked(world.World(), names, 2);
    {
        CSprite sprite(world.World());
        // SetChain hands the sprite a chain it owns.
        sprite.SetChain(std::make_unique<CTexturesChain>(world.World(), names, 1));
        EXPECT_EQ(sprite.GetTextureCount(), 1);
        sprite.SetChainRef(sprite.GetChain()); // the held chain again stays owned
        EXPECT_TRUE(sprite.OwnsChain());
        sprite.SetChainRef(&linked); // the owned one goes; the sanitizers report a leak otherwise
        EXPECT_FALSE(sprite.OwnsChain());
        EXPECT_EQ(sprite.GetTextureCount(), 2);
    }
    EXPECT_EQ(linked.GetTexture(1)->GetName(), "B.BMP"); // the linked chain outlives the sprite
}

TEST_F(SpriteTest, SpriteAndImageEntries)
{
    auto sprite = Sample();
    std::filesystem::create_directories(world.Dir().Path("sprites"));
    ASSERT_TRUE(SaveSpriteFile(*sprite, CString(world.Dir().Path("sprites/hero.spr"))));
    // The cache is cleared after saving, so the new file under sprites is found.
    ClearPathCache();
    CEntity entity("Hero", "sprite");
    entity.AddProperty("filename", CString("hero.spr"));
    entity.AddProperty("pos", CString("30, 40"));
    // The pos and sca values parse whether or not a space follows the comma.
    entity.AddProperty("sca", CString("2,3"));
    std::unique_ptr<CSprite> made(CreateSpriteFromEntity(world.World(), entity));
    EXPECT_EQ(made->GetFramesCount(), 2);
    EXPECT_EQ(made->GetPosition(), CVector2(30, 40));
    EXPECT_EQ(made->GetScale(), CVector2(2, 3));
    EXPECT_NE(made->GetName().Str().find("SPRITES"), std::string::npos) << "named after its path";

    CSpritesManager sprites;
    made->SetName("hero");
    sprites.Add(made.get());
    // Adding the same sprite twice keeps one entry.
    sprites.Add(made.get());
    EXPECT_EQ(sprites.GetCount(), 1);
    CEntity image("pic", "image");
    // An image entity without a sprite property finds nothing.
    EXPECT_EQ(CreateImageFromEntity(sprites, image), nullptr);
    image.AddProperty("sprite", CString("HERO"));
    // With the property set, HERO finds the sprite named hero, and the sprite itself is returned.
    EXPECT_EQ(CreateImageFromEntity(sprites, image), made.get());
    EXPECT_EQ(sprites.GetCount(), 1) << "an image makes nothing";
    sprites.Remove(made.get());
    EXPECT_EQ(sprites.GetCount(), 0);
}
