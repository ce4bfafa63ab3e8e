// Video clips: pictures due by the clock, sound through the mixer, ends, loops, damaged files, and
// the "video" entities of scene files.

#include "audio_test_support.h"
#include "frame/qim_mmdevices.h"
#include "objects2d/qim_video.h"
#include "objects2d/qim_videosmanager.h"
#include "platform/media/qim_video_input.h"
#include "platform/media/qim_video_player.h"
#include "platform/system/qim_clock.h"
#include "presentation/qim_application.h"
#include "scene_test_support.h"
#include "video_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Set when the compiler reports AddressSanitizer, so that AllocatedBytes asks the sanitizer for
// its count instead of calling mallinfo2.
#define QIM_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QIM_TEST_ASAN 1
#endif
#ifdef QIM_TEST_ASAN
// The sanitizer's own count of live heap bytes (its header ships with clang only).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace qim::platform;

namespace {

std::unique_ptr<CVideoPlayer> OpenClip(const std::string &name, CVideoPlayer::Options options = {})
{
    const std::string path = TestClip(name);
    EXPECT_FALSE(path.empty()) << "ffmpeg could not make " << name;
    std::string error;
    auto player = CVideoPlayer::Open(path, options, error);
    EXPECT_TRUE(player) << error;
    return player;
}

// With onDemand set, the tests below step the player only by the deltas they pass to Update.
// Picture times and ends then follow those deltas, not the wall clock.
CVideoPlayer::Options OnDemand()
{
    CVideoPlayer::Options options;
    options.onDemand = true;
    return options;
}

// Each channel may be off by less than 48, which allows for the colour shift of a lossy codec:
// {230, 20, 10} still counts as red.
bool Near(const Rgb &a, const Rgb &b) { return std::abs(a.r - b.r) < 48 && std::abs(a.g - b.g) < 48 && std::abs(a.b - b.b) < 48; }

} // namespace

TEST(VideoPlayer, DescribesTheClip)
{
    auto player = OpenClip("sine.webm");
    ASSERT_TRUE(player);
    const VideoInfo &info = player->GetInfo();
    // The container may be named either way, and either name passes.
    EXPECT_EQ(info.container.find("webm") != std::string::npos || info.container.find("matroska") != std::string::npos, true);
    EXPECT_EQ(info.videoCodec, "vp8");
    EXPECT_EQ(info.audioCodec, "opus");
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.height, 24);
    EXPECT_NEAR(info.frameRate, 10.0, 0.01);
    EXPECT_NEAR(info.duration, 1.0, 0.05);
    EXPECT_EQ(info.audioRate, 48000);
}

// On demand (a render's simulated clock) the picture due at each time is exactly the one shown.
TEST(VideoPlayer, ShowsThePictureDueAtEachTime)
{
    auto player = OpenClip("colours.webm", OnDemand());
    ASSERT_TRUE(player);
    const Rgb red {255, 0, 0}, green {0, 255, 0}, blue {0, 0, 255};
    struct Case {
        double at;
        Rgb colour;
    };
    // The clip is red for its first second, green for the second and blue for the third. 0.95 and
    // 2.9 check that a colour holds right up to its boundary.
    const Case cases[] = {{0.0, red}, {0.5, red}, {0.95, red}, {1.0, green}, {1.5, green}, {2.0, blue}, {2.9, blue}};
    player->Play();
    double clock = 0.0;
    for (const Case &c : cases) {
        // Update takes the time since the previous call, not an absolute time, hence the
        // difference from the running clock.
        player->Update(c.at - clock);
        clock = c.at;
        ASSERT_NE(player->GetPicture(), nullptr) << c.at;
        const Rgb seen = PixelAt(player->GetPicture(), player->GetWidth(), 32, 24);
        EXPECT_TRUE(Near(seen, c.colour)) << "at " << c.at << " s: " << seen.r << "," << seen.g << "," << seen.b;
        EXPECT_LE(player->GetPictureTime(), c.at + 1e-6);
        EXPECT_GT(player->GetPictureTime(), c.at - 0.1 - 1e-6) << "the latest picture due, not an older one";
    }
    EXPECT_EQ(player->GetDroppedFrames(), 0u) << "on demand nothing counts as dropped";
}

