#pragma once
// CFrameClock: the world's per-frame clock: frame delta, FPS average and the white-flash phase.

#include <cstdint>

class CFrameClock {
public:
    static constexpr float kDefaultFlashPeriod = 0.03f;

    // One frame at `now` seconds: delta, frame counter, a new FPS sample once a second has passed
    // since the last one, then the flash phase.
    void Tick(float now);

    float GetFrameDelta() const { return frameDelta_; }
    float GetFrameCounter() const { return frameCounter_; }
    float GetFps() const { return averageFps_; }
    float GetLastFrameTime() const { return lastFrameTime_; }

    // Flash on: the phase starts white; the accumulator keeps what it held.
    void SetFlash()
    {
        flashing_ = 1;
        flashPhase_ = 1;
    }
    void RemoveFlash()
    {
        flashing_ = 0;
        flashPhase_ = 0;
    }
    void SetFlashPeriod(float seconds) { flashPeriod_ = seconds; }
    float GetFlashPeriod() const { return flashPeriod_; }
    bool IsFlashing() const { return flashing_ != 0; }
    // True in the white frames of a flash.
    bool IsFlashPhase() const { return flashPhase_ != 0; }

private:
    float frameDelta_ = 0.0f;
    float frameCounter_ = 0.0f;
    float averageFps_ = 0.0f;
    float lastFrameTime_ = 0.0f;
    float lastSampleTime_ = 0.0f;
    uint8_t flashing_ = 0;
    uint8_t flashPhase_ = 0;
    float flashAccumulator_ = 0.0f;
    float flashPeriod_ = kDefaultFlashPeriod;
};
