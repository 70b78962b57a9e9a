// Reveal on change and the peek key as the evaluation drives them: a watched
// value that changes shows its element for the reveal time, from the first
// value after a load, a reset or the start-up wait; the peek key shows
// everything while it is held and leaves the manual setting as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "hooks/menu_tracking.h"
#include "hud/element_fade.h"
#include "state/key_poll_state.h"
#include "state/locks.h"
#include "visibility/evaluation.h"
#include "visibility/linger.h"
#include "visibility/manual_toggle.h"
#include "visibility_scene.h"

namespace {

using Orlendi::VisibilityState;
using OrlendiTest::AllDecisions;
using OrlendiTest::Bit;
using OrlendiTest::Ms;
using OrlendiTest::ShownOnly;

constexpr std::size_t BottomLeft = 1;
constexpr unsigned BottomLeftBit = Bit(Orlendi::HudElement::BottomLeftGroup);

class RevealPeekScene : public OrlendiTest::VisibilityScene {
 protected:
  void SetUp() override {
    VisibilityScene::SetUp();
    Orlendi::EndLingers();
    Orlendi::StopAllFades();
    Orlendi::revealMemory = {};
    Orlendi::manualToggleState = {};
    SetKeys(false, false);
  }
  void TearDown() override { Orlendi::StopAllFades(); }

 public:
  void Update(std::int64_t stepMs = 25) {
    Standin::AdvanceClockMs(stepMs);
    Evaluate();
  }
  // The next update is one of rules: what it decides.
  OrlendiTest::DecisionValues Rules(std::int64_t stepMs = 25) {
    if (Orlendi::AnyDecided()) Update(stepMs);  // the apply phase of the set before
    Update(stepMs);
    return Decisions();
  }

