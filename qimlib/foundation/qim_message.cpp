#include "foundation/qim_message.h"

#include "platform/qim_message_sink.h"

#include <cstdarg>
#include <cstdio>

namespace {
char g_messageBuffer[1024];
}

void ShowMessage(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_messageBuffer, sizeof g_messageBuffer, format, args);
    va_end(args);
    qim::platform::ShowMessageBox("Message", g_messageBuffer);
}

void DebugPrint(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_messageBuffer, sizeof g_messageBuffer, format, args);
    va_end(args);
    qim::platform::DebugOutput(g_messageBuffer);
}
