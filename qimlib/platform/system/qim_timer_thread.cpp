/*
 * Runs a tick function at a fixed period on a thread of its own. Start first stops any earlier
 * thread, then stores the function and starts Run. Run waits on the condition variable until the
 * next due time or until Stop, under the lock, sets stopping_. Stop joins the thread before it
 * clears tick_, so the function outlives every tick.
 */
#include "platform/system/qim_timer_thread.h"

#include "platform/system/qim_assert.h"

#include <chrono>

namespace qim::platform {

bool CPeriodicTimer::Start(uint32_t periodMs, std::function<void()> tick)
{
    // Joins any earlier thread before tick_ is replaced, since that thread may still be calling
    // it.
    Stop();
    if (periodMs == 0 || !tick)
        return false;
    tick_ = std::move(tick);
    stopping_ = false;
    // Started only after tick_ and stopping_ are set, so the new thread sees both.
    thread_ = std::thread(&CPeriodicTimer::Run, this, periodMs);
    return true;
}

void CPeriodicTimer::Stop()
{
    if (!thread_.joinable())
        return;
    QIM_ASSERT(!IsTimerThread());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    tick_ = nullptr;
}

void CPeriodicTimer::Run(uint32_t periodMs)
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(periodMs);
    auto due = Clock::now() + period;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // The predicate is checked under the lock, so a Stop that comes before the wait is not
        // missed; it returns true only when stopping.
        if (wake_.wait_until(lock, due, [this] { return stopping_; }))
            return;
        // The lock is released during the tick, so Stop can set stopping_ and then wait in join
        // without blocking the tick.
        lock.unlock();
        tick_();
        lock.lock();
        due += period;
        // After a long stall, start counting again from now rather than firing a burst.
        const auto now = Clock::now();
        // With a 10 ms period, a tick that ends 25 ms late finds due + period still behind now, so
        // counting restarts from now.
        if (due + period < now)
            due = now + period;
    }
}

} // namespace qim::platform
