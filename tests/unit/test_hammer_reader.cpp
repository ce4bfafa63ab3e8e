// Reading map files: the token scheme, what level editors write beyond it, entities filed by
// class, and what happens to malformed text.
#include "hammer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Compares each coordinate within 1e-5, which absorbs float rounding in scaled map values such as
// 64 * 0.03 = 1.92 while still catching a swapped or unscaled axis.
void ExpectNear(const CVector3 &got, const CVector3 &want, const char *what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Map points swap y and z and are scaled: ( 64 0 128 ) becomes (1.92, 3.84, 0), so one map unit is
// 0.03 here. The texture axes swap the same way but are not scaled, their offsets stay as written,
// and each scale is multiplied by the same factor (2 gives 0.06).
TEST(HammerReader, ExchangesAndScalesPointsAxesAndTextureScales)
{
    const auto map = ReadMapText(WorldOf("{\n( 64 0 128 ) ( 0 0 0 ) ( 0 64 0 ) tex [ 1 0 0 8 ] [ 0 0 -1 4 ] 15 2 0.5\n}\n"));
    ASSERT_TRUE(map->GetWorldEntity());
    ASSERT_EQ(map->GetWorldEntity()->GetBrushesCount(), 1);
    const CHammerFace *face = map->GetWorldEntity()->GetBrush(0)->GetFace(0);
    ExpectNear(face->points[0], {1.92f, 3.84f, 0}, "point");
    ExpectNear(face->points[2], {0, 0, 1.92f}, "point");
    ExpectNear(face->axisU.GetNormal(), {1, 0, 0}, "axis U");
    ExpectNear(face->axisV.GetNormal(), {0, -1, 0}, "axis V");
    EXPECT_EQ(face->axisU.GetDistance(), 8);
    EXPECT_EQ(face->axisV.GetDistance(), 4);
    EXPECT_EQ(face->rotation, 15);
    EXPECT_FLOAT_EQ(face->scaleU, 0.06f);
    EXPECT_FLOAT_EQ(face->scaleV, 0.015f);
    EXPECT_EQ(face->textureName, "tex");
    // The plane through the converted points: n = (p3 - p2) x (p1 - p2), normalised.
    const CVector3 n = (face->points[2] - face->points[1]).Cross(face->points[0] - face->points[1]).Normalized();
    // The stored plane must match the converted points in this winding and pass through them, not
    // through the raw map numbers.
    ExpectNear(face->plane.GetNormal(), n, "normal");
    EXPECT_NEAR(face->plane.SignedDistance(face->points[0]), 0, 1e-6f);
}

// One map text with the world's expected brush count, skipped count, texture list and log line.
struct ReadCase {
    const char *what;
    std::string text;
    int brushes;           // in the world entity
    int skipped;           // brushes left out
    std::vector<std::string> textures;
    const char *logLine;   // a line the log must hold (null: the log stays empty)
};

TEST(HammerReader, ReadsWhatEditorsWriteAndLeavesOutMalformedBrushes)
{
    // A well-formed six-face brush placed around the malformed ones, to show the reader resumes
    // after a bad brush.
    const std::string cube = "{\n" + CubeFaces("a") + "}\n";
    std::string standard;
    // Faces without bracketed axes: offsets, rotation and two scales follow the texture name, and
    // the fifth face's three trailing numbers must be accepted. "base/wall" appears three times
    // but must be listed once.
    for (const char *face : {"( -64 -64 -16 ) ( -64 -63 -16 ) ( -64 -64 -15 ) base/wall 0 0 0 1 1\n",
                             "( -64 -64 -16 ) ( -64 -64 -15 ) ( -63 -64 -16 ) *water 16 8 90 0.5 0.5\n",
                             "( -64 -64 -16 ) ( -63 -64 -16 ) ( -64 -63 -16 ) +0button 0 0 0 1 1\n",
                             "( 64 64 16 ) ( 64 65 16 ) ( 65 64 16 ) {grate 0 0 0 1 1\n",
                             "( 64 64 16 ) ( 65 64 16 ) ( 64 64 17 ) base/wall 0 0 0 1 1 0 0 0\n",
                             "( 64 64 16 ) ( 64 64 17 ) ( 64 65 16 ) base/wall 0 0 0 1 1\n"})
        standard += face;
    // Editor header comments, CR LF endings and a "// brush" comment line, with every space in the
    // faces turned into a tab.
    std::string crlf = "// Game: Generic\r\n// Format: Valve\r\n\r\n{\r\n\"classname\"\t\"worldspawn\"\r\n"
                       "// brush 0\r\n{\r\n";
    // Each face line ends in a trailing "//" comment before its CR LF instead of a bare newline.
    for (char c : CubeFaces("a"))
        crlf += c == '\n' ? std::string("  // a face\r\n") : std::string(1, c == ' ' ? '\t' : c);
    crlf += "}\r\n}\r\n";
    // The cube's first face is rewritten with exponent forms (-6.4e1, -1.6E+1, 1e0), and substr
    // drops the original first line, so the brush keeps six faces.
    const std::string exponents = WorldOf(
        "{\n( -6.4e1 -64 -1.6E+1 ) ( -64 -63 -16 ) ( -64 -64 -15 ) a [ 0 -1 0 0 ] [ 0 0 -1 0 ] 0 1e0 1\n" +
        CubeFaces("a").substr(CubeFaces("a").find('\n') + 1) + "}\n");
    // The second point has only two numbers.
    const std::string bad = "{\n( 0 0 0 ) ( 0 1 ) ( 1 0 0 ) a [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n}\n";
    const std::string noTexture = "{\n( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 )\n}\n";
    // A patch block inside a brush is read as a malformed face, not as a curve.
    const std::string patch = "{\npatchDef2\n{\nbase/curve\n( 3 3 0 0 0 )\n(\n( ( 0 0 0 0 0 ) ( 1 0 0 1 0 ) )\n)\n}\n}\n";
    const std::string cut = "{\n\"classname\" \"worldspawn\"\n" + cube + "{\n( 1 2";

    const std::vector<ReadCase> cases = {
        {"comments, blank lines, tabs and CR LF", crlf, 1, 0, {"a"}, nullptr},
        {"standard format and texture names with / * + {", WorldOf("{\n" + standard + "}\n"), 1, 0,
         {"base/wall", "*water", "+0button", "{grate"}, nullptr},
        {"numbers with exponents", exponents, 1, 0, {"a"}, nullptr},
        {"a face with a missing number", WorldOf(cube + bad + cube), 2, 1, {"a"}, "Map line 12: malformed face"},
        {"a face without texture", WorldOf(cube + noTexture + cube), 2, 1, {"a"}, "Map line 12: malformed face"},
        {"a patch where faces belong", WorldOf(cube + patch + cube), 2, 1, {"a"}, "Map line 12: malformed face"},
        {"a brace inside a brush", WorldOf(cube + "{\n" + CubeFaces("a") + "{\n}\n}\n" + cube), 2, 1, {"a"},
         "Map line 18: malformed face"},
        {"a file cut short in a face", cut, 1, 1, {"a"}, "Map line 12: malformed face"},
        {"a file cut short after a brush", "{\n\"classname\" \"worldspawn\"\n" + cube, 1, 0, {"a"}, nullptr},
    };
    // Each case gets its own log, so counts of log lines do not carry over between cases.
    for (const ReadCase &c : cases) {
        CapturedLog log;
        const auto map = ReadMapText(c.text, log.Log());
        const CHammerEntity *world = map->GetWorldEntity();
        ASSERT_TRUE(world) << c.what;
        EXPECT_EQ(world->GetBrushesCount(), c.brushes) << c.what;
        // Every brush that was kept has all six faces, so a skipped brush never leaves a partial
        // brush behind.
        for (int b = 0; b < world->GetBrushesCount(); ++b)
            EXPECT_EQ(world->GetBrush(b)->GetFacesCount(), 6) << c.what;
        EXPECT_EQ(map->GetSkippedBrushes(), c.skipped) << c.what;
        std::vector<std::string> textures;
        // Texture names come in order of first use with no repeats.
        for (int t = 0; t < world->GetTextureNamesCount(); ++t)
            textures.push_back(world->GetTextureName(t));
        EXPECT_EQ(textures, c.textures) << c.what;
        const std::string text = log.Text();
        if (c.logLine) {
            EXPECT_NE(text.find(c.logLine), std::string::npos) << c.what << ": " << text;
            // One line per brush left out.
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.skipped) << c.what << ": " << text;
        } else {
            // Maps that read cleanly must log nothing at all.
            EXPECT_EQ(text, "") << c.what;
        }
    }
}

