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

// Whether the player saves the ini files mid-play. The workbench's page runs
// no settings reader to watch them (it has one thread): the plays held
// against its player leave the saves out, the rest of each the same.
enum class SavedFiles { Mixed, Left };

RandomPlay MakeRandomPlay(std::uint64_t seed, int minutes, SavedFiles saves = SavedFiles::Mixed);

// The plays every run of the suite makes: ten minutes of each seed from the first.
constexpr int EveryRunMinutes = 10;
constexpr std::uint64_t EveryRunFirstSeed = 1;
constexpr std::uint64_t EveryRunSeedCount = 24;

}  // namespace Orlendi::Soak
