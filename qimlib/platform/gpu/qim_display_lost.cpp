#include "platform/gpu/qim_display_lost.h"

#include "platform/system/qim_message_sink.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace qim::platform {
namespace {

std::atomic<DisplayLostHook> g_hook{nullptr};
std::atomic<bool> g_ending{false};

int OnIoError(Display *display)
{
    const char *name = display ? DisplayString(display) : nullptr;
    EndForLostDisplay(name);
}

} // namespace

void SetDisplayLostHook(DisplayLostHook hook) { g_hook = hook; }

bool WatchDisplayConnection()
{
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return false;
    XSetIOErrorHandler(OnIoError);
    return true;
}

void EndForLostDisplay(const char *displayName)
{
    // The hook may reach Xlib again (a library flushing its output): that second failure must not
    // run it twice.
    if (g_ending.exchange(true))
        ::_exit(1);
    if (DisplayLostHook hook = g_hook.load())
        hook();
    // No box can be shown without the display: the message goes to stderr (or a test's capture).
    SetDesktopMessageBox(nullptr);
    const std::string text = std::string("Display connection lost: ") + (displayName ? displayName : "");
    ShowMessageBox("Error", text.c_str());
    std::fflush(nullptr);
    std::exit(1);
}

} // namespace qim::platform
