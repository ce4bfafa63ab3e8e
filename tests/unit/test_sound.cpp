/*
 * Exercises sounds loaded from WAV files in a scratch world. It covers creating sounds from
 * entities and names, the global sound list with its paired start and end events, and telling the
 * current scene and running hook methods on play and stop. It also covers the poll that carries
 * audio-thread events to the scene and reference-counted deletion. The fixture runs a hooks scene
 * from a script and makes it current. Hook binds that scene's mth_start and mth_finish methods to
 * a sound, and the began and ended scenes are what those methods are expected to leave pending.
 */
#include "foundation/qim_entity.h"
#include "objects2d/qim_music.h"
#include "objects2d/qim_sound.h"
#include "objects2d/qim_soundfactory.h"
#include "objects2d/qim_soundlist.h"
#include "objects2d/qim_wavefile.h"
#include "presentation/qim_application.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

using qim::platform::MakePcmFormat;

namespace {

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script is written, imported and started before the scene is made current; the
        // assertion stops the test if any step of that chain fails.
        world.WriteScript("hooks.scn", kHooksScene);
        scene.SetImport("hooks.scn");
        scene.Start();
        SetCurrentScene("hooks");
        ASSERT_EQ(GetCurrentScene(), &scene);
    }
    void WriteSound(const std::string &name, const std::vector<int16_t> &mono)
    {
        // Two bytes per sample, so 1000 samples give 2000 bytes, stored as mono 16-bit at 22050
        // Hz.
        const std::string bytes = Bytes16(mono);
        world.Write("sounds/" + name, MakeWaveFileBytes(MakePcmFormat(1, 22050, 16), bytes.data(), bytes.size()));
    }
    void Hook(CSoundBase *sound)
    {
        sound->SetMethodStart(scene.GetMethods().FindByName("mth_start"));
        sound->SetMethodFinish(scene.GetMethods().FindByName("mth_finish"));
    }

    ScratchWorld world;
    CNotingScene scene{"hooks"};
    CAppScene began{"began"};
    CAppScene ended{"ended"};
};

} // namespace

TEST_F(SoundTest, SoundFromAnEntityHoldsTheWholeFileAndJoinsTheList)
{
    std::vector<int16_t> ramp;
    for (int i = 0; i < 1000; ++i)
        ramp.push_back(int16_t(i * 7));
    WriteSound("click.wav", ramp);
    CEntity entity("Click", "sound");
    // The filename is given in capitals while the file was written in lowercase. The sound is
    // named CLICK, without its extension, and FindSound matches it in lowercase.
    entity.AddProperty("filename", CString("CLICK.WAV"));
    const int before = GetSoundsCount();
    CSound *sound = CreateSoundFromEntity(world.World(), entity);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetName(), "CLICK");
    EXPECT_TRUE(sound->IsOwnedByList());
    EXPECT_EQ(GetSoundsCount(), before + 1);
    EXPECT_EQ(FindSound("click"), sound);
    EXPECT_EQ(FindSound("clack"), nullptr);
    // The event array holds two entries per listed sound. The new sound, listed at position
    // before, has its start event at 2*before and its end event at 2*before+1.
    ASSERT_EQ(GetSoundEvents().size(), size_t(2 * GetSoundsCount()));
    EXPECT_EQ(GetSoundEvents()[size_t(2 * before)], sound->GetBuffer()->GetStartEvent());
    EXPECT_EQ(GetSoundEvents()[size_t(2 * before + 1)], sound->GetBuffer()->GetEndEvent());
    EXPECT_EQ(GetSoundEndEvents().back(), sound->GetBuffer()->GetEndEvent());

    CSoundBuffer *buffer = sound->GetBuffer();
    ASSERT_EQ(buffer->GetSize(), 2000u);
    // Lock(0, 0) is expected to expose the whole buffer, so all 2000 bytes can be compared.
    ASSERT_TRUE(buffer->Lock(0, 0));
    EXPECT_EQ(std::memcmp(buffer->GetFirst(), Bytes16(ramp).data(), 2000), 0);
    buffer->Unlock();
}

