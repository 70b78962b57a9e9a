// Scenarios played through the real Orlendi.dll with the shipped Orlendi.ini:
// the timeline must show what the ini promises. Each test is a process of its
// own (one game per process).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "hud/element_fade.h"
#include "play_folder.h"
#include "scenario.h"
#include "scenario_player.h"
#include "state/hud_element.h"
#include "timeline.h"

namespace Orlendi::Play {
namespace {

constexpr std::int64_t Ms = NsPerMs;
constexpr std::int64_t S = NsPerSecond;

// The elements this play names, numbered as the plugin's table numbers them.
enum Element : int {
  TopCenterGroup = static_cast<int>(HudElement::TopCenterGroup),
  BottomLeftGroup = static_cast<int>(HudElement::BottomLeftGroup),
  RightMeters = static_cast<int>(HudElement::RightMeters),
  CenterGroup = static_cast<int>(HudElement::CenterGroup),
  HitAndKillIndicator = static_cast<int>(HudElement::HitAndKillIndicator),
  RolloverWidget = static_cast<int>(HudElement::RolloverWidget),
  EnemyHealthHolder = static_cast<int>(HudElement::EnemyHealthHolder),
  FloatingQuestMarkerBase = static_cast<int>(HudElement::FloatingQuestMarkerBase),
  SocialCommandIcons = static_cast<int>(HudElement::SocialCommandIcons),
  ButtonBar = static_cast<int>(HudElement::ButtonBar),
  ButtonBackground = static_cast<int>(HudElement::ButtonBackground),
};

// With `custom`, an OrlendiCustom.ini of that text beside the shipped file.
PlayResult Play(const std::string& text, BoxAnswer answer = BoxAnswer::No, const std::string& custom = "") {
  const ParseResult parsed = ParseScenario(text, "test.scenario");
  EXPECT_FALSE(parsed.error) << parsed.error->Message();
  const std::string folder = MakePlayFolder("orlendi-play", "", custom);
  PlayResult result = PlayScenario(parsed.scenario, {folder, answer});
  EXPECT_TRUE(result.started) << result.failure;
  return result;
}

float AlphaAt(const Timeline& timeline, int element, std::int64_t time) {
  return Orlendi::Play::AlphaAt(timeline.lanes[element], time);
}

// The first change of the element at or after `from`.
const AlphaChange* ChangeAfter(const Timeline& timeline, int element, std::int64_t from) {
  for (const AlphaChange& change : timeline.lanes[element].changes)
    if (change.time >= from) return &change;
  return nullptr;
}

constexpr const char* Fight =
    "load\n"
    "at 11s combat on\n"
    "at 13s combat off\n"
    "at 14s health 30\n"
    "at 16s health 100\n"
    "at 17s combat on\n"
    "at 18s menu open InventoryMenu\n"
    "at 19s menu close InventoryMenu\n"
    "at 19s combat off\n"
    "at 20s key press 0x24\n"
    "at 22s key press 0x24 1.5s\n"
    "wait 1s\n";

TEST(PlayShippedIni, AFightShowsWhatTheIniPromises) {
  const PlayResult result = Play(Fight);
  const Timeline& timeline = result.timeline;
  struct Row {
    std::int64_t time;
    int element;
    float alpha;
    const char* why;
  };
  const Row rows[] = {
      {5 * S, TopCenterGroup, 1.0f, "untouched during the 10 s hold-off"},
      {5 * S, RolloverWidget, 1.0f, "untouched during the 10 s hold-off"},
      {10800 * Ms, TopCenterGroup, 0.0f, "nothing holds after the hold-off: faded out over 600 ms"},
      {10500 * Ms, ButtonBar, 1.0f, "the sit-and-wait menu is closed: never written"},
      {12 * S, TopCenterGroup, 1.0f, "bShowInCombat"},
      {12 * S, SocialCommandIcons, 1.0f, "bShowInCombat"},
      {12 * S, RolloverWidget, 0.0f, "not shown in combat"},
      {12 * S, FloatingQuestMarkerBase, 0.0f, "not shown in combat"},
      {13500 * Ms, TopCenterGroup, 1.0f, "combat over: lingers for 1 s"},
      {14800 * Ms, TopCenterGroup, 0.0f, "combat over: after the linger, faded out over 600 ms"},
      {15 * S, BottomLeftGroup, 1.0f, "fShowBelowHealthPercent=50"},
      {15 * S, RightMeters, 0.0f, "no health rule"},
      {16500 * Ms, BottomLeftGroup, 1.0f, "health back to 100: lingers for 1 s, until combat"},
      {18500 * Ms, TopCenterGroup, 1.0f, "the rules show it again after the inventory's hide"},
      {19500 * Ms, TopCenterGroup, 1.0f, "combat over: lingers for 1 s, until the short press"},
      {20500 * Ms, RolloverWidget, 1.0f, "a short press shows everything"},
      {20500 * Ms, FloatingQuestMarkerBase, 1.0f, "a short press shows everything"},
      {24400 * Ms, RolloverWidget, 0.0f, "a long press hands back to the rules: faded out, no linger"},
      {24400 * Ms, TopCenterGroup, 0.0f, "a long press hands back to the rules: faded out, no linger"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(AlphaAt(timeline, row.element, row.time), row.alpha)
        << ElementNames[row.element] << " at " << FormatTime(row.time) << ": " << row.why;

  // The inventory hides everything in the frame that sees it open.
  const AlphaChange* hide = ChangeAfter(timeline, TopCenterGroup, 18 * S);
  ASSERT_NE(hide, nullptr);
  EXPECT_EQ(hide->alpha, 0.0f);
  EXPECT_LT(hide->time, 18 * S + FrameInterval);
  EXPECT_EQ(hide->cause, "InventoryMenu hides all");

  // The change at 12 s names the rule that shows it and why it changed.
  const AlphaChange* shown = ChangeAfter(timeline, TopCenterGroup, 11 * S);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->state, "combat");
  EXPECT_EQ(shown->cause, "combat");

  // Only the long press plays a sound, about 0.75 to 1.5 s into the hold.
  ASSERT_EQ(timeline.sounds.size(), 1u);
  EXPECT_EQ(timeline.sounds[0].name, "UIMenuGeneralOK");
  // The key stays down after the sound: the rules decide once it is let go.
  EXPECT_EQ(timeline.sounds[0].why,
            "toggle key 0x24 held: the manual setting ends; the rules decide again once the key is let go");
  EXPECT_GE(timeline.sounds[0].time, 22750 * Ms);
  EXPECT_LE(timeline.sounds[0].time, 23500 * Ms);

  EXPECT_TRUE(timeline.boxes.empty());
  EXPECT_FALSE(timeline.gameEnded);
  EXPECT_EQ(timeline.end, 23500 * Ms + PlayTail);
  EXPECT_EQ(timeline.events.size(), 14u);  // and the start-up's lookup of the game objects
  EXPECT_TRUE(timeline.notes.empty());
  EXPECT_EQ(timeline.iniFiles, std::vector<std::string>{"Orlendi.ini"});
}

// Every value the DLL wrote is kept with its time, so that a preview shows
// each step as the game did: each change that writes begins with one, a
// fade's steps run one way from its first to its last, and nothing is written
// between one change's last step and the next change.
TEST(PlayShippedIni, EveryWriteIsKeptWithTheChangeItBelongsTo) {
  const PlayResult result = Play(Fight);
  int longFades = 0;
  for (int element = 0; element < ElementCount; ++element) {
    const ElementLane& lane = result.timeline.lanes[element];
    const std::vector<AlphaWrite>& writes = lane.writes;
    const std::string name = ElementNames[element];
    std::size_t next = 0;
    for (const AlphaChange& change : lane.changes) {
      const std::string at = name + " at " + FormatTime(change.time);
      if (change.kind == ChangeKind::Linger || change.kind == ChangeKind::Still) {
        EXPECT_TRUE(next == writes.size() || writes[next].time > change.time) << at << ": no write";
        continue;
      }
      ASSERT_LT(next, writes.size()) << at << ": its write is missing";
      EXPECT_EQ(writes[next].time, change.time) << at;
      if (change.kind == ChangeKind::Set) {
        EXPECT_EQ(writes[next++].alpha, change.alpha) << at;
        continue;
      }
      const bool up = change.alpha > change.from;
      float before = change.from;
      const std::size_t first = next;
      for (; next < writes.size() && writes[next].time <= change.lastStep; ++next) {
        const float step = writes[next].alpha;
        EXPECT_TRUE(up ? step > before && step <= change.alpha : step < before && step >= change.alpha)
            << at << ": a step to " << step << " after " << before << " on the way to " << change.alpha;
        before = step;
      }
      ASSERT_GT(next, first) << at;
      EXPECT_EQ(writes[next - 1].time, change.lastStep) << at;
      EXPECT_EQ(writes[next - 1].alpha, change.reached) << at;
      // A 600 ms fade-out arrives in a step per accepted player update (32 ms apart here).
      if (change.Arrived() && change.lastStep - change.time >= 500 * Ms) {
        ++longFades;
        EXPECT_EQ(next - first, static_cast<std::size_t>((change.lastStep - change.time) / (32 * Ms) + 1))
            << at;
      }
    }
    EXPECT_EQ(next, writes.size()) << name << ": writes that belong to no change";
  }
  EXPECT_GE(longFades, ElementCount);
}

// Each change names its cause: the rule that started or stopped holding, a
// timer running out, the toggle key, a menu that hides everything, a linger
// beginning and running out. The shipped file fades in over 150 ms, out over
// 600 ms, and lingers 1 s (the rollover widget not at all).
enum class Move { Fade, FadeCutShort, AtOnce, Linger, Still };

struct CauseRow {
  int element;
  std::int64_t from;  // the first change at or after this time
  Move move;
  float alpha;  // written at once, or the fade's target
  std::string cause;
  std::string state;                         // the rules that show the element then
  std::int64_t notBefore = 0, notAfter = 0;  // when set, the change falls in this stretch
};

// Each row's change is there, with its move, level, cause and state.
void ExpectChanges(const PlayResult& result, const std::vector<CauseRow>& rows) {
  for (const CauseRow& row : rows) {
    const std::string label = std::string(ElementNames[row.element]) + " after " + FormatTime(row.from);
    const AlphaChange* change = ChangeAfter(result.timeline, row.element, row.from);
    ASSERT_NE(change, nullptr) << label;
    const Move move = change->kind == ChangeKind::Linger  ? Move::Linger
                      : change->kind == ChangeKind::Still ? Move::Still
                      : change->kind == ChangeKind::Set   ? Move::AtOnce
                      : change->Arrived()                 ? Move::Fade
                                                          : Move::FadeCutShort;
    EXPECT_EQ(move, row.move) << label;
    EXPECT_EQ(change->alpha, row.alpha) << label;
    EXPECT_EQ(change->cause, row.cause) << label;
    EXPECT_EQ(change->state, row.state) << label;
    if (row.notAfter > 0) {
      EXPECT_GE(change->time, row.notBefore) << label;
      EXPECT_LE(change->time, row.notAfter) << label;
    }
    // A fade in runs 150 ms, one out 600 ms, over the whole way; a shorter way its share of
    // that: its last step is its time after the first, less one update.
    if (move == Move::Fade) {
      const std::int64_t time =
          Orlendi::FadeDurationNs(row.alpha == 1.0f ? 150 : 600, change->from, row.alpha, 1.0f, 0.0f);
      EXPECT_GE(change->lastStep - change->time, time - 25 * Ms - FrameInterval) << label;
      EXPECT_LE(change->lastStep - change->time, time) << label;
    }
  }
}

TEST(PlayShippedIni, ChangesNameTheirCause) {
  const std::string scenario = std::string(Fight) +
                               "at 30s vehicle on\n"
                               "at 31s key press 0x52\n"  // R, a weapon-usage key
                               "at 36s key press 0x52 20s\n"
                               "at 61s vehicle off\n"
                               "at 62s world off\n"
                               "at 64s world on\n"
                               "wait 2s\n";
  const std::vector<CauseRow> rows = {
      {TopCenterGroup, 10 * S, Move::Fade, 0.0f, "the start-up wait is over: the rules apply", "no rule"},
      {TopCenterGroup, 11 * S, Move::Fade, 1.0f, "combat", "combat", 11 * S, 11100 * Ms},
      // The linger begins with the plugin's first rules pass after combat ends.
      {TopCenterGroup, 12 * S, Move::Linger, 1.0f, "lingers 1 s after combat ended", "no rule", 13 * S,
       13 * S + 2 * FrameInterval},
      {TopCenterGroup, 13100 * Ms, Move::Fade, 0.0f, "the linger after combat ended is over", "no rule",
       14 * S, 14100 * Ms},
      // Low health from 14 s: the linger ran out just before the plugin saw it, so the fade turns back,
      // and the new rule is what turns it. From 0.905 the way back up is under a tenth of the fade's
      // way: one step.
      {BottomLeftGroup, 13100 * Ms, Move::FadeCutShort, 0.0f, "the linger after combat ended is over",
       "no rule", 14 * S, 14100 * Ms},
      {BottomLeftGroup, 14050 * Ms, Move::AtOnce, 1.0f,
       "health at or below 50%, health changed: 100% \u2192 30%",
       "health at or below 50%, health changed: 100% \u2192 30%"},
      // The heal at 16 s reveals the health bar as well, and the fight takes over from it: lines that
      // write nothing.
      {BottomLeftGroup, 15 * S, Move::Still, 1.0f, "health above 50%", "health changed: 30% \u2192 100%",
       16 * S, 16 * S + 4 * FrameInterval},
      {BottomLeftGroup, 16100 * Ms, Move::Still, 1.0f, "combat", "combat, health changed: 30% \u2192 100%",
       17 * S, 17 * S + 4 * FrameInterval},
      {BottomLeftGroup, 17100 * Ms, Move::AtOnce, 0.0f, "InventoryMenu hides all", "InventoryMenu hides all",
       18 * S, 18 * S + FrameInterval},
      {TopCenterGroup, 18 * S, Move::AtOnce, 0.0f, "InventoryMenu hides all", "InventoryMenu hides all",
       18 * S, 18 * S + FrameInterval},
      {TopCenterGroup, 18 * S + FrameInterval, Move::Fade, 1.0f, "back to the rules", "combat"},
      {RolloverWidget, 20 * S, Move::Fade, 1.0f, "toggle key 0x24 pressed", "all shown by hand"},
      // A long press ends the manual setting; the rules hide it once the key is up.
      {RolloverWidget, 21 * S, Move::Fade, 0.0f, "back to the rules: toggle key 0x24 held", "no rule",
       23500 * Ms, 23700 * Ms},
      {RightMeters, 31 * S, Move::Fade, 1.0f, "weapon-key window", "weapon-key window"},
      {RightMeters, 32 * S, Move::Linger, 1.0f, "lingers 1 s after weapon-key window ended", "no rule",
       34 * S, 34200 * Ms},
      {RightMeters, 34500 * Ms, Move::Fade, 0.0f, "the linger after weapon-key window ended is over",
       "no rule", 35 * S, 35200 * Ms},
      // Held for 20 s: the window runs from the last key sample before the release.
      {RightMeters, 37 * S, Move::Linger, 1.0f, "lingers 1 s after weapon-key window ended", "no rule",
       59 * S, 59100 * Ms},
      {RightMeters, 59500 * Ms, Move::Fade, 0.0f, "the linger after weapon-key window ended is over",
       "no rule", 60 * S, 60100 * Ms},
      // Out of the world everything is decided shown, and applied when the player is back; that is no
      // rule to linger after, so the rules' hide at once turns the fade back.
      {RolloverWidget, 62 * S, Move::FadeCutShort, 1.0f, "not in the world: all shown",
       "not in the world: all shown", 64 * S, 64100 * Ms},
      {RolloverWidget, 64 * S + 1, Move::Fade, 0.0f, "back in the world", "no rule"},
      // Out of the world while it lingers: all shown, and its linger runs out meanwhile; it fades out
      // once the player is back.
      {TopCenterGroup, 62 * S, Move::Still, 1.0f, "not in the world: all shown",
       "not in the world: all shown", 62 * S, 62 * S + 2 * FrameInterval},
      {TopCenterGroup, 63 * S, Move::Fade, 0.0f,
       "back in the world; the linger after out of the land vehicle ran out meanwhile", "no rule", 64 * S,
       64100 * Ms},
  };
  const PlayResult result = Play(scenario);
  ExpectChanges(result, rows);
  EXPECT_NE(RenderTimelineText(result.timeline)
                .find("       13.024s  lingers (1)  no rule  (lingers 1 s after combat ended)\n"),
            std::string::npos);
}

// Damage at 80 % reveals the health bar for the reveal time; the peek key
// shows everything while held, over a manual hide, which it leaves as it was.
TEST(PlayShippedIni, ARevealAndAPeekNameTheirCauses) {
  const std::string scenario =
      "load\n"
      "at 5s health 80\n"  // during the start-up wait: the count starts at 80 % once it is over
      "at 12s health 72\n"
      "at 20s key press 0x24\n"  // all shown by hand,
      "at 21s key press 0x24\n"  // then all hidden by hand
      "at 22s key press 0x2E 2s\n"
      "wait 2s\n";
  const std::vector<CauseRow> rows = {
      {BottomLeftGroup, 11 * S, Move::Fade, 1.0f, "health changed: 80% \u2192 72%",
       "health changed: 80% \u2192 72%", 12 * S, 12100 * Ms},
      // 2.5 s after the last change the reveal ends, the linger begins, and after it the fade out.
      {BottomLeftGroup, 12200 * Ms, Move::Linger, 1.0f, "lingers 1 s after health steady at 72%", "no rule",
       14500 * Ms, 14600 * Ms},
      {BottomLeftGroup, 14600 * Ms, Move::Fade, 0.0f, "the linger after health steady at 72% is over",
       "no rule", 15500 * Ms, 15600 * Ms},
      {TopCenterGroup, 22 * S, Move::Fade, 1.0f, "peek key 0x2E held: all shown",
       "peek key 0x2E held: all shown", 22 * S, 22100 * Ms},
      {BottomLeftGroup, 22 * S, Move::Fade, 1.0f, "peek key 0x2E held: all shown",
       "peek key 0x2E held: all shown", 22 * S, 22100 * Ms},
      // Let go: back to the manual hide at once, with no linger.
      {TopCenterGroup, 22200 * Ms, Move::Fade, 0.0f, "peek key 0x2E released", "all hidden by hand", 24 * S,
       24100 * Ms},
  };
  const PlayResult result = Play(scenario, BoxAnswer::No, "[Global]\niHUDPeekKey=0x2E\n");
  ExpectChanges(result, rows);
  EXPECT_EQ(AlphaAt(result.timeline, TopCenterGroup, 26 * S), 0.0f) << "the manual hide holds after the peek";
  EXPECT_EQ(AlphaAt(result.timeline, TopCenterGroup, 23 * S), 1.0f);
}

// The writes of an element in [from, to).
std::vector<AlphaWrite> WritesBetween(const Timeline& timeline, int element, std::int64_t from,
                                      std::int64_t to) {
  std::vector<AlphaWrite> found;
  for (const AlphaWrite& write : timeline.lanes[element].writes)
    if (write.time >= from && write.time < to) found.push_back(write);
  return found;
}

// A number the game moves by itself reaches the plugin at every frame: the
// rule on it holds from the frame where it crosses the threshold.
TEST(PlayUntidyGame, NumbersTheGameMovesAreReadAsTheyMove) {
  const PlayResult result = Play(
      "load\n"
      "at 11s oxygen 100 to 0 over 10s\n"  // at or below 40 % from 17 s
      "at 11s boostpack -10/s\n",          // at or below 25 % from 18.5 s
      BoxAnswer::No, "[RightMeters]\nfShowBelowBoostPackPercent=25\n");
  const Timeline& timeline = result.timeline;
  const AlphaChange* oxygen = ChangeAfter(timeline, BottomLeftGroup, 11 * S);
  ASSERT_NE(oxygen, nullptr);
  EXPECT_EQ(oxygen->alpha, 1.0f);
  EXPECT_EQ(oxygen->state, "oxygen at or below 40%");
  EXPECT_GE(oxygen->time, 17 * S);
  EXPECT_LT(oxygen->time, 17 * S + 100 * Ms);  // a rules pass every other accepted update, and its apply
  const AlphaChange* fuel = ChangeAfter(timeline, RightMeters, 11 * S);
  ASSERT_NE(fuel, nullptr);
  EXPECT_EQ(fuel->alpha, 1.0f);
  EXPECT_GE(fuel->time, 18500 * Ms);
  EXPECT_LT(fuel->time, 18600 * Ms);
  EXPECT_EQ(timeline.end, 21 * S + PlayTail) << "the play lasts until the oxygen has run out";
}

// A value that drifts slower than the reveal's points per reveal time never
// reveals the health bar, however far it goes in all: health regenerating a
// quarter point a second under the shipped file (1 point, 2500 ms), and steps
// of 2 points every 2 s against 5 points in 1500 ms. The drop before it does.
struct DriftCase {
  const char* name;
  const char* custom;
  const char* scenario;
};

class PlaySlowDrift : public testing::TestWithParam<DriftCase> {};

TEST_P(PlaySlowDrift, ShowsNoPulse) {
  const DriftCase& row = GetParam();
  const PlayResult result = Play(row.scenario, BoxAnswer::No, row.custom);
  const Timeline& timeline = result.timeline;
  const AlphaChange* drop = ChangeAfter(timeline, BottomLeftGroup, 11 * S);
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->alpha, 1.0f) << "the drop at 11 s reveals it";
  for (const AlphaChange& change : timeline.lanes[BottomLeftGroup].changes) {
    if (change.time <= 16 * S) continue;
    EXPECT_FALSE(change.towardsShown)
        << "shown again at " << FormatTime(change.time) << " (" << change.cause << ")\n"
        << RenderTimelineText(timeline);
  }
  EXPECT_EQ(AlphaAt(timeline, BottomLeftGroup, 40 * S), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    PlayUntidyGame, PlaySlowDrift,
    testing::Values(DriftCase{"Regeneration", "",
                              "load\nat 11s health 60\nat 16s health +0.25/s\nat 60s health 71\n"},
                    DriftCase{"Steps", "[BottomLeftGroup]\nfRevealChangePercent=5\ntRevealTime=1500\n",
                              "load\nat 11s health 70\nat 16s health 68\nat 18s health 66\nat 20s health 64\n"
                              "at 22s health 62\nat 24s health 60\nat 26s health 58\nat 28s health 56\n"
                              "at 30s health 54\nat 40s health 54\n"}),
    [](const testing::TestParamInfo<DriftCase>& info) { return std::string(info.param.name); });

// Frames of 8 to 50 ms: a fade steps at each accepted update, 25 ms or more
// apart, so at uneven times no further apart than a frame after those 25 ms.
TEST(PlayUntidyGame, FramesOfUnevenLengthStepAFadeUnevenly) {
  const PlayResult result = Play("frames 8ms to 50ms\nseed 3\nload\nwait 11s\n");
  const std::vector<AlphaWrite> steps = WritesBetween(result.timeline, TopCenterGroup, 10 * S, 11 * S);
  ASSERT_GE(steps.size(), 8u) << "the 600 ms fade out after the start-up wait";
  std::set<std::int64_t> gaps;
  for (std::size_t at = 1; at < steps.size(); ++at) {
    const std::int64_t gap = steps[at].time - steps[at - 1].time;
    EXPECT_GE(gap, 25 * Ms);
    EXPECT_LE(gap, 75 * Ms);
    gaps.insert(gap);
  }
  EXPECT_GE(gaps.size(), 3u) << "frames of one length";
  EXPECT_EQ(steps.back().alpha, 0.0f);
}

// The game's own flags: while it blocks the HUD nothing is written, and the
// fade that stood still moves on when it lets go.
TEST(PlayUntidyGame, ABlockedHudIsNotWritten) {
  const PlayResult result = Play(
      "load\n"
      "at 10.2s hud blocked on\n"  // 200 ms into the fade out after the start-up wait
      "at 11s combat on\n"
      "at 12s hud blocked off\n"
      "wait 1s\n");
  for (int element = 0; element < ElementCount; ++element)
    EXPECT_TRUE(WritesBetween(result.timeline, element, 10200 * Ms, 12 * S).empty()) << ElementNames[element];
  const float stood = AlphaAt(result.timeline, TopCenterGroup, 11500 * Ms);
  EXPECT_GT(stood, 0.0f);
  EXPECT_LT(stood, 1.0f);
  EXPECT_EQ(AlphaAt(result.timeline, TopCenterGroup, 12500 * Ms), 1.0f) << "combat, once the HUD is free";
  EXPECT_EQ(AlphaAt(result.timeline, RolloverWidget, 12800 * Ms), 0.0f) << "its fade out goes on";
}

// An alpha the game leaves at -1 is left alone; one it sets to NaN is
// replaced at once, since a fade has no way from it.
TEST(PlayUntidyGame, AnAlphaTheGameSetsIsItsOwn) {
  const PlayResult result = Play(
      "load\n"
      "at 11s hud alpha TopCenterGroup -1\n"
      "at 11s hud alpha CenterGroup nan\n"
      "at 12s combat on\n"
      "at 14s combat off\n"
      "wait 2s\n");
  const Timeline& timeline = result.timeline;
  EXPECT_EQ(WritesBetween(timeline, TopCenterGroup, 11 * S, 17 * S).size(), 1u) << "only the game's own";
  const AlphaChange* own = ChangeAfter(timeline, TopCenterGroup, 11 * S);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->state, "set by the game");
  EXPECT_EQ(own->cause, "the game sets TopCenterGroup's alpha to -1");
  const std::vector<AlphaWrite> replaced = WritesBetween(timeline, CenterGroup, 11 * S + 1, 12 * S);
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_EQ(replaced[0].alpha, 0.0f);
  EXPECT_LT(replaced[0].time, 11 * S + 4 * FrameInterval);
}

// A menu the game opens and closes again within a frame is never seen by
// its menu-tracking call: the inventory's flash hides nothing; open for a
// frame, it does.
TEST(PlayUntidyGame, AMenuThatFlashesIsNotSeenByTheMenuTracking) {
  const PlayResult result = Play(
      "load\n"
      "at 11s combat on\n"
      "at 12s menu flash InventoryMenu\n"
      "at 13s menu open InventoryMenu\n"
      "at 13.01s menu close InventoryMenu\n"
      "wait 1s\n");
  EXPECT_TRUE(WritesBetween(result.timeline, TopCenterGroup, 11500 * Ms, 13 * S).empty());
  const std::vector<AlphaWrite> hidden = WritesBetween(result.timeline, TopCenterGroup, 13 * S, 13100 * Ms);
  ASSERT_FALSE(hidden.empty());
  EXPECT_EQ(hidden[0].alpha, 0.0f);
}

// With the order mixed, the game's changes come with the frame's tracking
// call wherever it falls: before the update, after it, or from another game
// thread during it. A hide-all menu still hides at once, and a save's
// reload still comes in.
TEST(PlayUntidyGame, InAMixedOrderTheMenusStillHideAtOnce) {
  const PlayResult result = Play(
      "frames 8ms to 50ms\norder mixed\nseed 11\n"
      "load\n"
      "at 11s combat on\n"
      "at 12s menu open InventoryMenu\n"
      "at 12.5s menu close InventoryMenu\n"
      "at 13s save\n"
      "at 14s menu open PauseMenu\n"
      "wait 1s\n",
      BoxAnswer::No, "[Global]\ntFadeIn=0\n");
  for (const std::int64_t open : {12 * S, 14 * S}) {
    const std::vector<AlphaWrite> hidden =
        WritesBetween(result.timeline, TopCenterGroup, open, open + 100 * Ms);
    ASSERT_FALSE(hidden.empty()) << FormatTime(open);
    EXPECT_EQ(hidden[0].alpha, 0.0f) << FormatTime(open);
  }
  // The custom file's fade in, read at the first load: the rules show the compass again at once.
  const std::vector<AlphaWrite> back = WritesBetween(result.timeline, TopCenterGroup, 12100 * Ms, 13 * S);
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back[0].alpha, 1.0f);
}

// A change saved to OrlendiCustom.ini during the play is taken with no save
// or load, on the play's clock: the timeline names it as the cause of what it
// changes and of its sound, and the file is put back when the play ends.
TEST(PlayShippedIni, AFileSavedDuringThePlayIsTakenAndNamed) {
  const std::string custom = "[Global]\r\n; my own\r\n";
  const std::string scenario =
      "load\n"
      "at 12s edit OrlendiCustom.ini [TopCenterGroup] bShowAlways=1\n"
      "at 14s edit OrlendiCustom.ini [TopCenterGroup] bShowAlways=0\n"
      "wait 3s\n";
  const std::string reloaded = "settings reloaded (OrlendiCustom.ini changed)";
  PlayResult result = Play(scenario, BoxAnswer::No, custom);
  const Timeline& timeline = result.timeline;

  // Taken once the file was left alone for 250 ms, by the next pass.
  std::vector<std::int64_t> reloads;
  for (const MarkedEvent& event : timeline.events)
    if (event.line == 0 && event.text == reloaded) reloads.push_back(event.time);
  // Read at 12.250 s and 14.250 s; taken by the pass of the next frame that
  // evaluates, always the same one: the 16 ms frames at 12.256 s and 14.272 s.
  EXPECT_EQ(reloads, (std::vector<std::int64_t>{12256 * Ms, 14272 * Ms}));
  const AlphaChange* shown = ChangeAfter(timeline, TopCenterGroup, 12 * S);
  ASSERT_NE(shown, nullptr);
  EXPECT_LT(shown->time, 13 * S);
  EXPECT_EQ(shown->alpha, 1.0f);
  EXPECT_EQ(shown->cause, reloaded);
  EXPECT_EQ(AlphaAt(timeline, TopCenterGroup, 13 * S), 1.0f);
  // Taken out again: it lingers as after any rule, then goes.
  EXPECT_EQ(AlphaAt(timeline, TopCenterGroup, 17 * S), 0.0f);
  ASSERT_EQ(timeline.sounds.size(), 2u);
  for (const PlayedSound& sound : timeline.sounds) {
    EXPECT_EQ(sound.name, "UIMenuGeneralOK");
    EXPECT_EQ(sound.why, reloaded + ": the saved change is taken");
  }
  // As it was, and no editor's temporary file left beside it.
  const std::string plugins = timeline.gameFolder + "\\Data\\Kelvar\\Plugins\\";
  std::ifstream file(plugins + "OrlendiCustom.ini", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), custom);
  EXPECT_EQ(GetFileAttributesA((plugins + "OrlendiCustom.ini.saving").c_str()), INVALID_FILE_ATTRIBUTES);
}

