#pragma once
// Where user-visible message boxes and debugger lines go on this platform.

#include <functional>
#include <string>

namespace qim::platform {

// Engine text (8-bit, Windows-1250) as UTF-8 for the desktop and the terminal. Bytes that already
// form UTF-8 sequences (names from the file system) pass unchanged; every other byte above 0x7F
// is a character of the code page.
std::string EngineTextToUtf8(const char *text);

// Shows a warning box captioned `caption` and returns when it is closed. The text is converted
// once, here, with EngineTextToUtf8; captures see the converted text too. Headless runs, runs with
// QIM_MESSAGES=stderr, and tests print "Message: <text>" on stderr instead.
void ShowMessageBox(const char *caption, const char *text);

// Debugger output: stderr, only when QIM_DEBUG is set.
void DebugOutput(const char *text);

// Tests capture messages instead of printing them; pass an empty function to stop capturing.
using MessageCapture = std::function<void(const char *text)>;
void SetMessageCapture(MessageCapture capture);

// The window layer installs a desktop message box here; without one messages go to stderr.
using DesktopMessageBox = void (*)(const char *caption, const char *text);
void SetDesktopMessageBox(DesktopMessageBox box);

} // namespace qim::platform
