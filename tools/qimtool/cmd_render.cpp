// qimtool render: plays a presentation without a screen (SDL's offscreen video, dummy audio) on a
// simulated clock of fixed steps up to a given time, and saves the frame presented then as a PNG.
// The same presentation and arguments give the same picture.
#include "qimtool.h"

#include "platform/files/qim_fs.h"
#include "platform/window/qim_window_sdl.h"
#include "presentation/qim_application.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_presentation.h"
#include "presentation/qim_runtime.h"
#include "presentation/qim_scripted_episodes.h"
#include "presentation/qim_world.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qimtool {
namespace {

// Frames per simulated second.
constexpr int kFramesPerSecond = 30;
// Longest simulated run: an hour of frames.
constexpr float kMaxSeconds = 3600.0f;

int Usage()
{
    std::fputs("usage: qimtool render DIR|FILE.app [--scene NAME] [--at SECONDS] --png OUT.png\n", stderr);
    return kUsage;
}

std::string Absolute(const std::string &path)
{
    return !path.empty() && path[0] == '/' ? path : qim::platform::GetCurrentDir() + "/" + path;
}

// Runs the frames and takes the picture; the application is started and is shut down by the caller.
int RenderFrames(const std::string &sceneName, int frames, const std::string &png)
{
    CApplication &app = GetApplication();
    CWorld *world = app.world.get();
    world->SimulateClock(1.0f / float(kFramesPerSecond));
    if (!sceneName.empty() && !RequestScene(CString(sceneName.c_str()))) {
        std::fprintf(stderr, "qimtool: the presentation has no scene named '%s'; its scenes:", sceneName.c_str());
        for (const CAppScene *scene : app.scenes)
            std::fprintf(stderr, " %s", scene->GetName().GetBuffer());
        std::fputs("\n", stderr);
        return kUsage;
    }
    // A scene a program builds in code has no file here: without the program it shows nothing.
    CAppScene *shown = app.pendingScene ? app.pendingScene : app.currentScene;
    if (shown && shown->GetImport().IsEmpty())
        std::fprintf(stderr,
                     "qimtool: scene '%s' is written in code and has no script: rendered without its program, "
                     "it shows only the background and what other scripts put up\n",
                     shown->GetName().GetBuffer());
    for (int frame = 0; frame <= frames; ++frame) {
        // Window messages (paint, timers) come on the real clock: they are dropped, so every run is alike.
        qim::platform::WindowMessage message;
        while (qim::platform::PeekMessage(message)) {
        }
        if (app.exitRequested) {
            std::fprintf(stderr, "qimtool: the presentation ended after %.3f s, before the frame asked for\n",
                         double(frame - 1) / kFramesPerSecond);
            return kFileError;
        }
        if (frame == frames)
            world->RequestScreenshot(png);
        RunFrame();
    }
    if (!world->LastScreenshotSaved()) {
        std::fprintf(stderr, "qimtool: cannot write %s\n", png.c_str());
        return kFileError;
    }
    return kOk;
}

int RunRender(const std::vector<std::string> &args)
{
    std::string source, scene, png;
    float at = 0.0f;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--png" && hasValue) {
            png = args[++i];
        } else if (arg == "--scene" && hasValue) {
            scene = args[++i];
        } else if (arg == "--at" && hasValue) {
            if (!ParseFloat(args[++i], at) || at < 0.0f || at > kMaxSeconds)
                return Complain("--at " + args[i], "takes seconds from 0 to 3600"), Usage();
        } else if (arg == "--png" || arg == "--scene" || arg == "--at") {
            return Complain(arg, "needs a value"), Usage();
        } else if (source.empty() && arg.rfind("--", 0) != 0) {
            source = arg;
        } else {
            return Complain(arg, arg.rfind("--", 0) == 0 ? "unknown option" : "only one presentation can be rendered"), Usage();
        }
    }
    if (source.empty())
        return Complain("DIR|FILE.app", "missing"), Usage();
    if (png.empty())
        return Complain("--png", "missing: where the picture goes"), Usage();
    CPresentationLocation location;
    std::string error;
    if (!LocatePresentation(source, location, error)) {
        std::fprintf(stderr, "qimtool: %s\n", error.c_str());
        return kFileError;
    }
    png = Absolute(png);
    // No screen and no sound card needed, and nothing on the machine changes the picture.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!EnterPresentationDirectory(location)) {
        std::fprintf(stderr, "qimtool: cannot enter %s\n", location.directory.c_str());
        return kFileError;
    }
    CScriptedEpisodes episodes;
    episodes.CreateMissing("scripts/" + location.description);
    const char *const switches[] = {"-window"};
    int status = kOk;
    if (StartApplication(1, switches, location.description.c_str(), 800, 600, 16)) {
        status = RenderFrames(scene, int(std::lround(double(at) * kFramesPerSecond)), png);
    } else {
        std::fprintf(stderr, "qimtool: the presentation did not start\n");
        status = kFileError;
    }
    Shutdown();
    return status;
}

const RegisterCommand kRender({"render",
                               "DIR|FILE.app [--scene NAME] [--at SECONDS] --png OUT   play a presentation headless and save a frame",
                               RunRender});

} // namespace
} // namespace qimtool
