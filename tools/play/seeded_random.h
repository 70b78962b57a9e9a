// Numbers drawn from a seed, the same on every machine and compiler (the
// standard library's distributions are not): what makes an untidy play, and
// a generated one, come out the same each time its seed is given.
#pragma once

#include <cstdint>

namespace Orlendi::Play {

class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

  // splitmix64: every seed, 0 included, gives a full-period stream.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E37'79B9'7F4A'7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EBull;
    return z ^ (z >> 31);
  }
  // 0 to count - 1 (0 when count is 0); the bias of the modulo is far below anything a play shows.
  std::uint64_t Below(std::uint64_t count) { return count == 0 ? 0 : Next() % count; }
  // From `low` to `high`, both included.
  std::int64_t Between(std::int64_t low, std::int64_t high) {
    return high <= low ? low
                       : low + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(high - low) + 1));
  }
  // True once in `count` draws on average.
  bool OneIn(std::uint64_t count) { return Below(count) == 0; }

 private:
  std::uint64_t state_;
};

}  // namespace Orlendi::Play
