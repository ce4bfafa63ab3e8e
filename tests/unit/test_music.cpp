#include "objects2d/qim_music.h"
#include "objects2d/qim_soundfactory.h"
#include "objects2d/qim_soundlist.h"
#include "objects2d/qim_wavefile.h"
#include "platform/system/qim_clock.h"
#include "presentation/qim_application.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

using qim::platform::MakePcmFormat;

namespace {

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.WriteScript("hooks.scn", kHooksScene);
        scene.SetImport("hooks.scn");
        scene.Start();
        SetCurrentScene("hooks");
    }
    // Music of `frames` stereo frames at 22050 Hz whose every frame differs from the others.
    CMusic *Counter(uint32_t frames)
    {
        samples = CounterStereo(frames, 1);
        const std::string bytes = Bytes16(samples);
        world.Write("music/song.wav", MakeWaveFileBytes(MakePcmFormat(2, 22050, 16), bytes.data(), bytes.size()));
        CMusic *music = CreateMusic(world.World(), "song.wav");
        if (music) {
            music->SetName("SONG");
            music->SetTimerEnabled(false);
            music->SetMethodStart(scene.GetMethods().FindByName("mth_start"));
            music->SetMethodFinish(scene.GetMethods().FindByName("mth_finish"));
        }
        return music;
    }
    // Plays as the audio thread and the timer would: 0.1 s of output at a time, a refill every 0.2 s.
    std::vector<int16_t> PlayFor(CMusic &music, uint32_t tenths)
    {
        std::vector<int16_t> out;
        for (uint32_t i = 0; i < tenths; ++i) {
            const std::vector<int16_t> part = world.sound.Render(2205);
            out.insert(out.end(), part.begin(), part.end());
            if (i % 2 == 1)
                music.Refill();
        }
        return out;
    }

    ScratchWorld world;
    CNotingScene scene{"hooks"};
    CAppScene began{"began"};
    CAppScene ended{"ended"};
    std::vector<int16_t> samples;
};

} // namespace

TEST_F(MusicTest, RingAndChunkSizesFollowTheByteRate)
{
    struct Case {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        uint32_t ring, chunk;
    } cases[] = {
        {2, 44100, 16, 211680, 35280},
        {2, 22050, 16, 105840, 17640},
        {1, 11025, 8, 13230, 2205},
        {2, 11111, 16, 53332, 8888}, // whole frames only
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        CMusic music(world.World(), MakePcmFormat(c.channels, c.rate, c.bits));
        EXPECT_EQ(music.GetRingSize(), c.ring);
        EXPECT_EQ(music.GetChunkSize(), c.chunk);
        EXPECT_EQ(music.GetBuffer()->GetSize(), c.ring);
        EXPECT_FALSE(music.GetBuffer()->GetNotify());
    }
}

// Three seconds through a 1.2-second ring: the output is the file, sample for sample, then silence.
TEST_F(MusicTest, StreamsPastTheRingWithoutGapsOrRepeats)
{
    CSoundRef music(Counter(22050 * 3 + 123));
    ASSERT_TRUE(music);
    CMusic &m = *static_cast<CMusic *>(music.Get());
    EXPECT_EQ(m.GetDataOffset(), 44u);
    m.Play();
    EXPECT_EQ(m.GetStreamed(), 2 * m.GetChunkSize()) << "two chunks ahead";
    EXPECT_EQ(GetPendingScene(), &began);

    std::vector<int16_t> out = PlayFor(m, 35);
    ASSERT_GE(out.size(), samples.size());
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin()));
    for (size_t i = samples.size(); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << "after the end, at " << i;
    EXPECT_TRUE(m.IsAtEnd());
    EXPECT_EQ(m.GetStreamed(), m.GetDataSize());

    // The end reaches the scene through the poll: finish notification, then the finish method.
    scene.notes.clear();
    EXPECT_TRUE(PollSoundEvents());
    EXPECT_FALSE(m.IsPlaying());
    EXPECT_EQ(scene.notes, (std::vector<std::string>{"stopped SONG pending=BEGAN"}));
    EXPECT_EQ(GetPendingScene(), &ended);
    EXPECT_FALSE(PollSoundEvents());
}