TEST(VideoPlayer, ScalesToTheSizeAskedFor)
{
    CVideoPlayer::Options options = OnDemand();
    options.width = 20;
    options.height = 10;
    auto player = OpenClip("colours.webm", options);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->GetWidth(), 20);
    EXPECT_EQ(player->GetHeight(), 10);
    player->Update(0.0);
    ASSERT_NE(player->GetPicture(), nullptr);
    EXPECT_TRUE(Near(PixelAt(player->GetPicture(), 20, 19, 9), Rgb {255, 0, 0}));
}

// The end comes once, after the last picture's time; Stop goes back to the first picture.
TEST(VideoPlayer, EndsOnceAndStopsBackToTheStart)
{
    auto player = OpenClip("colours.webm", OnDemand());
    ASSERT_TRUE(player);
    player->Play();
    bool ended = false;
    double clock = 0.0;
    for (int frame = 0; frame < 200 && !ended; ++frame) {
        player->Update(frame == 0 ? 0.0 : 0.05);
        clock += frame == 0 ? 0.0 : 0.05;
        // The loop stops after 200 steps of 0.05 s, 10 s in all, so a clip that never ended would
        // fail the test instead of hanging it.
        ended = player->TakeEnded();
    }
    ASSERT_TRUE(ended);
    EXPECT_NEAR(clock, 3.0, 0.06);
    EXPECT_FALSE(player->IsPlaying());
    // TakeEnded clears the flag it returns, so the end is reported once.
    EXPECT_FALSE(player->TakeEnded());
    player->Stop();
    // A stopped player does not advance, even when Update is given time: the picture time stays at
    // 0.
    player->Update(0.5);
    ASSERT_NE(player->GetPicture(), nullptr);
    EXPECT_DOUBLE_EQ(player->GetPictureTime(), 0.0);
    EXPECT_TRUE(Near(PixelAt(player->GetPicture(), 64, 32, 24), Rgb {255, 0, 0}));
    // Play after the end starts over.
    player->Play();
    player->Update(1.2);
    EXPECT_NEAR(player->GetPictureTime(), 1.2, 0.1);
}

TEST(VideoPlayer, LoopsPicturesOnAContinuingClock)
{
    auto player = OpenClip("silent.webm", OnDemand());
    ASSERT_TRUE(player);
    player->SetLooping(true);
    player->Play();
    // The zero-length update shows the first picture before any time passes. A looping clip never
    // raises the end flag.
    player->Update(0.0);
    for (int i = 0; i < 16; ++i) {
        player->Update(0.1);
        EXPECT_FALSE(player->TakeEnded());
    }
    // Three passes of half a second: 1.6 s is the second picture of the fourth pass.
    EXPECT_NEAR(player->GetPictureTime(), 1.6, 1e-3);
}

// Sound plays through the mixer; the picture follows its clock. Over 20 s of a clip whose
// flashes and beeps coincide, every flash shows within 40 ms of its beep in the output.
TEST(VideoPlayer, PictureFollowsTheSoundWithin40ms)
{
    OfflineSoundDevice sound;
    CVideoPlayer::Options options;
    options.audio = sound.Device();
    auto player = OpenClip("flashes.webm", options);
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->HasSound());
    player->Play();
    constexpr uint32_t kStep = 220; // 10 ms of output at 22050 Hz
    std::vector<double> flashes, beeps;
    bool bright = false, loud = false;
    int quietFrames = 0;
    uint64_t frames = 0;
    // Runs for 20 s of output plus 2205 frames (0.1 s), so that the twentieth beep is caught.
    while (frames < 22050u * 20 + 2205) {
        player->WaitUntilIdle();
        const std::vector<int16_t> out = sound.Render(kStep);
        // The output is interleaved stereo: i steps by 2 and only the left channel is tested,
        // while frames counts sample frames.
        for (size_t i = 0; i < out.size(); i += 2, ++frames) {
            const bool on = std::abs(out[i]) > 1500;
            quietFrames = on ? 0 : quietFrames + 1;
            if (on && !loud)
                beeps.push_back(double(frames) / 22050.0);
            // A beep ends only after 2205 quiet frames (0.1 s), so the zero crossings inside one
            // beep do not start a new one.
            loud = on || (loud && quietFrames < 2205);
        }
        // The zero delta means the picture's time comes from the sound clock, not from the update.
        player->Update(0.0);
        if (const uint8_t *picture = player->GetPicture()) {
            // A green channel above 128 at the centre pixel marks a white picture.
            const bool white = PixelAt(picture, player->GetWidth(), 16, 12).g > 128;
            if (white && !bright)
                flashes.push_back(double(frames) / 22050.0);
            bright = white;
        }
    }
    ASSERT_EQ(flashes.size(), 20u);
    ASSERT_EQ(beeps.size(), 20u);
    for (size_t i = 0; i < flashes.size(); ++i)
        EXPECT_NEAR(flashes[i], beeps[i], 0.040) << "second " << i;
    EXPECT_EQ(player->GetDroppedFrames(), 0u);
}

