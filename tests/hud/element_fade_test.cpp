// Fades of the element alphas: each decided element moves from the value read
// back from the movie to its shown or resting opacity, a write per accepted
// update, the last one exactly the target.
#include "hud/element_fade.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "config/element_motion.h"
#include "config/element_settings.h"
#include "config/global_settings.h"
#include "hud/element_alpha.h"
#include "standin/fixed_strings.h"
#include "standin/platform.h"
#include "standin/ui.h"
#include "state/evaluation_state.h"

namespace {

using Orlendi::HudElement;
using Orlendi::VisibilityState;

constexpr const char* TopCenter = "root1.TopCenterGroup_mc.alpha";
constexpr std::int64_t Ms = 1'000'000;

void Decide(HudElement element, VisibilityState state) {
  Orlendi::evaluationState.decisions[static_cast<std::size_t>(element)].store(state);
}

class ElementFades : public ::testing::Test {
 protected:
  void SetUp() override {
    Standin::AttachPlatform(GetModuleHandleA(nullptr));
    Orlendi::StopAllFades();
    Orlendi::MarkAllDecisions(VisibilityState::Undecided);
    Orlendi::globalSettings = Orlendi::GlobalSettings{};
    for (auto& record : Orlendi::elementSettings) record = Orlendi::ElementSettings{};
    Orlendi::PublishMotions();
    hudMovie().setNumber(TopCenter, 0.0);
  }
  void TearDown() override {
    Orlendi::StopAllFades();
    EXPECT_EQ(Standin::LiveFixedStrings(), 0);
    EXPECT_EQ(Standin::OutstandingManagedReferences(), 0);
  }

  static void SetFades(std::int32_t inMs, std::int32_t outMs) {
    Orlendi::globalSettings.tFadeIn = inMs;
    Orlendi::globalSettings.tFadeOut = outMs;
    Orlendi::PublishMotions();  // as an adoption of settings does
  }
  Standin::Movie& hudMovie() { return hud.hud.movie(); }
  std::vector<double> topCenterWrites() {
    std::vector<double> values;
    for (const auto& write : hudMovie().writes()) {
      if (write.path == TopCenter) values.push_back(write.number);
    }
    return values;
  }
  // An accepted update on which the fades step, `intervalMs` after the last.
  void step(std::int64_t intervalMs = 25) {
    Standin::AdvanceClockMs(intervalMs);
    Orlendi::StepElementFades();
  }
  // The apply phase for TopCenterGroup alone, on its own update.
  void apply(VisibilityState decision) {
    Decide(HudElement::TopCenterGroup, decision);
    Orlendi::ApplyElementAlphas();
    Decide(HudElement::TopCenterGroup, VisibilityState::Undecided);
  }
  // Steps until no fade runs; the number of steps taken.
  int stepUntilArrived(std::int64_t intervalMs = 25) {
    int steps = 0;
    while (Orlendi::AnyFadeRunning() && steps < 1000) {
      step(intervalMs);
      ++steps;
    }
    return steps;
  }

  Standin::Ui& ui = Standin::InstallUi();
  Standin::StandardHud hud = Standin::AddStandardHud(ui);
};

TEST(FadeValue, MonotoneWithinItsRangeAndExactAtTheEnd) {
  const struct {
    float from, to;
    std::int64_t durationNs;
  } rows[] = {
      {0.0f, 1.0f, 150 * Ms}, {1.0f, 0.0f, 600 * Ms}, {0.3f, 1.0f, 7 * Ms},    {0.7f, 0.1f, 10000 * Ms},
      {0.2f, 0.9f, 1 * Ms},   {0.1f, 0.3f, 333 * Ms}, {0.999f, 1.0f, 25 * Ms}, {1.0f, 0.8f, 100 * Ms},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.from) + " to " + std::to_string(row.to));
    const float low = std::fmin(row.from, row.to);
    const float high = std::fmax(row.from, row.to);
    float previous = row.from;
    for (std::int64_t elapsed = 0; elapsed <= row.durationNs + Ms; elapsed += row.durationNs / 97 + 1) {
      const float value = Orlendi::FadeValue(row.from, row.to, elapsed, row.durationNs);
      EXPECT_GE(value, low);
      EXPECT_LE(value, high);
      EXPECT_TRUE(row.to > row.from ? value >= previous : value <= previous) << elapsed;
      previous = value;
    }
    EXPECT_EQ(Orlendi::FadeValue(row.from, row.to, row.durationNs, row.durationNs), row.to);
    EXPECT_EQ(Orlendi::FadeValue(row.from, row.to, 0, row.durationNs), row.from);
  }
}

