#include "presentation/qim_runtime.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_inifile.h"
#include "foundation/qim_log.h"
#include "foundation/qim_path.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_3ddevice.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_mmdevices.h"
#include "frame/qim_sysreport.h"
#include "frame/qim_window.h"
#include "objects2d/qim_buttonsmanager.h"
#include "objects2d/qim_music.h"
#include "objects2d/qim_soundfactory.h"
#include "objects2d/qim_soundlist.h"
#include "platform/files/qim_fs.h"
#include "platform/gpu/qim_display_lost.h"
#include "platform/gpu/qim_frame_pacer.h"
#include "presentation/qim_application.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_episode.h"
#include "presentation/qim_live_reload.h"
#include "presentation/qim_world.h"

#include <memory>

using namespace qim::platform;

namespace {

// The display is gone and the process ends in the middle of a frame: nothing may draw or touch
// the window, but the logs get their last lines and are closed, and the settings are written.
void CloseForLostDisplay()
{
    CApplication &app = GetApplication();
    if (app.applicationLog) {
        app.applicationLog->WriteSection("Shutdown block");
        app.applicationLog->WriteLine("Display connection lost");
    }
    app.configurationLog.reset();
    app.applicationLog.reset();
    app.configuration.reset();
}

} // namespace

bool StartApplication(int count, const char *const *arguments, const char *descriptionFile, int width, int height,
                      int format)
{
    CApplication &app = GetApplication();
    app.baseDirectory = std::make_unique<CPath>(qim::JoinPath(GetCurrentDir(), ""));
    app.resourceDirs = std::make_unique<CResourceDirs>(CString(app.baseDirectory->GetFullPath()));
    // Levels and their textures may ship in .pk3 archives beside the data.
    app.resourceDirs->MountArchives();
    ReadApplicationDescription(descriptionFile, width, height, format);
    return Initialize(count, arguments, width, height, format);
}

bool RunApplication(int count, const char *const *arguments, const char *descriptionFile, int width, int height,
                    int format)
{
    const bool initialized = StartApplication(count, arguments, descriptionFile, width, height, format);
    if (initialized)
        MainLoop();
    Shutdown();
    return initialized;
}

namespace {

// The mixer's rate: the configuration's SOUND/RATE, else the description's "audio_rate", else 22050 Hz.
void ChooseSoundRate(const CApplication &app)
{
    const int configured = app.configuration->ReadInt("SOUND", "RATE");
    SetSoundRate(configured > 0 ? configured : app.audioRate);
}

// Frames follow the display's refresh unless "-unpaced" or the configuration's DISPLAY/UNPACED
// asks for as many as can be drawn.
void ChoosePacing(const CApplication &app)
{
    SetUnpacedPresentation(app.switches.unpaced != 0 || app.configuration->ReadInt("DISPLAY", "UNPACED") != 0);
}

} // namespace

