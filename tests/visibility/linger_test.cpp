// The linger after the rules, and fades as the evaluation drives them: an
// element the rules stop showing stays up for its linger time; fades step on
// every update past the guards; the toggle and the hide-all menus are never
// held back by a linger, and those menus and photo mode hide without a fade.
#include "visibility/linger.h"

#include <gtest/gtest.h>

#include <vector>

#include "hooks/menu_tracking.h"
#include "hud/element_fade.h"
#include "hud/key_poll.h"
#include "visibility/manual_toggle.h"
#include "visibility_scene.h"

namespace {

using Orlendi::HudElement;
using Orlendi::VisibilityState;
using OrlendiTest::DecisionValues;
using OrlendiTest::Ms;

constexpr std::size_t Top = 0;
constexpr std::int32_t InventoryMenuIndex = 28;
constexpr std::int32_t PhotoModeMenuIndex = 36;

TEST(Linger, HoldsUntilItsTimeHasPassedSinceTheLastShow) {
  struct Step {
    std::int64_t atMs;
    bool rulesShow;
    bool shown;
  };
  const struct {
    const char* name;
    std::int32_t lingerMs;
    std::vector<Step> steps;
  } rows[] = {
      {"NoLinger", 0, {{0, true, true}, {25, false, false}}},
      {"HiddenExactlyWhenPassed",
       1000,
       {{0, true, true}, {500, false, true}, {999, false, true}, {1000, false, false}}},
      {"ANewTriggerExtends",
       1000,
       {{0, true, true}, {600, false, true}, {800, true, true}, {1700, false, true}, {1800, false, false}}},
      {"OnceHiddenStaysHidden", 100, {{0, true, true}, {100, false, false}, {150, false, false}}},
      {"NeverShownNeverHeld", 1000, {{0, false, false}, {10, false, false}}},
      // Lingering itself is no show: it does not extend itself.
      {"NoSelfExtension",
       300,
       {{0, true, true}, {200, false, true}, {299, false, true}, {300, false, false}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Orlendi::LingerState state;
    Orlendi::ElementLingerMs linger{};
    linger.fill(row.lingerMs);
    linger[1] = 0;  // another element without a linger is not held
    for (const Step& step : row.steps) {
      Orlendi::ElementDecisions decisions;
      decisions.fill(VisibilityState::Undecided);
      if (step.rulesShow) decisions[Top] = decisions[1] = VisibilityState::Show;
      Orlendi::HoldLingering(decisions, linger, OrlendiTest::Ms * 1000 + step.atMs * Ms, state);
      EXPECT_EQ(decisions[Top] == VisibilityState::Show, step.shown) << step.atMs;
      EXPECT_EQ(decisions[1] == VisibilityState::Show, step.rulesShow) << step.atMs;
      EXPECT_EQ(decisions[2], VisibilityState::Undecided);
    }
  }
}

class LingerScene : public OrlendiTest::VisibilityScene {
 protected:
  void SetUp() override {
    VisibilityScene::SetUp();
    Orlendi::EndLingers();
    Orlendi::StopAllFades();
  }
  void TearDown() override {
    Orlendi::EndLingers();
    Orlendi::StopAllFades();
  }
  // Rules, then their application, `stepMs` apart.
  void EvaluateAndApply(std::int64_t stepMs = 25) {
    Standin::AdvanceClockMs(stepMs);
    Evaluate();
    Standin::AdvanceClockMs(stepMs);
    Evaluate();
  }
  static void SetToggleKey(bool down) {
    std::lock_guard guard(Orlendi::KeyPollLock);
    Orlendi::keyPollState.toggleKeyDown = down;
  }
  void Update(std::int64_t stepMs = 25) {
    Standin::AdvanceClockMs(stepMs);
    Evaluate();
  }
};

TEST_F(LingerScene, AnElementLingersThroughTheEvaluationUntilExactlyItsTime) {
  LoadIni(
      "[Global]\ntLinger=1000\n[TopCenterGroup]\nbShowInCombat=1\n[CenterGroup]\nbShowInCombat=1\ntLinger="
      "0\n");
  Standin::SetGameFlag(Orlendi::GameValue::InCombat, true);
  Evaluate();  // rules at t0
  const std::int64_t shownAt = Orlendi::MonotonicNow();
  EXPECT_EQ(Decisions()[Top], 1);
  Update();  // applied
  Standin::SetGameFlag(Orlendi::GameValue::InCombat, false);
  Standin::SetVirtualNow(shownAt + 999 * Ms);
  Evaluate();
  EXPECT_EQ(Decisions()[Top], 1) << "999 ms after the last show";
  EXPECT_EQ(Decisions()[3], 0) << "its own tLinger=0 wins over [Global]";
  Update(0);  // applied
  Standin::SetVirtualNow(shownAt + 1000 * Ms);
  Evaluate();
  EXPECT_EQ(Decisions()[Top], 0) << "1000 ms after the last show";
  Update(0);
  EXPECT_EQ(Alpha(Top), 0.0);
}

TEST_F(LingerScene, ANewTriggerWithinTheLingerExtendsIt) {
  LoadIni("[Global]\ntLinger=1000\n[TopCenterGroup]\nbShowInCombat=1\n");
  const std::int64_t start = Orlendi::MonotonicNow();
  const struct {
    std::int64_t atMs;
    bool combat;
    int decision;
  } rows[] = {{0, true, 1}, {600, false, 1}, {800, true, 1}, {1700, false, 1}, {1800, false, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.atMs);
    Standin::SetGameFlag(Orlendi::GameValue::InCombat, row.combat);
    Standin::SetVirtualNow(start + row.atMs * Ms);
    Evaluate();
    EXPECT_EQ(Decisions()[Top], row.decision);
    Evaluate();  // applied
  }
}

TEST_F(LingerScene, TheToggleIsNeverDelayedAndHandsBackWithoutLingers) {
  LoadIni("[Global]\niHUDToggle=2D\ntLinger=10000\n[TopCenterGroup]\nbShowInCombat=1\n");
  Standin::SetGameFlag(Orlendi::GameValue::InCombat, true);
  EvaluateAndApply();
  Standin::SetGameFlag(Orlendi::GameValue::InCombat, false);
  EvaluateAndApply();
  ASSERT_EQ(Alpha(Top), 1.0);  // lingering
  // Two short presses: all shown, then all hidden, at once despite the linger.
  for (const int expected : {1, 0}) {
    Standin::AdvanceClockMs(300);
    SetToggleKey(true);
    Update();
    SetToggleKey(false);
    Update();
    EXPECT_EQ(Decisions(), OrlendiTest::AllDecisions(expected));
    Update();
  }
  EXPECT_EQ(Alpha(Top), 0.0);
  // A long press hands back to the rules: the linger from before is gone.
  Standin::AdvanceClockMs(300);
  SetToggleKey(true);
  for (int update = 0; update < 31; ++update) Update();
  SetToggleKey(false);
  Update();  // the release after a long press
  ASSERT_FALSE(Orlendi::manualToggleState.manualOverride);
  Update();
  EXPECT_EQ(Decisions()[Top], 0);
}

TEST_F(LingerScene, AHideAllMenuHidesAtOnceAndEndsEveryLinger) {
  LoadIni("[Global]\ntLinger=10000\ntFadeOut=1000\n[TopCenterGroup]\nbShowInCombat=1\n");
  Standin::SetGameFlag(Orlendi::GameValue::InCombat, true);
  EvaluateAndApply();
  Standin::SetGameFlag(Orlendi::GameValue::InCombat, false);
  EvaluateAndApply();
  ASSERT_EQ(Alpha(Top), 1.0);          // lingering
  ui->setOpen("InventoryMenu", true);  // as the game opens it
  Orlendi::HandleMenuTransition(InventoryMenuIndex, true);
  EXPECT_EQ(Alpha(Top), 0.0);  // at once, without the fade-out
  Update();                    // the pending Hide, applied again
  Update();                    // rules, with the menu open
  EXPECT_EQ(Decisions()[Top], 0) << "the linger would show it again";
  EXPECT_FALSE(Orlendi::AnyFadeRunning());
}

TEST_F(LingerScene, AHideAllMenuCutsARunningFadeShort) {
  LoadIni("[Global]\ntFadeOut=1000\n");
  Update();  // rules: all Hide over alphas of 1.0
  Update();  // applied: the fade-out starts
  Update();
  ASSERT_TRUE(Orlendi::AnyFadeRunning());
  ASSERT_GT(Alpha(Top), 0.9);
  const int writesBefore = MovieWrites();
  ui->setOpen("InventoryMenu", true);  // as the game opens it
  Orlendi::HandleMenuTransition(InventoryMenuIndex, true);
  EXPECT_EQ(Alpha(Top), 0.0);
  EXPECT_FALSE(Orlendi::AnyFadeRunning());
  EXPECT_EQ(MovieWrites(), writesBefore + static_cast<int>(Orlendi::HudMenuElementCount))
      << "one write per HUD element (the sit-and-wait menu is closed)";
  for (int update = 0; update < 4; ++update) Update();
  EXPECT_EQ(MovieWrites(), writesBefore + static_cast<int>(Orlendi::HudMenuElementCount));
}

TEST_F(LingerScene, LeavingPhotoModeHidesAtOnceOnTheNextApply) {
  LoadIni("[Global]\ntFadeOut=1000\ntLinger=5000\n[TopCenterGroup]\nbShowAlways=1\n");
  Orlendi::HandleMenuTransition(PhotoModeMenuIndex, false);
  EXPECT_EQ(Alpha(Top), 1.0);  // nothing applied in that call
  Update();                    // the apply phase
  EXPECT_EQ(Alpha(Top), 0.0);
  EXPECT_EQ(Alpha(4), 0.0);
  EXPECT_FALSE(Orlendi::AnyFadeRunning());
  // Then the rules again, faded: bShowAlways shows it, at once as no fade-in is set.
  EvaluateAndApply();
  EXPECT_EQ(Alpha(Top), 1.0);
}

TEST_F(LingerScene, AFadeStepsOnEveryUpdateBetweenThePhases) {
  LoadIni("[Global]\ntFadeIn=100\n[TopCenterGroup]\nbShowAlways=1\n");
  SetAllAlphas(0.0);
  ClearLogs();
  // rules, apply (first step), rules, apply (same target), ...
  const double expected[] = {0.0, 0.25, 0.5, 0.75, 1.0, 1.0, 1.0};
  for (const double alpha : expected) {
    Update();
    EXPECT_EQ(Alpha(Top), alpha);
    EXPECT_EQ(Alpha(1), 0.0);
  }
  EXPECT_EQ(static_cast<int>(hud->movie().writes().size()), 4);
}

TEST_F(LingerScene, FadesWaitWhileTheEvaluationIsSuspended) {
  LoadIni("[Global]\ntFadeIn=100\n[TopCenterGroup]\nbShowAlways=1\n");
  SetAllAlphas(0.0);
  EvaluateAndApply();
  ASSERT_EQ(Alpha(Top), 0.25);
  ui->setOpen("PhotoModeMenu", true);
  Update();
  Update();
  EXPECT_EQ(Alpha(Top), 0.25) << "the HUD is left as it is";
  ui->setOpen("PhotoModeMenu", false);
  Update();
  EXPECT_EQ(Alpha(Top), 0.5) << "its clock stood still: one step on from there";
}

}  // namespace