// Standard-format faces derive their axes from the floor, ceiling or wall whose normal is nearest
// the face normal, then turn them by the rotation.
TEST(HammerReader, StandardFacesTakeTheAxesOfTheNearestFloorOrWall)
{
    struct AxisCase {
        CVector3 normal;
        float rotation;
        CVector3 u, v;
    };
    // (0.6, 0, 0.8) has its largest part in z, so it takes the floor's axes; (0.8, 0, 0.6) takes
    // the x wall's. At 90 degrees the floor's u (1, 0, 0) becomes (0, 1, 0).
    const AxisCase cases[] = {
        {{0, 0, 1}, 0, {1, 0, 0}, {0, -1, 0}},    // floor
        {{0, 0, -1}, 0, {1, 0, 0}, {0, -1, 0}},   // ceiling
        {{1, 0, 0}, 0, {0, 1, 0}, {0, 0, -1}},    // walls
        {{-1, 0, 0}, 0, {0, 1, 0}, {0, 0, -1}},
        {{0, 1, 0}, 0, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, 0, {1, 0, 0}, {0, 0, -1}},
        {{0.6f, 0, 0.8f}, 0, {1, 0, 0}, {0, -1, 0}}, // steep enough for neither wall: the floor's
        {{0.8f, 0, 0.6f}, 0, {0, 1, 0}, {0, 0, -1}},
        {{0, 0, 1}, 90, {0, 1, 0}, {1, 0, 0}},    // a quarter turn in the floor's plane
        {{0, 0, 1}, 180, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const AxisCase &c : cases) {
        CVector3 u, v;
        StandardHammerAxes(c.normal, c.rotation, u, v);
        ExpectNear(u, c.u, "u");
        ExpectNear(v, c.v, "v");
    }
    // Read from a file: the floor of the cube gets the floor's axes in engine order and its offsets.
    const auto map = ReadMapText(WorldOf("{\n( 64 64 16 ) ( 64 65 16 ) ( 65 64 16 ) t 16 8 0 2 0\n}\n"));
    const CHammerFace *face = map->GetWorldEntity()->GetBrush(0)->GetFace(0);
    ExpectNear(face->axisU.GetNormal(), {1, 0, 0}, "floor u");
    ExpectNear(face->axisV.GetNormal(), {0, 0, -1}, "floor v");
    // The offsets 16 and 8 are stored unscaled.
    EXPECT_EQ(face->axisU.GetDistance(), 16);
    EXPECT_EQ(face->axisV.GetDistance(), 8);
    EXPECT_FLOAT_EQ(face->scaleU, 0.06f);
    // A scale of 0 counts as 1 rather than dividing by zero.
    EXPECT_FLOAT_EQ(face->scaleV, 0.03f);
}

// The classname files each entity: light_omni, light_spot and portal have their own lists. Quoted
// values keep their inner spacing and a "//" inside quotes.
TEST(HammerReader, FilesEntitiesByClassAndKeepsQuotedValuesWhole)
{
    // The text has seven entity blocks, and two of them are worldspawn.
    const std::string text =
        "{\n\"classname\" \"worldspawn\"\n\"message\" \"a  big\tworld\"\n\"mapversion\" \"220\"\n}\n"
        "{\n\"classname\" \"light\"\n\"origin\" \"0 0 0\"\n}\n"
        "{\n\"classname\" \"light_omni\"\n}\n{\n\"classname\" \"light_spot\"\n}\n{\n\"classname\" \"portal\"\n}\n"
        "{\n\"origin\" \"1 2 3\"\n}\n"
        "{\n\"classname\" \"worldspawn\"\n\"message\" \"the later one\"\n\"url\" \"http://example.org/a//b\"\n}\n";
    const auto map = ReadMapText(text);
    const CHammerEntity *world = map->GetWorldEntity();
    ASSERT_TRUE(world);
    EXPECT_EQ(world->GetName().Str(), "worldspawn");
    // The second worldspawn's properties win over the first.
    EXPECT_EQ(world->GetPropertyValueAsString("message").Str(), "the later one");
    EXPECT_EQ(world->GetPropertyValueAsString("url").Str(), "http://example.org/a//b");
    EXPECT_EQ(map->GetOmniLights().size(), 1u);
    EXPECT_EQ(map->GetSpotLights().size(), 1u);
    EXPECT_EQ(map->GetPortals().size(), 1u);
    // A plain "light" and an entity without a class are the other entities.
    ASSERT_EQ(map->GetOtherEntities().size(), 2u);
    EXPECT_EQ(map->GetOtherEntities()[0]->GetName().Str(), "light");
    EXPECT_EQ(map->GetOtherEntities()[1]->GetPropertyValueAsString("origin").Str(), "1 2 3");
    // Seven blocks give six entities.
    EXPECT_EQ(map->GetEntitiesCount(), 6);

    // Only the first worldspawn, cut after its closing brace, keeps its own message with the
    // double space and the tab.
    const auto first = ReadMapText(text.substr(0, text.find("}\n") + 2));
    EXPECT_EQ(first->GetWorldEntity()->GetPropertyValueAsString("message").Str(), "a  big\tworld");
    EXPECT_EQ(first->GetWorldEntity()->GetPropertyValueAsString("mapversion").Str(), "220");
}

TEST(HammerReader, LongTextureNamesStayWholeAndDistinct)
{
    // The names differ only after their 35th character, so shortening them to that length would
    // merge the two entries.
    const std::string a(40, 'a'), b = std::string(35, 'a') + "bbbbb";
    const auto map = ReadMapText(WorldOf("{\n" + CubeFaces(a) + "}\n{\n" + CubeFaces(b) + "}\n"));
    const CHammerEntity *world = map->GetWorldEntity();
    ASSERT_EQ(world->GetTextureNamesCount(), 2);
    EXPECT_EQ(world->GetTextureName(0), a);
    EXPECT_EQ(world->GetTextureName(1), b);
    EXPECT_EQ(world->GetBrush(1)->GetFace(0)->textureName, b);
}

TEST(HammerReader, ABrushWithMoreFacesThanAllowedIsLeftOut)
{
    std::string faces;
    // One face more than the limit, each on a horizontal plane at a different height. The whole
    // brush is dropped with a log line, and the following cube is still read.
    for (int i = 0; i <= kMaxHammerBrushFaces; ++i)
        faces += "( 0 0 " + std::to_string(i) + " ) ( 0 1 " + std::to_string(i) + " ) ( 1 0 " + std::to_string(i) +
                 " ) a [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n";
    CapturedLog log;
    const auto map = ReadMapText(WorldOf("{\n" + faces + "}\n{\n" + CubeFaces("a") + "}\n"), log.Log());
    EXPECT_EQ(map->GetWorldEntity()->GetBrushesCount(), 1);
    EXPECT_EQ(map->GetSkippedBrushes(), 1);
    EXPECT_NE(log.Text().find("more faces than a brush may have"), std::string::npos) << log.Text();
}

TEST(HammerReader, WhatIsNoMapGivesNoWorld)
{
    // Empty text, stray braces, a property outside any block, a block holding a lone key, and a
    // single NUL byte all give no world and no brushes.
    for (const std::string &text : {std::string(), std::string("}}}{"), std::string("\"classname\" \"worldspawn\""),
                                   std::string("{ \"classname\" }"), std::string(1, '\0')}) {
        const auto map = ReadMapText(text);
        EXPECT_FALSE(map->GetWorldEntity()) << text;
        EXPECT_EQ(map->GetBrushesCount(), 0) << text;
    }
}

} // namespace
