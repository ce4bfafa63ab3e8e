#include "platform/gpu/qim_frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qim::platform;

namespace {

// A clock that moves only when the test works or the pacer sleeps. A sleep ends after `cut`
// microseconds when that is shorter (input came), once.
struct FakeTime {
    uint64_t now = 1000000;
    uint64_t cut = 0;
    std::vector<uint64_t> sleeps;
    CFramePacer Pacer()
    {
        return CFramePacer([this] { return now; },
                           [this](uint64_t us) {
                               sleeps.push_back(us);
                               now += cut != 0 && cut < us ? cut : us;
                               cut = 0;
                           });
    }
};

} // namespace

TEST(FramePacer, RefreshRateGivesThePeriod)
{
    FakeTime time;
    CFramePacer pacer = time.Pacer();
    const std::pair<uint32_t, uint64_t> cases[] = {{60, 16666}, {75, 13333}, {144, 6944}, {0, 16666}, {5000, 16666}};
    for (const auto &[hz, period] : cases) {
        pacer.SetRefreshRate(hz);
        EXPECT_EQ(pacer.PeriodUs(), period) << hz;
    }
}

TEST(FramePacer, SleepsToEachDeadlineOnAFixedCadence)
{
    FakeTime time;
    CFramePacer pacer = time.Pacer();
    pacer.SetRefreshRate(60);
    pacer.Start(CFramePacer::Mode::Sleep);
    const uint64_t start = time.now;
    // Frames of different lengths all end on the same grid of deadlines.
    for (uint64_t work : {3000u, 9000u, 1000u, 16000u}) {
        time.now += work;
        pacer.AfterSwap();
    }
    ASSERT_EQ(time.sleeps.size(), 4u);
    EXPECT_EQ(time.sleeps[0], 16666u - 3000u);
    EXPECT_EQ(time.sleeps[1], 16666u - 9000u);
    EXPECT_EQ(time.sleeps[2], 16666u - 1000u);
    EXPECT_EQ(time.sleeps[3], 16666u - 16000u);
    EXPECT_EQ(time.now, start + 4 * 16666u);
}

TEST(FramePacer, ALateFrameRestartsTheCadenceWithoutCatchingUp)
{
    FakeTime time;
    CFramePacer pacer = time.Pacer();
    pacer.Start(CFramePacer::Mode::Sleep);
    time.now += 1000;
    pacer.AfterSwap(); // first deadline one period after this swap's start of cadence
    time.sleeps.clear();
    time.now += 40000; // two and a half periods late
    pacer.AfterSwap();
    EXPECT_TRUE(time.sleeps.empty());
    const uint64_t late = time.now;
    time.now += 2000;
    pacer.AfterSwap();
    ASSERT_EQ(time.sleeps.size(), 1u);
    EXPECT_EQ(time.now, late + 16666u); // a full period from the late frame, not a short one
}

// A key pressed during the sleep ends it: the frame drawn for the key waits out the rest of the same
// period, and the frames after it stay on the grid.
TEST(FramePacer, ASleepCutShortByInputKeepsItsDeadline)
{
    FakeTime time;
    CFramePacer pacer = time.Pacer();
    pacer.SetRefreshRate(60);
    pacer.Start(CFramePacer::Mode::Sleep);
    const uint64_t start = time.now;
    time.now += 1000;
    time.cut = 5000;
    pacer.AfterSwap();
    EXPECT_EQ(time.now, start + 6000);
    time.now += 2000; // the frame for the key
    pacer.AfterSwap();
    EXPECT_EQ(time.now, start + 16666u) << "the first deadline, not one a period later";
    time.now += 1000;
    pacer.AfterSwap();
    EXPECT_EQ(time.now, start + 2 * 16666u);
    ASSERT_EQ(time.sleeps.size(), 3u);
    EXPECT_EQ(time.sleeps[1], 16666u - 8000u);
}

TEST(FramePacer, ProbeDecidesWhetherTheDriverPaces)
{
    struct Case {
        const char *name;
        uint64_t swapGap; // time between swaps as the driver returns them
        CFramePacer::Mode expected;
    };
    const Case cases[] = {
        {"swaps return at once", 2000, CFramePacer::Mode::Sleep},
        {"swaps wait for the refresh", 16666, CFramePacer::Mode::Driver},
        {"frames slower than the refresh", 30000, CFramePacer::Mode::Driver},
    };
    for (const Case &c : cases) {
        FakeTime time;
        CFramePacer pacer = time.Pacer();
        pacer.Start(CFramePacer::Mode::Probe);
        for (uint32_t i = 0; i <= CFramePacer::kProbeFrames; ++i) {
            EXPECT_TRUE(time.sleeps.empty()) << c.name; // never sleeps while watching
            time.now += c.swapGap;
            pacer.AfterSwap();
        }
        EXPECT_EQ(pacer.GetMode(), c.expected) << c.name;
        const size_t before = time.sleeps.size();
        time.now += 1000;
        pacer.AfterSwap();
        EXPECT_EQ(time.sleeps.size() > before, c.expected == CFramePacer::Mode::Sleep) << c.name;
    }
}

TEST(FramePacer, OffNeverSleeps)
{
    FakeTime time;
    CFramePacer pacer = time.Pacer();
    pacer.Start(CFramePacer::Mode::Off);
    for (int i = 0; i < 20; ++i) {
        time.now += 100;
        pacer.AfterSwap();
    }
    EXPECT_TRUE(time.sleeps.empty());
}
