// The entity text of Quake 3 levels: blocks of keys read as far as they are whole, and the start
// a player takes (eye above the origin, facing the way "angle" says) turned into the engine's axes.
#include "bsp_test_support.h"
#include "foundation/qim_matrix.h"
#include "importers/quake3/qim_q3_entities.h"
#include "importers/quake3/qim_q3_level.h"
#include "importers/quake3/qim_q3_level_build.h"
#include "importers/quake3/qim_q3_patch.h"
#include "world3d/qim_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace {

// Each case parses one text and checks how many blocks come back and how many keys the last one
// has. A block that is cut short (a quote left open, a key with no value, a brace inside it, no
// closing brace) is dropped, and the whole blocks before it are kept. Stray text before the first
// brace gives no blocks at all. In "bare words and comments", "classname light" and "origin" with
// its quoted value make two keys, and "// lamp" is skipped up to the line end.
TEST(Q3Entities, BlocksAreReadAsFarAsTheyAreWhole)
{
    // entities is the expected block count. keysOfLast is the key count of the final block, and it
    // is not checked when no block comes back.
    struct Case {
        const char *name;
        std::string text;
        size_t entities;
        size_t keysOfLast;
    } cases[] = {
        {"two blocks", "{\n\"classname\" \"worldspawn\"\n}\n{ \"a\" \"1\" \"b\" \"2\" }", 2, 2},
        {"bare words and comments", "// a level\n{ classname light // lamp\n origin \"1 2 3\" }", 1, 2},
        {"empty text", "", 0, 0},
        {"quote left open", "{ \"a\" \"1\" }\n{ \"classname\" \"info_player_deathmatch\" \"origin\" \"1 2", 1, 1},
        {"key without value", "{ \"a\" \"1\" }{ \"a\" }", 1, 1},
        {"brace inside a block", "{ \"a\" \"1\" }{ \"a\" { }", 1, 1},
        {"block never closed", "{ \"a\" \"1\" }{ \"b\" \"2\"", 1, 1},
        {"text outside blocks", "junk { \"a\" \"1\" }", 0, 0},
        {"NUL bytes as blanks", std::string("{\0\"a\"\0\"1\"\0}", 11), 1, 1},
    };
    // ASSERT_EQ inside the loop returns from the whole test, so a wrong block count also skips the
    // cases after it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The NUL case builds its text with the (pointer, 11) string constructor so the embedded
        // NULs stay in the text instead of ending it.
        const std::vector<CQ3BspEntity> entities = ParseQ3Entities(c.text);
        ASSERT_EQ(entities.size(), c.entities);
        if (!entities.empty()) {
            EXPECT_EQ(entities.back().keys.size(), c.keysOfLast);
        }
    }
    // Case 0 is parsed again to check lookup. Find gives a pointer to the value or null, and "B"
    // missing where "b" exists shows that keys match case-sensitively.
    const std::vector<CQ3BspEntity> two = ParseQ3Entities(cases[0].text);
    ASSERT_TRUE(two[1].Find("b"));
    EXPECT_EQ(*two[1].Find("b"), "2");
    EXPECT_EQ(two[1].Find("B"), nullptr);
}

// Gives the world direction of the engine's forward axis (+z, the same axis the view test below
// looks along) after the rotation. Cases then compare facings rather than raw angles.
CVector3 Facing(const CVector3 &rotation) { return CMatrix::RotationOf(rotation).TransformNormal({0, 0, 1}); }

