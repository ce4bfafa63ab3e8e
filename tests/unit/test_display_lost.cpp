// The end of the process on a lost display: the engine's hook, then one message, then status 1.
#include "platform/gpu/qim_display_lost.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace qim::platform;

namespace {

void NoteHook() { std::fputs("hook ran\n", stderr); }

// A library reached while closing fails on the dead display again.
void FailingAgainHook()
{
    std::fputs("hook ran\n", stderr);
    EndForLostDisplay(":7");
}

} // namespace

TEST(DisplayLostDeathTest, TheHookRunsThenOneMessageAndStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetDisplayLostHook(NoteHook);
            EndForLostDisplay(":7");
        },
        ::testing::ExitedWithCode(1), "^hook ran\nMessage: Display connection lost: :7\n$");
}

TEST(DisplayLostDeathTest, ALossWhileClosingEndsAtOnceWithoutRunningTheHookAgain)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetDisplayLostHook(FailingAgainHook);
            EndForLostDisplay(":7");
        },
        ::testing::ExitedWithCode(1), "^hook ran\n$");
}
