// Scene files of any bytes, built into a running world: the input is the scene's script in a
// scratch copy of the demo's data, so its sprites, sounds, buttons, images and 3D scenes load
// real files. The scene starts, runs frames, has each button clicked, and finishes; the world
// goes with every input so nothing builds up across a run.
#include "foundation/qim_path.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_mmdevices.h"
#include "objects2d/qim_button.h"
#include "objects2d/qim_buttonsmanager.h"
#include "objects2d/qim_soundlist.h"
#include "platform/audio/qim_audio.h"
#include "platform/files/qim_fs.h"
#include "platform/gpu/recording/qim_recording_device.h"
#include "platform/system/qim_message_sink.h"
#include "platform/system/qim_process.h"
#include "platform/window/qim_window_sdl.h"
#include "presentation/qim_application.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_runtime.h"
#include "presentation/qim_world.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#ifndef QIM_DEMO_DATA
#error "QIM_DEMO_DATA names the demo's data directory"
#endif

namespace {

namespace fs = std::filesystem;
using namespace qim::platform;

// Set up once: the scratch directory (also the working directory, where script logs go), SDL
// without a screen, the recording display and an offline sound device.
class Stage {
public:
    Stage()
    {
        std::string pattern = (fs::temp_directory_path() / "fuzz_scene.XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root_ = pattern;
        std::error_code error;
        fs::copy(QIM_DEMO_DATA, root_, fs::copy_options::recursive, error);
        fs::create_directories(root_ / "scripts", error);
        if (::chdir(root_.c_str()) != 0)
            std::abort();
        SetMessageCapture([](const char *) {});
        SetUrlOpener([](const std::string &) { return true; });
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SetOpenGLWindows(false);
        WindowDesc desc;
        desc.title = "fuzz";
        desc.width = 800;
        desc.height = 600;
        window_ = CNativeWindow::Create(desc, nullptr);
        if (!window_)
            std::abort();
        StartDirect3D(std::make_unique<CRecordingSystem>());
        SetSoundDevice(CAudioDevice::CreateOffline(22050, 16));
    }
    ~Stage()
    {
        ResetApplication();
        DeleteUnownedSounds();
        SetSoundDevice(nullptr);
        StopDirect3D();
        window_.reset();
        std::error_code error;
        fs::remove_all(root_, error);
    }

    void Write(const uint8_t *data, size_t size) const
    {
        if (std::FILE *file = std::fopen((root_ / "scripts" / "fuzz.scn").c_str(), "wb")) {
            std::fwrite(data, 1, size, file);
            std::fclose(file);
        }
        ClearPathCache();
    }

    // A fresh application and world for one input.
    void Open() const
    {
        ResetApplication();
        CApplication &app = GetApplication();
        app.baseDirectory = std::make_unique<CPath>(root_.string() + "/");
        app.resourceDirs = std::make_unique<CResourceDirs>(CString(app.baseDirectory->GetFullPath()));
        app.world = std::make_unique<CWorld>(window_.get());
        app.world->SetMode(2);
    }

private:
    fs::path root_;
    std::unique_ptr<CNativeWindow> window_;
};

void Click(CWorld &world, uint32_t x, uint32_t y)
{
    world.OnMouseMove(x, y, 0);
    world.OnLButtonDown(x, y, mk::kLButton);
    world.OnLButtonUp(x, y, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Stage stage;
    stage.Write(data, size);
    stage.Open();
    {
        // The scene a script's GOTOSCENE may name; the fuzzed one goes and comes back.
        CAppScene other("other");
        CAppScene scene("fuzz");
        scene.SetImport("fuzz.scn");
        SetCurrentScene("fuzz");
        CApplication &app = GetApplication();
        app.currentScene = &scene;
        scene.Start();
        for (int frame = 0; frame < 3; ++frame)
            RunFrame();
        // Each button the scene made, clicked at its centre; a click may switch scenes.
        for (int i = 0; i < 4 && app.world; ++i) {
            CButtonsManager *buttons = app.world->GetButtonsManager();
            if (i >= buttons->GetCount())
                break;
            const Rect rect = buttons->GetAt(i)->GetRect();
            Click(*app.world, uint32_t((int64_t(rect.left) + rect.right) / 2), uint32_t((int64_t(rect.top) + rect.bottom) / 2));
            RunFrame();
        }
        if (app.world)
            Click(*app.world, 400, 300);
        app.pendingScene = &scene;
        RunFrame();
        RunFrame();
        if (app.currentScene)
            app.currentScene->Finish();
        app.currentScene = nullptr;
        app.pendingScene = nullptr;
    }
    ResetApplication();
    DeleteUnownedSounds();
    return 0;
}
