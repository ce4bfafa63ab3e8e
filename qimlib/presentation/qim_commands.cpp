// The command set of script methods: commands on "APP" and on the 3D scenes of the method's scene.
#include "presentation/qim_commands.h"

#include "foundation/qim_method.h"

#include "foundation/qim_log.h"
#include "objects2d/qim_text.h"
#include "objects2d/qim_video.h"
#include "platform/window/qim_cursor.h"
#include "presentation/qim_application.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_world.h"
#include "world3d/qim_scene.h"

#include <cstdlib>

namespace {

// Commands that need a parameter are ignored without one.
const CString *FirstParam(const CMethodCall &call) { return call.params.GetCount() > 0 ? &call.params.GetAt(0) : nullptr; }

void ExecuteWorldCommand(CWorld &world, const CString &command, const CString *param)
{
    if (command == "REMOVEBKG") {
        world.ClearBackground();
    } else if (command == "SETBKG") {
        if (param)
            world.SetBackgroundFileBlended(*param);
    } else if (command == "REMOVEFLASH") {
        world.RemoveFlash();
    } else if (command == "SETFLASH") {
        world.SetFlash();
        if (param)
            world.SetFlashPeriod(static_cast<float>(std::atof(param->GetBuffer())));
    }
}

void ExecuteAppCommand(const CMethodCall &call)
{
    const CString &command = call.method;
    const CString *param = FirstParam(call);
    if (command == "EXIT") {
        RequestExit();
    } else if (command == "GOTOSCENE") {
        if (param)
            RequestScene(*param);
    } else if (command == "IEFILE") {
        if (param)
            OpenInBrowser(BrowserTarget::File, *param);
    } else if (command == "IEFTP") {
        if (param)
            OpenInBrowser(BrowserTarget::Ftp, *param);
    } else if (command == "IEHTTP") {
        if (param)
            OpenInBrowser(BrowserTarget::Http, *param);
    } else if (command == "HIDECURSOR") {
        qim::platform::SetCursorShown(false);
    } else if (command == "SHOWCURSOR") {
        qim::platform::SetCursorShown(true);
    } else if (CWorld *world = GetWorld()) {
        ExecuteWorldCommand(*world, command, param);
    }
}

// A log file a script may write: a relative path that stays below the working directory.
bool IsSafeLogPath(const std::string &path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = path.find_first_of("/\\", start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

void ExecuteSceneCommand(CScenesManager &scenes, CScene &scene, const CString &command, const CString *param)
{
    if (command == "PLAY") {
        // A scene whose start method plays it again (directly or through another scene) would
        // recurse without end; the scene being started stays the current one.
        if (scene.IsActivating()) {
            scene.Activate();
            return;
        }
        scenes.SetCurrent(&scene);
        scene.Activate();
    } else if (command == "PLAYLOOP") {
        // Recognised; it plays nothing.
    } else if (command == "TOLOG") {
        if (!param || !IsSafeLogPath(param->Str()))
            return;
        CLog log(*param);
        scene.Dump(&log);
    }
}

// Statements on a text object; the parameter pieces together are the text, commas included.
void ExecuteTextCommand(CText &text, const CMethodCall &call)
{
    if (call.method == "SETTEXT") {
        std::string words;
        for (int i = 0; i < call.params.GetCount(); ++i)
            words += call.params.GetAt(i).Str();
        text.SetText(words);
    } else if (call.method == "SHOW") {
        text.SetVisible(true);
    } else if (call.method == "HIDE") {
        text.SetVisible(false);
    }
}

void ExecuteVideoCommand(CVideo &video, const CString &command)
{
    if (command == "PLAY")
        video.Play();
    else if (command == "PAUSE")
        video.Pause();
    else if (command == "STOP")
        video.Stop();
}

} // namespace

void ExecuteMethodCall(const CMethodCall &call, CAppScene *owner)
{
    if (call.object == "APP") {
        ExecuteAppCommand(call);
        return;
    }
    // Any other object names a text object, a 3D scene or an animation of the owner.
    if (!owner)
        return;
    if (CText *text = owner->GetTexts().FindByName(call.object)) {
        ExecuteTextCommand(*text, call);
        return;
    }
    CScenesManager &scenes = owner->GetScenes3D();
    if (CScene *scene = scenes.FindByName(call.object)) {
        ExecuteSceneCommand(scenes, *scene, call.method, FirstParam(call));
    } else if (CAnimation2D *animation = owner->GetAnimations().FindByName(call.object)) {
        if (call.method == "PLAY")
            animation->Play();
        else if (call.method == "STOP")
            animation->Stop();
    } else if (CVideo *video = owner->GetVideos().FindByName(call.object)) {
        ExecuteVideoCommand(*video, call.method);
    }
}
