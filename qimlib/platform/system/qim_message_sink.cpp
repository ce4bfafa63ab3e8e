#include "platform/system/qim_message_sink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qim::platform {
namespace {

MessageCapture &Capture()
{
    static MessageCapture capture;
    return capture;
}

DesktopMessageBox g_desktopBox = nullptr;

bool UseDesktopBox()
{
    if (!g_desktopBox)
        return false;
    const char *mode = std::getenv("QIM_MESSAGES");
    if (mode && std::strcmp(mode, "stderr") == 0)
        return false;
    const char *display = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

} // namespace

void ShowMessageBox(const char *caption, const char *text)
{
    if (Capture()) {
        Capture()(text);
        return;
    }
    if (UseDesktopBox()) {
        g_desktopBox(caption, text);
        return;
    }
    std::fprintf(stderr, "Message: %s\n", text);
    std::fflush(stderr);
}

void DebugOutput(const char *text)
{
    if (std::getenv("QIM_DEBUG"))
        std::fputs(text, stderr);
}

void SetMessageCapture(MessageCapture capture) { Capture() = std::move(capture); }

void SetDesktopMessageBox(DesktopMessageBox box) { g_desktopBox = box; }

} // namespace qim::platform
