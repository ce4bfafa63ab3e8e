#include "scene_test_support.h"

#include "frame/qim_graphics_card.h"
#include "objects2d/qim_button.h"
#include "objects2d/qim_soundlist.h"
#include "platform/qim_fs.h"
#include "presentation/qim_application.h"

#include <gtest/gtest.h>

void CNotingScene::Note(const std::string &what)
{
    const CAppScene *pending = GetPendingScene();
    notes.push_back(what + (pending ? " pending=" + pending->GetName().Str() : std::string()));
}

void CNotingScene::OnButtonDown(CButtonBase *button) { Note("down " + button->GetName().Str()); }

void CNotingScene::OnButtonClick(CButtonBase *button)
{
    Note("click " + button->GetName().Str());
    CAppScene::OnButtonClick(button);
}

ScratchWorld::ScratchWorld(bool openGL)
{
    window = MakeTestWindow(800, 600, openGL);
    EXPECT_TRUE(window);
    if (openGL)
        EXPECT_TRUE(window && StartDirect3D(window.get()));
    else
        calls = &StartRecordingDisplay();
    GetApplication().world = std::make_unique<CWorld>(window.get());
    World()->SetMode(2);
}

ScratchWorld::~ScratchWorld()
{
    GetApplication().world.reset();
    DeleteUnownedSounds();
    StopDirect3D();
}

CWorld *ScratchWorld::World() const { return GetWorld(); }

void ScratchWorld::Write(const std::string &relative, const std::string &bytes) const
{
    WriteFile(app.Dir().Path(relative), bytes);
    qim::platform::ClearPathCache();
}
