// The test runner hands every unit test the whole environment the suite declares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(TestEnvironment, EveryDeclaredVariableReachesTheTest)
{
    const char *messages = std::getenv("QIM_MESSAGES");
    const char *audio = std::getenv("SDL_AUDIODRIVER");
    const char *lsan = std::getenv("LSAN_OPTIONS");
    // The ASSERT stops the test here, so the string checks below never read a null pointer.
    ASSERT_NE(messages, nullptr);
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(lsan, nullptr);
    EXPECT_STREQ(messages, "stderr");
    EXPECT_STREQ(audio, "dummy");
    // Only the suppression file name is looked for, so the options may carry other settings in any
    // order.
    EXPECT_NE(std::string(lsan).find("lsan.supp"), std::string::npos);
    const char *tsan = std::getenv("TSAN_OPTIONS");
    ASSERT_NE(tsan, nullptr);
    EXPECT_NE(std::string(tsan).find("tsan.supp"), std::string::npos);
}