// The first sample follows the last one directly, with no silence between; the scene hears the
// music stop and start again once the last sample has been played.
TEST_F(MusicTest, LoopingMusicStartsAgainFromTheBeginningWithoutAGap)
{
    CSoundRef music(Counter(22050));
    CMusic &m = *static_cast<CMusic *>(music.Get());
    m.PlayLoop();
    std::vector<int16_t> out = PlayFor(m, 12);
    ASSERT_TRUE(std::equal(samples.begin(), samples.end(), out.begin()));
    scene.notes.clear();
    ASSERT_TRUE(PollSoundEvents());
    EXPECT_TRUE(m.IsPlaying());
    EXPECT_TRUE(m.IsLooping());
    EXPECT_EQ(scene.notes, (std::vector<std::string>{"stopped SONG pending=BEGAN", "started SONG pending=ENDED"}));
    EXPECT_EQ(GetPendingScene(), &began);
    const std::vector<int16_t> more = PlayFor(m, 11);
    out.insert(out.end(), more.begin(), more.end());
    // 2.3 seconds: the whole second twice, then its first 0.3 seconds.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], samples[i % samples.size()]) << "at sample " << i;
    // A music shorter than the lead written ahead loops several times in one refill.
    CSoundRef tiny(Counter(1000));
    CMusic &t = *static_cast<CMusic *>(tiny.Get());
    m.StopQuiet();
    t.PlayLoop();
    out = PlayFor(t, 4);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], samples[i % samples.size()]) << "at sample " << i;
    EXPECT_TRUE(PollSoundEvents());
    EXPECT_TRUE(t.IsPlaying());
}

TEST_F(MusicTest, MusicShorterThanAChunkPlaysWholeThenEnds)
{
    CSoundRef music(Counter(1000));
    CMusic &m = *static_cast<CMusic *>(music.Get());
    m.Play();
    EXPECT_TRUE(m.IsAtEnd()) << "the first fill took it all";
    EXPECT_FALSE(PollSoundEvents());
    std::vector<int16_t> out = PlayFor(m, 2);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin()));
    EXPECT_EQ(out[samples.size()], 0);
    EXPECT_TRUE(PollSoundEvents());
    EXPECT_FALSE(m.IsPlaying());
}

TEST_F(MusicTest, StoppingSilencesAndAStaleEndIsIgnored)
{
    CSoundRef music(Counter(3000));
    CMusic &m = *static_cast<CMusic *>(music.Get());
    m.Play();
    PlayFor(m, 4);
    scene.notes.clear();
    m.Play(); // again from the start; the end signalled for the first play is void
    EXPECT_FALSE(PollSoundEvents());
    EXPECT_TRUE(m.IsPlaying());
    m.StopQuiet();
    EXPECT_FALSE(m.IsPlaying());
    EXPECT_EQ(scene.notes, (std::vector<std::string>{"started SONG pending=BEGAN"}));
    m.Stop(); // no longer playing: nothing more
    EXPECT_EQ(scene.notes.size(), 1u);
}

// The refill runs on the timer thread by itself; a late tick resumes at the play cursor.
TEST_F(MusicTest, TheTimerKeepsTheRingFilled)
{
    CSoundRef music(Counter(22050 * 2));
    CMusic &m = *static_cast<CMusic *>(music.Get());
    m.SetTimerEnabled(true);
    m.Play();
    EXPECT_TRUE(m.IsTimerOn());
    const uint32_t before = m.GetStreamed();
    world.sound.Render(22050); // a second of play with no refill yet
    const uint32_t start = qim::platform::TimeMs();
    while (m.GetStreamed() == before && qim::platform::TimeMs() - start < 10000)
        qim::platform::SleepMs(10);
    m.Stop();
    EXPECT_FALSE(m.IsTimerOn());
    EXPECT_GT(m.GetStreamed(), before);
}

TEST_F(MusicTest, SceneFileMusicBelongsToTheSceneAndStartsWithIt)
{
    samples = CounterStereo(2205, 1);
    const std::string bytes = Bytes16(samples);
    world.Write("music/theme.wav", MakeWaveFileBytes(MakePcmFormat(2, 22050, 16), bytes.data(), bytes.size()));
    world.WriteScript("tune.scn", "scene tune\n{\n"
                                  " method go\n {\n  code c\n  {\n   APP.GOTOSCENE(began)\n  }\n }\n"
                                  " music Theme\n {\n  filename = theme.wav\n  type = wav\n  mth_start = GO\n  mth_finish = none\n }\n"
                                  " music second\n {\n  filename = theme.wav\n  type = wav\n }\n}\n");
    CNotingScene tune("tune");
    tune.SetImport("tune.scn");
    SetCurrentScene("tune");
    tune.Start();
    CMusic *music = tune.GetMusic();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetName(), "THEME");
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(music->GetMethodFinish(), nullptr);
    EXPECT_EQ(GetPendingScene(), &began);
    EXPECT_EQ(FindSound("second"), nullptr) << "only the first music entry counts";
    tune.Finish();
    EXPECT_TRUE(music->IsPlaying()) << "music plays on after its scene";
    EXPECT_EQ(music->GetMethodStart(), nullptr);
    tune.Start(); // the new music replaces the old one, which is destroyed
    EXPECT_EQ(FindSound("theme"), tune.GetMusic());
    EXPECT_EQ(GetSoundsCount(), 1);

    world.WriteScript("other.scn", "scene other\n{\n music m\n {\n  filename = theme.wav\n  type = WAV\n }\n}\n");
    CAppScene other("other");
    other.SetImport("other.scn");
    other.Start();
    EXPECT_EQ(other.GetMusic(), nullptr) << "the type is case-sensitive";
}
