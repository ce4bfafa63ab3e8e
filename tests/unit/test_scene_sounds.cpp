// Sounds declared in a scene file stay in the global sound list when the scene finishes: a later
// scene's button may name them, and starting a scene again loads none of them twice.
#include "objects2d/qim_button.h"
#include "objects2d/qim_buttonsmanager.h"
#include "objects2d/qim_soundlist.h"
#include "presentation/qim_application.h"
#include "presentation/qim_runtime.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

namespace {

const char kFirst[] = "scene First\n{\n"
                      " method go\n {\n  code c\n  {\n   APP.GOTOSCENE(second)\n  }\n }\n"
                      " sound Chime\n {\n  filename = click.wav\n }\n"
                      " sprite Btn\n {\n  filename = btn.spr\n  pos = 100,200\n }\n"
                      " button Next\n {\n  sprite = btn\n  mth_click = go\n }\n"
                      "}\n";
// Declares no sound: its button names the first scene's.
const char kSecond[] = "scene Second\n{\n"
                       " method back\n {\n  code c\n  {\n   APP.GOTOSCENE(first)\n  }\n }\n"
                       " sprite Btn\n {\n  filename = btn.spr\n  pos = 100,200\n }\n"
                       " button Ring\n {\n  sprite = btn\n  snd_click = chime\n  mth_click = back\n }\n"
                       "}\n";

} // namespace

TEST(SceneSounds, ASoundOfOneSceneRingsFromAButtonOfTheNext)
{
    ScratchWorld world;
    world.WriteClickSound();
    ASSERT_TRUE(world.WriteButtonSprite({{64, 32, 0}}));
    world.WriteScript("first.scn", kFirst);
    world.WriteScript("second.scn", kSecond);
    CAppScene first("first");
    CAppScene second("second");
    first.SetImport("first.scn");
    second.SetImport("second.scn");
    SetCurrentScene("first");
    first.Start();
    CSoundBase *chime = FindSound("chime");
    ASSERT_NE(chime, nullptr);
    const int sounds = GetSoundsCount();

    RequestScene("second");
    RunFrame();
    ASSERT_EQ(GetCurrentScene(), &second);
    CButtonsManager &buttons = *world.World()->GetButtonsManager();
    ASSERT_EQ(buttons.GetCount(), 1);
    EXPECT_EQ(buttons.GetAt(0)->GetSoundClick(), chime);
    EXPECT_FALSE(chime->IsPlaying());
    world.World()->OnMouseMove(110, 210, 0);
    world.World()->OnLButtonDown(110, 210, qim::platform::mk::kLButton);
    world.World()->OnLButtonUp(110, 210, 0);
    EXPECT_TRUE(chime->IsPlaying());
    chime->Stop();

    // The button of the second scene took the sound and it went with the button; the first scene
    // starting again loads it once more, and a third start finds it there.
    RunFrame();
    ASSERT_EQ(GetCurrentScene(), &first);
    EXPECT_NE(FindSound("chime"), nullptr);
    EXPECT_EQ(GetSoundsCount(), sounds);
    for (int round = 0; round < 3; ++round) {
        RequestScene("second");
        RunFrame();
        RequestScene("first");
        RunFrame();
    }
    EXPECT_EQ(GetSoundsCount(), sounds) << "no sound piles up";
}
