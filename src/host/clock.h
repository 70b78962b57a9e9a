// The process's monotonic clock, in signed 64-bit nanoseconds. Every time the
// plugin keeps or compares is a reading of this clock.
#pragma once

#include <cstdint>

namespace Orlendi {

// The performance counter, which is what the steady clock reads on this
// platform, raw; and its frequency in ticks per second, asked once.
std::int64_t CounterTicks();
std::int64_t CounterFrequency();

// A counter reading in nanoseconds, truncated: whole seconds first, so that
// neither product can overflow for any uptime or frequency the counter has.
inline std::int64_t TicksToNs(std::int64_t ticks, std::int64_t frequency) {
  constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;
  const std::int64_t seconds = ticks / frequency;
  const std::int64_t rest = ticks % frequency;
  return seconds * NanosecondsPerSecond + rest * NanosecondsPerSecond / frequency;
}

// The first counter reading whose time in nanoseconds (TicksToNs) is at least
// `intervalNs` after that of `fromTicks`: for every reading t,
//   t >= FirstTicksAfter(from, interval, f)  exactly when
//   TicksToNs(t, f) - TicksToNs(from, f) >= interval,
// so a throttle can compare raw readings and never convert one.
std::int64_t FirstTicksAfter(std::int64_t fromTicks, std::int64_t intervalNs, std::int64_t frequency);

inline std::int64_t MonotonicNow() { return TicksToNs(CounterTicks(), CounterFrequency()); }

// Whole milliseconds from `since` to `now`, truncated toward zero.
inline std::int64_t ElapsedMs(std::int64_t now, std::int64_t since) { return (now - since) / 1'000'000; }

}  // namespace Orlendi
