/*
 * Tests the MD2 path: a CMd2Description is written to bytes by WriteMd2, patched at known offsets,
 * read back by CMd2Model::Read, then turned into mesh frames by BuildMd2Frames and named events by
 * AddMd2Events. The reader must refuse headers whose offsets or counts do not fit the bytes,
 * leaving the model empty, and must drop triangles that name missing vertices or coordinates.
 * LoadMd2 and the world's LoadMd2 run the same steps on files, the world's version also attaching
 * the skin texture.
 */
#include "authoring/qim_md2_writer.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_texture.h"
#include "geometry/qim_meshframe.h"
#include "importers/md2/qim_md2_build.h"
#include "importers/md2/qim_md2_model.h"
#include "platform/files/qim_fs.h"
#include "presentation/qim_world.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "world3d/qim_animframes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes in host byte order; the vector must already reach at + 4.
void PutI4(std::vector<uint8_t> &out, size_t at, int32_t value) { std::memcpy(out.data() + at, &value, 4); }
void PutF4(std::vector<uint8_t> &out, size_t at, float value) { std::memcpy(out.data() + at, &value, 4); }

// One triangle (0, 1, 2) over three vertices, coordinates (0, 0), (256, 0), (128, 128) and one
// frame whose first vertex is stored as the bytes (10, 20, 30).
CMd2Description Triangle(int frames = 1)
{
    CMd2Description model;
    model.skins = {"models/skins/Hero.pcx"};
    model.texCoords = {{0, 0}, {256, 0}, {128, 128}, {128, 64}};
    // One triangle whose vertex corners 0, 1, 2 take coordinates 2, 1, 3, so built corner 0 (file
    // corner 2) gets (128, 64).
    model.triangles = {{{0, 1, 2}, {2, 1, 3}}};
    for (int f = 0; f < frames; ++f)
        model.frames.push_back({"frame" + std::to_string(f), {{10, 20, 30}, {255, 0, 0}, {0, 255, 255}}});
    return model;
}

// Offsets of the header fields.
constexpr size_t kSkinsAt = 44, kTexCoordsAt = 48, kTrianglesAt = 52, kFramesAt = 56;

// Reads a 32-bit header field in host order, here used to find where the frame block starts.
int32_t HeaderField(const std::vector<uint8_t> &bytes, size_t at)
{
    int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

CMd2Model Read(const std::vector<uint8_t> &bytes)
{
    CMd2Model model;
    // The result is dropped here; tests that check refusal call Read themselves.
    static_cast<void>(model.Read(bytes.data(), bytes.size()));
    return model;
}

TEST(Md2, FrameVerticesAreScaledAndTranslated)
{
    std::vector<uint8_t> bytes = WriteMd2(Triangle());
    // In the frame block, scale floats sit at +0, translate floats at +12, and the first vertex's
    // three bytes at +40.
    const size_t frame = size_t(HeaderField(bytes, kFramesAt));
    for (int k = 0; k < 3; ++k) {
        PutF4(bytes, frame + 4 * size_t(k), 1.0f);          // scale
        PutF4(bytes, frame + 12 + 4 * size_t(k), 0.0f);     // translate
    }
    bytes[frame + 40] = 10, bytes[frame + 41] = 20, bytes[frame + 42] = 30;
    CMd2Model model = Read(bytes);
    ASSERT_EQ(model.frames.size(), 1u);
    EXPECT_EQ(model.frames[0]->name, "frame0");
    EXPECT_EQ(model.frames[0]->positions[0], CVector3(10, 20, 30));

    // Scale x of 0.5 turns 10 into 5, and translate z of -3 turns 30 into 27.
    PutF4(bytes, frame + 0, 0.5f);
    PutF4(bytes, frame + 20, -3.0f);
    model = Read(bytes);
    EXPECT_EQ(model.frames[0]->positions[0].x, 5.0f);
    EXPECT_EQ(model.frames[0]->positions[0].z, 27.0f);

    // Built: (x, z, y) / 8 and the triangle's corners in the order 2, 0, 1.
    PutF4(bytes, frame + 0, 1.0f);
    PutF4(bytes, frame + 20, 0.0f);
    model = Read(bytes);
    // No world is passed, so no texture is loaded for the skin.
    auto frames = BuildMd2Frames(nullptr, model);
    ASSERT_EQ(frames->GetFramesCount(), 1);
    CMeshFrame *mesh = frames->GetFrame(0);
    // The built frame's name is upper-cased.
    EXPECT_EQ(mesh->GetName(), "FRAME0");
    CSubset *subset = mesh->GetSubset(0);
    EXPECT_EQ(subset->GetCull(), CULL_CCW);
    EXPECT_EQ(subset->GetPrimitiveType(), PRIMITIVE_TRIANGLE_LIST);
    CVBuffer *buffer = subset->GetVertexBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer, mesh->GetVertexBuffer(0));
    EXPECT_EQ(buffer->GetVertexType(), 1011);
    ASSERT_EQ(buffer->GetVertexCount(), 3);
    ASSERT_TRUE(buffer->Lock());
    const CVector3 &p2 = model.frames[0]->positions[2];
    // Built vertex 0 is file corner 2, with y and z swapped and everything divided by 8.
    EXPECT_EQ(buffer->GetPosition(0), CVector3(p2.x / 8, p2.z / 8, p2.y / 8));
    // File vertex 0 (10, 20, 30) becomes (10 / 8, 30 / 8, 20 / 8) = (1.25, 3.75, 2.5).
    EXPECT_EQ(buffer->GetPosition(1), CVector3(1.25f, 3.75f, 2.5f));
    EXPECT_EQ(buffer->GetColor(1), 0xFFFFFFFFu);
    // Coordinates over the largest in use (256, 128): (128, 64) is (0.5, 0.5).
    EXPECT_EQ(buffer->GetTexCoord(0).x, 0.5f);
    EXPECT_EQ(buffer->GetTexCoord(0).y, 0.5f);
    EXPECT_EQ(buffer->GetTexCoord(2).x, 1.0f); // file corner 1: (256, 0)
    buffer->Unlock();
}

