// Map scenes: the world mesh per texture, portals, light markers, textures from the images
// directory, the world's LoadMap, the dump, and a textured room drawn by OpenGL.
#include "authoring/qim_hammer_writer.h"
#include "frame/qim_texture.h"
#include "geometry/qim_meshframe.h"
#include "hammer_test_support.h"
#include "importers/hammer/qim_hammer_build.h"
#include "presentation/qim_world.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_camera.h"
#include "world3d/qim_scene.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An uncompressed 32-bit TGA of one colour, rows from the top.
std::string SolidTga(int width, int height, uint32_t argb)
{
    // An 18-byte TGA header. Type 2 means uncompressed true colour, width and height are
    // little-endian 16-bit values, there are 32 bits per pixel, and descriptor 0x28 means 8 alpha
    // bits with rows starting at the top.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = char(width & 0xFF);
    bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xFF);
    bytes[15] = char(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;
    // Each pixel is written low byte first, so ARGB is stored as blue, green, red, alpha.
    for (int i = 0; i < width * height; ++i)
        for (int shift : {0, 8, 16, 24})
            bytes += char((argb >> shift) & 0xFF);
    return bytes;
}

// Returns null when the shape's mesh is not a CAnimFrames, which the callers assert on.
CAnimFrames *FramesOf(const CObject3D *shape) { return dynamic_cast<CAnimFrames *>(shape->GetMesh()); }

// A plain light, a red omni light at map (64 0 128) and a spot light at map (0 32 0). The plain
// light makes no shape.
const char *kEntities = "{\n\"classname\" \"light\"\n\"origin\" \"0 0 0\"\n}\n"
                        "{\n\"classname\" \"light_omni\"\n\"origin\" \"64 0 128\"\n\"color\" \"255 0 0\"\n}\n"
                        "{\n\"classname\" \"light_spot\"\n\"origin\" \"0 32 0\"\n}\n";

