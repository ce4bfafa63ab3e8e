// Quake 3 levels: the reader's checks, the conversions into the engine's axes, the tree walk, the
// visibility between clusters, drawing only what the eye's cluster sees, and the world's factory.
#include "bsp_test_support.h"
#include "foundation/qim_log.h"
#include "foundation/qim_matrix.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_texture.h"
#include "geometry/qim_meshframe.h"
#include "geometry_test_support.h"
#include "importers/quake3/qim_q3_file.h"
#include "importers/quake3/qim_q3_level.h"
#include "importers/quake3/qim_q3_level_batches.h"
#include "importers/quake3/qim_q3_level_build.h"
#include "importers/quake3/qim_q3_patch.h"
#include "platform/files/qim_fs.h"
#include "presentation/qim_application.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_camera.h"
#include "zip_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>

using namespace qim::platform;

namespace {

// Single-precision pi; kPi / 4 gives the 45-degree field of view the render tests use.
constexpr float kPi = 3.1415927f;

// The records read, and in `reason` why they were refused (empty when read).
CQ3BspFile Read(const std::vector<uint8_t> &bytes, std::string *reason = nullptr)
{
    // The file object is returned even when reading fails, so callers can check that a refused
    // read leaves every record list empty.
    CQ3BspFile file;
    const ReadResult result = file.Read(bytes.data(), bytes.size());
    if (reason)
        *reason = result.Ok() ? std::string() : result.Reason();
    return file;
}

// The level built without a world: frame sets in memory, no textures.
std::unique_ptr<CBspLevel> BuildBare(const BspDescription &description)
{
    std::string reason;
    // The description goes through the writer and back through the reader, just as a level loaded
    // from disk would.
    CQ3BspFile file = Read(WriteBsp(description), &reason);
    EXPECT_TRUE(reason.empty()) << reason;
    // A null world gives no device and no texture loading, so only geometry, frame sets and
    // visibility are built.
    return BuildBspLevel(nullptr, file, "bare.bsp");
}

CSubset *FaceSubset(const CBspLevel &level, int face)
{
    CAnimFrames *frames = level.GetFace(face);
    // A face may have no frame set or an empty one (a billboard has none), and then null is
    // returned instead of a subset.
    return frames && frames->GetFramesCount() > 0 ? frames->GetFrame(0)->GetSubset(0) : nullptr;
}

// Engine point of room k's middle, at eye height.
CVector3 RoomMiddle(int k)
{
    // Rooms are 512 file units wide along x, and the engine divides by 64 and swaps y and z. Room
    // k's middle x is (512k + 256) / 64: room 0 at 4, room 1 at 12, room 2 at 20. The engine y of
    // 2 is the file's height.
    return {float(512 * k + 256) / 64, 2, 4};
}

std::set<int> DrawnFaces(const CBspLevel &level)
{
    std::set<int> drawn;
    // The drawn flags describe the last Render call, so this reads whatever that call chose.
    for (int i = 0; i < level.GetFacesCount(); ++i)
        if (level.IsFaceDrawn(i))
            drawn.insert(i);
    return drawn;
}

std::set<int> FacesOf(const RoomsLevel &rooms, std::initializer_list<int> rooms_)
{
    std::set<int> faces;
    for (int k : rooms_)
        faces.insert(rooms.roomFaces[size_t(k)].begin(), rooms.roomFaces[size_t(k)].end());
    return faces;
}

TEST(Q3BspFile, RoomsReadBackWithEveryRecord)
{
    const RoomsLevel rooms = MakeRoomsLevel();
    std::string reason;
    const CQ3BspFile file = Read(WriteBsp(rooms.description), &reason);
    ASSERT_TRUE(reason.empty()) << reason;
    EXPECT_EQ(file.textures.size(), 2u);
    EXPECT_EQ(file.textures[1].name, "noshader");
    EXPECT_EQ(file.planes.size(), 2u);
    EXPECT_EQ(file.nodes.size(), 2u);
    // In the Quake 3 format a negative child names leaf -(child + 1), so -3 is leaf 2.
    EXPECT_EQ(file.nodes[1].front, -3);
    EXPECT_EQ(file.leaves.size(), 3u);
    EXPECT_EQ(file.faces.size(), rooms.description.faces.size());
    EXPECT_EQ(file.faces[size_t(rooms.patchFace)].patchWidth, 3);
    // One light map per room; the render tests later expect room k's faces to use light map k.
    EXPECT_EQ(file.lightMapCount, 3);
    EXPECT_EQ(file.CountFaces(Q3_FACE_PATCH), 1);
    EXPECT_EQ(file.CountFaces(Q3_FACE_MESH), 1);
    ASSERT_TRUE(file.hasVisibility);
    EXPECT_EQ(file.visibility.clusterCount, 3);
    // The bits are kept exactly as written, one row for each of the three clusters.
    EXPECT_EQ(file.visibility.bits, (std::vector<uint8_t>{0x3, 0x7, 0x6}));
}

// A change of the rooms level that the reader must refuse: to its records or to its bytes.
struct Damage {
    const char *name;
    // Exactly one of the two hooks is set: `edit` breaks a record before writing, and `patch`
    // overwrites bytes of the written file.
    void (*edit)(BspDescription &d);
    void (*patch)(std::vector<uint8_t> &bytes);
};

// Writes four bytes of the int, in host byte order, at a byte offset, for editing the header and
// the lump directory in place.
void PutI32At(std::vector<uint8_t> &bytes, size_t at, int32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

// Each entry breaks one rule the reader checks: the header tag or version, a lump lying outside
// the file or holding too little, or an index or count pointing past the list it refers to.
// Children that loop back or point to themselves are also refused.
const Damage kDamages[] = {
    {"wrong tag", nullptr, [](std::vector<uint8_t> &b) { b[0] = 'V'; }},
    {"version 47", nullptr, [](std::vector<uint8_t> &b) { PutI32At(b, 4, 47); }},
    {"lump past the end", nullptr, [](std::vector<uint8_t> &b) { PutI32At(b, BspLumpEntry(Q3_LUMP_FACES) + 4, 1 << 30); }},
    {"negative offset", nullptr, [](std::vector<uint8_t> &b) { PutI32At(b, BspLumpEntry(Q3_LUMP_PLANES), -8); }},
    {"negative length", nullptr, [](std::vector<uint8_t> &b) { PutI32At(b, BspLumpEntry(Q3_LUMP_NODES) + 4, -36); }},
    {"unread lump outside", nullptr,
     [](std::vector<uint8_t> &b) { PutI32At(b, BspLumpEntry(Q3_LUMP_LIGHT_VOLUMES), 0x7FFFFFF0); }},
    {"visibility cut short", nullptr, [](std::vector<uint8_t> &b) { PutI32At(b, BspLumpEntry(Q3_LUMP_VISIBILITY) + 4, 4); }},
    {"node plane", [](BspDescription &d) { d.nodes[1].plane = 2; }, nullptr},
    {"node child loops back", [](BspDescription &d) { d.nodes[1].front = 0; }, nullptr},
    {"node child to itself", [](BspDescription &d) { d.nodes[0].front = 0; }, nullptr},
    {"node leaf", [](BspDescription &d) { d.nodes[1].back = -4; }, nullptr},
    {"leaf faces past the list", [](BspDescription &d) { d.leaves[2].leafFaceCount += 1; }, nullptr},
    {"negative leaf face count", [](BspDescription &d) { d.leaves[0].leafFaceCount = -1; }, nullptr},
    {"leaf brushes past the list", [](BspDescription &d) { d.leaves[0].firstLeafBrush = 1; }, nullptr},
    {"leaf cluster without a row", [](BspDescription &d) { d.leaves[1].cluster = 3; }, nullptr},
    {"leaf face", [](BspDescription &d) { d.leafFaces[3] = int32_t(d.faces.size()); }, nullptr},
    {"leaf brush", [](BspDescription &d) { d.leafBrushes[0] = 1; }, nullptr},
    {"brush sides", [](BspDescription &d) { d.brushes[0].sideCount = 3; }, nullptr},
    {"brush side plane", [](BspDescription &d) { d.brushSides[1].plane = -1; }, nullptr},
    {"face texture", [](BspDescription &d) { d.faces[0].texture = 2; }, nullptr},
    {"face vertices", [](BspDescription &d) { d.faces.back().vertexCount = 5; }, nullptr},
    {"face first vertex", [](BspDescription &d) { d.faces[1].firstVertex = -4; }, nullptr},
    {"face light map", [](BspDescription &d) { d.faces[2].lightMap = 3; }, nullptr},
    {"mesh vertices past the list", [](BspDescription &d) { d.faces[0].meshVertexCount = 1000; }, nullptr},
    {"mesh vertex outside its face", [](BspDescription &d) { d.meshVertices[2] = 4; }, nullptr},
    {"visibility counts beyond the bits", [](BspDescription &d) { d.visibility.bytesPerCluster = 2; }, nullptr},
    {"visibility rows too short",
     [](BspDescription &d) {
         // The row bytes are cut to nine while nine clusters are claimed, and every leaf is moved
         // to cluster 0.
         d.visibility.clusterCount = 9;
         d.visibility.bits.resize(9);
         for (CQ3BspLeaf &leaf : d.leaves)
             leaf.cluster = 0;
     },
     nullptr},
};

TEST(Q3BspFile, DamagedLevelsAreRefusedWhole)
{
    const RoomsLevel rooms = MakeRoomsLevel();
    for (const Damage &damage : kDamages) {
        SCOPED_TRACE(damage.name);
        // Each damage starts from an untouched copy of the rooms level, so only one rule is broken
        // at a time.
        BspDescription description = rooms.description;
        if (damage.edit)
            damage.edit(description);
        std::vector<uint8_t> bytes = WriteBsp(description);
        if (damage.patch)
            damage.patch(bytes);
        std::string reason;
        const CQ3BspFile file = Read(bytes, &reason);
        // Refused whole: besides the reason, no record list keeps anything read before the fault
        // was found.
        EXPECT_FALSE(reason.empty());
        EXPECT_TRUE(file.faces.empty());
        EXPECT_TRUE(file.nodes.empty());
        EXPECT_TRUE(file.leaves.empty());
        EXPECT_TRUE(file.lightMaps.empty());
    }
}

TEST(Q3BspFile, LevelCutAnywhereIsRefused)
{
    const std::vector<uint8_t> bytes = WriteBsp(MakeRoomsLevel().description);
    // Every cut loses the end of the last lump; cut inside the header, the directory is missing.
    for (size_t size = 0; size < bytes.size(); size += size < 400 ? 1 : 997) {
        CQ3BspFile file;
        EXPECT_FALSE(file.Read(bytes.data(), size)) << size;
    }
    CQ3BspFile file;
    // The full bytes are accepted, so each refusal above comes from the cut alone.
    EXPECT_TRUE(file.Read(bytes.data(), bytes.size()));
}

TEST(Q3BspFile, PartialRecordsAndMissingVisibilityAreAccepted)
{
    BspDescription description = MakeRoomsLevel().description;
    description.hasVisibility = false;
    std::vector<uint8_t> bytes = WriteBsp(description);
    // Two stray bytes after the planes: counts round down.
    int32_t length;
    // The planes lump grows by two bytes that make no whole record; the count rounds down and
    // stays at 2.
    std::memcpy(&length, bytes.data() + BspLumpEntry(Q3_LUMP_PLANES) + 4, 4);
    PutI32At(bytes, BspLumpEntry(Q3_LUMP_PLANES) + 4, length + 2);
    std::string reason;
    const CQ3BspFile file = Read(bytes, &reason);
    ASSERT_TRUE(reason.empty()) << reason;
    EXPECT_EQ(file.planes.size(), 2u);
    // A level without visibility data is read without error; the render tests treat it as every
    // cluster seeing every other.
    EXPECT_FALSE(file.hasVisibility);
}

TEST(BspLevel, ConversionsSwapTheAxesAndScale)
{
    // A bare level with one three-vertex polygon face, two planes, one node and two leaves, built
    // just to check the conversions.
    BspDescription d;
    d.textures = {{"t", 0, 0}};
    CQ3BspVertex v;
    v.position[0] = 64;
    v.position[1] = 128;
    v.position[2] = 192;
    v.texture[0] = 0.25f;
    v.texture[1] = 0.5f;
    v.lightMap[0] = 0.125f;
    v.lightMap[1] = 0.75f;
    d.vertices = {v, v, v};
    CQ3BspFace face;
    face.type = Q3_FACE_POLYGON;
    face.vertexCount = 3;
    d.faces = {face};
    // The first plane's file normal (0, 1, 0) becomes engine (0, 0, 1) and its distance 128
    // becomes 128 / 64 = 2; the second's -64 becomes -1.
    d.planes = {{{0, 1, 0}, 128}, {{1, 0, 0}, -64}};
    // One node on plane 0, with children -1 and -2, that is leaves 0 and 1.
    d.nodes = {{0, -1, -2}};
    CQ3BspLeaf a, b;
    a.mins[0] = -100; // truncates toward zero: -1
    a.mins[1] = 70;   // 1
    a.mins[2] = 130;  // 2
    a.maxs[0] = 127;
    a.maxs[1] = -127;
    a.maxs[2] = 64;
    d.leaves = {a, b};
    auto level = BuildBare(d);

    ASSERT_EQ(level->GetPlanes().size(), 2u);
    EXPECT_EQ(level->GetPlanes()[0].normal, CVector3(0, 0, 1));
    EXPECT_FLOAT_EQ(level->GetPlanes()[0].distance, 2.0f);
    EXPECT_FLOAT_EQ(level->GetPlanes()[1].distance, -1.0f);
    const CQ3BspLeaf &leaf = level->GetLeaves()[0];
    // Each bound is divided by 64 and truncated, then y and z are swapped. The mins -100, 70, 130
    // give -1, 1, 2 and then -1, 2, 1. The maxs 127, -127, 64 give 1, -1, 1 and then 1, 1, -1.
    EXPECT_EQ((std::vector<int32_t>{leaf.mins[0], leaf.mins[1], leaf.mins[2]}), (std::vector<int32_t>{-1, 2, 1}));
    EXPECT_EQ((std::vector<int32_t>{leaf.maxs[0], leaf.maxs[1], leaf.maxs[2]}), (std::vector<int32_t>{1, 1, -1}));

    CSubset *subset = FaceSubset(*level, 0);
    ASSERT_TRUE(subset);
    CVBuffer *vertices = subset->GetVertexBuffer();
    ASSERT_TRUE(vertices && vertices->Lock());
    EXPECT_EQ(vertices->GetVertexType(), VERTEX_COLOR_TEX2);
    // The file position (64, 128, 192) / 64 is (1, 2, 3), and the y and z swap gives (1, 3, 2).
    EXPECT_EQ(vertices->GetPosition(0), CVector3(1, 3, 2));
    EXPECT_EQ(vertices->GetColor(0), 0xFFFFFFFFu);
    // Both texture coordinate sets pass through unchanged: stage 0 holds the surface texture
    // coordinates, stage 1 the light map ones.
    EXPECT_EQ(vertices->GetTexCoord(0, 0), CVector2(0.25f, 0.5f));
    EXPECT_EQ(vertices->GetTexCoord(0, 1), CVector2(0.125f, 0.75f));
    vertices->Unlock();
    // This polygon has no mesh vertices, so it is drawn as a fan of its own vertices.
    EXPECT_EQ(subset->GetPrimitiveType(), PRIMITIVE_TRIANGLE_FAN);
    EXPECT_EQ(subset->GetCull(), CULL_CCW);
    EXPECT_EQ(subset->GetDrawMode(), DRAW_SOLID);
}

TEST(BspLevel, FacesKeepFileOrderAndEveryTypeHasItsFrameSet)
{
    const RoomsLevel rooms = MakeRoomsLevel();
    BspDescription d = rooms.description;
    CQ3BspFace billboard;
    billboard.type = Q3_FACE_BILLBOARD;
    billboard.texture = 99; // never used, so never checked
    d.faces.push_back(billboard);
    auto level = BuildBare(d);
    ASSERT_EQ(level->GetFacesCount(), int(d.faces.size()));
    // A billboard gets a frame set with no frames, which is why its texture index of 99 is never
    // checked.
    EXPECT_EQ(level->GetFace(level->GetFacesCount() - 1)->GetFramesCount(), 0);
    // A mesh face draws its mesh vertices as indexed triangles; a patch its tessellation, both sides.
    CSubset *mesh = FaceSubset(*level, rooms.meshFace);
    ASSERT_TRUE(mesh && mesh->GetIndexBuffer());
    EXPECT_EQ(mesh->GetPrimitiveType(), PRIMITIVE_TRIANGLE_LIST);
    // Six indices are the two triangles the rooms level's mesh vertices describe.
    EXPECT_EQ(mesh->GetIndexBuffer()->GetIndexCount(), 6);
    // A polygon with mesh vertices joins its vertices as they say; one without is a fan.
    CSubset *polygon = FaceSubset(*level, rooms.roomFaces[0][0]);
    ASSERT_TRUE(polygon && polygon->GetIndexBuffer());
    EXPECT_EQ(polygon->GetIndexBuffer()->GetIndexCount(), 6);
    EXPECT_EQ(polygon->GetCull(), CULL_CCW);
    CSubset *fan = FaceSubset(*level, rooms.roomFaces[2][1]);
    ASSERT_TRUE(fan);
    // A fan needs no index buffer; its vertices are drawn in order.
    EXPECT_EQ(fan->GetIndexBuffer(), nullptr);
    EXPECT_EQ(fan->GetPrimitiveType(), PRIMITIVE_TRIANGLE_FAN);
    CSubset *patch = FaceSubset(*level, rooms.patchFace);
    ASSERT_TRUE(patch && patch->GetIndexBuffer());
    // A patch can be seen from both sides, so it culls nothing, and its tessellation gives more
    // than the two triangles of a plain quad.
    EXPECT_EQ(patch->GetCull(), CULL_NONE);
    EXPECT_GT(patch->GetIndexBuffer()->GetIndexCount(), 6);
}

TEST(BspLevel, FindLeafWalksTheTreeWithPointsOnAPlaneInFront)
{
    // Points lying exactly on a splitting plane go to its front child. Engine x = 8 and 16 are
    // file x = 512 and 1024, the walls between the rooms.
    auto level = BuildBare(MakeRoomsLevel().description);
    struct Case {
        CVector3 point;
        int leaf;
    } cases[] = {
        {RoomMiddle(0), 0},
        {RoomMiddle(1), 1},
        {RoomMiddle(2), 2},
        {{8, 2, -4}, 1},      // on the plane x = 512: front
        {{16, 2, -4}, 2},     // on x = 1024
        {{7.999f, 2, -4}, 0},
        {{-100, 0, 0}, 0},
        {{100, 0, 0}, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(level->FindLeaf(c.point), c.leaf) << c.point.x;
    // A level with no nodes has no leaves, so every point gives -1.
    CBspLevel empty(nullptr);
    EXPECT_EQ(empty.FindLeaf({0, 0, 0}), -1);
}

TEST(BspLevel, ClusterVisibilityReadsTheRowOfTheEyesCluster)
{
    // IsClusterVisible(from, to) reads bit `to` of the row for cluster `from`. An eye cluster that
    // is unknown or past the data sees everything, while a target of -1 or past the data is never
    // seen.
    auto level = BuildBare(MakeRoomsLevel().description);
    struct Case {
        int from, to;
        bool visible;
    } cases[] = {
        {0, 0, true}, {0, 1, true}, {0, 2, false}, {1, 2, true}, {2, 0, false}, {2, 1, true},
        {-1, 2, true},  // unknown eye cluster sees everything
        {0, -1, false}, // nothing is seen in no cluster
        {3, 2, true},   // beyond the data: as unknown
        {0, 3, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(level->IsClusterVisible(c.from, c.to), c.visible) << c.from << " -> " << c.to;
    // Without visibility data everything is seen, even no cluster.
    level->SetVisibility(nullptr);
    EXPECT_TRUE(level->IsClusterVisible(0, 2));
    EXPECT_TRUE(level->IsClusterVisible(0, -1));
}

// Builds levels into the recording world. Messages are captured only while building, and the eye
// camera is set as observer so Render finds the eye's leaf and cluster from the camera's position.
class BspLevelRenderTest : public RecordingWorldTest {
protected:
    std::unique_ptr<CBspLevel> Load(const BspDescription &d, bool grouped)
    {
        std::string reason;
        CQ3BspFile file = Read(WriteBsp(d), &reason);
        EXPECT_TRUE(reason.empty()) << reason;
        CBspLevelOptions options;
        options.grouped = grouped;
        // The capture lives only for the build, so `messages` holds just what loading the level
        // reported.
        MessageCapture capture;
        auto level = BuildBspLevel(world.get(), file, "rooms.bsp", options);
        messages = capture.messages;
        level->SetObserver(&eye);
        return level;
    }
    int CountDraws() const
    {
        int draws = 0;
        for (const std::string &call : calls->Calls())
            draws += call.rfind("Draw", 0) == 0;
        return draws;
    }

    // The camera belongs to no world; tests move it with SetPosition before each Render.
    CCamera eye{nullptr};
    std::vector<std::string> messages;
};

TEST_F(BspLevelRenderTest, EachRoomDrawsWhatItsClusterSeesEachFaceOnce)
{
    const RoomsLevel rooms = MakeRoomsLevel();
    auto level = Load(rooms.description, false);
    struct Case {
        int room;
        std::initializer_list<int> seen;
    } cases[] = {{0, {0, 1}}, {1, {0, 1, 2}}, {2, {1, 2}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        eye.SetPosition(RoomMiddle(c.room));
        calls->Clear();
        level->Render();
        const std::set<int> expected = FacesOf(rooms, c.seen);
        EXPECT_EQ(DrawnFaces(*level), expected);
        EXPECT_EQ(level->GetDrawnFacesCount(), int(expected.size()));
        // One draw per face's frame set; the wall both rooms list is drawn once.
        EXPECT_EQ(CountDraws(), int(expected.size()));
        // Level geometry is already in world coordinates, so the world transform's translation
        // stays zero.
        EXPECT_EQ(Device().GetTransformValue(TransformState::World).m[3][0], 0.0f);
    }
}

TEST_F(BspLevelRenderTest, WithoutVisibilityDataEveryListedFaceIsDrawnOnce)
{
    RoomsLevel rooms = MakeRoomsLevel();
    rooms.description.hasVisibility = false;
    auto level = Load(rooms.description, false);
    eye.SetPosition(RoomMiddle(0));
    level->Render();
    // Without visibility data every face listed by any leaf is drawn, and each only once.
    EXPECT_EQ(DrawnFaces(*level), FacesOf(rooms, {0, 1, 2}));
    EXPECT_EQ(CountDraws(), int(FacesOf(rooms, {0, 1, 2}).size()));
    // renderAll draws every face in file order, listed by a leaf or not.
    level->renderAll = 1;
    calls->Clear();
    level->Render();
    EXPECT_EQ(level->GetDrawnFacesCount(), level->GetFacesCount());
    EXPECT_EQ(CountDraws(), level->GetFacesCount());
}

TEST_F(BspLevelRenderTest, GroupedDrawingDrawsTheSameFacesInFewerCalls)
{
    const RoomsLevel rooms = MakeRoomsLevel();
    auto level = Load(rooms.description, true);
    // Batches exist only when the level is built with options.grouped.
    ASSERT_TRUE(level->GetBatches());
    CBspLevelBatches *batches = level->GetBatches();
    struct Case {
        int room;
        std::initializer_list<int> seen;
    } cases[] = {{0, {0, 1}}, {1, {0, 1, 2}}, {2, {1, 2}}};
    int allCalls = 0, room0Calls = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        eye.SetPosition(RoomMiddle(c.room));
        calls->Clear();
        level->Render();
        EXPECT_EQ(DrawnFaces(*level), FacesOf(rooms, c.seen));
        // Every recorded draw is one of the batches' calls, and since there are fewer of them than
        // faces seen, faces share calls.
        EXPECT_EQ(CountDraws(), batches->GetDrawCalls());
        EXPECT_LT(batches->GetDrawCalls(), int(FacesOf(rooms, c.seen).size()));
        if (c.room == 1)
            allCalls = batches->GetDrawCalls();
        if (c.room == 0)
            room0Calls = batches->GetDrawCalls();
    }
    // Room 2 hidden from room 0: fewer calls than from room 1, which sees all.
    EXPECT_LT(room0Calls, allCalls);
    // Every triangle drawn comes from the level-wide buffers, indexed.
    for (const RecordedDraw &draw : Draws())
        EXPECT_TRUE(draw.indexed);
    // Room 1 sees everything: the triangles drawn are all of the level's triangles.
    eye.SetPosition(RoomMiddle(1));
    level->Render();
    // Each triangle takes three indices, so when room 1 sees everything, the triangles drawn cover
    // the whole level-wide index buffer.
    EXPECT_EQ(batches->GetDrawnTriangles() * 3, batches->GetIndexCount());
}

TEST_F(BspLevelRenderTest, GroupsAreDrawnNearestFirst)
{
    const RoomsLevel rooms = MakeRoomsLevel();
    auto level = Load(rooms.description, true);
    // The wall texture is missing, so a group's first stage is its light map, one per room.
    auto idOf = [&](int room) { return static_cast<CRecordingTexture *>(level->GetLightMap(room)->GetD3DTexture())->Id(); };
    for (int room : {0, 1, 2}) {
        SCOPED_TRACE(room);
        // Nearer the ceiling than the floor (room 2's floor has no light map).
        eye.SetPosition(RoomMiddle(room) + CVector3(0, 1, 0));
        const size_t before = Draws().size();
        level->Render();
        // At least two draws must follow, so the first one is compared against another group drawn
        // after it.
        ASSERT_GE(Draws().size(), before + 2);
        EXPECT_EQ(Draws()[before].textureId, idOf(room));
    }
}

TEST_F(BspLevelRenderTest, LeavesOutsideTheViewAreSkipped)
{
    const RoomsLevel rooms = MakeRoomsLevel();
    auto level = Load(rooms.description, true);
    eye.SetPosition(RoomMiddle(1));
    C3DDevice *device = world->GetDevice();
    // From room 1 looking along +x: room 0 is behind the eye.
    device->SetTransform(TransformState::View, CMatrix::LookAtLH(RoomMiddle(1), RoomMiddle(2), {0, 1, 0}));
    device->SetTransform(TransformState::Projection, CMatrix::PerspectiveFovLH(kPi / 4, 4.0f / 3.0f, 0.1f, 100.0f));
    level->Render();
    // Exactly one leaf is skipped by the view test; room 2 stays drawn because room 1's cluster
    // sees it.
    EXPECT_EQ(level->GetLeavesOutsideView(), 1);
    EXPECT_EQ(DrawnFaces(*level), FacesOf(rooms, {1, 2}));
    // Looking back along -x, room 2 is behind.
    device->SetTransform(TransformState::View, CMatrix::LookAtLH(RoomMiddle(1), RoomMiddle(0), {0, 1, 0}));
    level->Render();
    EXPECT_EQ(DrawnFaces(*level), FacesOf(rooms, {0, 1}));
    // Switched off, every leaf the cluster sees is drawn.
    level->SetFrustumSkipping(false);
    level->Render();
    EXPECT_EQ(level->GetLeavesOutsideView(), 0);
    EXPECT_EQ(DrawnFaces(*level), FacesOf(rooms, {0, 1, 2}));
}

TEST_F(BspLevelRenderTest, LightMapsAndTexturesFollowTheFaces)
{
    const RoomsLevel rooms = MakeRoomsLevel();
    auto level = Load(rooms.description, false);
    ASSERT_EQ(level->GetLightMapsCount(), 3);
    for (int k = 0; k < 3; ++k) {
        CTexture *lightMap = level->GetLightMap(k);
        ASSERT_TRUE(lightMap && lightMap->GetD3DTexture());
        // Light maps made from memory all carry this one name, and the textures manager can find a
        // texture under it.
        EXPECT_EQ(lightMap->GetName(), "GENERATED FROM MEMORY");
        EXPECT_EQ(world->GetTexturesManager()->FindByName("GENERATED FROM MEMORY") != nullptr, true);
        ASSERT_TRUE(lightMap->Lock());
        const uint32_t expected = Q3LightMapTexel(kRoomLight[k][0], kRoomLight[k][1], kRoomLight[k][2]);
        EXPECT_EQ(lightMap->GetBits()[0], expected);
        // The pitch is in bytes, so dividing by 4 counts 32-bit texels. Texel 0 and texel (127,
        // 127) hold the same brightened room colour, checking both ends of the light map.
        EXPECT_EQ(lightMap->GetBits()[127 + 127 * size_t(lightMap->GetPitch() / 4)], expected);
        lightMap->Unlock();
    }
    // "textures/rooms/wall" has no file: one message for the level, and no box per texture.
    ASSERT_EQ(messages.size(), 1u);
    // The single message names the level file and the number of textures missing, rather than one
    // message per texture.
    EXPECT_NE(messages[0].find("rooms.bsp"), std::string::npos);
    EXPECT_NE(messages[0].find("1 texture"), std::string::npos);
    struct Case {
        const char *name;
        int face;
        CTexture *lightMap;
    } cases[] = {
        {"noshader face keeps its light map", rooms.noshaderFace, level->GetLightMap(0)},
        {"light map -1", rooms.unlitFace, nullptr},
        {"room 1 mesh", rooms.meshFace, level->GetLightMap(1)},
        {"room 1 patch", rooms.patchFace, level->GetLightMap(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CSubset *subset = FaceSubset(*level, c.face);
        ASSERT_TRUE(subset);
        // The wall image is missing, so no face has a colour texture; the diffuse slot holds the
        // face's light map, or null for light map -1.
        EXPECT_EQ(subset->GetMaterial()->GetColorTexture(), nullptr);
        EXPECT_EQ(subset->GetMaterial()->GetDiffuseTexture(), c.lightMap);
    }
}

TEST(BspLevel, LightMapTexelsAreBrightenedKeepingTheirHue)
{
    struct Case {
        uint8_t in[3];
        uint32_t out;
    } cases[] = {
        {{0, 0, 0}, 0xFF000000u},
        {{10, 20, 30}, 0xFF285078u},         // four times over: 40, 80, 120
        {{63, 1, 0}, 0xFFFC0400u},           // 252 stays below the limit
        {{240, 160, 80}, 0xFFFFAA55u},       // 960, 640, 320 scaled to 255, 170, 85: still orange
        {{255, 255, 255}, 0xFFFFFFFFu},
        {{100, 0, 200}, 0xFF7F00FFu},        // 400, 0, 800 scaled to 127, 0, 255
    };
    // Each channel is multiplied by four; when the largest result passes 255, all three are scaled
    // by 255 over that largest, which keeps their ratios. For example 100, 0, 200 gives 400, 0,
    // 800, and 400 × 255 / 800 = 127.5 comes out as 127, so fractions are dropped. Alpha is 0xFF
    // in every case.
    for (const Case &c : cases)
        EXPECT_EQ(Q3LightMapTexel(c.in[0], c.in[1], c.in[2]), c.out) << int(c.in[0]) << "," << int(c.in[1]) << ","
                                                                     << int(c.in[2]);
}

TEST_F(BspLevelRenderTest, TextureSwitchesReachEveryFace)
{
    auto level = Load(MakeRoomsLevel().description, true);
    // Gathers the on or off flag of every face's material into a set, so a set with a single
    // member means all faces agree.
    auto flags = [&](bool color) {
        std::set<int> seen;
        for (int i = 0; i < level->GetFacesCount(); ++i)
            if (CSubset *subset = FaceSubset(*level, i))
                seen.insert(color ? subset->GetMaterial()->IsColorTextureOn() : subset->GetMaterial()->IsDiffuseTextureOn());
        return seen;
    };
    level->DisableColorTextures();
    // Turning colour textures off leaves the light maps on.
    EXPECT_EQ(flags(true), std::set<int>{0});
    EXPECT_EQ(flags(false), std::set<int>{1});
    level->DisableLightMaps();
    EXPECT_EQ(flags(false), std::set<int>{0});
    // Grouped drawing binds no texture at all now.
    eye.SetPosition(RoomMiddle(1));
    calls->Clear();
    level->Render();
    // A texture id of 0 means no texture was bound for the draw.
    for (const RecordedDraw &draw : Draws())
        EXPECT_EQ(draw.textureId, 0u);
    level->EnableColorTextures();
    level->EnableLightMaps();
    EXPECT_EQ(flags(true), std::set<int>{1});
    EXPECT_EQ(flags(false), std::set<int>{1});
    calls->Clear();
    level->Render();
    bool textured = false;
    for (const RecordedDraw &draw : Draws())
        textured = textured || draw.textureId != 0;
    EXPECT_TRUE(textured);
}

TEST_F(BspLevelRenderTest, EmptyLevelDrawsNothing)
{
    // A level with a world but nothing loaded must let InitVisibility, Render and Update run with
    // no draw and no face counted.
    CBspLevel level(world.get());
    level.InitVisibility();
    level.Render();
    level.Update();
    EXPECT_EQ(CountDraws(), 0);
    EXPECT_EQ(level.GetDrawnFacesCount(), 0);
}

// Sprites and buttons drawn after a level set neither culling nor the second stage.
TEST_F(BspLevelRenderTest, DrawingLeavesTheDeviceDefaultsForWhatComesAfter)
{
    const RoomsLevel rooms = MakeRoomsLevel();
    // Per-face and grouped drawing each have to restore the device state, so both paths are
    // checked.
    for (bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "grouped" : "per face");
        auto level = Load(rooms.description, grouped);
        eye.SetPosition(RoomMiddle(1));
        calls->Clear();
        level->Render();
        ASSERT_GT(CountDraws(), 0);
        EXPECT_NE(calls->CallsStartingWith("SetRenderState(CullMode, 1)").size(), 0u); // the patch is two-sided
        // Only the last call of each kind matters, since that is what later drawing inherits;
        // earlier calls may change the state while the level draws.
        const std::vector<std::string> culls = calls->CallsStartingWith("SetRenderState(CullMode");
        EXPECT_EQ(culls.back(), "SetRenderState(CullMode, 3)");
        const std::vector<std::string> textures = calls->CallsStartingWith("SetTexture(1,");
        ASSERT_FALSE(textures.empty());
        EXPECT_EQ(textures.back(), "SetTexture(1, null)");
        const std::vector<std::string> stages = calls->CallsStartingWith("SetTextureStageState(1, ColorOp");
        ASSERT_FALSE(stages.empty());
        EXPECT_EQ(stages.back(), "SetTextureStageState(1, ColorOp, 1)");
    }
}

TEST(BspLevel, DumpWritesCountsOfThePart)
{
    TempDir dir;
    auto level = BuildBare(MakeRoomsLevel().description);
    {
        CLog log(dir.Path("level.log").c_str());
        level->Dump(&log);
    }
    // The dump lists the plane, node and leaf counts and the length of the leaf face list as
    // written in the description.
    EXPECT_EQ(ReadFile(dir.Path("level.log")),
              "Planes\nCount  = 2\nNodes\nCount  = 2\nLeaves\nLeaves Count = 3\nLeaves Faces Count = " +
                  std::to_string(MakeRoomsLevel().description.leafFaces.size()) + "\n");
}

TEST(BspLevel, FilesThatAreMissingOrDamagedGiveEmptyLevels)
{
    TempDir dir;
    {
        MessageCapture capture;
        // A missing file gives an empty level and no message, unlike a damaged file.
        auto level = LoadBspLevelFile(nullptr, dir.Path("none.bsp"));
        EXPECT_EQ(level->GetFacesCount(), 0);
        EXPECT_TRUE(capture.messages.empty());
    }
    std::vector<uint8_t> bytes = WriteBsp(MakeRoomsLevel().description);
    // Offset 4 holds the version; 47 makes the reader refuse the level, and the one message names
    // the file and the expected version 46.
    PutI32At(bytes, 4, 47);
    WriteFile(dir.Path("old.bsp"), std::string(bytes.begin(), bytes.end()));
    MessageCapture capture;
    auto level = LoadBspLevelFile(nullptr, dir.Path("old.bsp"));
    EXPECT_EQ(level->GetFacesCount(), 0);
    EXPECT_TRUE(level->GetPlanes().empty());
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_NE(capture.messages[0].find(dir.Path("old.bsp")), std::string::npos);
    EXPECT_NE(capture.messages[0].find("version 46"), std::string::npos);
}

TEST(Q3Patch, TessellationHitsTheCornersAndCountsItsVertices)
{
    // A 5 × 3 control grid is two 3 × 3 Bézier pieces sharing their middle column; the heights
    // vary so the corner check cannot pass by chance.
    std::vector<CBspDrawVertex> controls(15);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) {
            CBspDrawVertex &v = controls[size_t(r * 5 + c)];
            v.position = CVector3(float(c) * 0.7f, float((r * 7 + c * 3) % 5) * 0.3f, float(r) * 1.3f);
            v.s = float(c) * 0.25f;
            v.lt = float(r) * 0.5f;
        }
    struct Case {
        int across, down;
        size_t vertices, indices;
    } cases[] = {{1, 1, 2 * 4, 2 * 6}, {2, 2, 2 * 9, 2 * 24}, {8, 8, 2 * 81, 2 * 384}, {3, 1, 2 * 8, 2 * 18}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.across << " x " << c.down);
        CBspFaceMesh mesh;
        ASSERT_TRUE(TessellateQ3Patch(controls, 5, 3, c.across, c.down, mesh));
        EXPECT_EQ(mesh.vertices.size(), c.vertices);
        EXPECT_EQ(mesh.indices.size(), c.indices);
        const size_t columns = size_t(c.across) + 1, rows = size_t(c.down) + 1;
        // Corners of both pieces are their control points exactly.
        for (int piece = 0; piece < 2; ++piece) {
            // The pieces' vertices lie one after another, piece 0 first, each as rows of `columns`
            // vertices.
            const size_t base = size_t(piece) * columns * rows;
            const CBspDrawVertex *corners[4] = {&mesh.vertices[base], &mesh.vertices[base + columns - 1],
                                                &mesh.vertices[base + columns * (rows - 1)],
                                                &mesh.vertices[base + columns * rows - 1]};
            // Piece p's corners are control columns 2p and 2p + 2 in rows 0 and 2; row 2 starts at
            // control index 10.
            const CBspDrawVertex *controlsAt[4] = {&controls[size_t(2 * piece)], &controls[size_t(2 * piece + 2)],
                                                   &controls[size_t(10 + 2 * piece)], &controls[size_t(12 + 2 * piece)]};
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(corners[k]->position, controlsAt[k]->position) << piece << "/" << k;
                EXPECT_EQ(corners[k]->s, controlsAt[k]->s);
                EXPECT_EQ(corners[k]->lt, controlsAt[k]->lt);
            }
        }
        for (uint32_t index : mesh.indices)
            EXPECT_LT(index, mesh.vertices.size());
    }
    // The middle of a piece is the Bézier surface's, not a control point's.
    CBspFaceMesh mesh;
    ASSERT_TRUE(TessellateQ3Patch(controls, 5, 3, 2, mesh));
    // Vertex 4 is the middle of piece 0's 3 × 3 grid. At u = 1/2 the Bézier weights are 1/4, 1/2,
    // 1/4 on control x values 0, 0.7 and 1.4, which gives 0.7.
    const float expected = 0.25f * 0.7f * 0 + 0.5f * 0.7f + 0.25f * 1.4f;
    EXPECT_FLOAT_EQ(mesh.vertices[4].position.x, expected);

    // Each size is either even, below three, or asks for more control points than the 15 given (5
    // × 5 needs 25). Refusal leaves the mesh untouched and empty.
    for (auto size : {std::pair{2, 3}, std::pair{3, 4}, std::pair{1, 1}, std::pair{5, 5}}) {
        CBspFaceMesh refused;
        EXPECT_FALSE(TessellateQ3Patch(controls, size.first, size.second, 4, refused));
        EXPECT_TRUE(refused.vertices.empty());
    }
}

TEST(Q3Patch, LevelOfDetailFollowsTheBendOfEachDirection)
{
    // A 3 x 3 patch `size` units square whose middle column is lifted by `lift`: it bends across
    // (along its rows) and runs straight down.
    auto lifted = [](float size, float lift) {
        std::vector<CBspDrawVertex> controls(9);
        for (int i = 0; i < 9; ++i)
            controls[size_t(i)].position =
                CVector3(float(i % 3) * size / 2, i % 3 == 1 ? lift : 0.0f, float(i / 3) * size / 2);
        return controls;
    };
    struct Case {
        const char *name;
        float size, lift;
        int across, down;
    } cases[] = {
        {"flat, however large", 100.0f, 0.0f, 1, 1},
        // The chord strays lift / 2; n steps bring that under 1/16 when n² >= 8 lift.
        {"slight bend", 8.0f, 0.5f, 2, 1},
        {"arch", 8.0f, 2.0f, 4, 1},
        {"tight bend", 1.0f, 2.0f, 4, 1},
        {"deep bend stops at the most", 8.0f, 100.0f, kQ3PatchMaxLevel, 1},
        {"unbounded", 8.0f, std::numeric_limits<float>::infinity(), kQ3PatchMaxLevel, kQ3PatchMaxLevel},
    };
    // By the rule above, a lift of 0.5 needs n² ≥ 4, so n = 2. A lift of 2 needs n² ≥ 16, so n =
    // 4, whatever the patch's size. A lift of 100 would need n² ≥ 800 and is held at
    // kQ3PatchMaxLevel.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CQ3PatchLevels levels = Q3PatchLevels(lifted(c.size, c.lift), 3, 3);
        EXPECT_EQ(levels.across, c.across);
        EXPECT_EQ(levels.down, c.down);
    }
    // Turned a quarter (rows and columns swapped), the bend is down.
    std::vector<CBspDrawVertex> turned = lifted(8.0f, 2.0f);
    // Swapping entries across the diagonal turns rows into columns, so the lifted column becomes a
    // lifted row and the bend moves to the down direction.
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
            std::swap(turned[size_t(r * 3 + c)], turned[size_t(c * 3 + r)]);
    const CQ3PatchLevels levels = Q3PatchLevels(turned, 3, 3);
    // The swap moves the lift from across to down: the same arch that gave 4 across now gives 4
    // down and 1 across.
    EXPECT_EQ(levels.across, 1);
    EXPECT_EQ(levels.down, 4);
    // Drawn at the levels chosen, the surface stays within the tolerance of the curve: between two
    // drawn points of the arch's edge, the curve (height 4 u (1 - u)) strays at most that far.
    const int steps = Q3PatchLevels(lifted(8.0f, 2.0f), 3, 3).across;
    CBspFaceMesh mesh;
    ASSERT_TRUE(TessellateQ3Patch(lifted(8.0f, 2.0f), 3, 3, steps, 1, mesh));
    float worst = 0;
    for (int k = 0; k < steps; ++k) {
        const float u = (float(k) + 0.5f) / float(steps);
        const float drawn = (mesh.vertices[size_t(k)].position.y + mesh.vertices[size_t(k + 1)].position.y) / 2;
        worst = std::max(worst, std::fabs(4 * u * (1 - u) - drawn));
    }
    // A positive worst error shows the drawn surface really is made of straight pieces, while the
    // upper bound shows the chosen level keeps it within tolerance.
    EXPECT_GT(worst, 0.0f);
    EXPECT_LE(worst, kQ3PatchTolerance + 1e-5f);
}

TEST(BspLevel, WorldLoadsFromTheMapsDirectoryWithItsObserver)
{
    ScratchWorld scratch;
    const RoomsLevel rooms = MakeRoomsLevel();
    const std::vector<uint8_t> bytes = WriteBsp(rooms.description);
    std::filesystem::create_directories(scratch.Dir().Path("maps/q3"));
    std::filesystem::create_directories(scratch.Dir().Path("images/rooms"));
    WriteBmp(scratch.Dir().Path("images/rooms/wall.bmp"), CImage(4, 4, 0xFFFFFFFF));
    scratch.Write("maps/q3/rooms.bsp", std::string(bytes.begin(), bytes.end()));
    MessageCapture capture;
    // The whole name is kept: the level lies in a folder of the maps directory.
    std::unique_ptr<CBspLevel> level = scratch.World()->LoadBspLevel("q3/rooms.bsp");
    EXPECT_TRUE(capture.messages.empty());
    ASSERT_EQ(level->GetFacesCount(), int(rooms.description.faces.size()));
    // The world's loader hands the level the world's own observer, so it renders from wherever the
    // world's observer stands.
    EXPECT_EQ(level->GetObserver(), scratch.World()->GetObserver());
    CTexture *wall = FaceSubset(*level, 0)->GetMaterial()->GetColorTexture();
    ASSERT_TRUE(wall);
    // The level's texture name comes back resolved by the world as a texture resource, so the
    // found image is the one under images/rooms.
    EXPECT_EQ(wall->GetName().Str(), scratch.World()->ResolvePath("ROOMS\\WALL", kResTexture, false));
    // The face named "noshader" gets no colour texture, though it keeps its light map.
    EXPECT_EQ(FaceSubset(*level, rooms.noshaderFace)->GetMaterial()->GetColorTexture(), nullptr);
    // Moving the world's observer into room 2 changes what Render picks, because the level shares
    // that observer.
    scratch.World()->SetObserverPosition(RoomMiddle(2));
    level->Render();
    EXPECT_EQ(DrawnFaces(*level), FacesOf(rooms, {1, 2}));
    // A missing level still gives a level object, with no faces.
    EXPECT_EQ(scratch.World()->LoadBspLevel(std::string("missing.bsp"))->GetFacesCount(), 0);
}

// A level named without folder or extension is found in a .pk3 of the data directory, with its
// textures from the archive's "textures" folder (no extension: .jpg is tried), and the observer
// starts where the level's entities put a player.
TEST(BspLevel, WorldFindsALevelAndItsTexturesInsideAnArchive)
{
    ScratchWorld scratch;
    RoomsLevel rooms = MakeRoomsLevel();
    // A model's skin is named from the archive's root, not from its "textures" folder.
    rooms.description.textures.push_back({"models/statue/skin", 0, 1});
    rooms.description.faces[1].texture = int32_t(rooms.description.textures.size() - 1);
    const std::vector<uint8_t> bytes = WriteBsp(rooms.description);
    WriteJpeg(scratch.Dir().Path("wall.jpg"), CImage(8, 8, 0xFFFFFFFF));
    // The skin's 16-pixel width tells it apart from the 8-pixel wall, so each face's texture is
    // known to come from its own path.
    WriteJpeg(scratch.Dir().Path("skin.jpg"), CImage(16, 16, 0xFF808080));
    scratch.Write("pak0.pk3", MakeStoredZip({{"maps/rooms.bsp", std::string(bytes.begin(), bytes.end())},
                                             {"textures/rooms/wall.jpg", ReadFile(scratch.Dir().Path("wall.jpg"))},
                                             {"models/statue/skin.jpg", ReadFile(scratch.Dir().Path("skin.jpg"))}}));
    // A file that is not an archive is passed over, so exactly one archive is mounted.
    scratch.Write("notes.txt", "not an archive");
    ASSERT_EQ(GetResourceDirs()->MountArchives(), 1);
    MessageCapture capture;
    std::unique_ptr<CBspLevel> level = scratch.World()->LoadBspLevel("rooms");
    EXPECT_TRUE(capture.messages.empty());
    ASSERT_EQ(level->GetFacesCount(), int(rooms.description.faces.size()));
    CTexture *wall = FaceSubset(*level, 0)->GetMaterial()->GetColorTexture();
    ASSERT_TRUE(wall && wall->GetD3DTexture());
    EXPECT_EQ(wall->GetWidth(), 8u);
    CTexture *skin = FaceSubset(*level, 1)->GetMaterial()->GetColorTexture();
    ASSERT_TRUE(skin && skin->GetD3DTexture());
    EXPECT_EQ(skin->GetWidth(), 16u);
    ASSERT_TRUE(level->HasStart());
    // Loading placed the observer at the level's start position and rotation, which lies inside
    // room 0's leaf.
    EXPECT_EQ(scratch.World()->GetObserverPosition().x, level->GetStartPosition().x);
    EXPECT_EQ(scratch.World()->GetObserverRotation().y, level->GetStartRotation().y);
    EXPECT_EQ(level->FindLeaf(scratch.World()->GetObserverPosition()), 0);
}

// Extracts the 8-bit channel at `shift` from a packed ARGB value: 16 for red, 8 for green, 0 for
// blue.
uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// Drawn on OpenGL (offscreen), seen from the middle of room 0.
TEST(BspLevelPixels, FirstRoomShowsLightMappedWallsAndHiddenRoomsAreNotDrawn)
{
    ScratchWorld scratch(true);
    CWorld *world = scratch.World();
    C3DDevice *device = world->GetDevice();
    ASSERT_TRUE(device && device->IsCreated());
    const std::vector<uint8_t> bytes = WriteBsp(MakeRoomsLevel().description);
    std::filesystem::create_directories(scratch.Dir().Path("maps"));
    std::filesystem::create_directories(scratch.Dir().Path("images/rooms"));
    WriteBmp(scratch.Dir().Path("images/rooms/wall.bmp"), CImage(4, 4, 0xFFFFFFFF));
    scratch.Write("maps/rooms.bsp", std::string(bytes.begin(), bytes.end()));
    std::unique_ptr<CBspLevel> level = world->LoadBspLevel("rooms.bsp");
    ASSERT_TRUE(level->GetBatches());
    world->SetObserverPosition(RoomMiddle(0));

    auto draw = [&](const CVector3 &towards) {
        device->Clear(0xFF000000, 1.0f);
        device->BeginScene();
        // Depth testing with Less makes nearer walls cover farther ones. With lighting off, the
        // colour is only the texture times the light map.
        device->SetRenderState(RenderState::ZEnable, 1);
        device->SetRenderState(RenderState::ZFunc, uint32_t(CompareFunc::Less));
        device->SetRenderState(RenderState::Lighting, 0);
        device->SetTransform(TransformState::View, CMatrix::LookAtLH(RoomMiddle(0), RoomMiddle(0) + towards, {0, 1, 0}));
        device->SetTransform(TransformState::Projection,
                             CMatrix::PerspectiveFovLH(kPi / 4, 800.0f / 600.0f, 0.1f, 100.0f));
        level->Render();
        device->EndScene();
        CImage frame;
        EXPECT_EQ(device->GetDevice()->ReadBackBuffer(frame), Result::Ok);
        return frame;
    };
    // The wall at x = 0 fills the view: the white texture times room 0's light map (240, 160, 80)
    // brightened four times with its hue kept: 255, 170, 85, not white.
    const int lit[3] = {255, 170, 85};
    for (const CVector3 &towards : {CVector3(-1, 0, 0), CVector3(1, 0, 0), CVector3(0, 0, 1)}) {
        SCOPED_TRACE(towards.x + 2 * towards.z);
        const CImage frame = draw(towards);
        ASSERT_EQ(frame.Width(), 800u);
        // The centre and two points near opposite corners all have to show the lit colour, so the
        // wall fills the whole view.
        for (auto [x, y] : {std::pair{400u, 300u}, std::pair{100u, 100u}, std::pair{700u, 500u}}) {
            const uint32_t pixel = frame.At(x, y);
            EXPECT_NEAR(int(Channel(pixel, 16)), lit[0], 3) << x << "," << y;
            EXPECT_NEAR(int(Channel(pixel, 8)), lit[1], 3) << x << "," << y;
            EXPECT_NEAR(int(Channel(pixel, 0)), lit[2], 3) << x << "," << y;
        }
    }
    // Looking along the rooms: room 2 lies in the view but room 0's cluster does not see it.
    draw(CVector3(1, 0, 0));
    // These counts are taken with room 0's cluster deciding what is drawn, so they can be compared
    // with drawing everything.
    const int seen = level->GetBatches()->GetDrawCalls();
    const int seenTriangles = level->GetBatches()->GetDrawnTriangles();
    // Without visibility data every leaf in view is drawn, so calls and triangles both grow.
    level->SetVisibility(nullptr);
    const CImage unculled = draw(CVector3(1, 0, 0));
    EXPECT_LT(seen, level->GetBatches()->GetDrawCalls());
    EXPECT_LT(seenTriangles, level->GetBatches()->GetDrawnTriangles());
    // The picture is the same: the wall between the rooms hides what was left out.
    EXPECT_NEAR(int(Channel(unculled.At(400, 300), 8)), lit[1], 3);
}

// The fuzz corpus holds what the writer makes; QIM_UPDATE_BSP_SEEDS=1 writes it anew.
TEST(BspLevel, FuzzSeedsAreTheWritersLevels)
{
    // The corpus directory lies beside the test data directory, one level up, under
    // fuzz/corpus/bsp.
    const std::string corpus = std::string(QIM_TEST_DATA) + "/../fuzz/corpus/bsp/";
    const bool update = std::getenv("QIM_UPDATE_BSP_SEEDS") != nullptr;
    for (const auto &[name, bytes] : BspSeedFiles()) {
        SCOPED_TRACE(name);
        const std::string text(bytes.begin(), bytes.end());
        if (update)
            WriteFile(corpus + name, text);
        // Comparing with == inside EXPECT_TRUE keeps the binary level out of the failure message.
        EXPECT_TRUE(ReadFile(corpus + name) == text);
        std::string reason;
        const CQ3BspFile file = Read(bytes, &reason);
        // Every seed must also read without a reason, so the fuzzer starts from levels the reader
        // accepts.
        EXPECT_TRUE(reason.empty()) << reason;
    }
}

} // namespace