 protected:
  void SetHealth(float percent) {
    Standin::SetActorValue(Standin::GameForm(OrlendiTest::HealthFormId), percent);
  }
  static void SetKeys(bool toggle, bool peek) {
    std::lock_guard guard(Orlendi::KeyPollLock);
    Orlendi::keyPollState.toggleKeyDown = toggle;
    Orlendi::keyPollState.peekKeyDown = peek;
  }
};

TEST_F(RevealPeekScene, AChangeRevealsForTheRevealTimeThenTheElementHides) {
  LoadIni("[Global]\ntRevealTime=1000\n[BottomLeftGroup]\nbRevealOnHealthChange=1\n");
  SetHealth(80);
  EXPECT_EQ(Rules(), AllDecisions(0)) << "the first value only starts the count";
  SetHealth(72);
  EXPECT_EQ(Rules(), ShownOnly(BottomLeftBit));
  for (int update = 0; update < 30; ++update) Update();  // 750 ms on
  EXPECT_EQ(Rules(), ShownOnly(BottomLeftBit));
  Standin::AdvanceClockMs(300);
  EXPECT_EQ(Rules(), AllDecisions(0)) << "the reveal time is over";
}

// After each of these the first pass takes the value as it is and reveals nothing.
struct Restart {
  const char* name;
  std::function<void(RevealPeekScene&)> happen;
};
void PrintTo(const Restart& row, std::ostream* out) { *out << row.name; }

class RevealRestart : public RevealPeekScene, public ::testing::WithParamInterface<Restart> {};

TEST_P(RevealRestart, StartsTheCountAfresh) {
  LoadIni("[BottomLeftGroup]\nbRevealOnHealthChange=1\n");
  SetHealth(80);
  Rules();
  SetHealth(40);
  GetParam().happen(*this);
  EXPECT_EQ(Rules(), AllDecisions(0)) << "the value as it is now is the start";
  SetHealth(30);
  EXPECT_EQ(Rules(), ShownOnly(BottomLeftBit));
}

INSTANTIATE_TEST_SUITE_P(Reveal, RevealRestart,
                         ::testing::Values(Restart{"ALoad",
                                                   [](RevealPeekScene& scene) {
                                                     OrlendiTest::SaveLoad();
                                                     scene.Update();  // within the grace
                                                     Standin::AdvanceClockMs(500);
                                                   }},
                                           Restart{"ALoadWithNoUpdateInItsGrace",
                                                   [](RevealPeekScene&) {
                                                     OrlendiTest::SaveLoad();
                                                     Standin::AdvanceClockMs(600);
                                                   }},
                                           // The game paused, say: no pass for longer than the reveal time.
                                           Restart{"NoPassForLongerThanTheRevealTime",
                                                   [](RevealPeekScene&) { Standin::AdvanceClockMs(2600); }},
                                           Restart{"AReset",
                                                   [](RevealPeekScene& scene) {
                                                     OrlendiTest::GameReset();
                                                     scene.Update();  // the reset's reload
                                                   }},
                                           Restart{"TheWaitAfterTheCredits",
                                                   [](RevealPeekScene& scene) {
                                                     Orlendi::HandleMenuTransition(18, false);
                                                     scene.Update();  // within the wait
                                                     Standin::AdvanceClockMs(10'000);
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Health regenerating a quarter point a second under the shipped settings
// (a point within 2.5 s reveals the health bar): no pulse, ever.
TEST_F(RevealPeekScene, ASlowRegenerationRevealsNothingUnderTheShippedSettings) {
  std::ifstream shipped(ORLENDI_DIST_PATH "/Orlendi.ini", std::ios::binary);
  std::ostringstream text;
  text << shipped.rdbuf();
  ASSERT_NE(text.str().find("bRevealOnHealthChange=1"), std::string::npos);
  LoadIni(text.str());
  for (int update = 0; update < 1600; ++update) {  // 40 s
    SetHealth(60.0f + 0.25f * static_cast<float>(update) * 0.025f);
    Update();
    ASSERT_NE(Decisions()[BottomLeft], 1) << "shown after " << update * 25 << " ms";
  }
}

// The reveal reads nothing the rules did not read already: the same game
// calls, in the same order, with and without it.
TEST_F(RevealPeekScene, AWatchedValueCostsNoGameCall) {
  const auto callsOfARulesPass = [&](const char* ini) {
    LoadIni(ini);
    Rules();
    ClearLogs();
    Rules();
    return Standin::PlayerQueryNames();
  };
  const std::vector<std::string> without = callsOfARulesPass("[BottomLeftGroup]\nbShowInCombat=1\n");
  const std::vector<std::string> with = callsOfARulesPass(
      "[BottomLeftGroup]\nbShowInCombat=1\nbRevealOnHealthChange=1\nbRevealOnOxygenChange=1\n"
      "bRevealOnBoostPackChange=1\nbRevealOnVehicleBoostChange=1\n");
  EXPECT_FALSE(without.empty());
  EXPECT_EQ(with, without);
}

// The peek shows everything while held, whatever the toggle's hand says, and
// the hand is as it was once the key is let go.
struct PeekCase {
  const char* name;
  int presses;  // short presses of the toggle key before the peek: 0 rules, 1 all shown, 2 all hidden
  int afterwards;
};
void PrintTo(const PeekCase& row, std::ostream* out) { *out << row.name; }

class PeekKey : public RevealPeekScene, public ::testing::WithParamInterface<PeekCase> {};

TEST_P(PeekKey, ShowsEverythingWhileHeldAndLeavesTheToggleAsItWas) {
  const PeekCase& row = GetParam();
  LoadIni("[Global]\niHUDToggle=0x2D\niHUDPeekKey=0x14\ntLinger=5000\n");
  for (int press = 0; press < row.presses; ++press) {
    Standin::AdvanceClockMs(400);
    SetKeys(true, false);
    Rules();
    SetKeys(false, false);
    Rules();
  }
  const Orlendi::ManualToggleState before = Orlendi::manualToggleState;
  SetKeys(false, true);
  EXPECT_EQ(Rules(), AllDecisions(1));
  EXPECT_EQ(Rules(), AllDecisions(1));
  SetKeys(false, false);
  EXPECT_EQ(Rules(), AllDecisions(row.afterwards)) << "no linger after the peek";
  EXPECT_EQ(Orlendi::manualToggleState.manualOverride, before.manualOverride);
  EXPECT_EQ(Orlendi::manualToggleState.manualShow, before.manualShow);
}

INSTANTIATE_TEST_SUITE_P(Peek, PeekKey,
                         ::testing::Values(PeekCase{"UnderTheRules", 0, 0}, PeekCase{"AllShownByHand", 1, 1},
                                           PeekCase{"AllHiddenByHand", 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Combat ends during the peek, or before it while its linger runs: once the
// key is let go the element is as the rules say then, with no linger.
TEST_F(RevealPeekScene, ThePeekLeavesNoLingerBehind) {
  constexpr unsigned TopBit = Bit(Orlendi::HudElement::TopCenterGroup);
  LoadIni("[Global]\niHUDPeekKey=0x14\ntLinger=1000\n[TopCenterGroup]\nbShowInCombat=1\n");
  for (const bool combatEndsBeforeThePeek : {false, true}) {
    SCOPED_TRACE(combatEndsBeforeThePeek ? "ended before the peek" : "ended during the peek");
    Standin::SetGameFlag(Orlendi::GameValue::InCombat, true);
    ASSERT_EQ(Rules(), ShownOnly(TopBit));
    if (combatEndsBeforeThePeek) {
      Standin::SetGameFlag(Orlendi::GameValue::InCombat, false);
      ASSERT_EQ(Rules(), ShownOnly(TopBit)) << "it lingers";
    }
    SetKeys(false, true);
    EXPECT_EQ(Rules(), AllDecisions(1));
    Standin::SetGameFlag(Orlendi::GameValue::InCombat, false);  // 50 ms into the peek
    for (int pass = 0; pass < 7; ++pass) EXPECT_EQ(Rules(), AllDecisions(1));
    SetKeys(false, false);
    EXPECT_EQ(Rules(), AllDecisions(0)) << "no linger after the peek";
    EXPECT_EQ(Rules(), AllDecisions(0));
  }
}

// A short press of the toggle key while the peek key is held counts: once the
// peek ends the HUD is shown by hand.
TEST_F(RevealPeekScene, AToggleWhileThePeekIsHeldCountsAndShowsOnceThePeekEnds) {
  LoadIni("[Global]\niHUDToggle=0x2D\niHUDPeekKey=0x14\n");
  SetKeys(false, true);
  EXPECT_EQ(Rules(), AllDecisions(1));
  SetKeys(true, true);
  EXPECT_EQ(Rules(), AllDecisions(1));
  SetKeys(false, true);
  EXPECT_EQ(Rules(), AllDecisions(1));
  EXPECT_TRUE(Orlendi::manualToggleState.manualOverride);
  SetKeys(false, false);
  EXPECT_EQ(Rules(), AllDecisions(1)) << "shown by hand";
  EXPECT_TRUE(Orlendi::manualToggleState.manualShow);
}

TEST_F(RevealPeekScene, AMenuThatHidesEverythingWinsOverThePeek) {
  LoadIni("[Global]\niHUDPeekKey=0x14\n");
  ui->setOpen("InventoryMenu", true);
  SetKeys(false, true);
  EXPECT_EQ(Rules(), AllDecisions(0));
  ui->setOpen("InventoryMenu", false);
  EXPECT_EQ(Rules(), AllDecisions(1));
}

TEST_F(RevealPeekScene, APeekKeyEqualToTheToggleIsIgnored) {
  const struct {
    const char* defaultFile;
    const char* customFile;
    std::int32_t peek;
  } rows[] = {
      {"[Global]\niHUDToggle=0x2D\niHUDPeekKey=0x2D\n", "", 0},
      {"[Global]\niHUDToggle=0x2D\niHUDPeekKey=0x14\n", "[Global]\niHUDPeekKey=2D\n", 0x14},
      {"[Global]\niHUDToggle=0x2D\niHUDPeekKey=0x14\n", "[Global]\niHUDToggle=0x14\n", 0},
      {"[Global]\niHUDPeekKey=0x14\n", "", 0x14},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.defaultFile) + "|" + row.customFile);
    folder.WriteIni("OrlendiCustom", row.customFile);
    LoadIni(row.defaultFile);
    EXPECT_EQ(Orlendi::globalSettings.iHUDPeekKey, row.peek);
  }
}

}  // namespace
