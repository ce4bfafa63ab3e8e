#pragma once
// The millisecond clock and plain sleeping.

#include <cstdint>

namespace qim::platform {

// Milliseconds since the system started (monotonic), wrapping at 2^32.
uint32_t TimeMs();
void SleepMs(uint32_t ms);

} // namespace qim::platform
