#include "host/clock.h"

#include <windows.h>

namespace Orlendi {

std::int64_t MonotonicNow() {
  // The counter's frequency is fixed at boot, so it is asked once instead of on
  // every reading (the player update reads the clock every frame).
  static const std::int64_t frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value.QuadPart > 0 ? value.QuadPart : 1;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;
  const std::int64_t seconds = counter.QuadPart / frequency;
  const std::int64_t rest = counter.QuadPart % frequency;
  return seconds * NanosecondsPerSecond + rest * NanosecondsPerSecond / frequency;
}

}  // namespace Orlendi
