// Scenes built from their files: music, sounds, sprites, images, buttons and a slideshow, and what
// becomes of them when scenes switch and the program ends.

#include "foundation/qim_entity.h"
#include "frame/qim_mmdevices.h"
#include "frame/qim_texture.h"
#include "media_test_support.h"
#include "objects2d/qim_button.h"
#include "objects2d/qim_buttonsmanager.h"
#include "objects2d/qim_music.h"
#include "objects2d/qim_slideshow.h"
#include "objects2d/qim_soundlist.h"
#include "objects2d/qim_sprite.h"
#include "objects2d/qim_spritefile.h"
#include "objects2d/qim_wavefile.h"
#include "platform/files/qim_fs.h"
#include "platform/gpu/qim_display_system.h"
#include "presentation/qim_application.h"
#include "presentation/qim_runtime.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qim::platform;

namespace {

// Method go asks for scene other; two sounds share click.wav; sprite Btn sits at 100,200; image
// Pic reuses that sprite; button Ok ties sprite, Click sound and go together by names in other
// cases; the slideshow steps on Ok through a.bmp and b.bmp.
const char kMenu[] = "scene Menu\n{\n"
                     " method go\n {\n  code c\n  {\n   APP.GOTOSCENE(other)\n  }\n }\n"
                     " sound Click\n {\n  filename = click.wav\n }\n"
                     " sound Unused\n {\n  filename = click.wav\n }\n"
                     " sprite Btn\n {\n  filename = btn.spr\n  pos = 100,200\n }\n"
                     " image Pic\n {\n  sprite = btn\n }\n"
                     " button Ok\n {\n  sprite = BTN\n  snd_click = click\n  mth_click = go\n }\n"
                     " slideshow show\n {\n  but_next = ok\n  images i\n  {\n   a = a.bmp\n   b = b.bmp\n  }\n }\n"
                     "}\n";

class SceneObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every file the menu script names is written into the scratch world's directory before
        // the scene imports the script.
        world.WriteClickSound();
        std::filesystem::create_directories(world.Dir().Path("images"));
        // The slideshow's a.bmp and b.bmp go under images/, as two 4x4 bitmaps of different
        // colours.
        WriteBmp(world.Dir().Path("images/a.bmp"), CImage(4, 4, 0xFFFF0000));
        WriteBmp(world.Dir().Path("images/b.bmp"), CImage(4, 4, 0xFF00FF00));
        ASSERT_TRUE(world.WriteButtonSprite({{64, 32, 0}}));
        world.WriteScript("menu.scn", kMenu);
        // Only names the script; the tests check what the scene holds after Start.
        menu.SetImport("menu.scn");
    }

    ScratchWorld world;
    // Collects the button and sound events as strings in notes, which the click test compares.
    CNotingScene menu{"menu"};
    // The scene the go method's GOTOSCENE asks for.
    CAppScene other{"other"};
};

} // namespace

TEST_F(SceneObjectsTest, EveryEntryKindIsBuiltAndAClickReachesTheSlideshow)
{
    menu.Start();
    ASSERT_EQ(menu.GetSprites().GetCount(), 1) << "the image entry adds nothing";
    CSprite *sprite = menu.GetSprites().GetAt(0);
    EXPECT_EQ(sprite->GetName(), "BTN");
    EXPECT_EQ(sprite->GetPosition(), CVector2(100, 200));
    // Buttons are held by the world's manager, not by the scene's own.
    CButtonsManager &buttons = *world.World()->GetButtonsManager();
    ASSERT_EQ(buttons.GetCount(), 1);
    CButton *ok = buttons.GetAt(0);
    EXPECT_EQ(ok->GetSprite(), sprite);
    // Names resolve without regard to case: the button's "click" is the sound "CLICK", and its
    // method "go" is "GO".
    EXPECT_EQ(ok->GetSoundClick(), FindSound("CLICK"));
    EXPECT_NE(FindSound("unused"), nullptr);
    EXPECT_EQ(ok->GetMethodClick(), menu.GetMethods().FindByName("GO"));
    ASSERT_NE(menu.GetSlideshow(), nullptr);
    EXPECT_EQ(menu.GetSlideshow()->GetNextButton(), ok);
    EXPECT_EQ(menu.GetButtons()->GetCount(), 0) << "the scene's own manager holds no button";

    // Over the button, press, release: the click sound, the method, then the slideshow steps.
    world.World()->OnMouseMove(110, 210, 0);
    world.World()->OnLButtonDown(110, 210, mk::kLButton);
    world.World()->OnLButtonUp(110, 210, 0);
    // The click sound starts before the method runs, and the method's scene request is already
    // pending when the click is noted; the switch itself waits for a frame.
    EXPECT_EQ(menu.notes, (std::vector<std::string>{"down OK", "started CLICK", "click OK pending=OTHER"}));
    // The slideshow moved from image 0 to 1 and put that image in the world's background.
    EXPECT_EQ(menu.GetSlideshow()->GetCurrent(), 1);
    EXPECT_NE(world.World()->GetBackgroundImage(), nullptr);

    // Drawn by the scene: the sprite; by the world: the button (the same sprite) over it.
    world.calls->Clear();
    menu.Render();
    // Only the scene's Render runs here, and it gives exactly one DrawPrimitiveUP.
    EXPECT_EQ(world.calls->CallsStartingWith("DrawPrimitiveUP").size(), 1u);
}

