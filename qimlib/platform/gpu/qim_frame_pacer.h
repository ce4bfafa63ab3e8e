#pragma once
// Keeps presented frames to the display's refresh when the driver's swap does not wait for it
// (software renderers, virtual X servers): after each swap it sleeps until the next frame deadline.

#include <cstdint>
#include <functional>

namespace qim::platform {

class CFramePacer {
public:
    // Microseconds of a monotonic clock, and a sleep of up to that many microseconds (it may end
    // early, when input waits).
    using Clock = std::function<uint64_t()>;
    using Sleeper = std::function<void(uint64_t)>;

    static constexpr uint32_t kDefaultRefreshHz = 60;
    // Swaps watched before deciding whether the driver paces.
    static constexpr uint32_t kProbeFrames = 8;

    CFramePacer(Clock clock, Sleeper sleep);

    // 0 (unknown) counts as 60 Hz.
    void SetRefreshRate(uint32_t hz);
    uint64_t PeriodUs() const { return period_; }

    enum class Mode {
        Off,    // unpaced: frames go out as fast as they are drawn
        Probe,  // vsync was granted: watch the first swaps to see whether it holds them back
        Driver, // the driver paces; the pacer does nothing
        Sleep,  // the pacer sleeps to each deadline
    };
    // Starts over in `mode`: Off, Probe when vsync was granted, Sleep when it was refused.
    void Start(Mode mode);
    Mode GetMode() const { return mode_; }

    // Call right after each swap.
    void AfterSwap();

private:
    void SleepToDeadline(uint64_t now);

    Clock clock_;
    Sleeper sleep_;
    uint64_t period_ = 1000000 / kDefaultRefreshHz;
    Mode mode_ = Mode::Off;
    uint64_t deadline_ = 0;
    bool started_ = false;
    uint64_t lastSwap_ = 0;
    uint32_t probed_ = 0;
    uint32_t fastSwaps_ = 0;
};

// Monotonic microseconds and a sleep of that many, for a pacer on the real clock.
uint64_t PacerClockUs();
void PacerSleepUs(uint64_t micros);

// Unpaced presentation for the whole process (benchmarks): devices created afterwards skip vsync
// and the pacer.
void SetUnpacedPresentation(bool unpaced);
bool UnpacedPresentation();

} // namespace qim::platform