// The position numbers follow origin (x, y, z) in the file to engine (x/64, (z+26)/64, y/64).
// Origin "640 -128 38" gives 640/64 = 10, (38+26)/64 = 1 and -128/64 = -2, which is (10, 1, -2).
// The file's +y turns into the engine's +z.
TEST(Q3Entities, StartIsTheEyeAboveTheFirstDeathmatchStart)
{
    const char *spot = "{ \"classname\" \"info_player_deathmatch\" \"origin\" \"640 -128 38\" ";
    struct Case {
        const char *name;
        std::string text;
        // An empty position means FindQ3Start must return false, and facing is then unused.
        std::optional<CVector3> position; // none: no start
        CVector3 facing;
    } cases[] = {
        {"no angle looks along the file's +x", std::string(spot) + "}", CVector3(10, 1, -2), {1, 0, 0}},
        {"angle 90 looks along the file's +y", std::string(spot) + "\"angle\" \"90\" }", CVector3(10, 1, -2), {0, 0, 1}},
        {"yaw of angles", std::string(spot) + "\"angles\" \"0 180 0\" }", CVector3(10, 1, -2), {-1, 0, 0}},
        {"angle wins over angles", std::string(spot) + "\"angle\" \"-90\" \"angles\" \"0 180 0\" }", CVector3(10, 1, -2),
         {0, 0, -1}},
        {"deathmatch before an earlier player start",
         "{ \"classname\" \"info_player_start\" \"origin\" \"0 0 0\" }" + std::string(spot) + "}", CVector3(10, 1, -2),
         {1, 0, 0}},
        {"player start alone", "{ \"classname\" \"info_player_start\" \"origin\" \"64 64 -26\" }", CVector3(1, 0, 1),
         {1, 0, 0}},
        {"start without a whole origin is passed over",
         "{ \"classname\" \"info_player_deathmatch\" \"origin\" \"1 2\" }" + std::string(spot) + "}",
         CVector3(10, 1, -2), {1, 0, 0}},
        {"origin that is no number", "{ \"classname\" \"info_player_deathmatch\" \"origin\" \"nan 0 0\" }",
         std::nullopt, {}},
        {"origin out of range", "{ \"classname\" \"info_player_deathmatch\" \"origin\" \"1e99 0 0\" }", std::nullopt,
         {}},
        {"no start at all", "{ \"classname\" \"worldspawn\" }", std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start at 7s, so a found start passes only if FindQ3Start actually wrote
        // them.
        CVector3 position(7, 7, 7), rotation(7, 7, 7);
        const bool found = FindQ3Start(ParseQ3Entities(c.text), position, rotation);
        ASSERT_EQ(found, c.position.has_value());
        if (!found)
            continue;
        EXPECT_NEAR(position.x, c.position->x, 1e-5f);
        EXPECT_NEAR(position.y, c.position->y, 1e-5f);
        EXPECT_NEAR(position.z, c.position->z, 1e-5f);
        const CVector3 facing = Facing(rotation);
        EXPECT_NEAR(facing.x, c.facing.x, 1e-5f);
        EXPECT_NEAR(facing.y, c.facing.y, 1e-5f);
        EXPECT_NEAR(facing.z, c.facing.z, 1e-5f);
    }
}

// The level is seen as in the game, not mirrored: from a start facing the file's +x, a point on the
// file's +y side (its left, the file being right-handed with z up) shows on the left of the screen,
// and one above the eye shows above the middle.
TEST(Q3Entities, WhatIsLeftOfTheStartShowsOnTheLeft)
{
    // Two axis-aligned angles and one oblique angle, so a swapped sine or cosine, or a sign error,
    // cannot pass.
    for (const char *angle : {"0", "90", "225"}) {
        SCOPED_TRACE(angle);
        const std::string text =
            std::string("{ \"classname\" \"info_player_deathmatch\" \"origin\" \"100 200 0\" \"angle\" \"") + angle + "\" }";
        CVector3 eye, rotation;
        ASSERT_TRUE(FindQ3Start(ParseQ3Entities(text), eye, rotation));
        const CMatrix turn = CMatrix::RotationOf(rotation);
        // The view is built the way a camera would build it: look along the rotated +z with the
        // rotated +y as up. Because the view is left-handed, converting the right-handed file must
        // turn an axis around without mirroring left and right.
        const CMatrix view = CMatrix::LookAtLH(eye, eye + turn.TransformNormal({0, 0, 1}), turn.TransformNormal({0, 1, 0}));
        // The same yaw is worked out again here from the text, in file space, to place the test
        // points independently of FindQ3Start.
        const float radians = std::stof(angle) * std::numbers::pi_v<float> / 180.0f;
        const float ahead[2] = {std::cos(radians), std::sin(radians)};
        // Places a point relative to the start in file coordinates. Forward runs along (cos, sin)
        // and left along (-sin, cos). For angle 90, forward 256 and left 64 give x = 100 - 64 = 36
        // and y = 200 + 256 = 456.
        auto seen = [&](float forward, float left, float up) {
            CQ3BspVertex vertex;
            vertex.position[0] = 100 + forward * ahead[0] - left * ahead[1];
            vertex.position[1] = 200 + forward * ahead[1] + left * ahead[0];
            // The origin's z is 0, so adding the eye height makes up = 0 sit exactly at eye level.
            vertex.position[2] = kQ3EyeHeight + up;
            // The point goes to engine space and then to view space, where x runs right, y up and
            // z forward.
            return view.TransformCoord(ConvertQ3Vertex(vertex).position);
        };
        const CVector3 left = seen(256, 64, 0);
        EXPECT_GT(left.z, 0.0f); // in front of the eye
        // Left 64 file units is 64/64 = 1 engine unit, so x should be near -1. The -0.5 bound only
        // asks that it be clearly negative.
        EXPECT_LT(left.x, -0.5f);
        EXPECT_NEAR(left.y, 0.0f, 1e-3f);
        const CVector3 above = seen(256, 0, 64);
        // Up 64 gives about +1 in view y.
        EXPECT_GT(above.y, 0.5f);
        EXPECT_NEAR(above.x, 0.0f, 1e-3f);
    }
}

// Round-trips a level through the BSP writer and reader. The entity text comes back unchanged, and
// the built level takes its start from that text.
TEST(Q3Entities, LevelKeepsItsStartAndPlacesAnEyeThere)
{
    const RoomsLevel rooms = MakeRoomsLevel();
    CQ3BspFile file;
    const std::vector<uint8_t> bytes = WriteBsp(rooms.description);
    ASSERT_TRUE(file.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(file.entities, rooms.description.entities);
    std::unique_ptr<CBspLevel> level = BuildBspLevel(nullptr, file, "rooms.bsp");
    ASSERT_TRUE(level->HasStart());
    // Origin (256, 256, 64) of the first room, eye 26 units above it.
    EXPECT_NEAR(level->GetStartPosition().x, 4.0f, 1e-5f);
    EXPECT_NEAR(level->GetStartPosition().y, 90.0f / 64, 1e-5f);
    EXPECT_NEAR(level->GetStartPosition().z, 4.0f, 1e-5f);
    CCamera eye(nullptr);
    ASSERT_TRUE(level->PlaceAtStart(eye));
    // The camera lands in leaf 0, which is inside the level, and it takes the start's yaw.
    EXPECT_EQ(level->FindLeaf(eye.GetPosition()), 0);
    EXPECT_EQ(eye.GetRotation().y, level->GetStartRotation().y);

    // The same geometry with only a worldspawn block, so there is no start.
    BspDescription without = rooms.description;
    without.entities = "{ \"classname\" \"worldspawn\" }";
    const std::vector<uint8_t> plain = WriteBsp(without);
    ASSERT_TRUE(file.Read(plain.data(), plain.size()));
    level = BuildBspLevel(nullptr, file, "plain.bsp");
    EXPECT_FALSE(level->HasStart());
    // The position is set beforehand so the test can show that a failed PlaceAtStart leaves the
    // camera where it was (z stays 3).
    eye.SetPosition(CVector3(1, 2, 3));
    EXPECT_FALSE(level->PlaceAtStart(eye));
    EXPECT_EQ(eye.GetPosition().z, 3.0f);
}

} // namespace