TEST_F(SoundTest, UnusableFilesGiveNoSound)
{
    MessageCapture messages;
    const std::string bytes = Bytes16({1, 2, 3, 4});
    // Stereo at 24 bits per sample, with only 6 data bytes.
    world.Write("sounds/wide.wav", MakeWaveFileBytes(MakePcmFormat(2, 22050, 24), bytes.data(), 6));
    world.Write("sounds/empty.wav", MakeWaveFileBytes(MakePcmFormat(2, 22050, 16), nullptr, 0));
    std::string shortFile = MakeWaveFileBytes(MakePcmFormat(1, 22050, 16), bytes.data(), bytes.size());
    shortFile.resize(shortFile.size() - 3); // claims 8 bytes, holds 5: the sound holds 2 whole samples
    world.Write("sounds/short.wav", shortFile);

    const int before = GetSoundsCount();
    EXPECT_EQ(CreateSound(world.World(), "missing.wav"), nullptr);
    // An empty data chunk also gives no sound, yet only the missing file adds a message, as the
    // count of one shows.
    EXPECT_EQ(CreateSound(world.World(), "empty.wav"), nullptr);
    EXPECT_EQ(GetSoundsCount(), before);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].find("Can't open file: "), std::string::npos);
    EXPECT_NE(messages.messages[0].find("SOUNDS"), std::string::npos);

    // 24 bits the mixer does not take: decoded into the mixer's format instead.
    CSoundRef wide(CreateSound(world.World(), "wide.wav"));
    ASSERT_TRUE(wide);
    // The 24-bit data comes out as 16 bits with the channel count still 2, and no new message is
    // added.
    EXPECT_EQ(wide->GetBuffer()->GetFormat().bitsPerSample, 16);
    EXPECT_EQ(wide->GetBuffer()->GetFormat().channels, 2);
    EXPECT_EQ(messages.messages.size(), 1u);

    CSoundRef truncated(CreateSound(world.World(), "short.wav"));
    ASSERT_TRUE(truncated);
    EXPECT_EQ(truncated->GetBuffer()->GetSize(), 4u);
}

TEST_F(SoundTest, PlayTellsTheSceneThenRunsTheStartMethod)
{
    // 2205 samples at 22050 Hz make a tenth of a second.
    WriteSound("a.wav", Tone(440, 22050, 2205));
    CSoundRef sound(CreateSound(world.World(), "a.wav"));
    ASSERT_TRUE(sound);
    sound->SetName("A");
    Hook(sound.Get());

    sound->Stop(); // not playing: nothing at all
    EXPECT_TRUE(scene.notes.empty());
    sound->Play();
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_FALSE(sound->GetBuffer()->GetDeviceBuffer()->IsLooping());
    EXPECT_EQ(GetPendingScene(), &began);
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(GetPendingScene(), &ended);
    sound->PlayLoop();
    EXPECT_TRUE(sound->GetBuffer()->GetDeviceBuffer()->IsLooping());
    sound->StopQuiet();
    EXPECT_FALSE(sound->IsPlaying());
    // The notes fix the order. The scene hears of a start before mth_start sets began pending, and
    // hears of the stop while began is still pending, before mth_finish sets ended. StopQuiet adds
    // no note.
    EXPECT_EQ(scene.notes, (std::vector<std::string>{"started A", "stopped A pending=BEGAN", "started A pending=ENDED"}));
}

TEST_F(SoundTest, OutsideModeTwoNothingIsTold)
{
    WriteSound("a.wav", Tone(440, 22050, 100));
    CSoundRef sound(CreateSound(world.World(), "a.wav"));
    Hook(sound.Get());
    // In mode 3 neither scene notes nor hook methods run; the mode is set back to 2 before the
    // checks.
    world.World()->SetMode(3);
    sound->Play();
    sound->Stop();
    world.World()->SetMode(2);
    EXPECT_TRUE(scene.notes.empty());
    EXPECT_EQ(GetPendingScene(), nullptr);
}

