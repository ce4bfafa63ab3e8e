// Sounds and music in the formats people have (Ogg Vorbis, Opus, FLAC, MP3, WAV with any chunks),
// made by the ffmpeg command at test time and played through the offline mixer.

#include "media_test_support.h"
#include "objects2d/qim_music.h"
#include "objects2d/qim_sound.h"
#include "objects2d/qim_soundfactory.h"
#include "objects2d/qim_soundlist.h"
#include "objects2d/qim_wavefile.h"
#include "platform/files/qim_fs.h"
#include "platform/media/qim_audio_decoder.h"
#include "presentation/qim_application.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace qim::platform;

namespace {

constexpr double kHz = 440.0;
constexpr double kSeconds = 0.9; // 396 whole periods: a loop joins without a step
constexpr uint32_t kRefillFrames22 = 22050 / 5;

struct FormatCase {
    const char *name;
    const char *file;
    std::vector<std::string> codec;
    uint32_t rate;
    const char *format;
    const char *codecName;
    // FFmpeg 5.1 ends an Ogg Vorbis stream 128 samples before the last granule position the file
    // gives: the sine then stops 2.9 ms short of its last whole period.
    bool wholeLength = true;
};

const std::vector<FormatCase> &Formats()
{
    static const std::vector<FormatCase> cases = {
        {"Ogg Vorbis", "tone.ogg", {"-c:a", "libvorbis", "-q:a", "8"}, 44100, "ogg", "vorbis", false},
        {"Opus in Ogg", "tone.opus", {"-c:a", "libopus", "-b:a", "160k"}, 48000, "ogg", "opus"},
        {"Opus in WebM", "tone.webm", {"-c:a", "libopus", "-b:a", "160k"}, 48000, "matroska,webm", "opus"},
        {"FLAC", "tone.flac", {"-c:a", "flac"}, 44100, "flac", "flac"},
        {"MP3", "tone.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, 44100, "mp3", "mp3"},
        // ffmpeg's WAV: a LIST chunk of 26 bytes between "fmt " and "data".
        {"WAV with a LIST chunk", "list.wav", {"-c:a", "pcm_s16le"}, 22050, "wav", "pcm_s16le"},
        {"float WAV with a fact chunk", "float.wav", {"-c:a", "pcm_f32le"}, 44100, "wav", "pcm_f32le"},
        {"24-bit WAV", "wide.wav", {"-c:a", "pcm_s24le"}, 48000, "wav", "pcm_s24le"},
    };
    return cases;
}

// The span from the first to the last sample louder than a whisper, whole frames.
std::vector<int16_t> Sounding(const std::vector<int16_t> &out)
{
    auto loud = [](int16_t s) { return std::abs(s) > 300; };
    const auto first = std::find_if(out.begin(), out.end(), loud);
    if (first == out.end())
        return {};
    const auto last = std::find_if(out.rbegin(), out.rend(), loud).base();
    const auto from = first - (first - out.begin()) % 2;
    const auto to = last + (last - out.begin()) % 2;
    return std::vector<int16_t>(from, std::min(to, out.end()));
}

// Longest run of frames (left channel) at near silence: a gap in a sine shows here.
size_t LongestQuiet(const std::vector<int16_t> &out)
{
    size_t longest = 0, run = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        run = std::abs(out[i]) < 150 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

class AudioFormatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.WriteScript("hooks.scn", kHooksScene);
        scene.SetImport("hooks.scn");
        scene.Start();
        SetCurrentScene("hooks");
    }
    // The case's file in `folder` ("music", "sounds") of the application.
    bool Make(const FormatCase &c, const char *folder)
    {
        std::filesystem::create_directories(world.Dir().Path(folder));
        const bool made = MakeToneFile(world.Dir().Path(std::string(folder) + "/" + c.file), kHz, kSeconds, c.rate, c.codec);
        ClearPathCache();
        return made;
    }
    std::vector<int16_t> Reference(uint32_t rate) { return ToneSamples(kHz, kSeconds, rate, world.Dir().Path("reference.raw")); }

    ScratchWorld world;
    CNotingScene scene{"hooks"};
    CAppScene began{"began"};
    CAppScene ended{"ended"};
};

// Plays music as the audio thread and the timer do: 0.1 s of output at a time, a refill every
// 0.2 s, the main loop's poll after each refill. Notes the tenths at which the scene heard something.
struct Playback {
    std::vector<int16_t> out;
    std::vector<std::string> heard; // "<tenth>: <note>"
};

Playback PlayMusic(OfflineSoundDevice &device, CMusic &music, CNotingScene &scene, uint32_t rate, uint32_t tenths)
{
    Playback p;
    scene.notes.clear();
    for (uint32_t i = 0; i < tenths; ++i) {
        const std::vector<int16_t> part = device.Render(rate / 10);
        p.out.insert(p.out.end(), part.begin(), part.end());
        if (i % 2 == 1) {
            music.Refill();
            PollSoundEvents();
            for (const std::string &note : scene.notes)
                p.heard.push_back(std::to_string(i) + ": " + note.substr(0, note.find(" pending")));
            scene.notes.clear();
        }
    }
    return p;
}

} // namespace

