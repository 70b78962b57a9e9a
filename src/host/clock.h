// The process's monotonic clock, in signed 64-bit nanoseconds. Every time the
// plugin keeps or compares is a reading of this clock.
#pragma once

#include <windows.h>

#include <cstdint>

namespace Orlendi {

// The performance counter, which is what the steady clock reads on this
// platform, raw (inline: a throttled player update is this and a compare).
inline std::int64_t CounterTicks() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

// The counter's frequency in ticks per second, asked once (it is fixed at
// boot), and a tick's worth in nanoseconds when that is a whole number, as it
// is for the usual 10 MHz and 1 GHz counters (0 otherwise).
struct CounterScale {
  std::int64_t frequency = 1;
  std::int64_t nsPerTick = 0;
};
// The scale of a counter that answers `frequency` (not above 0: taken as 1).
CounterScale ScaleOf(std::int64_t frequency);
const CounterScale& CounterScaleOnce();

// A counter reading in nanoseconds, truncated: whole seconds first, so that
// neither product can overflow for any uptime or frequency the counter has.
inline std::int64_t TicksToNs(std::int64_t ticks, std::int64_t frequency) {
  constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;
  const std::int64_t seconds = ticks / frequency;
  const std::int64_t rest = ticks % frequency;
  return seconds * NanosecondsPerSecond + rest * NanosecondsPerSecond / frequency;
}
// The same without a division when a tick is a whole number of nanoseconds:
// then the two are equal for every reading.
inline std::int64_t TicksToNs(std::int64_t ticks, const CounterScale& scale) {
  return scale.nsPerTick != 0 ? ticks * scale.nsPerTick : TicksToNs(ticks, scale.frequency);
}

// The first counter reading whose time in nanoseconds (TicksToNs) is at least
// `targetNs`: for every reading t,
//   t >= FirstTicksAt(TicksToNs(from, f) + interval, f)  exactly when
//   TicksToNs(t, f) - TicksToNs(from, f) >= interval,
// so a throttle can compare raw readings and never convert one.
std::int64_t FirstTicksAt(std::int64_t targetNs, std::int64_t frequency);

inline std::int64_t MonotonicNow() { return TicksToNs(CounterTicks(), CounterScaleOnce()); }

// Whole milliseconds from `since` to `now`, truncated toward zero.
inline std::int64_t ElapsedMs(std::int64_t now, std::int64_t since) { return (now - since) / 1'000'000; }

}  // namespace Orlendi
