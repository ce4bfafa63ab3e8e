#include "platform/gpu/qim_frame_pacer.h"

#include <ctime>

namespace qim::platform {

namespace {
bool gUnpaced = false;
}

CFramePacer::CFramePacer(Clock clock, Sleeper sleep) : clock_(std::move(clock)), sleep_(std::move(sleep)) {}

void CFramePacer::SetRefreshRate(uint32_t hz)
{
    // Rates above 1 kHz are not real displays; they would turn pacing into a spin.
    period_ = 1000000 / (hz == 0 || hz > 1000 ? kDefaultRefreshHz : hz);
}

void CFramePacer::Start(Mode mode)
{
    mode_ = mode;
    // The cadence counts from now: the first deadline is one period away.
    deadline_ = clock_();
    started_ = false;
    probed_ = 0;
    fastSwaps_ = 0;
}

void CFramePacer::AfterSwap()
{
    if (mode_ == Mode::Off || mode_ == Mode::Driver)
        return;
    const uint64_t now = clock_();
    if (mode_ == Mode::Probe) {
        // A driver that waits for the refresh never lets two swaps come much closer than one period.
        if (started_ && now - lastSwap_ < period_ * 3 / 4)
            ++fastSwaps_;
        if (started_ && ++probed_ >= kProbeFrames)
            mode_ = fastSwaps_ * 2 > probed_ ? Mode::Sleep : Mode::Driver;
        started_ = true;
        lastSwap_ = now;
        if (mode_ != Mode::Sleep)
            return;
        deadline_ = now;
    }
    SleepToDeadline(now);
}

void CFramePacer::SleepToDeadline(uint64_t now)
{
    // The sleep before this frame ended early (input came): this frame waits for that sleep's
    // deadline, so input costs at most one early frame and never moves the cadence.
    if (now < deadline_) {
        sleep_(deadline_ - now);
        return;
    }
    deadline_ += period_;
    if (now >= deadline_) {
        // A frame that took longer than a period: start the cadence again from now rather than
        // rushing the following frames to catch up.
        deadline_ = now;
        return;
    }
    sleep_(deadline_ - now);
}

uint64_t PacerClockUs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}

void PacerSleepUs(uint64_t micros)
{
    timespec delay {time_t(micros / 1000000), long(micros % 1000000) * 1000L};
    while (nanosleep(&delay, &delay) != 0) {
    }
}

void SetUnpacedPresentation(bool unpaced) { gUnpaced = unpaced; }
bool UnpacedPresentation() { return gUnpaced; }

} // namespace qim::platform
