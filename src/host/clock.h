// The process's monotonic clock, in signed 64-bit nanoseconds. Every time the
// plugin keeps or compares is a reading of this clock.
#pragma once

#include <cstdint>

namespace Orlendi {

// The performance counter, which is what the steady clock reads on this
// platform, converted to nanoseconds.
std::int64_t MonotonicNow();

// Whole milliseconds from `since` to `now`, truncated toward zero.
inline std::int64_t ElapsedMs(std::int64_t now, std::int64_t since) { return (now - since) / 1'000'000; }

}  // namespace Orlendi
