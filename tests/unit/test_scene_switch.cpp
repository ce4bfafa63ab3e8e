// Switching scenes again and again: everything a finished scene built goes with it, so the live
// device objects, sounds and registered objects stay level however often the scenes switch.

#include "frame/qim_texture.h"
#include "frame/qim_textures_manager.h"
#include "objects2d/qim_buttonsmanager.h"
#include "objects2d/qim_soundlist.h"
#include "objects2d/qim_sprite.h"
#include "objects2d/qim_spritefile.h"
#include "objects2d/qim_wavefile.h"
#include "presentation/qim_application.h"
#include "presentation/qim_runtime.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

using namespace qim::platform;

namespace {

// Each page: a method that goes to the other one, two sounds (one taken by the button), a sprite,
// an image of it, a button over it and a scripted 3D scene with a box, shown from the start (a 3D
// scene builds its content when first shown).
std::string Page(const char *name, const char *next)
{
    return std::string("scene ") + name + "\n{\n" + " method go\n {\n  code c\n  {\n   APP.GOTOSCENE(" + next +
           ")\n  }\n }\n"
           " method mth_init\n {\n  code c\n  {\n   Room.PLAY()\n  }\n }\n"
           " sound Click\n {\n  filename = click.wav\n }\n"
           " sound Unused\n {\n  filename = click.wav\n }\n"
           " sprite Btn\n {\n  filename = btn.spr\n  pos = 100,200\n }\n"
           " image Pic\n {\n  sprite = btn\n }\n"
           " button Ok\n {\n  sprite = BTN\n  snd_click = click\n  mth_click = go\n }\n"
           " scene3d Room\n {\n  shape cube\n  {\n   primitive = box\n   size = 2,2,2\n  }\n }\n"
           "}\n";
}

// Device objects of a kind ("tex", "vb", "ib", "surf") created and not yet released.
int LiveDeviceObjects(const CCallLog &calls, const std::string &kind)
{
    std::set<std::string> live;
    const std::regex created("-> (" + kind + "#[0-9]+)$"), released("^(" + kind + "#[0-9]+)\\.Release$");
    for (const std::string &call : calls.Calls()) {
        std::smatch m;
        if (std::regex_search(call, m, created))
            live.insert(m[1]);
        else if (std::regex_match(call, m, released))
            live.erase(m[1]);
    }
    return int(live.size());
}

struct Census {
    int textures, vertexBuffers, indexBuffers, surfaces, sounds, managedTextures, buttons, sprites, methods, scenes3d;
    bool operator==(const Census &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Census &c)
{
    return out << "textures " << c.textures << ", vb " << c.vertexBuffers << ", ib " << c.indexBuffers << ", surfaces "
               << c.surfaces << ", sounds " << c.sounds << ", managed textures " << c.managedTextures << ", buttons "
               << c.buttons << ", sprites " << c.sprites << ", methods " << c.methods << ", 3D scenes " << c.scenes3d;
}

class SceneSwitchTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        world.WriteClickSound();
        ASSERT_TRUE(world.WriteButtonSprite({{64, 32, 0}, {16, 16, 64}}));
        world.WriteScript("one.scn", Page("One", "two"));
        world.WriteScript("two.scn", Page("Two", "one"));
        one.SetImport("one.scn");
        two.SetImport("two.scn");
        if (GetParam()) { // full screen: the texture manager loads every request anew
            GetApplication().world = std::make_unique<CWorld>(world.window.get(), 800, 600, 16);
            GetWorld()->SetMode(2);
        }
    }

    Census Count() const
    {
        CWorld *w = GetWorld();
        return Census{LiveDeviceObjects(*world.calls, "tex"), LiveDeviceObjects(*world.calls, "vb"),
                      LiveDeviceObjects(*world.calls, "ib"), LiveDeviceObjects(*world.calls, "surf"),
                      GetSoundsCount(), w->GetTexturesManager()->GetCount(), w->GetButtonsManager()->GetCount(),
                      one.GetSprites().GetCount() + two.GetSprites().GetCount(),
                      one.GetMethods().GetCount() + two.GetMethods().GetCount(),
                      one.GetScenes3D().GetCount() + two.GetScenes3D().GetCount()};
    }

    // Clicks the page's button, which asks for the other page; the next frame switches.
    void ClickAndSwitch()
    {
        CWorld *w = GetWorld();
        w->OnMouseMove(110, 210, 0);
        w->OnLButtonDown(110, 210, mk::kLButton);
        w->OnLButtonUp(110, 210, 0);
        RunFrame();
    }

    ScratchWorld world;
    CAppScene one{"one"};
    CAppScene two{"two"};
};

} // namespace

TEST_P(SceneSwitchTest, AHundredSwitchesLeaveAsMuchAliveAsTheFirst)
{
    SetCurrentScene("one");
    one.Start();
    RunFrame();
    ASSERT_EQ(GetWorld()->GetButtonsManager()->GetCount(), 1);

    ClickAndSwitch();
    ASSERT_EQ(GetCurrentScene(), &two) << "the button's method asked for the other page";
    const Census first = Count();
    EXPECT_GE(first.textures, 2) << "the sprite's layers are on the device";
    EXPECT_GE(first.vertexBuffers, 1) << "the box of the 3D scene";
    EXPECT_EQ(first.buttons, 1);
    EXPECT_EQ(first.sprites, 1);
    EXPECT_EQ(first.scenes3d, 1);

    for (int i = 2; i <= 100; ++i)
        ClickAndSwitch();
    EXPECT_EQ(GetCurrentScene(), &one);
    EXPECT_EQ(Count(), first);
}

INSTANTIATE_TEST_SUITE_P(WindowedAndFullScreen, SceneSwitchTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "FullScreen" : "Windowed";
                         });
