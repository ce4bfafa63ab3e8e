/*
 * Formats printf-style text into a 1024-byte stack buffer, then shows it in a box captioned
 * "Message" or sends it to the debugger output.
 */
#include "foundation/qim_message.h"

#include "platform/system/qim_message_sink.h"

#include <cstdarg>
#include <cstdio>

namespace {
// Longer text is cut, as the message boxes always did.
constexpr size_t kMessageSize = 1024;
} // namespace

void ShowMessage(const char *format, ...)
{
    char text[kMessageSize];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts longer text and still ends it with a NUL.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    qim::platform::ShowMessageBox("Message", text);
}

void DebugPrint(const char *format, ...)
{
    char text[kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    qim::platform::DebugOutput(text);
}