// Start and end events signalled by the audio thread reach the scene through the main loop's poll.
TEST_F(SoundTest, PlayedOutSoundsReachTheSceneThroughThePoll)
{
    WriteSound("a.wav", Tone(440, 22050, 300));
    CSoundRef sound(CreateSound(world.World(), "a.wav"));
    sound->SetName("A");
    sound->Play();
    // Play itself already noted the start, so the notes are cleared to keep only what the poll
    // delivers.
    scene.notes.clear();
    // Nothing has been rendered yet, so no event is waiting.
    EXPECT_FALSE(PollSoundEvents());
    world.sound.Render(100);
    // The first render signals the start event; one poll delivers it and the next finds nothing.
    EXPECT_TRUE(PollSoundEvents());
    EXPECT_FALSE(PollSoundEvents());
    // This render plays the sound out, so its end event waits for the next poll.
    world.sound.Render(400);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_TRUE(PollSoundEvents());
    EXPECT_FALSE(PollSoundEvents());
    EXPECT_EQ(scene.notes, (std::vector<std::string>{"started A", "stopped A"}));
    HandleSoundEvent(-1); // out of range: ignored
    // 2*GetSoundsCount() is one past the last event index, so it is ignored as well.
    HandleSoundEvent(2 * GetSoundsCount());
}

TEST_F(SoundTest, DestroyedMethodsNeverRunFromHooks)
{
    WriteSound("a.wav", Tone(440, 22050, 100));
    CSoundRef sound(CreateSound(world.World(), "a.wav"));
    Hook(sound.Get());
    scene.Finish(); // the methods go; the sound keeps playing and keeps its hooks
    // With the hooks null, Play and Stop still tell the scene twice but leave no pending scene.
    EXPECT_EQ(sound->GetMethodStart(), nullptr);
    sound->Play();
    sound->Stop();
    EXPECT_EQ(GetPendingScene(), nullptr);
    EXPECT_EQ(scene.notes.size(), 2u);
}

TEST_F(SoundTest, EverySoundIsDeletedOnceWhateverHoldsIt)
{
    WriteSound("a.wav", Tone(440, 22050, 100));
    CEntity entity("shared", "sound");
    entity.AddProperty("filename", CString("a.wav"));
    CSound *sound = CreateSoundFromEntity(world.World(), entity);
    const int count = GetSoundsCount();
    {
        CSoundRef first(sound), second(sound);
        first.Set(sound); // the same sound again: no change
        EXPECT_EQ(sound->GetOwnersCount(), 2);
        DeleteUnownedSounds(); // held: stays
        EXPECT_EQ(FindSound("shared"), sound);
        // One holder is left, so the sound stays listed until the inner scope ends.
        first.Reset();
        EXPECT_EQ(FindSound("shared"), sound);
    }
    EXPECT_EQ(FindSound("shared"), nullptr) << "the last holder deleted it, and it left the list";
    EXPECT_EQ(GetSoundsCount(), count - 1);

    // A sound made from an entity with no reference holding it is removed by DeleteUnownedSounds.
    CreateSoundFromEntity(world.World(), entity);
    EXPECT_NE(FindSound("shared"), nullptr);
    DeleteUnownedSounds();
    EXPECT_EQ(FindSound("shared"), nullptr);
}

TEST_F(SoundTest, StopAllStopsEverySoundQuietly)
{
    WriteSound("a.wav", Tone(440, 22050, 1000));
    CSoundRef a(CreateSound(world.World(), "a.wav")), b(CreateSound(world.World(), "a.wav"));
    a->PlayLoop();
    b->Play();
    scene.notes.clear();
    // Both the looping and the one-shot sound stop, and no stop reaches the scene.
    StopAll();
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_TRUE(scene.notes.empty());
}
