// The sound device for real, with SDL's disk driver writing the mixed output to a file.

#include "frame/qim_mmdevices.h"
#include "media_test_support.h"
#include "objects2d/qim_music.h"
#include "objects2d/qim_sound.h"
#include "objects2d/qim_soundfactory.h"
#include "objects2d/qim_soundlist.h"
#include "objects2d/qim_wavefile.h"
#include "platform/files/qim_fs.h"
#include "platform/system/qim_clock.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace qim::platform;

namespace {

class DiskAudioTest : public ::testing::Test {
protected:
    // `delayMs`: how long the driver waits per block of 512 frames (23 ms of sound); longer than
    // that plays slower than real time, which leaves the refill thread all the slack it could need.
    void OpenDisk(const char *delayMs)
    {
        output = world.Dir().Path("captured.raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        if (delayMs)
            setenv("SDL_DISKAUDIODELAY", delayMs, 1);
        auto device = CAudioDevice::Create();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIODELAY");
        ASSERT_TRUE(device);
        EXPECT_STREQ(device->GetDriverName(), "disk");
        const PcmFormat format = device->GetPrimaryFormat();
        EXPECT_EQ(format.samplesPerSec, 22050u);
        EXPECT_EQ(format.channels, 2);
        EXPECT_EQ(format.bitsPerSample, 16);
        SetSoundDevice(std::move(device));
    }
    uintmax_t Captured() const
    {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(output, error);
        return error ? 0 : size;
    }
    // Closes the device (the driver closes its file) and returns the frames it wrote.
    std::vector<int16_t> CloseDisk()
    {
        SetSoundDevice(nullptr);
        return Samples16(ReadFile(output));
    }

    ScratchWorld world;
    std::string output;
};

// Waits for `done` without ever judging how long it took; gives up after a minute.
template <class Done>
bool WaitFor(Done done)
{
    const uint32_t start = TimeMs();
    while (!done()) {
        if (TimeMs() - start > 60000)
            return false;
        SleepMs(20);
    }
    return true;
}

} // namespace

TEST_F(DiskAudioTest, AToneFileIsHeardAtItsPitch)
{
    // 8-bit mono at 11025 Hz: the mixer converts and resamples it for the 22050 Hz stereo output.
    std::vector<uint8_t> tone;
    for (int16_t s : Tone(660.0, 11025, 11025 / 2))
        tone.push_back(uint8_t((s >> 8) + 128));
    world.Write("sounds/tone.wav", MakeWaveFileBytes(MakePcmFormat(1, 11025, 8), tone.data(), tone.size()));
    OpenDisk(nullptr);
    CSoundRef sound(CreateSound(world.World(), "tone.wav"));
    ASSERT_TRUE(sound);
    sound->Play();
    ASSERT_TRUE(WaitFor([&] { return !sound->IsPlaying(); }));
    const uintmax_t played = Captured();
    ASSERT_TRUE(WaitFor([&] { return Captured() > played + 8192; }));
    const std::vector<int16_t> out = CloseDisk();

    auto loud = [](int16_t s) { return std::abs(s) > 1000; };
    const auto first = std::find_if(out.begin(), out.end(), loud);
    const auto last = std::find_if(out.rbegin(), out.rend(), loud).base();
    ASSERT_NE(first, out.end());
    const std::vector<int16_t> heard(first - (first - out.begin()) % 2, last);
    EXPECT_NEAR(double(heard.size()) / 2, 11025.0, 200.0) << "half a second";
    EXPECT_NEAR(MeasureFrequency(heard, 0, 2, 22050), 660.0, 3.0);
    EXPECT_NEAR(MeasureFrequency(heard, 1, 2, 22050), 660.0, 3.0);
}

// Music three times as long as the ring comes out exactly as the file holds it.
TEST_F(DiskAudioTest, MusicStreamsThroughTheDeviceWithoutGapsOrRepeats)
{
    const std::vector<int16_t> samples = CounterStereo(22050 * 3, 1);
    const std::string bytes = Bytes16(samples);
    world.Write("music/long.wav", MakeWaveFileBytes(MakePcmFormat(2, 22050, 16), bytes.data(), bytes.size()));
    OpenDisk("50");
    CSoundRef music(CreateMusic(world.World(), "long.wav"));
    ASSERT_TRUE(music);
    music->Play();
    // The end comes through the main loop's poll, as in the program.
    ASSERT_TRUE(WaitFor([&] {
        PollSoundEvents();
        return !music->IsPlaying();
    }));
    const std::vector<int16_t> out = CloseDisk();

    const auto first = std::find_if(out.begin(), out.end(), [](int16_t s) { return s != 0; });
    ASSERT_NE(first, out.end());
    ASSERT_EQ((first - out.begin()) % 2, 0);
    ASSERT_GE(size_t(out.end() - first), samples.size());
    const auto mismatch = std::mismatch(samples.begin(), samples.end(), first);
    EXPECT_EQ(mismatch.first, samples.end()) << "first difference at sample " << (mismatch.first - samples.begin());
    EXPECT_TRUE(std::all_of(first + std::ptrdiff_t(samples.size()), out.end(), [](int16_t s) { return s == 0; }))
        << "silence after the end";
}

// Stopping the device hands its output to a closing thread: the device is gone at once, a sound
// that still plays can be stopped and released meanwhile, and once the close is done the capture
// holds everything that was mixed.
TEST_F(DiskAudioTest, StoppedOutputClosesInTheBackgroundAndKeepsWhatPlayed)
{
    std::vector<uint8_t> tone;
    for (int16_t s : Tone(440.0, 22050, 22050))
        tone.push_back(uint8_t((s >> 8) + 128));
    world.Write("sounds/tone.wav", MakeWaveFileBytes(MakePcmFormat(1, 22050, 8), tone.data(), tone.size()));
    OpenDisk(nullptr);
    CSoundRef sound(CreateSound(world.World(), "tone.wav"));
    ASSERT_TRUE(sound);
    sound->PlayLoop();
    ASSERT_TRUE(WaitFor([&] { return Captured() > 16384; }));

    StopSound();
    EXPECT_EQ(GetSoundDevice(), nullptr);
    EXPECT_TRUE(sound->IsPlaying());
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
    sound.Reset();
    FinishStoppingSound();

    const std::vector<int16_t> out = Samples16(ReadFile(output));
    EXPECT_EQ(out.size() * 2, Captured()) << "the driver closed its file";
    const auto first = std::find_if(out.begin(), out.end(), [](int16_t s) { return std::abs(s) > 1000; });
    ASSERT_NE(first, out.end());
    const std::vector<int16_t> heard(first - (first - out.begin()) % 2, out.end());
    EXPECT_NEAR(MeasureFrequency(heard, 0, 2, 22050), 440.0, 3.0);
}

// Music of each compressed format (and ffmpeg's WAV, with its LIST chunk) through the real device:
// decoded on the refill thread, heard at its pitch and level, for as long as the signal lasts.
TEST_F(DiskAudioTest, MusicOfEveryFormatIsHeardAtItsPitchLevelAndLength)
{
    const struct {
        const char *file;
        std::vector<std::string> codec;
        uint32_t rate;
    } cases[] = {
        {"tone.ogg", {"-c:a", "libvorbis", "-q:a", "8"}, 44100},
        {"tone.opus", {"-c:a", "libopus", "-b:a", "160k"}, 48000},
        {"tone.flac", {"-c:a", "flac"}, 44100},
        {"tone.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, 44100},
        {"tone.wav", {"-c:a", "pcm_s16le"}, 22050},
    };
    const std::vector<int16_t> reference = ToneSamples(440.0, 1.0, 22050, world.Dir().Path("reference.raw"));
    ASSERT_FALSE(reference.empty());
    std::filesystem::create_directories(world.Dir().Path("music"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(MakeToneFile(world.Dir().Path(std::string("music/") + c.file), 440.0, 1.0, c.rate, c.codec));
        ClearPathCache();
        OpenDisk("30");
        CSoundRef music(CreateMusic(world.World(), c.file));
        ASSERT_TRUE(music);
        music->Play();
        ASSERT_TRUE(WaitFor([&] {
            PollSoundEvents();
            return !music->IsPlaying();
        }));
        music.Reset();
        const std::vector<int16_t> out = CloseDisk();

        auto loud = [](int16_t s) { return std::abs(s) > 300; };
        const auto first = std::find_if(out.begin(), out.end(), loud);
        const auto last = std::find_if(out.rbegin(), out.rend(), loud).base();
        ASSERT_NE(first, out.end());
        const std::vector<int16_t> heard(first - (first - out.begin()) % 2, last);
        EXPECT_NEAR(double(heard.size()) / 2, 22050.0, 22050.0 / 5) << "within one refill period";
        EXPECT_NEAR(MeasureFrequency(heard, 0, 2, 22050), 440.0, 4.4);
        EXPECT_NEAR(MeasureFrequency(heard, 1, 2, 22050), 440.0, 4.4);
        EXPECT_NEAR(LevelDb(heard, 0, 2), LevelDb(reference), 1.0);
        EXPECT_NEAR(LevelDb(heard, 1, 2), LevelDb(reference), 1.0);
    }
}