TEST_F(SceneObjectsTest, ASceneSwitchClearsButtonsAndTheirSoundsAndKeepsTheOtherSounds)
{
    // Makes menu the current scene, so the requested switch leaves it.
    SetCurrentScene("menu");
    menu.Start();
    RequestScene("other");
    // The switch happens in the frame, not in RequestScene.
    RunFrame();
    EXPECT_EQ(GetCurrentScene(), &other);
    EXPECT_EQ(world.World()->GetButtonsManager()->GetCount(), 0);
    // Leaving a scene drops its sprites and methods as well as its buttons.
    EXPECT_EQ(menu.GetSprites().GetCount(), 0);
    EXPECT_EQ(menu.GetMethods().GetCount(), 0);
    EXPECT_EQ(FindSound("click"), nullptr) << "went with its button";
    CSoundBase *unused = FindSound("unused");
    EXPECT_NE(unused, nullptr) << "a scene file's sound stays in the global list";

    // Back again: the button and its sound are built anew, once; the kept sound is not loaded twice.
    RequestScene("menu");
    RunFrame();
    EXPECT_EQ(world.World()->GetButtonsManager()->GetCount(), 1);
    // Two sounds: the rebuilt button's Click and the kept Unused, with no second copy of Unused.
    EXPECT_EQ(GetSoundsCount(), 2);
    EXPECT_EQ(FindSound("unused"), unused);

    // A sound still playing at a switch plays on.
    CSoundBase *playing = FindSound("unused");
    playing->PlayLoop();
    RequestScene("other");
    RunFrame();
    // A looping sound survives the switch as the same object and keeps playing.
    ASSERT_EQ(FindSound("unused"), playing);
    EXPECT_TRUE(playing->IsPlaying());
    playing->Stop();
    RequestScene("menu");
    RunFrame();
    // Stopping it and switching back still leaves two sounds.
    EXPECT_EQ(GetSoundsCount(), 2);
}

TEST_F(SceneObjectsTest, ExitStopsEverySound)
{
    menu.Start();
    FindSound("unused")->PlayLoop();
    // RequestExit stops every sound at once, before any frame runs, and sets the exit flag.
    RequestExit();
    EXPECT_FALSE(FindSound("unused")->IsPlaying());
    EXPECT_TRUE(IsExitRequested());
}

namespace {

// Start-up and shutdown over a recording display and the dummy audio driver.
class ApplicationMusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseOffscreenVideo();
        SetOpenGLWindows(false);
        // The current directory is saved and moved to the scratch application's root so start-up
        // reads its files there; TearDown restores it.
        previousDir = GetCurrentDir();
        ASSERT_TRUE(SetCurrentDir(app.Dir().Root()));
        // Every window gets a recording display with one default adapter.
        SetDisplaySystemFactory([](CNativeWindow *) -> std::unique_ptr<CDisplaySystem> {
            return std::make_unique<CRecordingSystem>(std::vector<RecordingAdapter>{DefaultRecordingAdapter()});
        });
        // A stereo 16-bit PCM file at 22050 Hz serves as the music.
        const std::string bytes = Bytes16(CounterStereo(22050));
        WriteFile(app.Dir().Path("music/theme.wav"), MakeWaveFileBytes(MakePcmFormat(2, 22050, 16), bytes.data(), bytes.size()));
        WriteFile(app.Dir().Path("Application.ini"), "");
        // Cached paths are cleared so the files just written are found.
        ClearPathCache();
    }
    void TearDown() override
    {
        SetDisplaySystemFactory({});
        SetOpenGLWindows(true);
        SetCurrentDir(previousDir);
    }
    bool Start()
    {
        // These arguments lead to the Application_windowed.log file read in the first music test.
        const char *args[] = {"-window", "-log"};
        return Initialize(2, args, 800, 600, 16);
    }

    ScratchApplication app;
    std::string previousDir;
};

} // namespace

