#include "platform/window/qim_gamepad.h"
#include "platform/window/qim_letterbox.h"

#include <gtest/gtest.h>

using namespace qim::platform;

TEST(Letterbox, KeepsTheAspectWithBarsOnTheLongSide)
{
    struct Row {
        int aw, ah, fw, fh;
        LetterboxRect expected;
    } rows[] = {
        {800, 600, 800, 600, {0, 0, 800, 600}},        // same size
        {1024, 600, 800, 600, {112, 0, 800, 600}},     // wider: bars left and right
        {800, 900, 800, 600, {0, 150, 800, 600}},      // taller: bars above and below
        {1600, 1200, 800, 600, {0, 0, 1600, 1200}},    // HiDPI: twice the pixels, no bars
        {1000, 500, 640, 480, {166, 0, 667, 500}},     // rounded to whole pixels
        {3, 1000, 800, 600, {0, 499, 3, 2}},           // a sliver still gets a pixel or more
        {0, 600, 800, 600, {0, 0, 0, 600}},            // no area: nothing to fit into
        {800, 600, 0, 0, {0, 0, 800, 600}},            // no frame size: the whole area
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.aw << "x" << row.ah << " <- " << row.fw << "x" << row.fh);
        const LetterboxRect box = Letterbox(row.aw, row.ah, row.fw, row.fh);
        EXPECT_EQ(box.x, row.expected.x);
        EXPECT_EQ(box.y, row.expected.y);
        EXPECT_EQ(box.width, row.expected.width);
        EXPECT_EQ(box.height, row.expected.height);
    }
}

TEST(Letterbox, MapsAreaPixelsBackToFramePixels)
{
    // An 800 x 600 frame in a 1024 x 600 area: 112 px bars left and right.
    const LetterboxRect box = Letterbox(1024, 600, 800, 600);
    struct Row {
        double ax, ay;
        int fx, fy;
    } rows[] = {{112, 0, 0, 0}, {511.5, 300, 399, 300}, {911.9, 599.9, 799, 599}, {50, 10, -62, 10}, {1000, 10, 888, 10}};
    for (const Row &row : rows) {
        int fx = 0, fy = 0;
        AreaToFrame(box, 800, 600, row.ax, row.ay, fx, fy);
        EXPECT_EQ(fx, row.fx) << row.ax;
        EXPECT_EQ(fy, row.fy) << row.ay;
    }
    // Scaled twice as large and centred below bars.
    const LetterboxRect tall = Letterbox(1600, 1400, 800, 600);
    int fx = 0, fy = 0;
    AreaToFrame(tall, 800, 600, 800, 100 + 600, fx, fy);
    EXPECT_EQ(fx, 400);
    EXPECT_EQ(fy, 300);
}

TEST(GamepadStick, PressesPastTheThresholdAndReleasesOnlyNearTheMiddle)
{
    struct Step {
        int value;
        int held;
        bool changed;
    } steps[] = {
        {5000, 0, false},    // inside the dead zone
        {21000, 1, true},    // pushed: the positive arrow goes down
        {15000, 1, false},   // between the thresholds: still held, no repeat
        {25000, 1, false},   // further: nothing new
        {3000, 0, true},     // back near the middle: released
        {-30000, -1, true},  // the other way
        {30000, 0, true},    // flicked across: first the release...
        {30000, 1, true},    // ...then the press
    };
    StickState state;
    for (const Step &step : steps) {
        bool changed = false;
        EXPECT_EQ(StickDirection(state, step.value, changed), step.held) << step.value;
        EXPECT_EQ(changed, step.changed) << step.value;
    }
}
