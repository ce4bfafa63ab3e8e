/*
 * Tests motions made of constant or key-envelope channels, their playback through CMotionPlayback,
 * and the CTimelineClock and CPlayable timeline. RampMotion builds a one-channel motion whose
 * value equals its time, so its first and last keys fix where playback starts and ends. PlayFrames
 * steps a playback and keeps the time of each frame that posed, while CountingListener counts
 * start and end notices. Clock tests set CTimelineClock fields directly and check the report, the
 * time and the reverse flag after one step.
 */
#include "foundation/qim_log.h"
#include "test_support.h"
#include "world3d/qim_motion.h"
#include "world3d/qim_playable.h"
#include "world3d/qim_playback.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Linear envelope from (start, startValue) to (end, endValue).
std::unique_ptr<CEnvelope> Ramp(float start, float end, float startValue = 0, float endValue = 1)
{
    // Keys go in start first, and the linear span interpolates between them; for example, Ramp(0,
    // 10, 0, 10) evaluates to 2.5 at time 2.5.
    auto envelope = std::make_unique<CEnvelope>();
    for (auto [t, v] : {std::pair{start, startValue}, std::pair{end, endValue}}) {
        auto key = std::make_unique<CKey>();
        key->SetTime(t);
        key->SetValue(v);
        key->SetSpanType(SPAN_LINEAR);
        envelope->AddKey(std::move(key));
    }
    return envelope;
}

std::unique_ptr<CMotion> RampMotion(float start, float end)
{
    auto motion = std::make_unique<CMotion>();
    motion->AddChannel(std::make_unique<CValue>(Ramp(start, end, start, end)));
    return motion;
}

class CountingListener : public CPlaybackListener {
public:
    void OnMotionStarted() override { ++started; }
    void OnMotionEnded() override { ++ended; }
    int started = 0;
    int ended = 0;
};

// Advances a frame at a time and records the times the object would be posed at.
std::vector<float> PlayFrames(CMotionPlayback &playback, float dt, int frames)
{
    // Only frames where Advance returns true are recorded, so frames after a one-shot motion ends
    // add nothing.
    std::vector<float> posed;
    for (int i = 0; i < frames; ++i)
        if (playback.Advance(dt))
            posed.push_back(playback.GetCurrentTime());
    return posed;
}

} // namespace

// Length is the longest span from first to last key, not the latest end. With longFirst false the
// spans are 0..3 and 1..6, giving 5 although the second ends at 6; with true they are 0..5 and
// 1..4. The constant channel adds no span.
TEST(Motion, LengthIsTheLongestEnvelope)
{
    for (bool longFirst : {false, true}) {
        CMotion motion;
        motion.AddChannel(std::make_unique<CValue>(Ramp(0, longFirst ? 5.0f : 3.0f)));
        motion.AddChannel(std::make_unique<CValue>(Ramp(1, longFirst ? 4.0f : 6.0f)));
        motion.AddChannel(std::make_unique<CValue>(100.0f));
        EXPECT_EQ(motion.GetLength(), 5);
        EXPECT_EQ(motion.GetChannelsCount(), 3);
    }
    CMotion motion;
    EXPECT_EQ(motion.GetFileName(), "undefined_filename");
    motion.SetLength(9);
    motion.AddChannel(std::make_unique<CValue>(Ramp(0, 2)));
    EXPECT_EQ(motion.GetLength(), 9); // a shorter envelope does not shorten it
}

// After SwapChannels, the constant 4 answers at index 0 and the ramp, whose value equals its time,
// at index 1.
TEST(Motion, ChannelsEvaluateAndSwap)
{
    CMotion motion;
    motion.AddChannel(std::make_unique<CValue>(Ramp(0, 10, 0, 10)));
    motion.AddChannel(std::make_unique<CValue>(4.0f));
    EXPECT_FLOAT_EQ(motion.EvaluateChannel(0, 2.5f), 2.5f);
    EXPECT_EQ(motion.EvaluateChannel(1, 2.5f), 4);
    motion.SwapChannels(0, 1);
    EXPECT_EQ(motion.EvaluateChannel(0, 2.5f), 4);
    EXPECT_FLOAT_EQ(motion.EvaluateChannel(1, 7), 7);
}

