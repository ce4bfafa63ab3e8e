/*
 * Supplies the scene fixture. ScratchWorld installs a world over a fresh test window as the
 * application's world and writes sound and sprite files into the scratch application directory.
 * CNotingScene records each notification together with the scene pending at that moment. The
 * destructor undoes the constructor in reverse: first the world, then leftover sounds, then the
 * display system.
 */
#include "scene_test_support.h"

#include "frame/qim_graphics_card.h"
#include "frame/qim_texture.h"
#include "objects2d/qim_button.h"
#include "objects2d/qim_soundlist.h"
#include "objects2d/qim_sprite.h"
#include "objects2d/qim_spritefile.h"
#include "objects2d/qim_wavefile.h"
#include "platform/files/qim_fs.h"
#include "presentation/qim_application.h"

#include <gtest/gtest.h>

#include <filesystem>

void CNotingScene::Note(const std::string &what)
{
    const CAppScene *pending = GetPendingScene();
    // The suffix is added only while a scene is pending, e.g. "click ok pending=began".
    notes.push_back(what + (pending ? " pending=" + pending->GetName().Str() : std::string()));
}

void CNotingScene::OnButtonDown(CButtonBase *button) { Note("down " + button->GetName().Str()); }

void CNotingScene::OnButtonClick(CButtonBase *button)
{
    Note("click " + button->GetName().Str());
    // The note is taken before the base handler runs, so it shows the pending scene as it was
    // before any scene request the click leads to.
    CAppScene::OnButtonClick(button);
}

ScratchWorld::ScratchWorld(bool openGL)
{
    window = MakeTestWindow(800, 600, openGL);
    EXPECT_TRUE(window);
    // Either path starts a display system before CWorld is built on the window; only the recording
    // path fills `calls`, and with OpenGL it stays null.
    if (openGL)
        EXPECT_TRUE(window && StartDirect3D(window.get()));
    else
        calls = &StartRecordingDisplay();
    GetApplication().world = std::make_unique<CWorld>(window.get());
    World()->SetMode(2);
}

ScratchWorld::~ScratchWorld()
{
    // The world is released while the display system still runs; StopDirect3D comes last.
    GetApplication().world.reset();
    DeleteUnownedSounds();
    StopDirect3D();
}

CWorld *ScratchWorld::World() const { return GetWorld(); }

void ScratchWorld::Write(const std::string &relative, const std::string &bytes) const
{
    WriteFile(app.Dir().Path(relative), bytes);
    // Cached path lookups are cleared so a file written after an earlier listing is found.
    qim::platform::ClearPathCache();
}

void ScratchWorld::WriteClickSound() const
{
    // Mono 16-bit at 22050 Hz, matching the format passed to MakePcmFormat.
    const std::string tone = Bytes16(Tone(440, 22050, 500));
    Write("sounds/click.wav", MakeWaveFileBytes(qim::platform::MakePcmFormat(1, 22050, 16), tone.data(), tone.size()));
}

bool ScratchWorld::WriteButtonSprite(std::initializer_list<Layer> layers) const
{
    std::filesystem::create_directories(Dir().Path("sprites"));
    CSprite sprite(World());
    // Layers are laid side by side at their x offsets, all at y 0.
    auto *frame = new CSpriteFrame;
    for (const Layer &layer : layers)
        frame->AddLayer(new CTexture(World(), layer.width, layer.height), layer.x, 0);
    sprite.AddFrame(frame);
    // Each event points at the single frame, index 0.
    for (const char *name : {"STD", "GLOW", "CLICK"}) {
        auto *event = new CSpriteEvent(CString(name), World());
        event->AddFrameIndex(0);
        event->SetFrame(frame, 0);
        sprite.AddEvent(event);
    }
    return SaveSpriteFile(sprite, CString(Dir().Path("sprites/btn.spr")));
}