// A fade takes the share of its time that its distance is of the way between
// the two levels; never more than the whole time, however far outside the two
// levels the alpha read back lies.
TEST(FadeDuration, IsTheShareOfTheWayAndNeverMoreThanTheWholeTime) {
  const struct {
    float from, to, shown, resting;
    std::int64_t expectedMs;
  } rows[] = {
      {0.0f, 1.0f, 1.0f, 0.0f, 1000}, {1.0f, 0.0f, 1.0f, 0.0f, 1000},  {0.5f, 1.0f, 1.0f, 0.0f, 500},
      {0.8f, 0.2f, 0.8f, 0.2f, 1000}, {0.5f, 0.2f, 0.8f, 0.2f, 500},   {1.0f, 0.2f, 0.8f, 0.2f, 1000},
      {0.0f, 0.8f, 0.8f, 0.2f, 1000}, {1.14f, 0.0f, 1.0f, 0.0f, 1000}, {0.0f, 0.5f, 0.5f, 0.5f, 1000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.from) + " to " + std::to_string(row.to));
    EXPECT_EQ(Orlendi::FadeDurationNs(1000, row.from, row.to, row.shown, row.resting), row.expectedMs * Ms);
  }
}

TEST_F(ElementFades, AFadeTakesAWritePerUpdateOverItsTime) {
  const struct {
    std::int32_t fadeMs;
    std::int64_t intervalMs;
    std::size_t writes;
  } rows[] = {
      {0, 25, 1},  // no fade: today's single write
      {1, 25, 1},
      {25, 25, 1},
      {26, 25, 2},
      {150, 25, 6},
      {600, 25, 24},
      {10000, 25, 400},
      // Slower updates take fewer, larger steps over the same time.
      {600, 32, 19},
      {600, 100, 7},
      // An update late by more than the whole fade arrives at once.
      {150, 1000, 2},
  };
  for (const auto& row : rows) {
    for (const bool in : {true, false}) {
      SCOPED_TRACE(std::to_string(row.fadeMs) + " ms every " + std::to_string(row.intervalMs) + " ms " +
                   (in ? "in" : "out"));
      SetFades(in ? row.fadeMs : 0, in ? 0 : row.fadeMs);
      hudMovie().setNumber(TopCenter, in ? 0.0 : 1.0);
      hudMovie().clearLog();
      apply(in ? VisibilityState::Show : VisibilityState::Hide);
      stepUntilArrived(row.intervalMs);
      // Nothing more once it has arrived, also when the decision comes again.
      step();
      apply(in ? VisibilityState::Show : VisibilityState::Hide);
      step();
      const std::vector<double> writes = topCenterWrites();
      ASSERT_EQ(writes.size(), row.writes);
      for (std::size_t at = 1; at < writes.size(); ++at) {
        EXPECT_TRUE(in ? writes[at] > writes[at - 1] : writes[at] < writes[at - 1]) << at;
      }
      EXPECT_EQ(writes.back(), in ? 1.0 : 0.0);
      EXPECT_FALSE(Orlendi::AnyFadeRunning());
    }
  }
}

