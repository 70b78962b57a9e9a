// The process's monotonic clock, in signed 64-bit nanoseconds. Every time the
// plugin keeps or compares is a reading of this clock.
#pragma once

#include <chrono>
#include <cstdint>

namespace Orlendi {

inline std::int64_t MonotonicNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Whole milliseconds from `since` to `now`, truncated toward zero.
inline std::int64_t ElapsedMs(std::int64_t now, std::int64_t since) { return (now - since) / 1'000'000; }

}  // namespace Orlendi
