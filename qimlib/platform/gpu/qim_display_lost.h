#pragma once
// The end of the process when the display connection breaks. Xlib calls its fatal IO handler and
// never lets the program return into the frame, so the engine gets one last word: a hook that
// closes what must be complete on disk (logs, settings) without touching the display, then one
// message and exit status 1.

namespace qim::platform {

using DisplayLostHook = void (*)();

// The engine's last word; null runs none. It must not draw, nor call the window or the display.
void SetDisplayLostHook(DisplayLostHook hook);

// Replaces Xlib's fatal IO handler when the video driver is X11; false under other drivers,
// which end (or not) their own way.
bool WatchDisplayConnection();

// What the handler does: runs the hook once, shows "Display connection lost: <name>" (on stderr,
// since no box can be shown) and exits with status 1. A second loss on the way out exits at once.
[[noreturn]] void EndForLostDisplay(const char *displayName);

} // namespace qim::platform
