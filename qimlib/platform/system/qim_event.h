#pragma once
// CEvent: an auto-reset event that any thread may signal and the frame loop polls without waiting.

#include <atomic>
#include <vector>

namespace qim::platform {

class CEvent {
public:
    CEvent() = default;
    CEvent(const CEvent &) = delete;
    CEvent &operator=(const CEvent &) = delete;

    void Signal() { signaled_.store(true, std::memory_order_release); }
    void Reset() { signaled_.store(false, std::memory_order_release); }
    bool IsSignaled() const { return signaled_.load(std::memory_order_acquire); }
    // Takes the signal: true once per Signal, and the event is reset.
    bool TryWait() { return signaled_.exchange(false, std::memory_order_acq_rel); }

private:
    std::atomic<bool> signaled_{false};
};

// The index of the first signalled event of the list, which is reset as a wait releases an
// auto-reset event; -1 when none is signalled. Never waits. Null entries are skipped.
int PollEvents(const std::vector<CEvent *> &events);

} // namespace qim::platform
