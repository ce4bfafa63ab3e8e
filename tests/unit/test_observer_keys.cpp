/*
 * Checks ObserverKeyFor against a table of key codes. Each pressed key must give its action kind,
 * its movement or turning vector and its zoom step. Release must clear the vector. Codes outside
 * the table must give no action.
 */
#include "world3d/qim_observer_keys.h"

#include <gtest/gtest.h>

using Kind = ObserverKeyAction::Kind;

TEST(ObserverKeys, EveryKeyOfTheTable)
{
    // v is the speed and t the turn rate that the cases expect; EXPECT_EQ compares floats exactly,
    // so ObserverKeyFor must produce these very values, not near ones.
    const float v = 3.0f, t = 1.5707964f;
    const struct {
        uint32_t key;
        Kind kind;
        CVector3 down;
        float fov;
    } cases[] = {
        {0x57, Kind::Velocity, {0, 0, v}, 0},        {0x6B, Kind::Velocity, {0, 0, v}, 0},
        {0x53, Kind::Velocity, {0, 0, -v}, 0},       {0x6D, Kind::Velocity, {0, 0, -v}, 0},
        {0x44, Kind::Velocity, {v, 0, 0}, 0},        {0x6A, Kind::Velocity, {v, 0, 0}, 0},
        {0x41, Kind::Velocity, {-v, 0, 0}, 0},       {0x6F, Kind::Velocity, {-v, 0, 0}, 0},
        {0x69, Kind::Velocity, {0, v, 0}, 0},        {0x63, Kind::Velocity, {0, -v, 0}, 0},
        {0x62, Kind::AngularVelocity, {t, 0, 0}, 0}, {0x68, Kind::AngularVelocity, {-t, 0, 0}, 0},
        {0x66, Kind::AngularVelocity, {0, t, 0}, 0}, {0x64, Kind::AngularVelocity, {0, -t, 0}, 0},
        {0x60, Kind::FieldOfView, {}, 0.5f},         {0x6E, Kind::FieldOfView, {}, -0.5f},
    };
    for (const auto &c : cases) {
        const ObserverKeyAction down = ObserverKeyFor(c.key, true);
        EXPECT_EQ(down.kind, c.kind) << c.key;
        // Movement keys fill exactly one axis of the vector with plus or minus v, and turning keys
        // one axis with plus or minus t; zoom keys leave the vector empty.
        EXPECT_EQ(down.vector, c.down) << c.key;
        EXPECT_EQ(down.fovChange, c.fov) << c.key;
        // Releasing a movement or turning key stops that motion; the zoom keys do nothing on release.
        const ObserverKeyAction up = ObserverKeyFor(c.key, false);
        EXPECT_EQ(up.kind, c.kind == Kind::FieldOfView ? Kind::None : c.kind) << c.key;
        EXPECT_EQ(up.vector, CVector3()) << c.key;
    }
    // A sample of codes absent from the table must map to Kind::None when pressed.
    for (uint32_t other : {0x1Bu, 0x50u, 0x58u, 0x61u, 0x65u, 0x67u})
        EXPECT_EQ(ObserverKeyFor(other, true).kind, Kind::None) << other;
}
