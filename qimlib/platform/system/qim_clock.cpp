/*
 * A monotonic millisecond clock and a plain sleep, built on clock_gettime and nanosleep.
 */
#include "platform/system/qim_clock.h"

#include <ctime>

namespace qim::platform {

uint32_t TimeMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds are added up in 64 bits and then cut to 32, so the value wraps about
    // every 49.7 days.
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

void SleepMs(uint32_t ms)
{
    timespec delay {time_t(ms / 1000), long(ms % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep writes the time still left into delay, so the
    // retry sleeps only the rest.
    while (nanosleep(&delay, &delay) != 0) {
    }
}

} // namespace qim::platform
