#pragma once
// CPlayable: the timeline of a 3D scene or object: frame range record and a clock with end modes.

#include <cstdint>

class CLog;

// What the clock does at the ends of its range.
enum : uint8_t {
    CLOCK_CLAMP = 0,
    CLOCK_WRAP = 1,
    CLOCK_BOUNCE = 2,
};

// What a clock step reports.
enum ClockReport {
    CLOCK_BEFORE_START = 0,
    CLOCK_IN_RANGE = 1,
    CLOCK_PAST_END = 2,
};

class CTimelineClock {
public:
    // Moves the time by dt (backwards when reversed) and applies the end mode at a checked end.
    ClockReport Advance(float dt);

    uint8_t reverse = 0;
    uint8_t endMode = CLOCK_WRAP;
    float endTime = 0;
    float startTime = 0;
    uint8_t checkEnd = 0;
    uint8_t checkStart = 0;
    float currentTime = 0;
};

class CPlayable {
public:
    CPlayable() = default;
    virtual ~CPlayable() = default;
    virtual void Dump(CLog *log);

    float GetFirstFrame() const { return firstFrame_; }
    void SetFirstFrame(float v) { firstFrame_ = v; }
    float GetLastFrame() const { return lastFrame_; }
    void SetLastFrame(float v) { lastFrame_ = v; }
    float GetFramesCount() const { return framesCount_; }
    void SetFramesCount(float v) { framesCount_ = v; }
    float GetFrameStep() const { return frameStep_; }
    void SetFrameStep(float v) { frameStep_ = v; }
    float GetPreviewFirstFrame() const { return previewFirstFrame_; }
    void SetPreviewFirstFrame(float v) { previewFirstFrame_ = v; }
    float GetPreviewLastFrame() const { return previewLastFrame_; }
    void SetPreviewLastFrame(float v) { previewLastFrame_ = v; }
    float GetPreviewFramesCount() const { return previewFramesCount_; }
    void SetPreviewFramesCount(float v) { previewFramesCount_ = v; }
    float GetPreviewFrameStep() const { return previewFrameStep_; }
    void SetPreviewFrameStep(float v) { previewFrameStep_ = v; }
    float GetFramesPerSecond() const { return framesPerSecond_; }
    void SetFramesPerSecond(float v) { framesPerSecond_ = v; }

    uint8_t IsRunning() const { return running_; }
    void SetRunning(uint8_t v) { running_ = v; }
    uint8_t IsPaused() const { return paused_; }
    void SetPaused(uint8_t v) { paused_ = v; }

    uint8_t GetReverse() const { return clock_.reverse; }
    void SetReverse(uint8_t v) { clock_.reverse = v; }
    uint8_t GetEndMode() const { return clock_.endMode; }
    void SetEndMode(uint8_t v) { clock_.endMode = v; }
    float GetStartTime() const { return clock_.startTime; }
    void SetStartTime(float v) { clock_.startTime = v; }
    float GetEndTime() const { return clock_.endTime; }
    void SetEndTime(float v) { clock_.endTime = v; }
    uint8_t GetCheckStart() const { return clock_.checkStart; }
    void SetCheckStart(uint8_t v) { clock_.checkStart = v; }
    uint8_t GetCheckEnd() const { return clock_.checkEnd; }
    void SetCheckEnd(uint8_t v) { clock_.checkEnd = v; }
    float GetTime() const { return clock_.currentTime; }
    void SetTime(float v) { clock_.currentTime = v; }

    // Widens the playing range to include a..b.
    void ExtendRange(float a, float b);
    // Rewinds to the start (the end when reversed) and runs.
    void StartTimeline();
    void RestartClock();
    // Advances the clock when running and not paused; reports what the clock did
    // (CLOCK_IN_RANGE when it did not move).
    ClockReport AdvanceTimeline(float dt);

private:
    float firstFrame_ = 0;
    float lastFrame_ = 0;
    float framesCount_ = 0;
    float frameStep_ = 0;
    float previewFirstFrame_ = 0;
    float previewLastFrame_ = 0;
    float previewFramesCount_ = 0;
    float previewFrameStep_ = 0;
    uint8_t running_ = 0;
    uint8_t paused_ = 0;
    CTimelineClock clock_;
    float framesPerSecond_ = 0;
};
