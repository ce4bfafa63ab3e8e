#include "frame/qim_frame_clock.h"

#include <gtest/gtest.h>

#include <vector>

TEST(FrameClock, FirstFrameSamplesAndTheAverageMovesHalfway)
{
    CFrameClock clock;
    clock.Tick(100.0f);
    EXPECT_EQ(clock.GetFrameDelta(), 0.0f);
    EXPECT_EQ(clock.GetFps(), 0.5f); // one frame, sampled at once
    EXPECT_EQ(clock.GetFrameCounter(), 0.0f);

    // Steady frames of 0.125 s: a sample once more than a second has passed, with 9 frames each time.
    float expected = 0.5f;
    for (int k = 1; k <= 27; ++k) {
        clock.Tick(100.0f + 0.125f * float(k));
        EXPECT_EQ(clock.GetFrameDelta(), 0.125f);
        if (k % 9 == 0) {
            expected = (expected + 9.0f) * 0.5f;
            EXPECT_EQ(clock.GetFrameCounter(), 0.0f) << k;
        }
        EXPECT_EQ(clock.GetFps(), expected) << k;
    }
    EXPECT_FLOAT_EQ(clock.GetFps(), ((4.75f + 9.0f) * 0.5f + 9.0f) * 0.5f);
}

TEST(FrameClock, FlashFlipsEveryPeriodAndKeepsItsAccumulator)
{
    CFrameClock clock;
    EXPECT_EQ(clock.GetFlashPeriod(), 0.03f);
    clock.Tick(10.0f);
    clock.SetFlashPeriod(0.25f);
    clock.SetFlash();
    EXPECT_TRUE(clock.IsFlashPhase());
    std::vector<bool> phases;
    for (int k = 1; k <= 6; ++k) {
        clock.Tick(10.0f + 0.125f * float(k));
        phases.push_back(clock.IsFlashPhase());
    }
    EXPECT_EQ(phases, (std::vector<bool>{true, false, false, true, true, false}));

    // Half a period accumulated, then off and on again: the next half period already flips.
    clock.Tick(10.875f);
    clock.RemoveFlash();
    EXPECT_FALSE(clock.IsFlashPhase());
    EXPECT_FALSE(clock.IsFlashing());
    clock.Tick(11.0f);
    EXPECT_FALSE(clock.IsFlashPhase()); // off: no flips
    clock.SetFlash();
    clock.Tick(11.125f);
    EXPECT_FALSE(clock.IsFlashPhase());
}

TEST(FrameClock, AFrameLongerThanThePeriodFlipsOnce)
{
    CFrameClock clock;
    clock.Tick(1.0f);
    clock.SetFlash();
    clock.Tick(2.0f); // 1 s against 0.03 s
    EXPECT_FALSE(clock.IsFlashPhase());
    clock.Tick(2.0f);
    EXPECT_TRUE(clock.IsFlashPhase()); // the rest of the second is still owed
}
