#include "presentation/qim_application.h"

#include "foundation/qim_inifile.h"
#include "foundation/qim_log.h"
#include "foundation/qim_method.h"
#include "foundation/qim_path.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_window.h"
#include "objects2d/qim_object_events.h"
#include "objects2d/qim_soundlist.h"
#include "platform/files/qim_fs.h"
#include "platform/system/qim_process.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_commands.h"
#include "presentation/qim_episode.h"
#include "presentation/qim_world.h"

#include <algorithm>

namespace {

// Never destroyed at exit: a library may call exit() in the middle of a frame (Xlib does when the
// display goes away), and tearing the window down then would reach platform registries that static
// destruction has already taken apart. A normal run releases everything in Shutdown.
CApplication *g_application = nullptr;

// Sounds and buttons report to the scene that is current when they fire; sounds only while the
// world runs scripts (mode 2).
class CCurrentSceneEvents final : public CObjectEvents {
public:
    bool SoundEventsWanted() const override
    {
        const CWorld *world = GetWorld();
        return world && world->GetMode() == 2;
    }
    void OnObjectStarted(CNamed2 *object) override
    {
        if (CAppScene *scene = GetCurrentScene())
            scene->OnObjectStarted(object);
    }
    void OnObjectStopped(CNamed2 *object) override
    {
        if (CAppScene *scene = GetCurrentScene())
            scene->OnObjectStopped(object);
    }
    void OnButtonDown(CButtonBase *button) override
    {
        if (CAppScene *scene = GetCurrentScene())
            scene->OnButtonDown(button);
    }
    void OnButtonClick(CButtonBase *button) override
    {
        if (CAppScene *scene = GetCurrentScene())
            scene->OnButtonClick(button);
    }
};

CCurrentSceneEvents g_sceneEvents;

// Statements of methods that belong to no scene still reach the application.
class CCommandSet final : public CMethodOwner {
public:
    void RunCall(const CMethodCall &call) override { ExecuteMethodCall(call, nullptr); }
};

CCommandSet g_commandSet;

} // namespace

CApplication::CApplication()
{
    SetObjectEvents(&g_sceneEvents);
    SetDefaultMethodOwner(&g_commandSet);
}
CApplication::~CApplication()
{
    // The world's device writes into the application log and draws into the window: it goes first.
    world.reset();
    window.reset();
}

CApplication &GetApplication()
{
    if (!g_application)
        g_application = new CApplication();
    return *g_application;
}

void ResetApplication()
{
    delete g_application;
    g_application = new CApplication();
}

CWorld *GetWorld() { return GetApplication().world.get(); }
CWindow *GetMainWindow() { return GetApplication().window.get(); }
int GetWindowWidth() { return GetMainWindow() ? GetMainWindow()->GetWidth() : 0; }
int GetWindowHeight() { return GetMainWindow() ? GetMainWindow()->GetHeight() : 0; }
qim::platform::CNativeWindow *GetWindowHandle() { return GetMainWindow() ? GetMainWindow()->GetHandle() : nullptr; }
CIniFile *GetConfiguration() { return GetApplication().configuration.get(); }
CLog *GetApplicationLog() { return GetApplication().applicationLog.get(); }
CLog *GetConfigurationLog() { return GetApplication().configurationLog.get(); }
void *GetInstance() { return GetApplication().instance; }
CString GetApplicationName() { return GetApplication().applicationName; }
CSwitches GetSwitches() { return GetApplication().switches; }
CResourceDirs *GetResourceDirs() { return GetApplication().resourceDirs.get(); }

std::string GetBaseDirectory()
{
    const CPath *base = GetApplication().baseDirectory.get();
    return base ? base->GetFullPath() : std::string();
}

std::string GetScriptPath(const CString &file)
{
    const CResourceDirs *dirs = GetResourceDirs();
    return dirs ? dirs->GetDirectory(kResScript) + file.Str() : file.Str();
}

CAppScene *GetCurrentScene() { return GetApplication().currentScene; }
CAppScene *GetPendingScene() { return GetApplication().pendingScene; }
CEpisode *GetCurrentEpisode() { return GetApplication().currentEpisode; }
bool IsPaused() { return GetApplication().paused != 0; }
bool IsExitRequested() { return GetApplication().exitRequested != 0; }
bool IsActive() { return GetApplication().active != 0; }
void SetActive(bool active) { GetApplication().active = active ? 1 : 0; }

CAppScene *RequestScene(const CString &name)
{
    CApplication &app = GetApplication();
    app.pendingScene = FindNamed(app.scenes, name);
    return app.pendingScene;
}

void SetCurrentScene(const CString &name)
{
    if (CAppScene *scene = FindScene(name))
        GetApplication().currentScene = scene;
}

void SetCurrentEpisode(const CString &name)
{
    if (CEpisode *episode = FindEpisode(name))
        GetApplication().currentEpisode = episode;
}

void RequestExit()
{
    StopAll();
    GetApplication().exitRequested = 1;
}

void TogglePause()
{
    CApplication &app = GetApplication();
    app.paused = app.paused ? 0 : 1;
    if (app.currentScene)
        app.currentScene->GetVideos().SetPresentationPaused(app.paused != 0);
}

std::string BrowserAddress(BrowserTarget kind, const CString &target)
{
    switch (kind) {
    case BrowserTarget::File:
        // The base directory is Windows-style; the address names the file as this system sees it.
        return "file://" + qim::platform::ResolveFsPath(GetBaseDirectory() + target.Str());
    case BrowserTarget::Ftp:
        return "ftp://" + target.Str();
    case BrowserTarget::Http:
        return "http://" + target.Str();
    }
    return std::string();
}

bool OpenInBrowser(BrowserTarget kind, const CString &target) { return qim::platform::OpenUrl(BrowserAddress(kind, target)); }

void RegisterEpisode(CEpisode *episode)
{
    CApplication &app = GetApplication();
    if (!episode || std::find(app.episodes.begin(), app.episodes.end(), episode) != app.episodes.end())
        return;
    app.episodes.push_back(episode);
    if (!app.currentEpisode)
        app.currentEpisode = episode;
}

void UnregisterEpisode(CEpisode *episode)
{
    if (!g_application)
        return;
    CApplication &app = *g_application;
    std::erase(app.episodes, episode);
    // A destroyed episode must not stay current.
    if (app.currentEpisode == episode)
        app.currentEpisode = nullptr;
}

CEpisode *FindEpisode(const CString &name) { return FindNamed(GetApplication().episodes, name); }

void RegisterScene(CAppScene *scene)
{
    CApplication &app = GetApplication();
    if (!scene || std::find(app.scenes.begin(), app.scenes.end(), scene) != app.scenes.end())
        return;
    app.scenes.push_back(scene);
    if (!app.currentScene)
        app.currentScene = scene;
}

void UnregisterScene(CAppScene *scene)
{
    if (!g_application)
        return;
    CApplication &app = *g_application;
    std::erase(app.scenes, scene);
    // Neither the current nor the pending pointer may outlive the scene.
    if (app.currentScene == scene)
        app.currentScene = nullptr;
    if (app.pendingScene == scene)
        app.pendingScene = nullptr;
}

CAppScene *FindScene(const CString &name) { return FindNamed(GetApplication().scenes, name); }