// With the watching off a saved change waits for the next load, and the
// timeline says why.
TEST(PlayShippedIni, AFileSavedWithTheWatchingOffWaitsForTheNextLoad) {
  const std::string scenario =
      "load\n"
      "at 12s edit OrlendiCustom.ini [TopCenterGroup] bShowAlways=1\n"
      "at 14s load\n"
      "wait 1s\n";
  const PlayResult result = Play(scenario, BoxAnswer::No, "[Global]\nbReloadOnFileChange=0\n");
  const Timeline& timeline = result.timeline;
  EXPECT_EQ(AlphaAt(timeline, TopCenterGroup, 13900 * Ms), 0.0f);
  EXPECT_EQ(AlphaAt(timeline, TopCenterGroup, 15 * S), 1.0f);
  for (const MarkedEvent& event : timeline.events)
    EXPECT_EQ(event.text.find("settings reloaded"), std::string::npos);
  EXPECT_TRUE(timeline.sounds.empty());
  ASSERT_EQ(timeline.notes.size(), 1u);
  EXPECT_EQ(
      timeline.notes[0],
      "the plugin watched no file when \"OrlendiCustom.ini saved: [TopCenterGroup] bShowAlways=1\" at "
      "12.000s (bReloadOnFileChange is off, or no settings reader runs), so a saved file is read at the next "
      "save or load");
}

