// Plays a scenario in the stand-in game with the real Orlendi.dll loaded into
// it, on the virtual clock, and records what the HUD did.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scenario.h"
#include "timeline.h"
#include "visibility/rules.h"

namespace Orlendi::Play {

// The game's cadence while time passes: a frame (the menu-tracking call, the
// vehicle-boost calls, a player update) every FrameInterval unless the
// scenario's cadence says otherwise, a sample of the plugin's key thread
// every 15 ms.
inline constexpr std::int64_t KeyPollInterval = 15 * NsPerMs;
// The play goes on this long after the scenario's last time, so that the last
// change reaches the HUD (an evaluation and the apply after it).
inline constexpr std::int64_t PlayTail = 1 * NsPerSecond;

struct PlayOptions {
  // The game folder (Windows path); its ".\Data\Kelvar\Plugins\" holds
  // Orlendi.dll and the ini files. It becomes the current directory.
  std::string gameFolder;
  BoxAnswer answer = BoxAnswer::No;  // for report boxes that ask whether to exit
  bool keepPasses = false;           // keep every set a pass decided in PlayResult::passes
};

// A set of decisions one of the plugin's passes stored, and, for a pass of
// the rules, what the player judged again from the game's answers: what held
// each element. For whoever checks the timeline against the plugin's own
// judging.
struct DecidedPass {
  std::int64_t time = 0;   // as the timeline counts it
  bool rulesRead = false;  // a pass of the rules; otherwise the toggle, the peek key or a guard decided
  AllShownReason allShown = AllShownReason::None;
  std::array<RuleSet, HudElementCount> holding{};
  std::array<VisibilityState, HudElementCount> decisions{};
  std::array<std::string, HudElementCount> rules;  // the holding rules' words, as a line names them
};

struct PlayResult {
  bool started = false;
  std::string failure;  // why the plugin could not be loaded and started
  Timeline timeline;
  std::vector<DecidedPass> passes;  // with PlayOptions::keepPasses
};

// Once per process: the stand-in game behind it is process-wide.
PlayResult PlayScenario(const Scenario& scenario, const PlayOptions& options);

// Process exit codes of orlendi-play.
inline constexpr int ExitPlayed = 0;
inline constexpr int ExitCannotPlay = 1;  // a missing folder, plugin or file
inline constexpr int ExitBadInput = 2;    // a bad command line or scenario line
inline constexpr int ExitGameEnded = 3;   // the plugin ended the game's process

}  // namespace Orlendi::Play
