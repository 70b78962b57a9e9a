// Plays a scenario in the stand-in game with the real Orlendi.dll loaded into
// it, on the virtual clock, and records what the HUD did.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/element_settings.h"
#include "config/global_settings.h"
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
  // Every sample of the key thread runs, none skipped for what the next event
  // is: for a play told its events only as they come (LivePlay::Add).
  bool everyKeySample = false;
};

// A set of decisions one of the plugin's passes stored, and, for a pass of
// the rules, what the player judged again from the game's answers: what held
// each element. For whoever checks the timeline against the plugin's own
// judging.
struct DecidedPass {
  std::int64_t time = 0;  // as the timeline counts it
  // The set was stored. A pass of the rules that a save/load or a hide-all
  // menu came during drops its set: it is kept too, for what it found.
  bool stored = true;
  bool rulesRead = false;  // a pass of the rules; otherwise the toggle, the peek key or a guard decided
  AllShownReason allShown = AllShownReason::None;
  std::array<RuleSet, HudElementCount> holding{};
  std::array<VisibilityState, HudElementCount> decisions{};
  std::array<std::string, HudElementCount> rules;  // the holding rules' words, as a line names them
  RuleSnapshot snapshot;                           // a pass of the rules: what it read from the game
  // The plugin's own records as the set was stored: its keys and its lingers.
  bool peekKeyDown = false;
  bool inWorld = true;  // the player's world field, as the pass found it
  bool manualOverride = false;
  bool manualShow = false;
  std::array<bool, HudElementCount> lingering{};
};

struct PlayResult {
  bool started = false;
  std::string failure;  // why the plugin could not be loaded and started
  Timeline timeline;
  std::vector<DecidedPass> passes;  // with PlayOptions::keepPasses
  std::int64_t clockAtStart = 0;    // the game's clock at time 0 of the timeline
  // The settings the plugin held when the play ended (its built-in ones without symbols).
  GlobalSettings global;
  std::array<ElementSettings, ElementSettingsCount> elements;
};

struct PluginView;
struct GameState;

// A play its caller moves on: to any later time, with events added as they
// come (the workbench's page adds the player's changes at the moment they are
// made). It starts the game with the plugin at once. PlayScenario is one whole
// play of this kind. Once per process: the stand-in game behind it is
// process-wide.
class LivePlay {
 public:
  // `heading`: the timeline's title, game folder, ini files and notes so far.
  LivePlay(const Scenario& scenario, const PlayOptions& options, Timeline heading = {});
  ~LivePlay();
  LivePlay(const LivePlay&) = delete;
  LivePlay& operator=(const LivePlay&) = delete;

  // Whether the plugin started, why not, and the timeline so far.
  const PlayResult& result() const;
  // Every event, frame and key sample up to `time` (ns since the game's data
  // was loaded), until the plugin ends the game.
  void PlayTo(std::int64_t time);
  std::int64_t playedTo() const;
  // An event at its time, or at the time played to when that is later.
  void Add(ScenarioEvent event);
  // The plugin's own records at the last look.
  const PluginView& plugin() const;
  // The game's state as the events so far have set it.
  const GameState& game() const;
  // The play as it stands, its end at `end` (or where the game ended).
  PlayResult Finish(std::int64_t end);

  class Player;

 private:
  std::unique_ptr<Player> player_;
};

PlayResult PlayScenario(const Scenario& scenario, const PlayOptions& options);

// Process exit codes of orlendi-play.
inline constexpr int ExitPlayed = 0;
inline constexpr int ExitCannotPlay = 1;  // a missing folder, plugin or file
inline constexpr int ExitBadInput = 2;    // a bad command line or scenario line
inline constexpr int ExitGameEnded = 3;   // the plugin ended the game's process

}  // namespace Orlendi::Play
