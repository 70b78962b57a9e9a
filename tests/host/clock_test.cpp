// The throttle's clock arithmetic at the level of raw counter readings: the
// first reading at which an interval has passed, by the nanoseconds every
// other time of the plugin is kept in.
#include "host/clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::int64_t Interval = 25'000'000;  // the player update's 25 ms

// The nanoseconds of a reading as the plugin has always computed them.
std::int64_t NsOf(std::int64_t ticks, std::int64_t frequency) {
  return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

// Whether an update at `now` was let through before: both readings converted.
bool PassedByConversion(std::int64_t now, std::int64_t from, std::int64_t frequency) {
  return NsOf(now, frequency) - NsOf(from, frequency) >= Interval;
}

TEST(Clock, TicksToNsIsTheConversionOfEveryReading) {
  for (const std::int64_t frequency : {1'000'000'000LL, 10'000'000LL, 3'579'545LL, 2'441'407LL, 7LL}) {
    for (const std::int64_t ticks :
         {0LL, 1LL, frequency - 1, frequency, 123'456'789'012LL, 4'611'686'018'427LL}) {
      EXPECT_EQ(Orlendi::TicksToNs(ticks, frequency), NsOf(ticks, frequency)) << frequency << " " << ticks;
    }
  }
}

// The scale of each counter converts every reading exactly as the division
// does: a whole number of nanoseconds per tick only where a tick is one (the
// 10 MHz and 1 GHz counters), the division for the HPET's 14.318 MHz, a 24 MHz
// crystal and the ACPI timer.
TEST(Clock, EveryCountersScaleConvertsExactly) {
  for (const std::int64_t frequency :
       {1'000'000'000LL, 10'000'000LL, 14'318'180LL, 24'000'000LL, 3'579'545LL, 2'899'999'999LL, 7LL}) {
    const Orlendi::CounterScale scale = Orlendi::ScaleOf(frequency);
    EXPECT_EQ(scale.frequency, frequency);
    for (const std::int64_t ticks : {0LL, 1LL, frequency - 1, frequency, frequency * 3600 + 12'345,
                                     123'456'789'012LL, 4'611'686'018'427LL}) {
      EXPECT_EQ(Orlendi::TicksToNs(ticks, scale), NsOf(ticks, frequency)) << frequency << " " << ticks;
    }
  }
  // An hour of a 24 MHz counter is an hour.
  EXPECT_EQ(Orlendi::TicksToNs(24'000'000LL * 3600, Orlendi::ScaleOf(24'000'000)), 3'600'000'000'000LL);
  EXPECT_EQ(Orlendi::ScaleOf(0).frequency, 1);
}

// Around the edge, for frequencies that divide a second evenly and ones that
// do not (the ACPI timer's 3,579,545 Hz, a prime near 2.4 MHz, a TSC-like
// 2.9 GHz), from readings at every phase of a second and after long uptimes:
// a raw comparison with the first reading lets exactly the same updates
// through.
TEST(Clock, FirstTicksAtMatchesTheConvertedComparisonAtTheEdge) {
  const std::int64_t frequencies[] = {1'000'000'000, 10'000'000, 3'579'545, 2'441'407,
                                      2'899'999'999, 1'000,      7};
  for (const std::int64_t frequency : frequencies) {
    // Uptimes in seconds, each at a few phases of its second.
    for (const std::int64_t seconds : {0LL, 1LL, 1'000LL, 86'400LL * 30, 86'400LL * 365 * 7}) {
      for (const std::int64_t phase : {0LL, 1LL, frequency / 3, frequency / 7, frequency - 1}) {
        const std::int64_t from = seconds * frequency + phase;
        SCOPED_TRACE(testing::Message() << "frequency " << frequency << ", from " << from);
        const std::int64_t first =
            Orlendi::FirstTicksAt(Orlendi::TicksToNs(from, frequency) + Interval, frequency);
        EXPECT_TRUE(PassedByConversion(first, from, frequency));
        EXPECT_FALSE(PassedByConversion(first - 1, from, frequency));
        for (std::int64_t now = first - 3; now <= first + 3; ++now) {
          EXPECT_EQ(now >= first, PassedByConversion(now, from, frequency)) << "now " << now;
        }
      }
    }
  }
}

// The 1 GHz counter of the stand-in: 25 ms are 25,000,000 ticks, exactly.
TEST(Clock, AtOneGigahertzTheIntervalIsItsNanoseconds) {
  EXPECT_EQ(
      Orlendi::FirstTicksAt(Orlendi::TicksToNs(1'000'000'000'000, 1'000'000'000) + Interval, 1'000'000'000),
      1'000'025'000'000);
}

}  // namespace