TEST(Md2, CoordinatesWithNoneAboveZeroUseTheSkinSize)
{
    CMd2Description description = Triangle();
    // With every coordinate zero there is no largest value above zero to divide by; the result
    // must still be exactly 0.
    description.texCoords = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    CMd2Model model = Read(WriteMd2(description));
    ASSERT_EQ(model.triangles.size(), 1u);
    EXPECT_EQ(model.triangles[0].ua, 0.0f);
    EXPECT_EQ(model.triangles[0].va, 0.0f);
}

TEST(Md2, EventsFollowTheAnimationTable)
{
    struct Case {
        int frames;
        size_t events;
        const char *last;
        int lastFrames;
    } cases[] = {{198, 20, "DEATH3", 8}, {50, 3, "ATTACK", 4}, {40, 1, "STAND", 40}, {0, 0, "", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frames);
        const CMd2Model model = Read(WriteMd2(MakeMd2Tube(c.frames, 4, 1, "skin")));
        auto frames = BuildMd2Frames(nullptr, model);
        AddMd2Events(*frames);
        EXPECT_EQ(frames->GetFramesCount(), c.frames);
        ASSERT_EQ(size_t(frames->GetEventsCount()), c.events);
        if (c.events == 0)
            continue;
        const CMeshEvent *stand = frames->GetEvent(0);
        EXPECT_EQ(stand->GetName(), "STAND");
        EXPECT_EQ(stand->GetFramesCount(), std::min(40, c.frames));
        // Events hold the set's own frames, so the stand event's frame 1 is the set's frame 1.
        EXPECT_EQ(stand->GetFrame(1), frames->GetFrame(1));
        const CMeshEvent *last = frames->GetEvent(int(c.events) - 1);
        EXPECT_EQ(last->GetName(), c.last);
        EXPECT_EQ(last->GetFramesCount(), c.lastFrames);
    }
}