TEST_F(ApplicationMusicTest, WavMusicPlaysFromStartUpToShutdown)
{
    GetApplication().musicFile = "theme.wav";
    GetApplication().musicType = "wav";
    ASSERT_TRUE(Start());
    CSoundBase *music = GetApplication().music.Get();
    ASSERT_NE(music, nullptr);
    // The music takes its file's name, upper-cased.
    EXPECT_EQ(music->GetName(), "THEME.WAV");
    EXPECT_TRUE(music->IsPlaying());
    // The music starts with its timer on.
    EXPECT_TRUE(static_cast<CMusic *>(music)->IsTimerOn());
    Shutdown();
    // Shutdown releases the music and empties the sound list.
    EXPECT_FALSE(GetApplication().music);
    EXPECT_EQ(GetSoundsCount(), 0);
    const std::string log = ReadFile(app.Dir().Path("Application_windowed.log"));
    EXPECT_NE(log.find("Direct Sound creation - successfull."), std::string::npos);
    EXPECT_NE(log.find("Direct Sound destroyed."), std::string::npos);
}

TEST_F(ApplicationMusicTest, OnlyTheLowerCaseTypeWavGivesMusic)
{
    GetApplication().musicFile = "theme.wav";
    // The type check is case-sensitive: "WAV" gives no music, though start-up still succeeds.
    GetApplication().musicType = "WAV";
    ASSERT_TRUE(Start());
    EXPECT_FALSE(GetApplication().music);
    Shutdown();
}

// The mixer's rate: the configuration's SOUND/RATE wins over the description's "audio_rate".
TEST_F(ApplicationMusicTest, TheDescriptionChoosesTheMixersRate)
{
    GetApplication().audioRate = 48000;
    ASSERT_TRUE(Start());
    ASSERT_NE(GetSoundDevice(), nullptr);
    EXPECT_EQ(GetSoundDevice()->GetPrimaryFormat().samplesPerSec, 48000u);
    Shutdown();
    // The rate is global, so it is put back for later tests.
    SetSoundRate(kDefaultSoundRate);
}

TEST_F(ApplicationMusicTest, TheConfigurationChoosesTheMixersRateOverTheDescription)
{
    // The ini's SOUND/RATE of 44100 wins over the description's 48000.
    WriteFile(app.Dir().Path("Application.ini"), "[SOUND]\nRATE=44100\n");
    GetApplication().audioRate = 48000;
    ASSERT_TRUE(Start());
    ASSERT_NE(GetSoundDevice(), nullptr);
    EXPECT_EQ(GetSoundDevice()->GetPrimaryFormat().samplesPerSec, 44100u);
    Shutdown();
    SetSoundRate(kDefaultSoundRate);
}

TEST_F(ApplicationMusicTest, ARateOutOfRangeMeansTheDefault)
{
    // Each of these falls back to kDefaultSoundRate, while 8000 below is accepted as it stands.
    for (int rate : {0, 7999, 192001, -5}) {
        SetSoundRate(rate);
        EXPECT_EQ(GetSoundRate(), kDefaultSoundRate) << rate;
    }
    SetSoundRate(8000);
    EXPECT_EQ(GetSoundRate(), 8000);
    SetSoundRate(kDefaultSoundRate);
}

// Application music of any format, its type left out, plays from start-up, decoded at the mixer's rate.
TEST_F(ApplicationMusicTest, MusicWithoutTypePlaysAnyFormat)
{
    // A 0.5 s 440 Hz tone written as FLAC at 44100 Hz; the test stops if the file cannot be made.
    ASSERT_TRUE(MakeToneFile(app.Dir().Path("music/tune.flac"), 440, 0.5, 44100, {"-c:a", "flac"}));
    ClearPathCache();
    GetApplication().musicFile = "tune.flac";
    // kMissingString marks the type as absent, which lets a format other than wav play.
    GetApplication().musicType = CEntity::kMissingString;
    ASSERT_TRUE(Start());
    CSoundBase *music = GetApplication().music.Get();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->IsPlaying());
    // The buffer is at 22050 Hz, not the file's 44100, because decoding converts to the mixer's
    // rate.
    EXPECT_EQ(music->GetBuffer()->GetFormat().samplesPerSec, 22050u);
    EXPECT_EQ(music->GetBuffer()->GetFormat().channels, 2);
    Shutdown();
}