TEST(PlayShippedIni, WithoutALoadTheIniIsNeverReadAndSaysSo) {
  const PlayResult result = Play("at 11s combat on\nwait 2s\n");
  EXPECT_EQ(AlphaAt(result.timeline, TopCenterGroup, 12 * S), 0.0f);
  ASSERT_EQ(result.timeline.notes.size(), 1u);
  EXPECT_NE(result.timeline.notes[0].find("never loads, saves or resets"), std::string::npos);
}

// A missing game object reported from the pause menu's save: the box's answer
// decides whether the plugin ends the game.
struct AnswerRow {
  BoxAnswer answer;
  bool ends;
};

class PlayReportBox : public testing::TestWithParam<AnswerRow> {};

TEST_P(PlayReportBox, IsShownWithItsAnswerAndAnEndedGameStopsThePlay) {
  const PlayResult result = Play(
      "load\n"
      "form oxygen missing\n"
      "menu open PauseMenu\n"
      "at 1s save\n"
      "at 12s menu close PauseMenu\n"
      "at 12s combat on\n"
      "wait 1s\n",
      GetParam().answer);
  const Timeline& timeline = result.timeline;
  ASSERT_EQ(timeline.boxes.size(), 1u) << RenderTimelineText(timeline);
  const ReportBox& box = timeline.boxes[0];
  EXPECT_EQ(box.time, 1 * S);
  EXPECT_TRUE(box.yesNo);
  EXPECT_EQ(box.answeredYes, GetParam().ends);
  EXPECT_NE(box.text.find("Orlendi::LoadStaticVariables at line 931"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("error when loading variables, error code: 4"), std::string::npos) << box.text;
  EXPECT_NE(box.caption.find(" v6.2"), std::string::npos) << box.caption;
  if (GetParam().ends) {
    ASSERT_TRUE(timeline.gameEnded);
    EXPECT_EQ(timeline.gameEnded->time, 1 * S);
    EXPECT_EQ(timeline.gameEnded->exitCode, 0u);
    EXPECT_EQ(timeline.end, 1 * S);
    // The start-up's lookup, the oxygen it could not read, and nothing after the box.
    EXPECT_EQ(timeline.events.size(), 6u);
  } else {
    EXPECT_FALSE(timeline.gameEnded);
    EXPECT_EQ(timeline.end, 13 * S + PlayTail);
    EXPECT_EQ(AlphaAt(timeline, TopCenterGroup, 13 * S), 1.0f);  // the game goes on
    // The timeline names the value it could not read and what that does: every oxygen rule
    // holds, each element's words say why.
    const auto named = std::find_if(timeline.events.begin(), timeline.events.end(), [](const MarkedEvent& e) {
      return e.text ==
             "oxygen could not be read (code 4): taken as 0, every oxygen rule holds: every element of the "
             "HUD "
             "stays shown";
    });
    ASSERT_NE(named, timeline.events.end()) << RenderTimelineText(timeline);
    EXPECT_EQ(named->time, 1 * S);
    const AlphaChange* shown = ChangeAfter(timeline, BottomLeftGroup, 10 * S);
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown->state.find("oxygen at or below 40% (oxygen not read: taken as 0)"), std::string::npos)
        << shown->state;
  }
}

INSTANTIATE_TEST_SUITE_P(Play, PlayReportBox,
                         testing::Values(AnswerRow{BoxAnswer::Yes, true}, AnswerRow{BoxAnswer::No, false}),
                         [](const testing::TestParamInfo<AnswerRow>& info) {
                           return info.param.ends ? std::string("AnsweredYes") : std::string("AnsweredNo");
                         });

}  // namespace
}  // namespace Orlendi::Play