TEST(Md2, HostileHeadersLeaveTheModelEmpty)
{
    const std::vector<uint8_t> good = WriteMd2(Triangle(2));
    // Each case overwrites one 32-bit field of a valid two-frame file: the offsets at 44 to 56 are
    // sent past the end or made negative, and the counts at 24, 32 and 40 are made negative, huge
    // or larger than the file holds.
    struct Case {
        const char *name;
        size_t field;
        int32_t value;
    } cases[] = {
        {"skins past the end", kSkinsAt, int32_t(good.size())},
        {"negative texture offset", kTexCoordsAt, -4},
        {"triangles past the end", kTrianglesAt, int32_t(good.size()) - 4},
        {"frames past the end", kFramesAt, 0x7FFFFFFF},
        {"negative vertex count", 24, -1},
        {"huge triangle count", 32, 0x40000000},
        {"more frames than stored", 40, 3},
        {"frames beyond the format", 40, 100000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        PutI4(bytes, c.field, c.value);
        CMd2Model model;
        // Besides reporting failure, the reader must keep no partial frames, triangles or frame
        // count.
        EXPECT_FALSE(model.Read(bytes.data(), bytes.size()));
        EXPECT_EQ(model.frameCount, 0);
        EXPECT_TRUE(model.frames.empty());
        EXPECT_TRUE(model.triangles.empty());
    }
    // Cut anywhere, the file reads or is refused, never read past.
    for (size_t size = 0; size < good.size(); ++size) {
        CMd2Model model;
        // Every strict prefix, from zero bytes to one byte short, must be refused.
        EXPECT_FALSE(model.Read(good.data(), size)) << size;
    }
    CMd2Model whole;
    EXPECT_TRUE(whole.Read(good.data(), good.size()));
    EXPECT_EQ(whole.frameCount, 2);
}

TEST(Md2, TrianglesNamingMissingVerticesAreLeftOut)
{
    CMd2Description description = Triangle();
    description.triangles.push_back({{0, 1, 3}, {0, 1, 2}}); // vertex 3 does not exist
    description.triangles.push_back({{0, 1, 2}, {0, 1, 9}}); // nor coordinate 9
    // A negative vertex index is dropped as well.
    description.triangles.push_back({{0, -1, 2}, {0, 1, 2}});
    const CMd2Model model = Read(WriteMd2(description));
    EXPECT_EQ(model.triangles.size(), 1u);
    // The three bad triangles are counted rather than silently ignored.
    EXPECT_EQ(model.droppedTriangles, 3);
    // The kept file triangle (0, 1, 2) is stored with a taken from corner 2 and c from corner 0.
    EXPECT_EQ(model.triangles[0].a, 2);
    EXPECT_EQ(model.triangles[0].c, 0);
}

TEST(Md2, MissingFileGivesNoFramesAndNoMessage)
{
    MessageCapture capture;
    TempDir dir;
    // The result is dereferenced, so a missing file must still give a frame set, just an empty
    // one, with no message shown.
    auto frames = LoadMd2(nullptr, dir.Path("none.md2"), nullptr);
    EXPECT_EQ(frames->GetFramesCount(), 0);
    EXPECT_EQ(frames->GetEventsCount(), 0);
    EXPECT_TRUE(capture.messages.empty());
}

TEST(Md2, WorldLoadsTheModelWithItsSkinPrepared)
{
    ScratchWorld scratch;
    const CMd2Description tube = MakeMd2Tube(198, 32, 63, "players/hero/Skin.pcx");
    ASSERT_EQ(tube.frames[0].positions.size(), 2048u);
    std::filesystem::create_directories(scratch.Dir().Path("objects"));
    ASSERT_TRUE(SaveMd2(tube, scratch.Dir().Path("objects/hero.md2")));
    // Cleared after saving so the world's lookup does not rely on paths cached before the file
    // existed.
    qim::platform::ClearPathCache();
    auto frames = scratch.World()->LoadMd2("hero.md2", nullptr);
    ASSERT_EQ(frames->GetFramesCount(), 198);
    EXPECT_EQ(frames->GetEventsCount(), 20);
    // Frame names are the event name plus a two-digit position in it, so the last frame is the
    // eighth of DEATH3.
    EXPECT_EQ(frames->GetFrame(0)->GetName(), "STAND01");
    EXPECT_EQ(frames->GetFrame(197)->GetName(), "DEATH308");
    EXPECT_EQ(frames->GetCurrentEvent(), frames->GetEvent(0));
    ASSERT_TRUE(frames->GetWorkingFrame());
    // Each triangle corner gets its own vertex, so the count is three times the triangles.
    EXPECT_EQ(frames->GetFrame(0)->GetVertexBuffer(0)->GetVertexCount(), int32_t(tube.triangles.size() * 3));
    CTexture *skin = frames->GetFrame(5)->GetSubset(0)->GetMaterial()->GetColorTexture();
    ASSERT_TRUE(skin);
    // All frames share one skin texture.
    EXPECT_EQ(skin, frames->GetFrame(0)->GetSubset(0)->GetMaterial()->GetColorTexture());
    // The texture takes the name of the resolved Skin.jpg image, not the directory and extension
    // stored in the file.
    EXPECT_EQ(skin->GetName().Str(), scratch.World()->ResolvePath("Skin.jpg", kResImage, true));
}

} // namespace
