// Engine text is 8-bit Windows-1250; it becomes UTF-8 once, where a message leaves the engine.
#include "platform/system/qim_message_sink.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

using qim::platform::EngineTextToUtf8;

TEST(MessageEncoding, CodePageBytesBecomeUtf8AndUtf8PassesUnchanged)
{
    const struct {
        const char *engine;
        const char *shown;
    } cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"Microsoft\xAE Direct3D\xAE", "Microsoft\u00AE Direct3D\u00AE"},
        {"\x8A\xB9\xEA\x9F\xF1", "\u0160\u0105\u0119\u017A\u0144"}, // Polish letters of the page
        {"\x80 \x81", "\u20AC \uFFFD"},                               // a byte the page leaves empty
        {"/home/\xC5\xBC\xC3\xB3\xC5\x82w/x.lws", "/home/\u017C\u00F3\u0142w/x.lws"}, // a UTF-8 path
        {"\xC5\xBC and \xBF", "\u017C and \u017C"},          // both in one text
        {"cut \xC5", "cut \u0139"},                           // a sequence cut short is a code-page byte
        {"\xED\xA0\x80", "\u00ED\u00A0\u20AC"},               // a surrogate is no UTF-8
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EngineTextToUtf8(c.engine), c.shown) << c.engine;
    EXPECT_EQ(EngineTextToUtf8(nullptr), "");
}

TEST(MessageEncoding, MessageBoxesShowUtf8)
{
    MessageCapture capture;
    qim::platform::ShowMessageBox("Message", "Direct3D\xAE");
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(capture.messages[0], "Direct3D\u00AE");
}
