#pragma once
// CPeriodicTimer: calls a function every period on a thread of its own (the music refill).

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace qim::platform {

class CPeriodicTimer {
public:
    CPeriodicTimer() = default;
    ~CPeriodicTimer() { Stop(); }
    CPeriodicTimer(const CPeriodicTimer &) = delete;
    CPeriodicTimer &operator=(const CPeriodicTimer &) = delete;

    // Stops a running timer, then calls `tick` every `periodMs` milliseconds, the first time one
    // period from now. Ticks are spaced from their due times, so late ones do not add up.
    bool Start(uint32_t periodMs, std::function<void()> tick);
    // Waits for a tick in progress to end; no tick runs afterwards. Must not be called from a tick.
    void Stop();
    bool IsRunning() const { return thread_.joinable(); }
    // True on the timer's own thread (inside a tick).
    bool IsTimerThread() const { return thread_.get_id() == std::this_thread::get_id(); }

private:
    void Run(uint32_t periodMs);

    std::thread thread_;
    std::function<void()> tick_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

} // namespace qim::platform