TEST_F(AudioFormatsTest, TheDecoderTellsFormatCodecRateChannelsAndDuration)
{
    for (const FormatCase &c : Formats()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Make(c, "music"));
        std::string error;
        auto decoder = CAudioDecoder::OpenFile(world.Dir().Path(std::string("music/") + c.file), &error);
        ASSERT_TRUE(decoder) << error;
        const AudioStreamInfo &info = decoder->GetInfo();
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.codec, c.codecName);
        EXPECT_EQ(info.rate, c.rate);
        EXPECT_EQ(info.channels, 1);
        EXPECT_NEAR(info.seconds, kSeconds, 0.05);
        // As many frames as the signal holds, at its own rate.
        std::vector<int16_t> all(size_t(c.rate) * 2 * 2);
        const size_t frames = decoder->Read(all.data(), c.rate * 2);
        EXPECT_NEAR(double(frames) / c.rate, kSeconds, c.wholeLength ? 0.0001 : 0.003);
        EXPECT_TRUE(decoder->AtEnd());
    }
}

// Sounds are decoded once, at load, into the mixer's format; they play at their pitch and level.
TEST_F(AudioFormatsTest, SoundsOfEveryFormatPlayAtTheirPitchLevelAndLength)
{
    const double level = LevelDb(Reference(22050));
    for (const FormatCase &c : Formats()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Make(c, "sounds"));
        CSoundRef sound(CreateSound(world.World(), c.file));
        ASSERT_TRUE(sound);
        const PcmFormat &format = sound->GetBuffer()->GetFormat();
        EXPECT_EQ(format.samplesPerSec, 22050u);
        EXPECT_EQ(format.channels, 2);
        EXPECT_EQ(format.bitsPerSample, 16);
        sound->Play();
        const std::vector<int16_t> heard = Sounding(world.sound.Render(22050 * 3 / 2));
        EXPECT_FALSE(sound->IsPlaying());
        EXPECT_NEAR(MeasureFrequency(heard, 0, 2, 22050), kHz, kHz / 100);
        EXPECT_NEAR(MeasureFrequency(heard, 1, 2, 22050), kHz, kHz / 100);
        EXPECT_NEAR(LevelDb(heard, 0, 2), level, 1.0);
        EXPECT_NEAR(LevelDb(heard, 1, 2), level, 1.0);
        EXPECT_NEAR(double(heard.size() / 2), kSeconds * 22050, kRefillFrames22);
    }
}

