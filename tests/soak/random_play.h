// A long play of an untidy game drawn from a seed: the ini a player might
// write and a scenario of every kind of event mixed, in the scenario
// language, so that a play that fails is its own reproduction.
#pragma once

#include <cstdint>
#include <string>

namespace Orlendi::Soak {

struct RandomPlay {
  std::string customIni;  // OrlendiCustom.ini beside the shipped Orlendi.ini
  std::string scenario;
};

RandomPlay MakeRandomPlay(std::uint64_t seed, int minutes);

// The plays every run of the suite makes: ten minutes of each seed from the first.
constexpr int EveryRunMinutes = 10;
constexpr std::uint64_t EveryRunFirstSeed = 1;
constexpr std::uint64_t EveryRunSeedCount = 24;

}  // namespace Orlendi::Soak
