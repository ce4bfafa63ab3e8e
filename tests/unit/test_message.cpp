/*
 * Checks ShowMessage: printf-style formatting into the message text, cutting long text to 1023
 * characters, and, with no MessageCapture active, writing to stderr as one line that starts with
 * "Message: ".
 */
#include "foundation/qim_message.h"
#include "platform/system/qim_message_sink.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Message, FormatsIntoTheBoxText)
{
    MessageCapture captured;
    ShowMessage("Can't load file: %s", "scripts\\a.scn");
    ASSERT_EQ(captured.messages.size(), 1u);
    EXPECT_EQ(captured.messages[0], "Can't load file: scripts\\a.scn");
}

TEST(Message, LongTextIsCutToTheBuffer)
{
    MessageCapture captured;
    const std::string path(5000, 'p');
    ShowMessage("Can't open file: %s in mode: %s", path.c_str(), "rb");
    ASSERT_EQ(captured.messages.size(), 1u);
    // The 5000-character path is cut so the text holds 1023 characters, and its start is kept.
    EXPECT_EQ(captured.messages[0].size(), 1023u);
    EXPECT_EQ(captured.messages[0].substr(0, 17), "Can't open file: ");
}

TEST(Message, HeadlessMessagesGoToStderrWithPrefix)
{
    // Uses gtest's own stderr capture, since no MessageCapture is active in this test.
    testing::internal::CaptureStderr();
    ShowMessage("Can't load .ini file: %s", "x.ini");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Message: Can't load .ini file: x.ini\n");
}
