// orlendi-play names what the plugin did: each cause and state comes from the
// plugin's own records and its rules judged again from the game's answers,
// also where the player's old model of the rules misdescribed it.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "scenario.h"
#include "scenario_player.h"
#include "timeline.h"

namespace Orlendi::Play {
namespace {

constexpr std::int64_t Ms = NsPerMs;

// A game folder with the built DLL, and this row's Orlendi.ini.
std::string MakeGameFolder(const std::string& ini) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "orlendi-causes-" + std::to_string(GetCurrentProcessId());
  std::string path = folder;
  CreateDirectoryA(path.c_str(), nullptr);
  for (const char* part : {"\\Data", "\\Kelvar", "\\Plugins"}) {
    path += part;
    CreateDirectoryA(path.c_str(), nullptr);
  }
  EXPECT_TRUE(CopyFileA(ORLENDI_DLL_PATH, (path + "\\Orlendi.dll").c_str(), FALSE));
  const HANDLE file = CreateFileA((path + "\\Orlendi.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, ini.data(), static_cast<DWORD>(ini.size()), &written, nullptr);
  CloseHandle(file);
  return folder;
}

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

INSTANTIATE_TEST_SUITE_P(
    Player, PlayCauses,
    ::testing::Values(
        // Combat ends as the weapon is drawn: the weapon rule holds all along, nothing lingers.
        CauseCase{"CombatEndsAsTheWeaponIsDrawn",
                  "[Global]\ntLinger=3000\n[TopCenterGroup]\nbShowInCombat=1\nbShowWhileWeaponDrawn=1\n",
                  "load\nat 11s combat on\nat 13s combat off\nat 13s weapon drawn\nat 20s weapon "
                  "sheathed\nwait 1s\n",
                  0,
                  {"shown   combat  (combat)", "lingers no rule  (lingers 3 s after weapon sheathed)"},
                  {"after combat ended"}},
        // A long press hands the HUD back: a line says so for an element the rules keep where it is,
        // and the chart stops drawing it by hand there.
        CauseCase{"ALongPressThenTheRules",
                  "[Global]\niHUDToggle=0x24\ntLinger=0\n[TopCenterGroup]\nbShowAlways=1\n",
                  "load\nat 11s key press 0x24\nat 13s key press 0x24 1.5s\nwait 2s\n",
                  0,
                  {"rules   always  (back to the rules (toggle key 0x24 held))"},
                  {},
                  15 * NsPerSecond},
        // A menu listed in another letter case: the game finds it, and so the plugin shows the element.
        CauseCase{"AMenuNameInAnotherCase",
                  "[RightMeters]\nsShowWhileMenuOpen=scopemenu\n",
                  "load\nat 11s menu open ScopeMenu\nat 13s menu close ScopeMenu\nwait 1s\n",
                  2,
                  {"shown   scopemenu open  (scopemenu open)", "(scopemenu closed)"},
                  {"shown   no rule"}},
        // The linger runs out just as a new trigger arrives: the fade-out names the linger, the turn
        // names the new rule, never "back to the rules".
        CauseCase{
            "ALingerRunsOutAsANewTriggerArrives",
            "[Global]\ntLinger=1000\ntFadeOut=600\n[BottomLeftGroup]\nbShowInCombat=1\n"
            "fShowBelowHealthPercent=50\n",
            "load\nat 11s combat on\nat 13s combat off\nat 14s health 30\nwait 1s\n",
            1,
            {"lingers no rule  (lingers 1 s after combat ended)", "(the linger after combat ended is over)",
             "shown   health at or below 50%  (health at or below 50%)"},
            {"back to the rules"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Orlendi::Play
