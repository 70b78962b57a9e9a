// The soak's plays as files, for what plays them elsewhere (the workbench's
// agreement test, its figures): for each seed, SEED-N.scenario and SEED-N.ini
// (the OrlendiCustom.ini beside the shipped Orlendi.ini) in FOLDER, as a
// failing seed leaves them. Without seeds, those every run of the soak plays.
// The ini files the soak saves mid-play are left out (the workbench's page
// watches no files), unless --saved-files asks for them.
//   soak_play FOLDER [--minutes M] [--saved-files] [SEED...]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "random_play.h"

namespace {

bool Write(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return file.good();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace Orlendi::Soak;
  if (argc < 2) {
    std::fprintf(stderr, "usage: soak_play FOLDER [--minutes M] [--saved-files] [SEED...]\n");
    return 2;
  }
  const std::string folder = argv[1];
  int minutes = EveryRunMinutes;
  std::vector<std::uint64_t> seeds;
  SavedFiles saves = SavedFiles::Left;
  for (int at = 2; at < argc; ++at) {
    if (std::strcmp(argv[at], "--minutes") == 0 && at + 1 < argc) {
      minutes = std::atoi(argv[++at]);
      if (minutes <= 0 || minutes > 60) {
        std::fprintf(stderr, "soak_play: minutes from 1 to 60\n");
        return 2;
      }
    } else if (std::strcmp(argv[at], "--saved-files") == 0) {
      saves = SavedFiles::Mixed;
    } else {
      seeds.push_back(std::strtoull(argv[at], nullptr, 10));
    }
  }
  if (seeds.empty())
    for (std::uint64_t seed = EveryRunFirstSeed; seed < EveryRunFirstSeed + EveryRunSeedCount; ++seed)
      seeds.push_back(seed);
  for (const std::uint64_t seed : seeds) {
    const RandomPlay play = MakeRandomPlay(seed, minutes, saves);
    const std::string base = folder + "\\seed-" + std::to_string(seed);
    if (!Write(base + ".scenario", play.scenario) || !Write(base + ".ini", play.customIni)) {
      std::fprintf(stderr, "soak_play: cannot write %s\n", base.c_str());
      return 1;
    }
    std::printf("seed-%llu\n", static_cast<unsigned long long>(seed));
  }
  return 0;
}
