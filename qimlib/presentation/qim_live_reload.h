#pragma once
// Live reload: the current scene restarts in place when a file of the presentation changes on disk.

#include <string>

// Watches the working directory (the presentation's) and below; false when no watch is possible.
bool StartLiveReload();
void StopLiveReload();
// Called by the main loop: restarts the current scene once a change has settled. Never waits.
void PollLiveReload();
// Restarts the current scene with the next frame, its files read again; the episode stays. `why`
// goes to the application log. False when there is no scene to restart.
bool RestartCurrentScene(const std::string &why);
// Between a scene's finish and its restart: files may have come or gone, and pictures changed
// under the names the shared textures keep, so both are read again.
void ForgetCachedFiles();