// Half the way takes half the time: the fade keeps the speed of the whole way.
TEST_F(ElementFades, TheFirstWriteIsOneStepInFromTheValueReadBack) {
  SetFades(250, 0);
  hudMovie().setNumber(TopCenter, 0.5);
  apply(VisibilityState::Show);
  // 25 of 125 ms from 0.5 to 1.0.
  ASSERT_EQ(topCenterWrites().size(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(topCenterWrites()[0]), 0.6f);
  step();
  EXPECT_FLOAT_EQ(static_cast<float>(topCenterWrites()[1]), 0.7f);
  EXPECT_EQ(stepUntilArrived(), 3);
}

TEST_F(ElementFades, ARepeatedDecisionLetsTheFadeRunOn) {
  SetFades(250, 0);
  apply(VisibilityState::Show);
  step();
  Standin::AdvanceClockMs(25);
  apply(VisibilityState::Show);  // the next apply phase: same target, one more step
  step();
  const std::vector<double> writes = topCenterWrites();
  ASSERT_EQ(writes.size(), 4u);
  for (std::size_t at = 0; at < writes.size(); ++at) EXPECT_NEAR(writes[at], 0.1 * (at + 1), 1e-6) << at;
}

// A fade turned part-way moves the other way in the update that turns it, and
// takes the share of its time that the way back is of the whole way.
TEST_F(ElementFades, AReversalTurnsAtOnceAndTakesItsShareOfTheTime) {
  const struct {
    const char* name;
    std::int32_t inMs, outMs;
    bool firstIn;     // the fade that is turned
    int stepsBefore;  // its updates before the turn
    double reached;   // where it is then
    double firstBack;
    int stepsBack;  // the updates of the way back, its first included
  } rows[] = {
      // In over 1000 ms, turned at 0.25: back over 500 ms x 0.25 = 125 ms.
      {"InTurnedOut", 1000, 500, true, 10, 0.25, 0.2, 5},
      // Out over 1000 ms, turned at 0.95: back in over 1000 ms x 0.05 = 50 ms.
      {"OutTurnedInNearTheTop", 1000, 1000, false, 2, 0.95, 0.975, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SetFades(row.inMs, row.outMs);
    hudMovie().setNumber(TopCenter, row.firstIn ? 0.0 : 1.0);
    hudMovie().clearLog();
    apply(row.firstIn ? VisibilityState::Show : VisibilityState::Hide);
    for (int update = 1; update < row.stepsBefore; ++update) step();
    ASSERT_NEAR(topCenterWrites().back(), row.reached, 1e-6);
    apply(row.firstIn ? VisibilityState::Hide : VisibilityState::Show);
    ASSERT_EQ(topCenterWrites().size(), static_cast<std::size_t>(row.stepsBefore + 1)) << "moved on the turn";
    EXPECT_NEAR(topCenterWrites().back(), row.firstBack, 1e-6);
    EXPECT_EQ(stepUntilArrived(), row.stepsBack - 1);
    const std::vector<double> writes = topCenterWrites();
    for (std::size_t at = row.stepsBefore + 1; at < writes.size(); ++at) {
      EXPECT_TRUE(row.firstIn ? writes[at] < writes[at - 1] : writes[at] > writes[at - 1]) << at;
    }
    EXPECT_EQ(writes.back(), row.firstIn ? 0.0 : 1.0);
  }
}

TEST_F(ElementFades, AnAtOnceHideCutsEveryFadeShort) {
  SetFades(1000, 1000);
  hud.sitWait.setOpen(true);
  apply(VisibilityState::Show);
  step();
  hudMovie().clearLog();
  // What a hide-all menu does: all Hide, applied at once.
  ui.setOpen("InventoryMenu", true);
  Orlendi::MarkAllDecisions(VisibilityState::Hide);
  Orlendi::RequestHideAtOnce(Orlendi::HideReason::HideAllMenu, true);
  EXPECT_EQ(topCenterWrites(), std::vector<double>{0.0});
  EXPECT_FALSE(Orlendi::AnyFadeRunning());
  step();
  step();
  EXPECT_EQ(topCenterWrites(), std::vector<double>{0.0});
  // Any other marking fades again.
  Orlendi::MarkAllDecisions(VisibilityState::Show);
  Orlendi::ApplyElementAlphas();
  EXPECT_TRUE(Orlendi::AnyFadeRunning());
}

TEST_F(ElementFades, ABlockedHudStillEndsTheFadesOfAnAtOnceHide) {
  SetFades(1000, 1000);
  apply(VisibilityState::Show);
  ui.setHudBlocked(true);
  ui.setOpen("InventoryMenu", true);
  Orlendi::MarkAllDecisions(VisibilityState::Hide);
  Orlendi::RequestHideAtOnce(Orlendi::HideReason::HideAllMenu, true);
  EXPECT_FALSE(Orlendi::AnyFadeRunning());
  EXPECT_TRUE(Orlendi::HideAtOncePending()) << "nothing could be written: it waits";
  ui.setHudBlocked(false);
  step();
  EXPECT_FALSE(Orlendi::HideAtOncePending());
  EXPECT_EQ(hudMovie().number(TopCenter), 0.0);
}

TEST_F(ElementFades, MinusOneIsLeftAloneBeforeAndDuringAFade) {
  SetFades(250, 250);
  hudMovie().setNumber(TopCenter, -1.0);
  apply(VisibilityState::Show);
  step();
  EXPECT_TRUE(topCenterWrites().empty());
  EXPECT_FALSE(Orlendi::AnyFadeRunning());

  hudMovie().setNumber(TopCenter, 0.0);
  apply(VisibilityState::Show);
  step();
  hudMovie().setNumber(TopCenter, -1.0);  // the game takes the element over
  step();
  step();
  EXPECT_EQ(topCenterWrites().size(), 2u);
  EXPECT_EQ(hudMovie().number(TopCenter), -1.0);
  EXPECT_FALSE(Orlendi::AnyFadeRunning());
}

TEST_F(ElementFades, OpacityPairsAreTheLevelsOfShowAndHide) {
  const struct {
    float shownPercent, restingPercent;
    double current;
    VisibilityState decision;
    std::vector<double> writes;
  } rows[] = {
      {80, 20, 0.0, VisibilityState::Show, {0.8f}}, {80, 20, 1.0, VisibilityState::Hide, {0.2f}},
      {80, 20, 0.8f, VisibilityState::Show, {}},  // already there: skipped
      {80, 20, 0.2f, VisibilityState::Hide, {}},    {50, 50, 1.0, VisibilityState::Hide, {0.5}},
      {100, 0, 0.5, VisibilityState::Show, {1.0}},  {0, 0, 1.0, VisibilityState::Show, {0.0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.shownPercent) + "/" + std::to_string(row.restingPercent) + " over " +
                 std::to_string(row.current));
    Orlendi::elementSettings[0].fShownOpacityPercent = row.shownPercent;
    Orlendi::elementSettings[0].fHiddenOpacityPercent = row.restingPercent;
    Orlendi::PublishMotions();
    hudMovie().setNumber(TopCenter, row.current);
    hudMovie().clearLog();
    apply(row.decision);
    EXPECT_EQ(topCenterWrites(), row.writes);
  }
  // A fade between the two levels ends at the level exactly.
  Orlendi::elementSettings[0].fShownOpacityPercent = 80;
  Orlendi::elementSettings[0].fHiddenOpacityPercent = 20;
  SetFades(100, 100);  // publishes the levels too
  hudMovie().setNumber(TopCenter, 0.2f);
  hudMovie().clearLog();
  apply(VisibilityState::Show);
  EXPECT_EQ(stepUntilArrived(), 3);
  EXPECT_EQ(topCenterWrites().back(), 0.8f);

  // From an alpha read back outside the two levels: no longer than its time
  // either (a write on the apply and one per 25 ms step to 100 ms).
  hudMovie().setNumber(TopCenter, 1.0);
  hudMovie().clearLog();
  apply(VisibilityState::Hide);
  EXPECT_EQ(stepUntilArrived(), 3);
  EXPECT_EQ(topCenterWrites().size(), 4u);
  EXPECT_EQ(topCenterWrites().back(), 0.2f);
}

TEST_F(ElementFades, NonFiniteAlphasAndClosedMenusEndInsteadOfFading) {
  SetFades(500, 500);
  // No way from these to a level (a fade from an infinity is NaN all the way): at once.
  for (const double unusable :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(unusable);
    hudMovie().setNumber(TopCenter, unusable);
    hudMovie().clearLog();
    apply(VisibilityState::Show);
    EXPECT_EQ(topCenterWrites(), std::vector<double>{1.0});
    EXPECT_FALSE(Orlendi::AnyFadeRunning());
  }
  hudMovie().clearLog();

  // The HUD menu closes mid-fade: the fade ends, the element stays where it was.
  apply(VisibilityState::Hide);
  hud.hud.setOpen(false);
  step();
  EXPECT_FALSE(Orlendi::AnyFadeRunning());
  hud.hud.setOpen(true);
  step();
  EXPECT_EQ(topCenterWrites().size(), 1u);  // the fade's first step only

  // The sit-and-wait menu closing ends only its own elements' fades.
  hudMovie().setNumber(TopCenter, 0.0);
  hud.sitWait.setOpen(true);
  hud.sitWait.movie().setNumber("root1.ButtonBar_mc.alpha", 0.0);
  Decide(HudElement::ButtonBar, VisibilityState::Show);
  apply(VisibilityState::Show);
  Decide(HudElement::ButtonBar, VisibilityState::Undecided);
  hud.sitWait.setOpen(false);
  step();
  EXPECT_TRUE(Orlendi::fadeState.elements[0].running);
  EXPECT_FALSE(Orlendi::fadeState.elements[static_cast<std::size_t>(HudElement::ButtonBar)].running);
}

TEST_F(ElementFades, NoFadeRunningMeansNoReadsAtAll) {
  SetFades(100, 100);
  hud.sitWait.setOpen(true);
  hudMovie().clearLog();
  ui.clearLog();
  for (int update = 0; update < 5; ++update) step();
  EXPECT_EQ(hudMovie().readCount(), 0);
  EXPECT_EQ(hud.sitWait.movie().readCount(), 0);
}

}  // namespace
