#pragma once
// The application's run: start-up, the message and frame loop, and shutdown.

#include "platform/window/qim_window_sdl.h"

#include <cstdint>
#include <string>

// Reads the description from the scripts directory (it may replace the size and the colour format),
// then Initialize, MainLoop when that succeeded, and Shutdown in every case. `arguments` are the
// command line's pieces without the program name. Returns what Initialize returned.
bool RunApplication(int count, const char *const *arguments, const char *descriptionFile, int width, int height,
                    int format);

// The start of RunApplication: directories from the working directory, the description, Initialize.
// The caller runs the frames and calls Shutdown in every case.
bool StartApplication(int count, const char *const *arguments, const char *descriptionFile, int width, int height,
                      int format);

bool Initialize(int count, const char *const *arguments, int width, int height, int format);
// Runs until the window's quit message or an exit request.
void MainLoop();
// One pass of the loop's frame: clock; unless paused, the pending scene switch, keyboard, update and drawing.
void RunFrame();
// Tolerates members that were never created; leaves the application's requests and registries as they are.
void Shutdown();

// The main window's procedure: input to the world, then to the current scene; the program's keys.
intptr_t MainWindowProc(qim::platform::CNativeWindow *window, qim::platform::MessageType message, uintptr_t wParam,
                        intptr_t lParam);

// "screenshot-NNN.png" with the lowest number from 1 whose file does not exist in the working
// directory; empty when all 999 are taken.
std::string NextScreenshotName();

// The keys the program itself handles.
namespace qim::keys {
constexpr uint32_t kPause = 0x50, kPauseAlt = 0x70;          // P, F1
constexpr uint32_t kSaveObserver = 0x58, kSaveObserverAlt = 0x78; // X, F9
constexpr uint32_t kQuit = 0x1B;                               // Escape
constexpr uint32_t kScreenshot = 0x7B;                         // F12
constexpr uint32_t kRestartScene = 0x74;                       // F5
} // namespace qim::keys
