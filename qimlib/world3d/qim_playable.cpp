/*
 * Keeps a timeline's frame range record and the clock that moves through it.
 * CTimelineClock::Advance steps the time and, at an end it is told to check, clamps, wraps or
 * bounces it by endMode, reporting which end it crossed. CPlayable steps the clock only while
 * running and not paused. The frame fields are only stored and dumped.
 */
#include "world3d/qim_playable.h"

#include "foundation/qim_log.h"
#include "platform/system/qim_assert.h"

#include <algorithm>
#include <cmath>

namespace {

// A wrap that takes more steps than this is done by one remainder: a time far past the end
// (or a step far below float resolution) must not keep the frame busy.
constexpr int kMaxWrapSteps = 16;

} // namespace

ClockReport CTimelineClock::Advance(float dt)
{
    if (reverse)
        currentTime -= dt;
    else
        currentTime += dt;

    // A zero, negative or NaN length fails !(length > 0) below, so every mode then clamps.
    const float length = endTime - startTime;
    if (checkStart && currentTime < startTime) {
        if (endMode == CLOCK_CLAMP || !(length > 0)) {
            // Wrapping or bouncing needs a range; without one the clock stops at its edge.
            currentTime = startTime;
        } else if (endMode == CLOCK_WRAP) {
            // Example: start 0, end 1, time -40.3; 40.3 exceeds 16, so fmod leaves -0.3, and the
            // loop then gives 0.7.
            if (startTime - currentTime > kMaxWrapSteps * length)
                currentTime = startTime - std::fmod(startTime - currentTime, length);
            // Each step adds one length; after 16 steps the time is set to the start outright.
            for (int step = 0; currentTime < startTime; ++step)
                currentTime = step < kMaxWrapSteps ? endTime - (startTime - currentTime) : startTime;
        } else if (endMode == CLOCK_BOUNCE) {
            // Reflects about the start: start 0 and time -0.2 give 0.2, and the direction flips.
            while (currentTime < startTime)
                currentTime = startTime + (startTime - currentTime);
            reverse = !reverse;
        }
        // Reported even when the time was clamped.
        return CLOCK_BEFORE_START;
    }
    // Only one end is handled per step, and the start is checked first.
    if (checkEnd && currentTime > endTime) {
        if (endMode == CLOCK_CLAMP || !(length > 0)) {
            currentTime = endTime;
        } else if (endMode == CLOCK_WRAP) {
            // Example: start 1, end 2, time 2.25; the loop gives 1.25.
            if (currentTime - endTime > kMaxWrapSteps * length)
                currentTime = endTime + std::fmod(currentTime - endTime, length);
            for (int step = 0; currentTime > endTime; ++step)
                currentTime = step < kMaxWrapSteps ? currentTime - endTime + startTime : endTime;
        } else if (endMode == CLOCK_BOUNCE) {
            while (currentTime > endTime)
                currentTime = endTime - (currentTime - endTime);
            // The reversed clock now moves back from the end.
            reverse = !reverse;
        }
        return CLOCK_PAST_END;
    }
    return CLOCK_IN_RANGE;
}

void CPlayable::ExtendRange(float a, float b)
{
    clock_.startTime = std::min(clock_.startTime, a);
    clock_.endTime = std::max(clock_.endTime, b);
}

void CPlayable::StartTimeline()
{
    RestartClock();
    running_ = 1;
    paused_ = 0;
}

// A reversed clock restarts at the end, since it runs towards the start.
void CPlayable::RestartClock() { clock_.currentTime = clock_.reverse ? clock_.endTime : clock_.startTime; }

ClockReport CPlayable::AdvanceTimeline(float dt)
{
    // Not moving counts as in range, so an idle timeline never reports an end.
    if (!running_ || paused_)
        return CLOCK_IN_RANGE;
    return clock_.Advance(dt);
}

void CPlayable::Dump(CLog *log)
{
    QIM_ASSERT(log != nullptr);
    // Each float is widened to double to match %f.
    log->WriteLine("First Frame = %f", static_cast<double>(firstFrame_));
    log->WriteLine("Last Frame = %f", static_cast<double>(lastFrame_));
    log->WriteLine("Frames No = %f", static_cast<double>(framesCount_));
    log->WriteLine("FirstFrame = %f", static_cast<double>(frameStep_));
    log->WriteLine("Preview First Frame = %f", static_cast<double>(previewFirstFrame_));
    log->WriteLine("Preview Last Frame = %f", static_cast<double>(previewLastFrame_));
    log->WriteLine("Preview Frames No = %f", static_cast<double>(previewFramesCount_));
    log->WriteLine("Preview Frame Step = %f", static_cast<double>(previewFrameStep_));
    log->WriteLine("Frames Per Second = %f", static_cast<double>(framesPerSecond_));
}