// Channels 0-2 pose the position, 3-5 the rotation and 6-8 the scale; with six channels, the scale
// passed in keeps its (1, 1, 1).
TEST(Motion, PoseWritesOnlyTheChannelsThere)
{
    CMotion six;
    for (int i = 0; i < 6; ++i)
        six.AddChannel(std::make_unique<CValue>(static_cast<float>(i + 1)));
    CVector3 position, rotation, scale(1, 1, 1);
    six.EvaluatePose(0, position, rotation, scale);
    EXPECT_EQ(position, CVector3(1, 2, 3));
    EXPECT_EQ(rotation, CVector3(4, 5, 6));
    EXPECT_EQ(scale, CVector3(1, 1, 1));

    six.AddChannel(std::make_unique<CValue>(7.0f));
    six.AddChannel(std::make_unique<CValue>(8.0f));
    six.AddChannel(std::make_unique<CValue>(9.0f));
    six.AddChannel(std::make_unique<CValue>(10.0f)); // beyond the nine: ignored
    six.EvaluatePose(0, position, rotation, scale);
    EXPECT_EQ(scale, CVector3(7, 8, 9));
}

// The channel count comes first, then each index with its value, tab-indented and printed to six
// decimals.
TEST(Motion, Dump)
{
    TempDir dir;
    CLog log(dir.Path("m.log").c_str());
    CMotion motion;
    motion.AddChannel(std::make_unique<CValue>(1.0f));
    motion.AddChannel(std::make_unique<CValue>(2.0f));
    motion.Dump(&log);
    EXPECT_EQ(ReadFile(dir.Path("m.log")), "Values no = 2\nValue 0\n\tValue = 1.000000\nValue 1\n\tValue = 2.000000\n");
}