// Music of each format at a mixer of its own rate: the samples pass without resampling, loops join
// without a gap or a step larger than the sine's own, and the scene hears the music start, stop and
// start again at the same moments as with a WAV file of the same signal.
TEST_F(AudioFormatsTest, MusicOfEveryFormatLoopsSeamlesslyAndNotifiesAsTheWavDoes)
{
    for (const FormatCase &c : Formats()) {
        SCOPED_TRACE(c.name);
        OfflineSoundDevice device(c.rate);
        const std::vector<int16_t> reference = Reference(c.rate);
        ASSERT_FALSE(reference.empty());
        const std::string bytes = Bytes16(reference);
        world.Write("music/reference.wav", MakeWaveFileBytes(MakePcmFormat(1, c.rate, 16), bytes.data(), bytes.size()));
        ASSERT_TRUE(Make(c, "music"));

        Playback expected, got;
        for (const char *file : {"reference.wav", c.file}) {
            CSoundRef music(CreateMusic(world.World(), file));
            ASSERT_TRUE(music);
            CMusic &m = *static_cast<CMusic *>(music.Get());
            m.SetName("SONG");
            m.SetTimerEnabled(false);
            EXPECT_EQ(m.GetBuffer()->GetFormat().samplesPerSec, c.rate);
            m.PlayLoop();
            Playback &p = file == c.file ? got : expected;
            p = PlayMusic(device, m, scene, c.rate, 30);
            m.StopQuiet();
            m.Play();
            Playback once = PlayMusic(device, m, scene, c.rate, 14);
            p.heard.push_back("once");
            p.heard.insert(p.heard.end(), once.heard.begin(), once.heard.end());
        }
        // The reference loops seamlessly too: the ring goes on with the first sample.
        EXPECT_LE(LongestQuiet(expected.out), 3u);
        EXPECT_EQ(got.heard, expected.heard);
        EXPECT_EQ(std::count(got.heard.begin(), got.heard.end(), "once"), 1);
        EXPECT_GE(got.heard.size(), 6u) << "two loops heard, and the end of the single play";
        EXPECT_LE(LongestQuiet(got.out), 3u) << "a gap in the loop";
        // Pass after pass, exactly what the decoder gives in one go: nothing lost or added at a join.
        auto decoder = CAudioDecoder::OpenFile(world.Dir().Path(std::string("music/") + c.file), nullptr);
        ASSERT_TRUE(decoder && decoder->SetOutput(c.rate, 2));
        std::vector<int16_t> pass(size_t(c.rate) * 2 * 2);
        pass.resize(decoder->Read(pass.data(), c.rate * 2) * 2);
        ASSERT_FALSE(pass.empty());
        for (size_t i = 0; i < got.out.size(); ++i)
            ASSERT_EQ(got.out[i], pass[i % pass.size()]) << "sample " << i << " (pass " << i / pass.size() << ")";
        const int ownStep = LargestStep(reference);
        if (c.wholeLength) {
            EXPECT_LE(LargestStep(got.out, 0, 2), ownStep * 5 / 4) << "a click in the loop";
        }
        EXPECT_NEAR(MeasureFrequency(got.out, 0, 2, c.rate), kHz, kHz / 100);
        EXPECT_NEAR(LevelDb(got.out, 0, 2), LevelDb(reference), 1.0);
    }
}

// At 48 kHz a FLAC file made at 48 kHz comes out sample for sample (no resampling on the way).
TEST_F(AudioFormatsTest, MusicAtTheMixersRatePassesUnchanged)
{
    OfflineSoundDevice device(48000);
    const FormatCase flac{"FLAC", "exact.flac", {"-c:a", "flac"}, 48000, "flac", "flac"};
    ASSERT_TRUE(Make(flac, "music"));
    const std::vector<int16_t> reference = Reference(48000);
    CSoundRef music(CreateMusic(world.World(), "exact.flac"));
    ASSERT_TRUE(music);
    CMusic &m = *static_cast<CMusic *>(music.Get());
    m.SetTimerEnabled(false);
    m.Play();
    const Playback p = PlayMusic(device, m, scene, 48000, 12);
    ASSERT_GE(p.out.size(), reference.size() * 2);
    for (size_t i = 0; i < reference.size(); ++i) {
        ASSERT_EQ(p.out[2 * i], reference[i]) << "left, frame " << i;
        ASSERT_EQ(p.out[2 * i + 1], reference[i]) << "right, frame " << i;
    }
}

// Files cut inside their headers or with garbled headers: the user is told why, nothing plays, and
// nothing is read outside the file. MP3 has no file header, only a header on each frame: with its
// first bytes garbled, the frames after them still play.
TEST_F(AudioFormatsTest, DamagedFilesGiveTheMessageAndNoSound)
{
    for (const FormatCase &c : Formats()) {
        ASSERT_TRUE(Make(c, "music"));
        const std::string whole = ReadFile(world.Dir().Path(std::string("music/") + c.file));
        std::string garbled = whole;
        for (size_t i = 0; i < std::min<size_t>(garbled.size(), 64); ++i)
            garbled[i] = char(0x5A ^ (i * 37));
        const bool mp3 = std::string(c.format) == "mp3";
        const struct {
            const char *what;
            std::string bytes;
            bool refused;
        } damaged[] = {{"cut", whole.substr(0, 40), true}, {"garbled", garbled, !mp3}, {"empty", "", true}};
        for (const auto &d : damaged) {
            SCOPED_TRACE(std::string(c.name) + ", " + d.what);
            world.Write("music/damaged.bin", d.bytes);
            world.Write("sounds/damaged.bin", d.bytes);
            MessageCapture messages;
            const int before = GetSoundsCount();
            CSoundRef music(CreateMusic(world.World(), "damaged.bin"));
            CSoundRef sound(CreateSound(world.World(), "damaged.bin"));
            if (!d.refused) {
                EXPECT_TRUE(music && sound) << "the intact frames play";
                EXPECT_TRUE(messages.messages.empty());
                continue;
            }
            EXPECT_FALSE(music);
            EXPECT_FALSE(sound);
            EXPECT_EQ(GetSoundsCount(), before);
            ASSERT_EQ(messages.messages.size(), 2u);
            for (const std::string &message : messages.messages)
                EXPECT_EQ(message.rfind("Can't decode file: ", 0), 0u) << message;
        }
    }
}

