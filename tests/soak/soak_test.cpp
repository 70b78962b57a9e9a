// Long plays of an untidy game, each drawn from a seed: ten minutes of game
// time with every kind of event mixed (the rules' states and values that
// drift, menus that hide, suspend or flash, the HUD menu closing under them,
// a blocked HUD, saves mid-fade, resets, peeks, toggles, photo mode, the
// credits, alphas the game sets), frames of 8 to 50 ms and the calls of each
// frame in an order drawn from the seed, played through the real Orlendi.dll
// and judged by what must always hold. A failing play prints itself as a
// scenario and an ini: saved under tests/soak/fixtures/, it is played again
// by every run.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "history.h"
#include "invariants.h"
#include "platform.h"
#include "play_folder.h"
#include "random_play.h"
#include "scenario.h"
#include "scenario_player.h"
#include "timeline.h"

namespace Orlendi::Soak {
namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A play that has not ended after this long (real time) hangs: the watchdog
// shows what the game last saw, and ends the process before the test's limit.
constexpr auto HangLimit = std::chrono::seconds(90);

class Watchdog {
 public:
  Watchdog()
      : thread_([this] {
          std::unique_lock guard(lock_);
          if (changed_.wait_for(guard, HangLimit, [this] { return done_; })) return;
          std::string text = "the play hangs: the game's clock stands at " +
                             Play::FormatTime(Standin::VirtualNow() - Standin::VirtualClockStart) +
                             "; what the game saw last:\n";
          for (const Standin::HistoryEntry& entry : Standin::HistoryTail(40))
            text += "  " + Play::FormatTime(entry.time - Standin::VirtualClockStart) + " thread " +
                    std::to_string(entry.thread) + " kind " + std::to_string(static_cast<int>(entry.kind)) +
                    " call " + std::to_string(static_cast<int>(entry.call)) + " " + entry.menu + "\n";
          std::fprintf(stderr, "%s", text.c_str());
          std::fflush(stderr);
          TerminateProcess(GetCurrentProcess(), 3);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard guard(lock_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool done_ = false;
  std::thread thread_;
};

// Plays the scenario with the shipped Orlendi.ini and `customIni` beside it;
// a violation fails the test with the play that reproduces it.
void PlayAndJudge(const std::string& name, const std::string& customIni, const std::string& scenarioText) {
  const Play::ParseResult parsed = Play::ParseScenario(scenarioText, name + ".scenario");
  ASSERT_FALSE(parsed.error) << parsed.error->Message();
  Play::PlayOptions options{Play::MakePlayFolder("orlendi-soak", "", customIni), Play::BoxAnswer::No};
  options.keepPasses = true;
  Standin::KeepHistory(true);
  const Watchdog watchdog;
  const Play::PlayResult result = Play::PlayScenario(parsed.scenario, options);
  Standin::KeepHistory(false);
  ASSERT_TRUE(result.started) << result.failure;
  ASSERT_FALSE(result.timeline.gameEnded) << "the plugin ended the game";
  // Without the plugin's records there are no passes to judge the writes by: nothing would be judged.
  ASSERT_TRUE(result.timeline.recordsProblem.empty()) << result.timeline.recordsProblem;
  const std::vector<Standin::HistoryEntry> history = Standin::TakeHistory();
  const std::vector<Violation> violations = JudgePlay(result, history);
  // ORLENDI_SOAK_STRETCH=FROM-TO (ms) prints that stretch of the play whole, to read a failure closely.
  if (const char* stretch = std::getenv("ORLENDI_SOAK_STRETCH"); stretch != nullptr && *stretch != '\0') {
    char* end = nullptr;
    const std::int64_t from = std::strtoll(stretch, &end, 10);
    const std::int64_t to = *end == '-' ? std::strtoll(end + 1, nullptr, 10) : from + 500;
    std::printf(
        "%s", DescribeStretch(result, history, from * Play::NsPerMs, to * Play::NsPerMs, -1, 100000).c_str());
    std::printf("%s", Play::RenderTimelineText(result.timeline).c_str());
  }
  if (violations.empty()) return;

  std::string report =
      name + ": " + std::to_string(violations.size()) + " violation(s) (at most 10 of a kind)\n";
  Invariant last = violations.front().invariant;
  report += "  " + InvariantName(last) + ":\n";
  bool first = true;
  for (const Violation& violation : violations) {
    if (violation.invariant != last) {
      report += "  " + InvariantName(last = violation.invariant) + ":\n";
      first = true;
    }
    report += "    " + violation.text + "\n";
    // The first of each kind with what led to it.
    if (std::exchange(first, false))
      report += DescribeStretch(result, history, violation.since, violation.time, violation.element);
  }
  // Kept beside the test as files too, ready to become a fixture.
  CreateDirectoryA("soak-failures", nullptr);
  Play::WritePlayFile("soak-failures\\" + name + ".scenario", scenarioText);
  Play::WritePlayFile("soak-failures\\" + name + ".ini", customIni);
  report += "\nTo play it again, save the two files below as tests/soak/fixtures/" + name +
            ".scenario and .ini (also written to soak-failures\\ in the test's folder).\n" + "----- " + name +
            ".ini (OrlendiCustom.ini) -----\n" + customIni + "----- " + name + ".scenario -----\n" +
            scenarioText + "----- end -----\n";
  ADD_FAILURE() << report;
}

// The seeds to play: those of every run, or the ones ORLENDI_SOAK_SEEDS
// names ("1000-1099" or "7"), as scripts/soak.sh sets it.
std::vector<std::uint64_t> SoakSeeds() {
  std::vector<std::uint64_t> seeds;
  if (const char* named = std::getenv("ORLENDI_SOAK_SEEDS"); named != nullptr && *named != '\0') {
    char* end = nullptr;
    const std::uint64_t first = std::strtoull(named, &end, 10);
    const std::uint64_t last = *end == '-' ? std::strtoull(end + 1, nullptr, 10) : first;
    for (std::uint64_t seed = first; seed <= last; ++seed) seeds.push_back(seed);
    return seeds;
  }
  for (std::uint64_t seed = EveryRunFirstSeed; seed < EveryRunFirstSeed + EveryRunSeedCount; ++seed)
    seeds.push_back(seed);
  return seeds;
}

int SoakMinutesToPlay() {
  const char* named = std::getenv("ORLENDI_SOAK_MINUTES");
  const int minutes = named != nullptr ? std::atoi(named) : 0;
  return minutes > 0 && minutes <= 60 ? minutes : EveryRunMinutes;
}

class Soak : public testing::TestWithParam<std::uint64_t> {};

TEST_P(Soak, APlayOfTheSeedKeepsEveryInvariant) {
  const std::uint64_t seed = GetParam();
  const RandomPlay play = MakeRandomPlay(seed, SoakMinutesToPlay());
  PlayAndJudge("seed-" + std::to_string(seed), play.customIni, play.scenario);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, testing::ValuesIn(SoakSeeds()),
                         [](const testing::TestParamInfo<std::uint64_t>& info) {
                           return "Seed" + std::to_string(info.param);
                         });

// The plays a seed once failed on, with the ini beside each.
std::vector<std::string> Fixtures() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(ORLENDI_SOAK_FIXTURES "/*.scenario", &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string file = found.cFileName;
    names.push_back(file.substr(0, file.size() - std::string(".scenario").size()));
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

class SoakFixture : public testing::TestWithParam<std::string> {};

TEST_P(SoakFixture, KeepsEveryInvariant) {
  const std::string base = std::string(ORLENDI_SOAK_FIXTURES) + "/" + GetParam();
  const std::string scenario = ReadWhole(base + ".scenario");
  ASSERT_FALSE(scenario.empty()) << base;
  PlayAndJudge(GetParam(), ReadWhole(base + ".ini"), scenario);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SoakFixture, testing::ValuesIn(Fixtures()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (const char c : info.param)
                             if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                               name += c;
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SoakFixture);

}  // namespace
}  // namespace Orlendi::Soak
