#include "host/clock.h"

namespace Orlendi {
namespace {
constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;
}  // namespace

CounterScale ScaleOf(std::int64_t frequency) {
  CounterScale made;
  made.frequency = frequency > 0 ? frequency : 1;
  // Only a tick of whole nanoseconds may skip the division: 14.318 MHz (69.8 ns)
  // or 24 MHz (41.7 ns) truncated to a whole tick would run every time slow.
  if (made.frequency <= NanosecondsPerSecond && NanosecondsPerSecond % made.frequency == 0)
    made.nsPerTick = NanosecondsPerSecond / made.frequency;
  return made;
}

const CounterScale& CounterScaleOnce() {
  // Asked at the first reading, not at load: until then nothing needs it.
  static const CounterScale scale = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return ScaleOf(value.QuadPart);
  }();
  return scale;
}

std::int64_t FirstTicksAt(std::int64_t targetNs, std::int64_t frequency) {
  if (targetNs <= 0) return 0;
  // TicksToNs(t) is floor(t * 1e9 / f), so the first t at or past T
  // nanoseconds is ceil(T * f / 1e9): with T = q seconds + r nanoseconds,
  // q f + ceil(r f / 1e9), where r f < 1e9 f fits 64 bits for every frequency
  // TicksToNs itself can convert (below 9.2 GHz; counters run at 10 MHz to a
  // few GHz).
  const auto target = static_cast<std::uint64_t>(targetNs);
  const auto ticksPerSecond = static_cast<std::uint64_t>(frequency);
  constexpr std::uint64_t Second = NanosecondsPerSecond;
  const std::uint64_t seconds = target / Second;
  const std::uint64_t rest = target % Second;
  return static_cast<std::int64_t>(seconds * ticksPerSecond + (rest * ticksPerSecond + Second - 1) / Second);
}

}  // namespace Orlendi
