/*
 * Feeds command lines to ParseSwitches, either as one string or as an argument vector, and checks
 * the CSwitches fields it sets. The cases pin down the parsing rules: pieces are cut at blanks
 * only, and names must match whole and in the same case. Of two camera switches the later one
 * wins. -unit takes the next piece as its number, with a too-large value clamped to INT_MAX. The
 * later tests cover the unpaced switch and the watch and nowatch pair.
 */
#include "frame/qim_switches.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Expected values of the six fields the table checks, in the order Check compares them.
struct Expect {
    int cameraMode, windowed, grid, supervisor, unit, log;
};

void Check(const CSwitches &s, const Expect &e, const char *line)
{
    EXPECT_EQ(s.cameraMode, e.cameraMode) << line;
    EXPECT_EQ(s.windowed, e.windowed) << line;
    EXPECT_EQ(s.grid, e.grid) << line;
    EXPECT_EQ(s.supervisor, e.supervisor) << line;
    EXPECT_EQ(s.unit, e.unit) << line;
    EXPECT_EQ(s.log, e.log) << line;
}

} // namespace

TEST(Switches, CommandLines)
{
    // -camera gives mode 1 and -camerafpp mode 2, and the two orders show that the later one
    // decides. A tab is not a cut, so "-window\t-log" is one piece that matches nothing.
    const std::pair<const char *, Expect> cases[] = {
        {"", {0, 0, 0, 0, 0, 0}},
        {"-window -log", {0, 1, 0, 0, 0, 1}},
        {"-camera -camerafpp", {2, 0, 0, 0, 0, 0}},
        {"-camerafpp -camera", {1, 0, 0, 0, 0, 0}},
        {"-Window -LOG -camera2 window", {0, 0, 0, 0, 0, 0}}, // case-sensitive, whole pieces only
        {"-grid -supervisor", {0, 0, 1, 1, 0, 0}},
        {"-unit 12 -grid", {0, 0, 1, 0, 12, 0}},
        {"-unit -3", {0, 0, 0, 0, -3, 0}},
        {"-unit", {0, 0, 0, 0, 0, 0}},                      // nothing follows: unit 0
        {"-unit -window", {0, 0, 0, 0, 0, 0}},              // the next piece is the number, whatever it is
        {"-unit 99999999999", {0, 0, 0, 0, INT_MAX, 0}},    // clamped instead of overflowing
        {"  -window   -log  ", {0, 1, 0, 0, 0, 1}},         // runs of blanks cut once
        {"-window\t-log", {0, 0, 0, 0, 0, 0}},              // only blanks cut
    };
    for (const auto &[line, expected] : cases) {
        CSwitches s;
        ParseSwitches(line, s);
        Check(s, expected, line);
    }
}

TEST(Switches, ArgumentVectorAndExistingFields)
{
    // The vector form sees the same pieces as the string form, so -unit takes the following
    // element as its number and -camerafpp sets mode 2.
    const char *argv[] = {"-log", "-unit", "4", "-camerafpp"};
    CSwitches s;
    s.grid = 1; // the parser only sets; resetting is the caller's job
    ParseSwitches(4, argv, s);
    Check(s, {2, 0, 1, 0, 4, 1}, "argv");

    // -unit as the last element sets unit to 0 even though it held 9, and a null command line
    // changes nothing, so log stays set from the earlier call.
    const char *last[] = {"-unit"};
    s.unit = 9;
    ParseSwitches(1, last, s);
    EXPECT_EQ(s.unit, 0);
    ParseSwitches(nullptr, s); // no command line at all
    EXPECT_EQ(s.log, 1);
}

TEST(Switches, UnpacedIsItsOwnSwitch)
{
    // -unpaced matches only exactly: capitals or an extra character give 0.
    const std::pair<const char *, int> cases[] = {{"-window -unpaced", 1}, {"-Unpaced", 0}, {"-unpaced2", 0}, {"", 0}};
    for (const auto &[line, unpaced] : cases) {
        CSwitches s;
        ParseSwitches(line, s);
        EXPECT_EQ(s.unpaced, unpaced) << line;
    }
}

TEST(Switches, WatchTheLaterOfWatchAndNowatchWins)
{
    const std::pair<const char *, int> cases[] = {
        {"-watch", 1}, {"-window -watch -nowatch", 0}, {"-nowatch -watch", 1}, {"-Watch", 0}, {"", 0}};
    for (const auto &[line, watch] : cases) {
        CSwitches s;
        ParseSwitches(line, s);
        EXPECT_EQ(s.watch, watch) << line;
    }
}
