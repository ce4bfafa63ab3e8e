#pragma once
// A scratch application with a world on the recording display and a scene that notes what it hears:
// the setting of the tests of sounds, sprites, buttons and slideshows.

#include "audio_test_support.h"
#include "display_test_support.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_world.h"
#include "test_support.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Notes sound notifications and button notifications, each with the pending scene's name at that
// moment (so the order of notifications and script methods, which request scenes, can be checked).
class CNotingScene : public CAppScene {
public:
    explicit CNotingScene(const char *name) : CAppScene(name) {}
    void OnObjectStarted(CNamed2 *object) override { Note("started " + object->GetName().Str()); }
    void OnObjectStopped(CNamed2 *object) override { Note("stopped " + object->GetName().Str()); }
    void OnButtonDown(CButtonBase *button) override;
    void OnButtonClick(CButtonBase *button) override;
    void Note(const std::string &what);

    std::vector<std::string> notes;
};

// A scene "hooks" whose methods mth_start and mth_finish ask for the scenes "began" and "ended",
// so that the pending scene shows which hook ran.
inline constexpr char kHooksScene[] =
    "scene hooks\n{\n"
    " method mth_start\n {\n  code c\n  {\n   APP.GOTOSCENE(began)\n  }\n }\n"
    " method mth_finish\n {\n  code c\n  {\n   APP.GOTOSCENE(ended)\n  }\n }\n}\n";

class ScratchWorld {
public:
    // An offline sound device, a 800 x 600 world in mode 2 installed as the application's world; on
    // the recording display, or on OpenGL (offscreen) for tests that read pixels.
    explicit ScratchWorld(bool openGL = false);
    ~ScratchWorld();
    ScratchWorld(const ScratchWorld &) = delete;
    ScratchWorld &operator=(const ScratchWorld &) = delete;

    CWorld *World() const;
    const TempDir &Dir() const { return app.Dir(); }
    // Writes a file under the application's directory ("sounds/a.wav") and forgets cached listings.
    void Write(const std::string &relative, const std::string &bytes) const;
    void WriteScript(const std::string &name, const std::string &text) const { app.WriteScript(name, text); }
    // sounds/click.wav: half a second of a 440 Hz tone.
    void WriteClickSound() const;
    // sprites/btn.spr: one frame of blank layers {width, height, x} and the events STD, GLOW and CLICK.
    struct Layer {
        int width, height, x;
    };
    bool WriteButtonSprite(std::initializer_list<Layer> layers) const;

    ScratchApplication app;
    OfflineSoundDevice sound;
    std::unique_ptr<qim::platform::CNativeWindow> window;
    qim::platform::CCallLog *calls = nullptr;
};
