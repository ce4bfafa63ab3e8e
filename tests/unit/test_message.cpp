#include "foundation/qim_message.h"
#include "platform/qim_message_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CapturedMessages {
    std::vector<std::string> texts;
    CapturedMessages()
    {
        qim::platform::SetMessageCapture([this](const char *text) { texts.emplace_back(text); });
    }
    ~CapturedMessages() { qim::platform::SetMessageCapture({}); }
};

} // namespace

TEST(Message, FormatsIntoTheBoxText)
{
    CapturedMessages captured;
    ShowMessage("Can't load file: %s", "scripts\\a.scn");
    ASSERT_EQ(captured.texts.size(), 1u);
    EXPECT_EQ(captured.texts[0], "Can't load file: scripts\\a.scn");
}

TEST(Message, LongTextIsCutToTheBuffer)
{
    CapturedMessages captured;
    const std::string path(5000, 'p');
    ShowMessage("Can't open file: %s in mode: %s", path.c_str(), "rb");
    ASSERT_EQ(captured.texts.size(), 1u);
    EXPECT_EQ(captured.texts[0].size(), 1023u);
    EXPECT_EQ(captured.texts[0].substr(0, 17), "Can't open file: ");
}

TEST(Message, HeadlessMessagesGoToStderrWithPrefix)
{
    testing::internal::CaptureStderr();
    ShowMessage("Can't load .ini file: %s", "x.ini");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Message: Can't load .ini file: x.ini\n");
}
