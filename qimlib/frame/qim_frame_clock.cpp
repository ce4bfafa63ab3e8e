/*
 * Tick derives the frame delta, a running FPS average sampled about once a second, and the flash
 * phase, which flips at most once per frame.
 */
#include "frame/qim_frame_clock.h"

void CFrameClock::Tick(float now)
{
    frameDelta_ = lastFrameTime_ == 0.0f ? 0.0f : now - lastFrameTime_;
    lastFrameTime_ = now;
    frameCounter_ += 1.0f;
    if (now - lastSampleTime_ > 1.0f) {
        lastSampleTime_ = now;
        // Averages the old value with the frames since the last sample. For example, 60 frames per
        // second gives 30, then 45, then 52.5.
        averageFps_ = (averageFps_ + frameCounter_) * 0.5f;
        frameCounter_ = 0.0f;
    }
    if (flashing_) {
        flashAccumulator_ += frameDelta_;
        // At most one flip per frame, however long the frame took.
        if (flashAccumulator_ >= flashPeriod_) {
            flashAccumulator_ -= flashPeriod_;
            flashPhase_ = flashPhase_ ? 0 : 1;
        }
    }
}