TEST(HammerScene, WorldPortalsAndLightsBecomeShapes)
{
    // Only the first face of the cube is renamed NULL; the second brush is textured "null"
    // throughout.
    std::string cube = CubeFaces("a");
    cube.replace(cube.find(" a "), 3, " NULL ");
    const std::string nulls = CubeFaces("null", 400);
    const std::string portal = "{\n\"classname\" \"portal\"\n{\n" + CubeFaces("glass") + "}\n}\n";
    const std::string text = WorldOf("{\n" + cube + "}\n{\n" + nulls + "}\n") + kEntities + portal;

    auto map = ReadMapText(text);
    // Process runs before building the scene; without a world it has no images directory to
    // search.
    map->Process(nullptr);
    const std::unique_ptr<CScene> scene = BuildHammerScene(nullptr, *map);
    // The world, the portal, the omni light and the spot light; the plain "light" makes nothing.
    ASSERT_EQ(scene->GetShapesCount(), 4);
    EXPECT_EQ(map->GetOtherEntities().size(), 1u);

    CAnimFrames *world = FramesOf(scene->GetShape(0));
    ASSERT_TRUE(world);
    ASSERT_EQ(world->GetFramesCount(), 1);
    // Faces textured "NULL" or "null" add no triangles: one subset, five quads.
    CMeshFrame *frame = world->GetFrame(0);
    ASSERT_EQ(frame->GetSubsetsCount(), 1);
    CSubset *subset = frame->GetSubset(0);
    // Five visible quads times two triangles times three vertices gives 30 vertices.
    EXPECT_EQ(subset->GetVertexBuffer()->GetVertexCount(), 5 * 2 * 3);
    EXPECT_EQ(subset->GetVertexBuffer()->GetVertexType(), VERTEX_TEX1);
    EXPECT_EQ(subset->GetPrimitiveType(), PRIMITIVE_TRIANGLE_LIST);
    EXPECT_EQ(subset->GetDrawMode(), DRAW_SOLID);
    EXPECT_EQ(subset->GetCull(), CULL_CCW);
    // The face count covers both brushes (12), while triangles count only the five drawn quads
    // (10).
    const CHammerMeshCounts counts = CountHammerMesh(*map->GetWorldEntity());
    EXPECT_EQ(counts.faces, 12);
    EXPECT_EQ(counts.triangles, 10);
    // The vertices are the faces' fans with their texture coordinates.
    CVBuffer *vertices = subset->GetVertexBuffer();
    ASSERT_TRUE(vertices->Lock());
    for (int i = 0; i < vertices->GetVertexCount(); ++i) {
        const CVector3 p = vertices->GetPosition(i);
        // The cube's corners are (±1.92, ±0.48, ±1.92), so every vertex being a corner means this
        // sum is 4.32.
        EXPECT_NEAR(std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z), 1.92f + 0.48f + 1.92f, 1e-4f) << i;
    }
    vertices->Unlock();

    CAnimFrames *portalMesh = FramesOf(scene->GetShape(1));
    ASSERT_TRUE(portalMesh && portalMesh->GetFrame(0)->GetSubsetsCount() == 1);
    CSubset *outline = portalMesh->GetFrame(0)->GetSubset(0);
    EXPECT_EQ(outline->GetDrawMode(), DRAW_WIREFRAME);
    // The portal shows as the edges of its six square faces, never as the diagonals of triangle
    // fans across them (the lines that crossed the demo's doorway): every line of the cube's
    // outline runs along one axis.
    EXPECT_EQ(outline->GetPrimitiveType(), PRIMITIVE_LINE_LIST);
    CVBuffer *lines = outline->GetVertexBuffer();
    // Each of the six faces lists its own four edges at two endpoints each, so shared edges appear
    // twice: 48 vertices.
    ASSERT_EQ(lines->GetVertexCount(), 6 * 4 * 2);
    ASSERT_TRUE(lines->Lock());
    for (int i = 0; i < lines->GetVertexCount(); i += 2) {
        const CVector3 a = lines->GetPosition(i), b = lines->GetPosition(i + 1);
        // The number of axes along which a line's endpoints differ; a fan diagonal would differ
        // along two.
        const int axes = (std::fabs(a.x - b.x) > 1e-4f) + (std::fabs(a.y - b.y) > 1e-4f) + (std::fabs(a.z - b.z) > 1e-4f);
        EXPECT_EQ(axes, 1) << "line " << i / 2;
    }
    lines->Unlock();

    CObject3D *omni = scene->GetShape(2);
    const CVector3 at = omni->GetPosition();
    // Map origin (64 0 128) becomes (1.92, 3.84, 0) after the y and z swap and the 0.03 scale.
    EXPECT_NEAR(at.x, 1.92f, 1e-5f);
    EXPECT_NEAR(at.y, 3.84f, 1e-5f);
    EXPECT_NEAR(at.z, 0, 1e-5f);
    ASSERT_TRUE(FramesOf(omni));
    EXPECT_EQ(FramesOf(omni)->GetName(), "SPHERE [GENERATED]");
    CVBuffer *sphere = FramesOf(omni)->GetFrame(0)->GetSubset(0)->GetVertexBuffer();
    ASSERT_TRUE(sphere->Lock());
    // The colour "255 0 0" becomes opaque red in ARGB.
    EXPECT_EQ(sphere->GetColor(0), 0xFFFF0000u);
    sphere->Unlock();
    CObject3D *spot = scene->GetShape(3);
    EXPECT_EQ(FramesOf(spot)->GetFrame(0)->GetName(), "CYLINDER");
    // Map y 32 becomes engine z 0.96.
    EXPECT_NEAR(spot->GetPosition().z, 0.96f, 1e-5f);
}

TEST(HammerScene, AMapWithoutWorldGivesTheLightsAlone)
{
    auto map = ReadMapText(kEntities);
    map->Process(nullptr);
    const std::unique_ptr<CScene> scene = BuildHammerScene(nullptr, *map);
    // Without a world only the omni and spot lights make shapes; empty text makes none.
    EXPECT_EQ(scene->GetShapesCount(), 2);
    const std::unique_ptr<CScene> empty = BuildHammerScene(nullptr, *ReadMapText(""));
    EXPECT_EQ(empty->GetShapesCount(), 0);
}

