// One long update of a sprite event (a stall of many periods) leaves it on the entry that stepping
// through every period would have reached.
#include "objects2d/qim_spriteevent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Fill(CSpriteEvent &event, int entries)
{
    for (int i = 0; i < entries; ++i)
        event.AddFrameIndex(i);
    event.Start();
}

} // namespace

TEST(SpriteStall, OneLongUpdateEqualsAnUpdateEveryPeriod)
{
    // Half a second is exact in binary, so the period-by-period reference adds up without error.
    const int entriesCases[] = {1, 2, 3, 4, 7};
    const int periodsCases[] = {3, 64, 65, 66, 100, 129, 130, 1000, 1001, 4097};
    const float offsets[] = {0.0f, 0.25f};
    for (int entries : entriesCases)
        for (int periods : periodsCases)
            for (float offset : offsets) {
                const std::string what = std::to_string(entries) + " entries, " + std::to_string(periods) +
                                         " periods + " + std::to_string(offset) + " s";
                CSpriteEvent once, stepped;
                Fill(once, entries);
                Fill(stepped, entries);
                // Both a little into the cycle first, so the stall does not start from entry 0.
                once.Advance(0.75f);
                stepped.Advance(0.75f);
                once.Advance(0.5f * float(periods) + offset);
                for (int i = 0; i < periods; ++i)
                    stepped.Advance(0.5f);
                stepped.Advance(offset);
                EXPECT_EQ(once.GetCurrentIndex(), stepped.GetCurrentIndex()) << what;
                // And they go on alike: what is left of the period is kept too.
                for (int i = 0; i < 5; ++i) {
                    once.Advance(0.3f);
                    stepped.Advance(0.3f);
                    EXPECT_EQ(once.GetCurrentIndex(), stepped.GetCurrentIndex()) << what << ", then " << i;
                }
            }
}

TEST(SpriteStall, AStallOfHoursLandsWhereTheCycleSays)
{
    // Four entries cycle through 0, 1, 2 (the last one starts over at once): 1e6 s is 2e6 periods,
    // of which the last does not complete, so 1999999 steps: 1999999 mod 3 = 1.
    CSpriteEvent event;
    Fill(event, 4);
    event.Advance(1.0e6f);
    EXPECT_EQ(event.GetCurrentIndex(), 1);
    EXPECT_TRUE(event.IsActive());
}
