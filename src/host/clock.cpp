#include "host/clock.h"

#include <windows.h>

namespace Orlendi {
namespace {
__extension__ typedef unsigned __int128 Unsigned128;
}  // namespace

std::int64_t CounterTicks() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

std::int64_t CounterFrequency() {
  // Fixed at boot, so it is asked once instead of on every reading (the player
  // update reads the clock every frame). Asked at the first reading, not at
  // load: until then nothing needs it.
  static const std::int64_t frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value.QuadPart > 0 ? value.QuadPart : 1;
  }();
  return frequency;
}

std::int64_t FirstTicksAfter(std::int64_t fromTicks, std::int64_t intervalNs, std::int64_t frequency) {
  // TicksToNs(t) is floor(t * 1e9 / f), so the first t at or past a time T in
  // nanoseconds is ceil(T * f / 1e9); 128 bits hold the product for any T and f.
  constexpr Unsigned128 NanosecondsPerSecond = 1'000'000'000;
  const std::int64_t target = TicksToNs(fromTicks, frequency) + intervalNs;
  if (target <= 0) return 0;
  const Unsigned128 product = static_cast<Unsigned128>(target) * static_cast<std::uint64_t>(frequency);
  return static_cast<std::int64_t>((product + NanosecondsPerSecond - 1) / NanosecondsPerSecond);
}

}  // namespace Orlendi