// With steps of 0.5 over 0..2, four frames pose at 0.5 to 2.0 and the fifth reaches 2.5, which
// stops playback and sends one end notice; later frames neither pose nor notify.
TEST(Playback, OneShotMotionStopsAfterItsEndAndTellsTheListenerOnce)
{
    CMotionPlayback playback;
    CountingListener listener;
    playback.SetPlaybackListener(&listener);
    playback.AddMotion(RampMotion(0, 2));
    EXPECT_TRUE(playback.IsStopped());
    ASSERT_TRUE(playback.PlayMotion(0));
    EXPECT_EQ(listener.started, 1);
    EXPECT_FALSE(playback.IsStopped());
    EXPECT_EQ(playback.GetStartTime(), 0);
    EXPECT_EQ(playback.GetEndTime(), 2);

    EXPECT_EQ(PlayFrames(playback, 0.5f, 4), (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
    EXPECT_EQ(listener.ended, 0);
    EXPECT_FALSE(playback.Advance(0.5f)); // 2.5 > 2: ends, the pose of 2.0 stays
    EXPECT_TRUE(playback.IsStopped());
    EXPECT_EQ(listener.ended, 1);
    EXPECT_TRUE(PlayFrames(playback, 0.5f, 3).empty());
    EXPECT_EQ(listener.ended, 1);
}

// A motion that ends before its first pose (one key, or a first frame longer than the motion)
// still places its object once, at its end, and is counted as ended once.
TEST(Playback, OneShotMotionEndingBeforeItsFirstPosePosesAtItsEnd)
{
    struct Case {
        float start, end, dt;
        std::vector<float> posed;
    };
    // With dt 0.4 over 0..1, the motion poses at 0.4 and 0.8, and then 1.2 passes the end with no
    // pose at 1. With dt 5, the first step passes the end, so the one pose is at 1. Keys sharing
    // one time pose at that time.
    const Case cases[] = {
        {0, 0, 0.02f, {0}},         // a single key at 0
        {3, 3, 0.02f, {3}},         // a single key later on
        {0, 1, 5.0f, {1}},          // the first frame already passes the end
        {0, 1, 0.4f, {0.4f, 0.8f}}, // an ordinary run keeps the pose of its last frame
    };
    for (const Case &c : cases) {
        CMotionPlayback playback;
        CountingListener listener;
        playback.SetPlaybackListener(&listener);
        playback.AddMotion(RampMotion(c.start, c.end));
        ASSERT_TRUE(playback.PlayMotion(0));
        EXPECT_EQ(PlayFrames(playback, c.dt, 6), c.posed) << c.start << ".." << c.end << " dt " << c.dt;
        EXPECT_TRUE(playback.IsStopped());
        EXPECT_EQ(listener.ended, 1);
    }
}

// PlayMotionLoop sends no start notice. Three steps of 0.6 reach 1.8, and a step of 0.5 reaches
// 2.3, which wraps past 2 to 0.3 while Advance still returns true.
TEST(Playback, LoopingMotionWrapsAndIsNotCounted)
{
    CMotionPlayback playback;
    CountingListener listener;
    playback.SetPlaybackListener(&listener);
    playback.AddMotion(RampMotion(0, 2));
    ASSERT_TRUE(playback.PlayMotionLoop(0));
    EXPECT_EQ(listener.started, 0);
    EXPECT_TRUE(playback.IsLooping());
    PlayFrames(playback, 0.6f, 3);
    EXPECT_FLOAT_EQ(playback.GetCurrentTime(), 1.8f);
    EXPECT_TRUE(playback.Advance(0.5f));
    EXPECT_NEAR(playback.GetCurrentTime(), 0.3f, 1e-6);
    // A step longer than the loop still lands inside it.
    EXPECT_TRUE(playback.Advance(7.1f));
    EXPECT_GE(playback.GetCurrentTime(), 0);
    EXPECT_LE(playback.GetCurrentTime(), 2);
    EXPECT_EQ(listener.ended, 0);
}

// Playing the second motion starts at its first key, 3, and ends at its last, 4.5, not at 0.
TEST(Playback, MotionStartsAtItsFirstKey)
{
    CMotionPlayback playback;
    playback.AddMotion(RampMotion(0, 1));
    playback.AddMotion(RampMotion(3, 4.5f));
    EXPECT_EQ(playback.GetSelectedIndex(), 0);
    ASSERT_TRUE(playback.PlayMotion(1));
    EXPECT_EQ(playback.GetSelectedMotion(), playback.GetMotion(1));
    EXPECT_EQ(playback.GetCurrentTime(), 3);
    EXPECT_EQ(playback.GetEndTime(), 4.5f);
}

// While paused, Advance returns false and the time stays at 0; after resuming, the same step moves
// it to 0.5.
TEST(Playback, PauseResumeStop)
{
    CMotionPlayback playback;
    playback.AddMotion(RampMotion(0, 2));
    playback.PlayMotion(0);
    playback.PauseMotion();
    EXPECT_FALSE(playback.Advance(0.5f));
    EXPECT_EQ(playback.GetCurrentTime(), 0);
    playback.ResumeMotion();
    EXPECT_TRUE(playback.Advance(0.5f));
    EXPECT_EQ(playback.GetCurrentTime(), 0.5f);
    playback.StopMotion();
    EXPECT_FALSE(playback.Advance(0.5f));
    // Playing again clears pause and stop.
    playback.PauseMotion();
    playback.PlayMotionLoop(0);
    EXPECT_FALSE(playback.IsPaused());
    EXPECT_TRUE(playback.Advance(0.5f));
}

// A constant channel, an envelope without keys and a motion without channels all make both play
// calls fail; playback stays stopped and sends no start notice.
TEST(Playback, MotionWithoutKeysOnChannelZeroCannotPlay)
{
    CMotionPlayback playback;
    CountingListener listener;
    playback.SetPlaybackListener(&listener);
    auto constant = std::make_unique<CMotion>();
    constant->AddChannel(std::make_unique<CValue>(1.0f));
    playback.AddMotion(std::move(constant));
    auto empty = std::make_unique<CMotion>();
    empty->AddChannel(std::make_unique<CValue>(std::make_unique<CEnvelope>()));
    playback.AddMotion(std::move(empty));
    playback.AddMotion(std::make_unique<CMotion>());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(playback.PlayMotion(i));
        EXPECT_FALSE(playback.PlayMotionLoop(i));
    }
    EXPECT_TRUE(playback.IsStopped());
    EXPECT_EQ(listener.started, 0); // the scene would wait for an end that never comes
}

// RemoveMotion hands back the motion it removes and returns null for one it does not hold.
// Removing index 0 shifts the playing selection from 2 to 1 without stopping it, while removing
// the selected motion stops playback.
TEST(Playback, RemovingMotions)
{
    CMotionPlayback playback;
    playback.AddMotion(RampMotion(0, 1));
    playback.AddMotion(RampMotion(0, 2));
    playback.AddMotion(RampMotion(0, 3));
    CMotion *first = playback.GetMotion(0);
    CMotion *last = playback.GetMotion(2);
    playback.PlayMotion(2);
    std::unique_ptr<CMotion> removed = playback.RemoveMotion(first);
    EXPECT_EQ(removed.get(), first);
    EXPECT_EQ(playback.GetMotionsCount(), 2);
    EXPECT_EQ(playback.GetSelectedMotion(), last); // the selection follows its motion
    EXPECT_FALSE(playback.IsStopped());
    EXPECT_EQ(playback.RemoveMotion(first), nullptr);
    removed = playback.RemoveMotion(last);
    EXPECT_TRUE(playback.IsStopped());
    EXPECT_FALSE(playback.Advance(0.1f));
}

// Holds one clock step: the end mode and reverse flag before it, the start time and step, then the
// expected report, time and reverse flag.
struct ClockCase {
    const char *name;
    uint8_t mode;
    uint8_t reverse;
    float time, dt;
    ClockReport report;
    float expected;
    uint8_t reverseAfter;
};

TEST(Timeline, ClockEndModes)
{
    // All cases run over 0..5 with both ends checked. Forward from 4.5 by 1 reaches 5.5: clamp
    // gives 5, wrap gives 0.5, and bounce reflects to 4.5 and sets reverse. Backward from 0.5
    // reaches -0.5: clamp gives 0, wrap gives 4.5, and bounce gives 0.5 and clears reverse. A step
    // of 11 reaches 15.5, which wraps down to 0.5.
    const ClockCase cases[] = {
        {"inside", CLOCK_WRAP, 0, 1, 1, CLOCK_IN_RANGE, 2, 0},
        {"clamp at end", CLOCK_CLAMP, 0, 4.5f, 1, CLOCK_PAST_END, 5, 0},
        {"wrap at end", CLOCK_WRAP, 0, 4.5f, 1, CLOCK_PAST_END, 0.5f, 0},
        {"bounce at end", CLOCK_BOUNCE, 0, 4.5f, 1, CLOCK_PAST_END, 4.5f, 1},
        {"clamp at start", CLOCK_CLAMP, 1, 0.5f, 1, CLOCK_BEFORE_START, 0, 1},
        {"wrap at start", CLOCK_WRAP, 1, 0.5f, 1, CLOCK_BEFORE_START, 4.5f, 1},
        {"bounce at start", CLOCK_BOUNCE, 1, 0.5f, 1, CLOCK_BEFORE_START, 0.5f, 0},
        {"wrap several lengths", CLOCK_WRAP, 0, 4.5f, 11, CLOCK_PAST_END, 0.5f, 0},
    };
    for (const ClockCase &c : cases) {
        SCOPED_TRACE(c.name);
        CTimelineClock clock;
        clock.startTime = 0;
        clock.endTime = 5;
        clock.checkStart = clock.checkEnd = 1;
        clock.endMode = c.mode;
        clock.reverse = c.reverse;
        clock.currentTime = c.time;
        EXPECT_EQ(clock.Advance(c.dt), c.report);
        EXPECT_NEAR(clock.currentTime, c.expected, 1e-5);
        EXPECT_EQ(clock.reverse, c.reverseAfter);
    }
}

// The first step bounces 5.5 back to 4.5 and sets reverse, so the second subtracts: 4.5 - 1 = 3.5.
TEST(Timeline, BouncedClockRunsBackwards)
{
    CTimelineClock clock;
    clock.endTime = 5;
    clock.checkEnd = 1;
    clock.endMode = CLOCK_BOUNCE;
    clock.currentTime = 4.5f;
    clock.Advance(1);
    EXPECT_EQ(clock.Advance(1), CLOCK_IN_RANGE);
    EXPECT_FLOAT_EQ(clock.currentTime, 3.5f);
}

TEST(Timeline, UncheckedEndsAndRangesWithoutLength)
{
    // An unchecked end lets the time run past it, from 4.5 to 5.5, and still reports in range.
    CTimelineClock open;
    open.endTime = 5;
    open.currentTime = 4.5f;
    EXPECT_EQ(open.Advance(1), CLOCK_IN_RANGE);
    EXPECT_EQ(open.currentTime, 5.5f);

    // A wrap over an empty range would never leave its loop: the clock stays at the edge.
    for (uint8_t mode : {CLOCK_WRAP, CLOCK_BOUNCE}) {
        CTimelineClock flat;
        flat.startTime = flat.endTime = 3;
        flat.checkStart = flat.checkEnd = 1;
        flat.endMode = mode;
        flat.currentTime = 3;
        EXPECT_EQ(flat.Advance(1), CLOCK_PAST_END);
        EXPECT_EQ(flat.currentTime, 3);
    }
    // A step far larger than the range is reduced in one go.
    CTimelineClock far;
    // A step of 1e9 against an end of 0.001 lands between 0 and 0.001 after a single Advance.
    far.endTime = 0.001f;
    far.checkEnd = 1;
    far.Advance(1.0e9f);
    EXPECT_GE(far.currentTime, 0);
    EXPECT_LE(far.currentTime, 0.001f);
}

// ExtendRange only widens, so (2, 50) inside 0..10000 changes nothing. Before StartTimeline, or
// while paused, the time does not move. With reverse set, StartTimeline begins at 10000 and clears
// the pause, a step of 1 gives 9999, and RestartClock returns to 10000.
TEST(Timeline, PlayableStartsAndAdvancesOnlyWhenRunning)
{
    CPlayable playable;
    EXPECT_EQ(playable.GetEndMode(), CLOCK_WRAP);
    playable.ExtendRange(0, 10000);
    playable.ExtendRange(2, 50);
    EXPECT_EQ(playable.GetStartTime(), 0);
    EXPECT_EQ(playable.GetEndTime(), 10000);

    EXPECT_EQ(playable.AdvanceTimeline(1), CLOCK_IN_RANGE);
    EXPECT_EQ(playable.GetTime(), 0); // not running yet
    playable.StartTimeline();
    EXPECT_TRUE(playable.IsRunning());
    playable.AdvanceTimeline(1.5f);
    EXPECT_EQ(playable.GetTime(), 1.5f);
    playable.SetPaused(1);
    playable.AdvanceTimeline(1);
    EXPECT_EQ(playable.GetTime(), 1.5f);

    playable.SetReverse(1);
    playable.StartTimeline();
    EXPECT_EQ(playable.GetTime(), 10000);
    EXPECT_FALSE(playable.IsPaused());
    playable.AdvanceTimeline(1);
    EXPECT_EQ(playable.GetTime(), 9999);
    playable.RestartClock();
    EXPECT_EQ(playable.GetTime(), 10000);
}

// Values print to six decimals in a fixed order: the frame range, count and step, then the four
// preview settings, then the rate.
TEST(Timeline, Dump)
{
    TempDir dir;
    CLog log(dir.Path("p.log").c_str());
    CPlayable playable;
    playable.SetFirstFrame(1);
    playable.SetLastFrame(60);
    playable.SetFramesCount(60);
    playable.SetFrameStep(2);
    playable.SetPreviewFirstFrame(3);
    playable.SetPreviewLastFrame(30);
    playable.SetPreviewFramesCount(28);
    playable.SetPreviewFrameStep(1);
    playable.SetFramesPerSecond(25);
    playable.Dump(&log);
    EXPECT_EQ(ReadFile(dir.Path("p.log")),
              "First Frame = 1.000000\nLast Frame = 60.000000\nFrames No = 60.000000\nFirstFrame = 2.000000\n"
              "Preview First Frame = 3.000000\nPreview Last Frame = 30.000000\nPreview Frames No = 28.000000\n"
              "Preview Frame Step = 1.000000\nFrames Per Second = 25.000000\n");
}