bool Initialize(int count, const char *const *arguments, int width, int height, int format)
{
    CApplication &app = GetApplication();
    app.configuration = std::make_unique<CIniFile>(app.applicationName + ".ini");
    app.switches = CSwitches();
    ParseSwitches(count, arguments, app.switches);
    ChoosePacing(app);
    ChooseSoundRate(app);
    const bool log = app.switches.log != 0;
    const bool windowed = app.switches.windowed != 0;

    app.applicationLog = std::make_unique<CLog>(windowed ? "Application_windowed.log" : "Application_fullscreen.log");
    app.applicationLog->SetEnabled(log);
    app.applicationLog->WriteSection("Initialize block");
    app.configurationLog = std::make_unique<CLog>("Configuration.log");
    app.configurationLog->SetEnabled(log);
    WriteSystemReport(*app.configurationLog);

    app.window = OpenMainWindow(app.applicationName.Str(), width, height, !windowed, MainWindowProc, app.applicationLog.get());
    if (!app.window)
        return false;
    SetDisplayLostHook(CloseForLostDisplay);
    WatchDisplayConnection();
    if (!StartDevices(app.window->GetHandle(), true, app.applicationLog.get()))
        return false;
    if (log)
        for (int i = 0; i < GetGraphicsCardsCount(); ++i)
            GetGraphicsCard(i)->WriteReport(app.configurationLog.get());

    if (windowed) {
        app.world = std::make_unique<CWorld>(app.window->GetHandle());
        app.window->Show(ShowCommand::Default);
        app.window->Update();
    } else {
        app.world = std::make_unique<CWorld>(app.window->GetHandle(), width, height, format);
    }
    // Without a display device no frame could be drawn: stop here (the device said why).
    if (!app.world->GetDevice() || !app.world->GetDevice()->IsCreated())
        return false;
    app.world->SetMode(2);
    app.world->SetCameraMode(app.switches.cameraMode);
    app.world->SetObserverPosition(app.configuration->ReadVector("OBSERVER", "OBSERVER_POS"));
    app.world->SetObserverRotation(app.configuration->ReadVector("OBSERVER", "OBSERVER_ROT"));

    if (app.currentEpisode)
        app.currentEpisode->Start();
    if (app.currentScene)
        app.currentScene->Start();
    if (app.switches.watch)
        StartLiveReload();
    // A music entry without a type plays as well as one whose type names its format.
    if (!app.musicFile.IsEmpty() && (app.musicType == CEntity::kMissingString || IsMusicType(app.musicType))) {
        if (CMusic *music = app.world->GetLoader()->CreateMusic(app.musicFile)) {
            music->SetName(app.musicFile);
            app.music.Set(music);
            music->Play();
        }
    }
    return true;
}

void RunFrame()
{
    CApplication &app = GetApplication();
    CWorld *world = app.world.get();
    if (!world)
        return;
    world->FrameClock();
    if (app.paused)
        return;
    if (app.pendingScene) {
        if (app.currentScene)
            app.currentScene->Finish();
        world->GetButtonsManager()->Clear();
        world->ClearBackground();
        if (app.pendingScene == app.currentScene)
            ForgetCachedFiles();
        app.currentScene = app.pendingScene;
        app.pendingScene = nullptr;
        app.currentScene->Start();
        // Nothing has drawn since the last present: the back buffer still holds the old scene.
        world->BeginTransition(app.currentScene->GetTransition());
        world->NoteSceneLoaded();
    }
    ReadKeyboard();
    world->Update();
    // A scene's Start may have asked for yet another scene; that switch waits for the next frame.
    if (app.currentScene)
        app.currentScene->Update();
    world->FrameHook();
    world->BeginFrame();
    if (app.currentScene && !world->IsFlashPhase())
        app.currentScene->Render();
    world->EndFrame();
}

void MainLoop()
{
    CApplication &app = GetApplication();
    while (!app.exitRequested) {
        PollSoundEvents();
        PollLiveReload();
        WindowMessage message;
        if (PeekMessage(message)) {
            if (message.type == MessageType::Quit)
                break;
            DispatchMessage(message);
            continue;
        }
        if (app.active)
            RunFrame();
        else
            WaitMessage(10); // nothing to draw while another application is in front
    }
}

void Shutdown()
{
    CApplication &app = GetApplication();
    StopLiveReload();
    if (app.music) {
        app.music->Stop();
        app.music.Reset();
    }
    if (app.applicationLog)
        app.applicationLog->WriteSection("Shutdown block");
    if (app.currentEpisode)
        app.currentEpisode->Finish();
    if (app.currentScene)
        app.currentScene->Finish();
    if (app.applicationLog && app.world)
        app.applicationLog->WriteLine("Average FPS = %f", static_cast<double>(app.world->GetFps()));
    app.world.reset();
    // Sounds that no holder took (those of "sound" entities) end with the sound device.
    DeleteUnownedSounds();
    StopDevices();
    if (app.window)
        CloseMainWindow(app.window, app.applicationLog.get());
    app.configurationLog.reset();
    app.applicationLog.reset();
    app.configuration.reset();
    app.resourceDirs.reset();
    app.baseDirectory.reset();
    // Last: the sound output drained while the rest was taken down.
    FinishStoppingSound();
}