// A looping clip's sound runs on without a gap where one pass meets the next.
TEST(VideoPlayer, LoopingSoundHasNoGap)
{
    OfflineSoundDevice sound;
    CVideoPlayer::Options options;
    options.audio = sound.Device();
    auto player = OpenClip("tone.webm", options);
    ASSERT_TRUE(player);
    player->SetLooping(true);
    player->Play();
    std::vector<int16_t> heard;
    // 22050 frames × 2 channels × 2 s of stereo samples.
    while (heard.size() < 22050u * 2 * 2) {
        player->WaitUntilIdle();
        const std::vector<int16_t> out = sound.Render(220);
        heard.insert(heard.end(), out.begin(), out.end());
        player->Update(0.0);
        EXPECT_FALSE(player->TakeEnded());
    }
    // Every 5 ms window after the first holds the tone at its strength: a silent stretch at a
    // pass's boundary (0.5, 1.0, 1.5 s) would show as a weak window.
    const size_t window = 110 * 2;
    auto rmsOf = [&](size_t start, size_t count) {
        double energy = 0.0;
        for (size_t i = start; i < start + count; i += 2)
            energy += double(heard[i]) * heard[i];
        // Only left samples are summed, so the mean is over count/2 frames.
        return std::sqrt(energy / double(count / 2));
    };
    // The first four windows (20 ms) are left out, so a quiet start of playback does not count as
    // a gap.
    const double overall = rmsOf(window * 4, heard.size() - window * 4);
    ASSERT_GT(overall, 1000.0);
    for (size_t start = window * 4; start + window <= heard.size(); start += window)
        ASSERT_GT(rmsOf(start, window), overall * 0.7) << "gap at " << double(start / 2) / 22050.0 << " s";
    EXPECT_NEAR(MeasureFrequency(heard, 0, 2, 22050), 440.0, 3.0);
}

// A clip's sound through SDL's disk driver comes out at its pitch.
TEST(VideoPlayer, SoundPlaysAtItsPitchThroughTheDevice)
{
    TempDir dir;
    const std::string output = dir.Path("captured.raw");
    // The driver settings are read when the device is created, so they are set first. Afterwards
    // the driver goes back to "dummy", so that later devices write no file.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    // 50 ms per block of 23 ms: slower than real time, so a busy machine cannot starve the decoder.
    setenv("SDL_DISKAUDIODELAY", "50", 1);
    auto device = CAudioDevice::Create();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIODELAY");
    ASSERT_TRUE(device);
    ASSERT_STREQ(device->GetDriverName(), "disk");
    ASSERT_TRUE(device->SetPrimaryFormat(22050, 16));
    {
        CVideoPlayer::Options options;
        options.audio = device.get();
        auto player = OpenClip("sine.webm", options);
        ASSERT_TRUE(player);
        player->Play();
        const uint32_t start = TimeMs();
        // The wait is capped at 30 s so that a clip that never ends cannot hang the test.
        while (!player->TakeEnded() && TimeMs() - start < 30000) {
            player->Update(0.0);
            SleepMs(10);
        }
    }
    // The device is destroyed before its output file is read.
    device.reset();
    const std::vector<int16_t> out = Samples16(ReadFile(output));
    auto loud = [](int16_t s) { return std::abs(s) > 1000; };
    const auto first = std::find_if(out.begin(), out.end(), loud);
    const auto last = std::find_if(out.rbegin(), out.rend(), loud).base();
    ASSERT_NE(first, out.end());
    // Stepping back to an even index keeps the samples paired as left and right, so channel 0
    // below is the left one.
    const std::vector<int16_t> heard(first - (first - out.begin()) % 2, last);
    // Counted in frames, the sound should last one second, with 1500 frames (about 68 ms) of
    // slack.
    EXPECT_NEAR(double(heard.size()) / 2, 22050.0, 1500.0) << "about a second";
    EXPECT_NEAR(MeasureFrequency(heard, 0, 2, 22050), 440.0, 3.0);
    EXPECT_NEAR(MeasureFrequency(heard, 1, 2, 22050), 440.0, 3.0);
}