// A file cut after its headers plays what it holds and ends early.
TEST_F(AudioFormatsTest, AFileCutShortPlaysWhatItHolds)
{
    for (const FormatCase &c : Formats()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Make(c, "sounds"));
        const std::string whole = ReadFile(world.Dir().Path(std::string("sounds/") + c.file));
        world.Write("sounds/cut.bin", whole.substr(0, whole.size() * 4 / 5));
        MessageCapture messages;
        CSoundRef sound(CreateSound(world.World(), "cut.bin"));
        // FFmpeg 5.1's Ogg reader refuses a file whose last page is cut ("End of file"), as the
        // ffmpeg command does: the user is told, nothing plays.
        if (std::string(c.format) == "ogg" && !sound) {
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].rfind("Can't decode file: ", 0), 0u);
            continue;
        }
        ASSERT_TRUE(sound);
        const double seconds = double(sound->GetBuffer()->GetSize()) / sound->GetBuffer()->GetFormat().avgBytesPerSec;
        EXPECT_GT(seconds, 0.1);
        EXPECT_LT(seconds, kSeconds * 0.85);
    }
}

// WAV files with chunks between "fmt " and "data" of any size: the WAV reader steps over them four
// bytes at a time, the decoder by their sizes, so every one of them plays.
TEST_F(AudioFormatsTest, WavWithCueFactAndListChunksPlays)
{
    const std::vector<int16_t> tone = Tone(kHz, 22050, 22050 / 2);
    const std::string samples = Bytes16(tone);
    const std::string canonical = MakeWaveFileBytes(MakePcmFormat(1, 22050, 16), samples.data(), samples.size());
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string chunks = "fact" + le32(4) + le32(uint32_t(tone.size())) + "cue " + le32(28) + le32(1) +
                               std::string(24, '\x01') + "LIST" + le32(6) + "INFOab";
    std::string file = canonical.substr(0, 36) + chunks + canonical.substr(36);
    const uint32_t riff = uint32_t(file.size() - 8);
    file.replace(4, 4, le32(riff));
    world.Write("sounds/chunks.wav", file);
    MessageCapture messages;
    CSoundRef sound(CreateSound(world.World(), "chunks.wav"));
    ASSERT_TRUE(sound);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(sound->GetBuffer()->GetSize(), tone.size() * 4) << "decoded into stereo at the mixer's rate";
    sound->Play();
    const std::vector<int16_t> out = world.sound.Render(22050);
    for (size_t i = 0; i < tone.size(); ++i) {
        ASSERT_EQ(out[2 * i], tone[i]) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], tone[i]) << "frame " << i;
    }
}

TEST_F(AudioFormatsTest, MusicTypeIsWavOrAFormatName)
{
    for (const char *type : {"wav", "ogg", "opus", "vorbis", "flac", "mp3", "webm"})
        EXPECT_TRUE(IsMusicType(type)) << type;
    for (const char *type : {"WAV", "Ogg", "", "tune", "sound"})
        EXPECT_FALSE(IsMusicType(type)) << type;
}

// A scene's music plays whatever its file holds, with the type left out or naming the format.
TEST_F(AudioFormatsTest, SceneMusicWithoutTypeOrWithTheFormatsNamePlays)
{
    ASSERT_TRUE(Make(Formats()[0], "music"));
    world.WriteScript("a.scn", "scene a\n{\n music m\n {\n  filename = tone.ogg\n }\n}\n");
    world.WriteScript("b.scn", "scene b\n{\n music m\n {\n  filename = tone.ogg\n  type = ogg\n }\n}\n");
    world.WriteScript("c.scn", "scene c\n{\n music m\n {\n  filename = tone.ogg\n  type = wav\n }\n}\n");
    world.WriteScript("d.scn", "scene d\n{\n music m\n {\n  filename = tone.ogg\n  type = tune\n }\n}\n");
    for (const char *name : {"a", "b", "c", "d"}) {
        SCOPED_TRACE(name);
        CAppScene s(name);
        s.SetImport(std::string(name) + ".scn");
        s.Start();
        if (std::string(name) == "d") {
            EXPECT_EQ(s.GetMusic(), nullptr) << "a type that names no format";
        } else {
            ASSERT_NE(s.GetMusic(), nullptr);
            EXPECT_TRUE(s.GetMusic()->IsPlaying());
        }
        s.Finish();
    }
}
