#include "presentation/qim_live_reload.h"

#include "foundation/qim_log.h"
#include "frame/qim_textures_manager.h"
#include "platform/files/qim_file_watch.h"
#include "platform/files/qim_fs.h"
#include "platform/system/qim_clock.h"
#include "presentation/qim_application.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_world.h"

#include <memory>

namespace {

// An editor's save or a copy comes in several writes; the restart waits for this much quiet.
constexpr uint32_t kQuietMs = 150;

std::unique_ptr<qim::platform::CFileWatch> &Watch()
{
    static std::unique_ptr<qim::platform::CFileWatch> watch;
    return watch;
}

} // namespace

bool StartLiveReload()
{
    auto watch = std::make_unique<qim::platform::CFileWatch>();
    // The folders hold what the presentation reads; the logs, settings and screenshots the program
    // writes beside them must not restart it.
    if (!watch->Start(qim::platform::GetCurrentDir(), true)) {
        if (CLog *log = GetApplicationLog())
            log->WriteLine("Live reload: the presentation's files cannot be watched");
        return false;
    }
    Watch() = std::move(watch);
    return true;
}

void StopLiveReload() { Watch().reset(); }

void PollLiveReload()
{
    std::string changed;
    if (Watch() && Watch()->Poll(qim::platform::TimeMs(), kQuietMs, &changed))
        RestartCurrentScene(changed + " changed");
}

bool RestartCurrentScene(const std::string &why)
{
    CApplication &app = GetApplication();
    if (!app.currentScene || app.pendingScene)
        return false;
    if (CLog *log = GetApplicationLog())
        log->WriteLine("Scene %s restarted: %s", app.currentScene->GetName().GetBuffer(), why.c_str());
    app.pendingScene = app.currentScene;
    return true;
}

void ForgetCachedFiles()
{
    qim::platform::ClearPathCache();
    CApplication &app = GetApplication();
    if (app.world)
        if (CTexturesManager *textures = app.world->GetTexturesManager())
            textures->DropIdle();
}