// Garbage, an empty file and a clip cut short: a message (or an early end), never a crash or hang.
TEST(VideoPlayer, DamagedFilesAreRefusedOrEndEarly)
{
    TempDir dir;
    const std::string whole = ReadFile(TestClip("flashes.webm"));
    ASSERT_GT(whole.size(), 4000u);
    WriteFile(dir.Path("garbage.webm"), std::string(3000, '\x5a'));
    WriteFile(dir.Path("empty.webm"), std::string());
    WriteFile(dir.Path("header.webm"), whole.substr(0, 40));
    WriteFile(dir.Path("half.webm"), whole.substr(0, whole.size() / 2));
    for (const char *name : {"garbage.webm", "empty.webm", "header.webm", "missing.webm"}) {
        std::string error;
        EXPECT_FALSE(CVideoPlayer::Open(dir.Path(name), OnDemand(), error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    std::string error;
    auto player = CVideoPlayer::Open(dir.Path("half.webm"), OnDemand(), error);
    ASSERT_TRUE(player) << error;
    player->Play();
    bool ended = false;
    double clock = 0.0;
    for (int frame = 0; frame < 300 && !ended; ++frame) {
        player->Update(0.1);
        clock += 0.1;
        ended = player->TakeEnded();
    }
    EXPECT_TRUE(ended);
    EXPECT_LT(clock, 15.0) << "the clip ends where it was cut";
}

// Files come through the engine's file layer: a name in another case is found.
TEST(VideoPlayer, OpensThroughTheFileLayer)
{
    TempDir dir;
    WriteFile(dir.Path("Clip.WebM"), ReadFile(TestClip("silent.webm")));
    // The path cache is cleared so that the file layer sees the file just written. Asking in upper
    // case still finds the mixed-case name.
    ClearPathCache();
    std::string error;
    EXPECT_TRUE(CVideoPlayer::Open(dir.Path("CLIP.WEBM"), OnDemand(), error)) << error;
}

namespace {

// Defines four methods and two videos. intro plays by itself at half volume, and its end runs
// mth_done, which switches to the scene "after". back is a looping background that does not start
// on its own.
constexpr char kVideoScene[] = "scene movie\n{\n"
                               " method mth_done\n {\n  code c\n  {\n   APP.GOTOSCENE(after)\n  }\n }\n"
                               " method mth_stop\n {\n  code c\n  {\n   intro.STOP()\n  }\n }\n"
                               " method mth_pause\n {\n  code c\n  {\n   intro.PAUSE()\n  }\n }\n"
                               " method mth_play\n {\n  code c\n  {\n   intro.PLAY()\n  }\n }\n"
                               " video intro\n {\n  filename = colours.webm\n  pos = 10,20\n  size = 32,24\n"
                               "  autoplay = TRUE\n  volume = 50\n  mth_end = mth_done\n }\n"
                               " video back\n {\n  filename = silent.webm\n  background = TRUE\n  loop = TRUE\n }\n"
                               "}\n";

class VideoSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.Write("videos/colours.webm", ReadFile(TestClip("colours.webm")));
        world.Write("videos/silent.webm", ReadFile(TestClip("silent.webm")));
        world.WriteScript("movie.scn", kVideoScene);
        // Each frame advances the simulated clock by 0.1 s, which the tests below count in steps:
        // 13 frames reach 1.2 s.
        world.World()->SimulateClock(0.1f);
        scene.SetImport("movie.scn");
    }
    void Frame()
    {
        // The clock moves before the scene updates, so the videos see the new time in the same
        // frame.
        world.World()->FrameClock();
        scene.Update();
    }
    void Run(const char *method)
    {
        // A failed ASSERT here returns only from Run, so the test carries on after reporting it.
        CScriptMethod *found = scene.GetMethods().FindByName(method);
        ASSERT_TRUE(found) << method;
        found->Execute();
    }

    ScratchWorld world;
    CAppScene scene {"movie"};
    CAppScene after {"after"};
};

} // namespace

TEST_F(VideoSceneTest, ReadsTheKeysAndRunsTheEndMethod)
{
    scene.Start();
    ASSERT_EQ(scene.GetVideos().GetCount(), 2);
    // Names are matched without regard to case: "INTRO" finds intro.
    CVideo *intro = scene.GetVideos().FindByName("INTRO");
    CVideo *back = scene.GetVideos().FindByName("back");
    ASSERT_TRUE(intro && back);
    EXPECT_TRUE(intro->IsLoaded());
    EXPECT_EQ(intro->GetPosition().x, 10.0f);
    EXPECT_EQ(intro->GetPosition().y, 20.0f);
    EXPECT_EQ(intro->GetWidth(), 32);
    EXPECT_EQ(intro->GetHeight(), 24);
    EXPECT_EQ(intro->GetVolume(), 50);
    EXPECT_FALSE(intro->IsLooping());
    EXPECT_FALSE(intro->IsBackground());
    EXPECT_TRUE(intro->IsPlaying());
    EXPECT_TRUE(back->IsBackground());
    EXPECT_TRUE(back->IsLooping());
    EXPECT_FALSE(back->IsPlaying()) << "autoplay is off unless asked for";
    EXPECT_EQ(back->GetWidth(), 32) << "its own size by default";
    EXPECT_EQ(world.World()->GetBackgroundVideos(), &scene.GetVideos());

    GetApplication().pendingScene = nullptr;
    int frames = 0;
    // Capped at 60 frames (6 s). A 3 s clip should switch scenes after about 30 frames.
    while (!GetApplication().pendingScene && frames < 60) {
        Frame();
        ++frames;
    }
    ASSERT_TRUE(GetApplication().pendingScene) << "mth_end ran";
    // Scene names are stored in upper case.
    EXPECT_EQ(GetApplication().pendingScene->GetName().Str(), "AFTER");
    EXPECT_NEAR(frames * 0.1, 3.0, 0.25);
    EXPECT_FALSE(intro->IsPlaying());
    GetApplication().pendingScene = nullptr;
    // PLAY after the end starts over.
    Run("mth_play");
    Frame();
    EXPECT_TRUE(intro->IsPlaying());
    EXPECT_NEAR(intro->GetPictureTime(), 0.1, 0.05);
    EXPECT_FALSE(GetApplication().pendingScene);

    scene.Finish();
    // Finishing the scene frees its videos and clears the world's pointer to its backgrounds, so
    // the world never keeps a list that has been freed.
    EXPECT_EQ(scene.GetVideos().GetCount(), 0) << "a scene switch frees its videos";
    EXPECT_EQ(world.World()->GetBackgroundVideos(), nullptr);
}

TEST_F(VideoSceneTest, StatementsPlayPauseAndStop)
{
    scene.Start();
    CVideo *intro = scene.GetVideos().FindByName("intro");
    ASSERT_TRUE(intro);
    for (int i = 0; i < 13; ++i)
        Frame();
    // Thirteen frames reach 1.2 s rather than 1.3 s, because the first frame shows the picture at
    // time 0.
    EXPECT_NEAR(intro->GetPictureTime(), 1.2, 0.05);
    Run("mth_pause");
    EXPECT_FALSE(intro->IsPlaying());
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_NEAR(intro->GetPictureTime(), 1.2, 0.05) << "paused";
    Run("mth_play");
    Frame();
    Frame();
    EXPECT_NEAR(intro->GetPictureTime(), 1.4, 0.05);
    Run("mth_stop");
    Frame();
    EXPECT_FALSE(intro->IsPlaying());
    EXPECT_DOUBLE_EQ(intro->GetPictureTime(), 0.0) << "back to its first picture";
    scene.Finish();
}

TEST_F(VideoSceneTest, ThePresentationsPauseHoldsTheVideos)
{
    // The pause is applied to the current scene, so the test makes this scene current and resets
    // it at the end.
    GetApplication().currentScene = &scene;
    scene.Start();
    CVideo *intro = scene.GetVideos().FindByName("intro");
    ASSERT_TRUE(intro);
    for (int i = 0; i < 6; ++i)
        Frame();
    const double before = intro->GetPictureTime();
    TogglePause();
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_DOUBLE_EQ(intro->GetPictureTime(), before);
    TogglePause();
    Frame();
    Frame();
    EXPECT_NEAR(intro->GetPictureTime(), before + 0.2, 0.05);
    EXPECT_TRUE(intro->IsPlaying());
    scene.Finish();
    GetApplication().currentScene = nullptr;
}

// Backgrounds draw in the world's frame before the 3D scene and write no depth; the others with
// the scene's 2D objects. A picture that came is uploaded into the video's texture.
TEST_F(VideoSceneTest, BackgroundsDrawUnderTheSceneWithoutDepth)
{
    scene.Start();
    // back has no autoplay, so it is started by hand to have a picture to draw.
    scene.GetVideos().FindByName("back")->Play();
    Frame();
    world.calls->Clear();
    world.World()->BeginFrame();
    const std::vector<std::string> begin = world.calls->Calls();
    world.calls->Clear();
    scene.Render();
    const std::vector<std::string> render = world.calls->Calls();
    auto count = [](const std::vector<std::string> &calls, const std::string &text) {
        return std::count_if(calls.begin(), calls.end(), [&](const std::string &c) { return c.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count(begin, "DrawPrimitiveUP"), 1);
    EXPECT_EQ(count(render, "DrawPrimitiveUP"), 1);
    // The background is drawn in BeginFrame with depth writes turned off; the other video, drawn
    // in Render, does not touch that state.
    EXPECT_GE(count(begin, "SetRenderState(ZWriteEnable, 0)"), 1);
    EXPECT_EQ(count(render, "SetRenderState(ZWriteEnable, 0)"), 0);
    EXPECT_EQ(count(begin, ".LockRect(0"), 1) << "the first picture uploaded";
    scene.Finish();
}

TEST_F(VideoSceneTest, ADamagedFileGivesAMessageAndABlankVideo)
{
    world.Write("videos/colours.webm", std::string(2000, '\x11'));
    MessageCapture messages;
    scene.Start();
    ASSERT_EQ(messages.messages.size(), 1u);
    // The message names the file in upper case.
    EXPECT_NE(messages.messages[0].find("COLOURS.WEBM"), std::string::npos) << messages.messages[0];
    CVideo *intro = scene.GetVideos().FindByName("intro");
    ASSERT_TRUE(intro);
    EXPECT_FALSE(intro->IsLoaded());
    Frame();
    world.calls->Clear();
    scene.Render();
    // The failed video still draws its rectangle, blank, in its place.
    EXPECT_EQ(world.calls->CallsStartingWith("DrawPrimitiveUP").size(), 1u) << "a blank rectangle";
    scene.Finish();
}

namespace {

size_t AllocatedBytes()
{
#ifdef QIM_TEST_ASAN
    // Both sources give the bytes currently allocated on the heap, not the bytes mapped from the
    // system.
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

} // namespace

// Fifty plays with scene switches between them leave the memory where it was after the fifth.
TEST_F(VideoSceneTest, MemoryStaysFlatOverFiftyPlays)
{
    // Replaces the scene with a single autoplaying video, so only the video's own allocations are
    // measured.
    world.WriteScript("movie.scn", "scene movie\n{\n video intro\n {\n  filename = silent.webm\n  autoplay = TRUE\n }\n}\n");
    size_t baseline = 0;
    for (int play = 1; play <= 50; ++play) {
        scene.Start();
        ASSERT_EQ(scene.GetVideos().GetCount(), 1);
        for (int i = 0; i < 4; ++i) {
            Frame();
            world.World()->BeginFrame();
            scene.Render();
            world.World()->EndFrame();
        }
        world.calls->Clear();
        scene.Finish();
        // The baseline is taken after the fifth play, so that allocations made once, during the
        // first plays, do not count as growth.
        if (play == 5)
            baseline = AllocatedBytes();
    }
    const size_t after = AllocatedBytes();
    // Allows 512 KiB of drift across the 45 plays that follow.
    EXPECT_LT(after, baseline + 512 * 1024) << "grew from " << baseline << " to " << after;
}