TEST(HammerScene, TexturesComeFromTheImagesDirectoryAndAMissingOneCountsAs64)
{
    ScratchWorld scratch;
    MessageCapture capture;
    // A 32 by 16 image exists only for "brick"; "gone" has no file.
    scratch.Write("images/brick.tga", SolidTga(32, 16, 0xFFC04020));
    CHammerMap map;
    const std::string text = WorldOf("{\n" + CubeFaces("brick") + "}\n{\n" + CubeFaces("gone", 400) + "}\n");
    CHammerReader(map, nullptr).Read(text.data(), text.size());
    map.Process(scratch.World());
    const CHammerEntity *world = map.GetWorldEntity();
    ASSERT_TRUE(world->GetTexture(0));
    EXPECT_EQ(world->GetTexture(0)->GetWidth(), 32u);
    const CHammerFace *brick = world->GetBrush(0)->GetFace(3);
    EXPECT_EQ(brick->textureWidth, 32);
    EXPECT_EQ(brick->textureHeight, 16);
    const CHammerFace *gone = world->GetBrush(1)->GetFace(3);
    // A missing image counts as 64 by 64, so texture coordinates still divide by a nonzero size.
    EXPECT_EQ(gone->textureWidth, 64);
    EXPECT_EQ(gone->textureHeight, 64);
    // u = x / width and v = -y / height in map units on the top face: finite for both.
    for (int v = 0; v < 4; ++v) {
        const CPolyVertex a = brick->polygon.GetVertex(v), b = gone->polygon.GetVertex(v);
        // With width 32, u = x / (32 * 0.03).
        EXPECT_NEAR(a.uv.x, a.position.x / (32 * kHammerScale), 1e-4f);
        EXPECT_NEAR(a.uv.y, -a.position.z / (16 * kHammerScale), 1e-4f);
        EXPECT_NEAR(b.uv.y, -b.position.z / (64 * kHammerScale), 1e-4f);
    }

    const std::unique_ptr<CScene> scene = BuildHammerScene(scratch.World(), map);
    CMeshFrame *frame = FramesOf(scene->GetShape(0))->GetFrame(0);
    // One subset per texture, including the one whose image is missing.
    ASSERT_EQ(frame->GetSubsetsCount(), 2);
    CTexture *texture = frame->GetSubset(0)->GetMaterial()->GetColorTexture();
    ASSERT_TRUE(texture);
    // The texture's name holds the upper-cased path of the file it was loaded from.
    EXPECT_NE(texture->GetName().Str().find("IMAGES"), std::string::npos) << texture->GetName().Str();
    EXPECT_NE(texture->GetName().Str().find("BRICK.TGA"), std::string::npos) << texture->GetName().Str();
}

TEST(HammerScene, TheWorldLoadsMapsFromTheMapsDirectory)
{
    ScratchWorld scratch;
    MessageCapture capture;
    scratch.Write("maps/room.map", WorldOf("{\n" + CubeFaces("a") + "}\n") + kEntities);
    const std::unique_ptr<CScene> scene = scratch.World()->LoadMap("room.map");
    EXPECT_EQ(scene->GetShapesCount(), 3);
    // The directory and the case of the name are ignored: the file is still looked up in maps as
    // room.map.
    const std::unique_ptr<CScene> named = scratch.World()->LoadMap(std::string("elsewhere\\ROOM.MAP"));
    EXPECT_EQ(named->GetShapesCount(), 3);
    EXPECT_EQ(FramesOf(named->GetShape(0))->GetFrame(0)->GetSubsetsCount(), 1);

    // Clearing the messages first means the count below covers only the failed load.
    capture.messages.clear();
    // A missing map gives an empty scene and exactly one message, which names the file in upper
    // case.
    const std::unique_ptr<CScene> missing = scratch.World()->LoadMap("gone.map");
    EXPECT_EQ(missing->GetShapesCount(), 0);
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_NE(capture.messages[0].find("GONE.MAP"), std::string::npos) << capture.messages[0];
}

// The demo's sample maps load with their generated textures from the images directory.
TEST(HammerScene, TheSampleMapsFindTheirTextures)
{
    // The sample maps and images are read from the demo data next to the test data and copied into
    // the scratch world.
    const std::string demo = std::string(QIM_TEST_DATA) + "/../../demo/data/";
    ScratchWorld scratch;
    MessageCapture capture;
    for (const char *texture : {"map_floor.tga", "map_wall.tga", "map_pillar.tga", "map_portal.tga"})
        scratch.Write(std::string("images/") + texture, ReadFile(demo + "images/" + texture));
    for (const char *name : {"room.map", "doorway.map", "halls.map"}) {
        scratch.Write(std::string("maps/") + name, ReadFile(demo + "maps/" + name));
        const std::unique_ptr<CScene> scene = scratch.World()->LoadMap(name);
        ASSERT_GE(scene->GetShapesCount(), 3) << name;
        CMeshFrame *frame = FramesOf(scene->GetShape(0))->GetFrame(0);
        ASSERT_GE(frame->GetSubsetsCount(), 2) << name;
        for (int s = 0; s < frame->GetSubsetsCount(); ++s) {
            CTexture *texture = frame->GetSubset(s)->GetMaterial()->GetColorTexture();
            ASSERT_TRUE(texture) << name;
            // All the sample textures are 64 pixels wide.
            EXPECT_EQ(texture->GetWidth(), 64u) << name << " " << texture->GetName().Str();
        }
    }
    EXPECT_TRUE(capture.messages.empty()) << capture.messages[0];
}

