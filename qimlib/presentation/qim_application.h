#pragma once
// CApplication: the process-wide application state, its queries, requests and registries.

#include "foundation/qim_string.h"
#include "frame/qim_switches.h"
#include "objects2d/qim_sound.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAppScene;
class CEpisode;
class CIniFile;
class CLog;
class CPath;
class CResourceDirs;
class CWindow;
class CWorld;
namespace qim::platform {
class CNativeWindow;
}

class CApplication {
public:
    CApplication();
    ~CApplication();
    CApplication(const CApplication &) = delete;
    CApplication &operator=(const CApplication &) = delete;

    CSwitches switches;
    std::unique_ptr<CWindow> window;
    std::unique_ptr<CWorld> world;
    std::unique_ptr<CIniFile> configuration;
    std::unique_ptr<CLog> applicationLog;
    std::unique_ptr<CLog> configurationLog;
    std::unique_ptr<CResourceDirs> resourceDirs;
    std::unique_ptr<CPath> baseDirectory;
    void *instance = nullptr;
    uint8_t paused = 0;
    CAppScene *currentScene = nullptr;
    CAppScene *pendingScene = nullptr;
    CEpisode *currentEpisode = nullptr;
    uint8_t exitRequested = 0;
    CString applicationName = "Application";
    std::vector<CAppScene *> scenes;
    // The application-wide music, owned (through the counted holder every sound owner uses).
    CSoundRef music;
    CString musicFile;
    CString musicType;
    // The mixer's rate from the description's "audio_rate" (0: not given).
    int audioRate = 0;
    std::vector<CEpisode *> episodes;
    uint8_t active = 1;
};

// The one application state of the process.
CApplication &GetApplication();
// Drops every owned member and returns the state to its values before start-up. Registered
// episodes and scenes are forgotten (they unregister harmlessly later).
void ResetApplication();

// Queries.
CWorld *GetWorld();
CWindow *GetMainWindow();
int GetWindowWidth();
int GetWindowHeight();
qim::platform::CNativeWindow *GetWindowHandle();
CIniFile *GetConfiguration();
CLog *GetApplicationLog();
CLog *GetConfigurationLog();
void *GetInstance();
CString GetApplicationName();
CSwitches GetSwitches();
CResourceDirs *GetResourceDirs();
std::string GetBaseDirectory();
// The scripts directory followed by `file` (just `file` before the directories exist).
std::string GetScriptPath(const CString &file);
CAppScene *GetCurrentScene();
CAppScene *GetPendingScene();
CEpisode *GetCurrentEpisode();
bool IsPaused();
bool IsExitRequested();
bool IsActive();
void SetActive(bool active);

// Requests.
// Finds the scene by name and stores it as the pending scene (null when none has that name).
CAppScene *RequestScene(const CString &name);
// Makes the named scene or episode current without finishing or starting anything; an unknown
// name keeps the current one.
void SetCurrentScene(const CString &name);
void SetCurrentEpisode(const CString &name);
// Stops every sound without notifications, then asks the main loop to end.
void RequestExit();
void TogglePause();

enum class BrowserTarget { File, Ftp, Http };
// Opens file://<base directory><target>, ftp://<target> or http://<target> in the web browser
// without waiting for it; false when the browser could not be started.
bool OpenInBrowser(BrowserTarget kind, const CString &target);
// The address OpenInBrowser opens.
std::string BrowserAddress(BrowserTarget kind, const CString &target);

// Registries: non-owning, in construction order; the first one registered becomes current.
void RegisterEpisode(CEpisode *episode);
void UnregisterEpisode(CEpisode *episode);
CEpisode *FindEpisode(const CString &name);
void RegisterScene(CAppScene *scene);
void UnregisterScene(CAppScene *scene);
CAppScene *FindScene(const CString &name);
