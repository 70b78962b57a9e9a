// orlendi-play names what the plugin did: each cause and state comes from the
// plugin's own records and its rules judged again from the game's answers,
// also where the player's old model of the rules misdescribed it.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "lines_follow_passes.h"
#include "play_folder.h"
#include "scenario.h"
#include "scenario_player.h"
#include "timeline.h"
#include "visibility/rules.h"

namespace Orlendi::Play {
namespace {

constexpr std::int64_t Ms = NsPerMs;

// A game folder with the built DLL, and this row's Orlendi.ini.
std::string MakeGameFolder(const std::string& ini) { return MakePlayFolder("orlendi-causes", ini); }

struct CauseCase {
  const char* name;
  const char* ini;
  const char* scenario;
  int element;
  // Lines (or parts of lines) the element's timeline must hold, in order.
  std::vector<std::string> lines;
  // Parts no line of the element may hold.
  std::vector<std::string> never;
  // A stretch after which the chart no longer draws the element by hand.
  std::int64_t handBackBy = 0;
};
void PrintTo(const CauseCase& row, std::ostream* out) { *out << row.name; }

class PlayCauses : public ::testing::TestWithParam<CauseCase> {};

std::string ElementText(const Timeline& timeline, int element) {
  const std::string text = RenderTimelineText(timeline);
  const std::size_t start = text.find("  " + std::string(ElementNames[element]) + "\n");
  const std::size_t end = element + 1 < ElementCount
                              ? text.find("  " + std::string(ElementNames[element + 1]) + "\n", start)
                              : text.find("Scenario events");
  return text.substr(start, end - start);
}

TEST_P(PlayCauses, NameWhatThePluginDid) {
  const CauseCase& row = GetParam();
  const ParseResult parsed = ParseScenario(row.scenario, "causes.scenario");
  ASSERT_FALSE(parsed.error) << parsed.error->Message();
  const PlayResult result = PlayScenario(parsed.scenario, {MakeGameFolder(row.ini), BoxAnswer::No});
  ASSERT_TRUE(result.started) << result.failure;
  EXPECT_TRUE(result.timeline.notes.empty()) << result.timeline.notes.front();
  const std::string lane = ElementText(result.timeline, row.element);
  std::size_t at = 0;
  for (const std::string& line : row.lines) {
    const std::size_t found = lane.find(line, at);
    EXPECT_NE(found, std::string::npos) << "missing \"" << line << "\" in\n" << lane;
    if (found != std::string::npos) at = found + line.size();
  }
  for (const std::string& part : row.never) {
    EXPECT_EQ(lane.find(part), std::string::npos) << "\"" << part << "\" in\n" << lane;
  }
  if (row.handBackBy > 0) {
    bool byHand = false;
    for (const AlphaChange& change : result.timeline.lanes[row.element].changes) {
      if (change.time <= row.handBackBy) byHand = change.byHand;
    }
    EXPECT_FALSE(byHand) << "still by hand after the hand-back\n" << lane;
  }
}

// The element's line in force at `time`: the last at or before it.

// A scenario of hand-overs: rules taking over from rules, a linger overtaken by
// a rule, by the toggle and by the peek key, a menu hiding everything while
// two rules hold. After every pass of the plugin's rules (judged again with its
// own code from the game's answers), each element's line in force before the
// next pass says what that pass found: the rules that hold, a linger, or no
// rule; never a line left over from before. (The next pass may be one of the
// toggle or the peek key.)
TEST(PlayCausesPassByPass, EveryLineSaysWhatTheLastPassFound) {
  const char* ini =
      "[Global]\niHUDToggle=0x24\niHUDPeekKey=0x2E\ntFadeIn=150\ntFadeOut=600\ntLinger=2000\n"
      "[TopCenterGroup]\nbShowInCombat=1\nbShowWhileWeaponDrawn=1\nbShowWhileSneaking=1\n"
      "fShowBelowHealthPercent=50\n"
      "[BottomLeftGroup]\nbShowInCombat=1\nbRevealOnHealthChange=1\n"
      "[RightMeters]\nbShowWhileWeaponDrawn=1\nsShowWhileMenuOpen=ScopeMenu\n";
  const char* scenario =
      "load\n"
      "at 11s combat on\n"
      "at 12s weapon drawn\n"
      "at 13s combat off\n"
      "at 14s weapon sheathed\n"
      "at 15s sneaking on\n"
      "at 16s sneaking off\n"
      "at 16.5s key press 0x24\n"
      "at 18s key press 0x24 1.5s\n"
      "at 21s combat on\n"
      "at 22s combat off\n"
      "at 22.5s key press 0x2E 1s\n"
      "at 25s health 30\n"
      "at 26s combat on\n"
      "at 27s health 100\n"
      "at 28s menu open ScopeMenu\n"
      "at 28.5s weapon drawn\n"
      "at 29s menu open InventoryMenu\n"
      "at 29.5s menu close InventoryMenu\n"
      "at 30s combat off\n"
      "at 30.5s menu close ScopeMenu\n"
      "at 31s weapon sheathed\n"
      "wait 3s\n";
  const ParseResult parsed = ParseScenario(scenario, "hand-overs.scenario");
  ASSERT_FALSE(parsed.error) << parsed.error->Message();
  PlayOptions options{MakeGameFolder(ini), BoxAnswer::No};
  options.keepPasses = true;
  const PlayResult result = PlayScenario(parsed.scenario, options);
  ASSERT_TRUE(result.started) << result.failure;
  const std::vector<DecidedPass>& passes = result.passes;
  ASSERT_GT(passes.size(), 300u);
  for (const MisstatedLine& line : LinesThatMisstateTheirPass(result))
    ADD_FAILURE() << ElementNames[line.element] << " after the pass at " << FormatTime(line.time) << ": "
                  << line.text << "\n"
                  << ElementText(result.timeline, line.element);
  int handOvers = 0;
  for (std::size_t at = 0; at < passes.size(); ++at) {
    const DecidedPass& pass = passes[at];
    if (!pass.rulesRead) continue;
    const std::int64_t before = at + 1 < passes.size() ? passes[at + 1].time - 1 : result.timeline.end;
    for (int element = 0; element < ElementCount; ++element) {
      const AlphaChange* line = LineAt(result.timeline.lanes[element], before);
      if (line != nullptr && line->kind == ChangeKind::Still && line->time == pass.time) ++handOvers;
    }
  }
  EXPECT_GE(handOvers, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Player, PlayCauses,
    ::testing::Values(
        // Combat ends as the weapon is drawn: the weapon rule holds all along, nothing lingers.
        CauseCase{"CombatEndsAsTheWeaponIsDrawn",
                  "[Global]\ntLinger=3000\n[TopCenterGroup]\nbShowInCombat=1\nbShowWhileWeaponDrawn=1\n",
                  "load\nat 11s combat on\nat 13s combat off\nat 13s weapon drawn\nat 20s weapon "
                  "sheathed\nwait 1s\n",
                  0,
                  {"shown (1)    combat\n", "stays (1)    weapon drawn  (weapon drawn, combat ended)\n",
                   "lingers (1)  no rule  (lingers 3 s after weapon sheathed)"},
                  {"after combat ended"}},
        // A long press hands the HUD back: a line says so for an element the rules keep where it is,
        // and the chart stops drawing it by hand there.
        CauseCase{"ALongPressThenTheRules",
                  "[Global]\niHUDToggle=0x24\ntLinger=0\n[TopCenterGroup]\nbShowAlways=1\n",
                  "load\nat 11s key press 0x24\nat 13s key press 0x24 1.5s\nwait 2s\n",
                  0,
                  {"stays (1)    always  (back to the rules: toggle key 0x24 held)"},
                  {},
                  15 * NsPerSecond},
        // A menu listed in another letter case: the game finds it, and so the plugin shows the element.
        CauseCase{"AMenuNameInAnotherCase",
                  "[RightMeters]\nsShowWhileMenuOpen=scopemenu\n",
                  "load\nat 11s menu open ScopeMenu\nat 13s menu close ScopeMenu\nwait 1s\n",
                  2,
                  {"shown (1)    scopemenu open\n", "(scopemenu closed)"},
                  {"shown (1)    no rule"}},
        // A scenario's menu in another letter case is the game's menu, as the game finds it: its
        // hide of everything is named, not taken for the rules.
        CauseCase{"AHideAllMenuInAnotherCase",
                  "[TopCenterGroup]\nbShowAlways=1\n",
                  "load\nat 11s menu open inventorymenu\nat 12s menu close INVENTORYMENU\nwait 1s\n",
                  0,
                  {"hidden (0)   InventoryMenu hides all\n"},
                  {"inventorymenu"}},
        // A hide kept through a blocked HUD waits past it for a video to end (a menu while which
        // the plugin leaves the HUD alone): once written, it is named, not taken for the rules.
        CauseCase{"AHideKeptThroughAVideo",
                  "[TopCenterGroup]\nbShowAlways=1\nbShowInCombat=1\n",
                  "load\nat 10.5s combat on\nat 11s menu open PlayBinkMenu\nat 12s hud blocked on\n"
                  "at 12s menu open InventoryMenu\nat 12.5s hud blocked off\nat 13.5s combat off\n"
                  "at 14s menu close PlayBinkMenu\nat 15s menu close InventoryMenu\nwait 1s\n",
                  0,
                  {"hidden (0)   InventoryMenu hides all\n", "shown (1)    always  (back to the rules)"},
                  {"hidden (0)   always"}},
        // The linger runs out just as a new trigger arrives: the fade-out names the linger, the turn
        // names the new rule, never "back to the rules".
        CauseCase{"ALingerRunsOutAsANewTriggerArrives",
                  "[Global]\ntLinger=1000\ntFadeOut=600\n[BottomLeftGroup]\nbShowInCombat=1\n"
                  "fShowBelowHealthPercent=50\n",
                  "load\nat 11s combat on\nat 13s combat off\nat 14s health 30\nwait 1s\n",
                  1,
                  {"lingers (1)  no rule  (lingers 1 s after combat ended)",
                   "(the linger after combat ended is over)", "shown (1)    health at or below 50%\n"},
                  {"back to the rules"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Orlendi::Play