TEST(HammerScene, TheLoadWritesTheMapDump)
{
    TempDir dir;
    const std::string path = dir.Path("dump.map");
    WriteFile(path, WorldOf("{\n" + CubeFaces("a") + "}\n") + kEntities);
    CapturedLog log;
    // The load writes a readable dump of the map to the log.
    const std::unique_ptr<CScene> scene = LoadHammerMap(nullptr, path, log.Log());
    const std::string text = log.Text();
    // The scale of 1 dumps as 0.03. The first face's first point, map (-64 -64 -16), dumps as
    // (-1.92, -0.48, -1.92), and its plane as normal (-1, 0, 0) with distance -1.92.
    for (const char *line : {"Omni lights no = 1\n", "Spot lights no = 1\n", "Rest of entities = 1\n",
                             "Textures No = 1\n", "Brushes No = 1\n", "Texture 0] a\n", "Faces = 6\n", "Face 0 {\n",
                             "\tTexture name : a\n", "\tTexture rotation: 0.000000\n",
                             "\tTexture scale U : 0.030000\n",
                             "\tTexture axis U plane : 0.000000,0.000000,-1.000000,0.000000\n",
                             "\tPlane vertices :\n\t\t-1.920000, -0.480000, -1.920000\n",
                             "\tPlane :\n\t\tnormal = -1.000000, 0.000000, 0.000000  ,  dist = -1.920000\n",
                             "\tPolygon :\n\t\t0]\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
}

// A room of six brushes with a red texture, seen from its middle: the wall ahead shows red.
TEST(HammerScene, ATexturedRoomSeenFromInsideShowsItsWalls)
{
    // This test needs a created device, since it draws a frame and reads it back.
    ScratchWorld scratch(true);
    CWorld *world = scratch.World();
    ASSERT_TRUE(world->GetDevice() && world->GetDevice()->IsCreated());
    scratch.Write("images/bricks.tga", SolidTga(8, 8, 0xFFE02010));
    CHammerWriter writer;
    writer.BeginEntity("worldspawn");
    // The six 16-unit-thick boxes enclose a room 512 by 512 by 256 map units.
    writer.Box({-256, -256, -16}, {256, 256, 0}, "bricks");
    writer.Box({-256, -256, 256}, {256, 256, 272}, "bricks");
    writer.Box({-272, -256, 0}, {-256, 256, 256}, "bricks");
    writer.Box({256, -256, 0}, {272, 256, 256}, "bricks");
    writer.Box({-256, -272, 0}, {256, -256, 256}, "bricks");
    writer.Box({-256, 256, 0}, {256, 272, 256}, "bricks");
    writer.EndEntity();
    scratch.Write("maps/room.map", writer.Text());
    const std::unique_ptr<CScene> scene = world->LoadMap("room.map");
    ASSERT_EQ(scene->GetShapesCount(), 1);

    world->SetScene3D(scene.get());
    // Engine y is height, and y 3 lies inside the room's 0 to 7.68.
    world->GetCamera()->SetPosition(0, 3, 0);
    world->FrameClockAt(1.0f);
    world->Update();
    world->BeginFrame();
    world->EndFrame();
    qim::platform::CImage picture;
    ASSERT_EQ(world->GetDevice()->GetDevice()->ReadBackBuffer(picture), qim::platform::Result::Ok);
    // The scene is detached from the world before the unique_ptr destroys it.
    world->SetScene3D(nullptr);
    int red = 0;
    // The texture colour E0 20 10 passes these thresholds; grey or black pixels do not.
    for (uint32_t pixel : picture.Pixels())
        red += ((pixel >> 16) & 0xFF) > 0xB0 && ((pixel >> 8) & 0xFF) < 0x40 && (pixel & 0xFF) < 0x40;
    // Walls, floor and ceiling fill the whole view.
    EXPECT_GT(red, int(picture.Pixels().size() * 9 / 10)) << std::hex << picture.At(400, 300);
}

} // namespace
