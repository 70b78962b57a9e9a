// The motion stage as the evaluation drives it: every accepted update moves the
// fades on after its pass, whatever the pass decided; an at-once hide waits out
// every guard and is written whole, never faded; where nothing may be written a
// fade's clock stands still and goes on from where it stood.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "hooks/menu_tracking.h"
#include "hud/element_alpha.h"
#include "hud/element_fade.h"
#include "visibility/evaluation.h"
#include "visibility/linger.h"
#include "visibility_scene.h"

namespace {

using Orlendi::VisibilityState;
using OrlendiTest::Ms;

constexpr std::size_t Top = 0;
constexpr auto ButtonBar = static_cast<std::size_t>(Orlendi::HudElement::ButtonBar);
constexpr auto ButtonBackground = static_cast<std::size_t>(Orlendi::HudElement::ButtonBackground);
constexpr std::int32_t EndGameCreditsMenuIndex = 18;
constexpr std::int32_t InventoryMenuIndex = 28;
constexpr std::int32_t PhotoModeMenuIndex = 36;

// Holds a lock of the plugin's on another thread from on() until off().
class HeldElsewhere {
 public:
  explicit HeldElsewhere(std::function<void()> lock, std::function<void()> unlock)
      : lock_(std::move(lock)), unlock_(std::move(unlock)) {}
  ~HeldElsewhere() { off(); }
  void on() {
    release_ = false;
    held_ = false;
    holder_ = std::thread([this] {
      lock_();
      held_ = true;
      while (!release_) std::this_thread::yield();
      unlock_();
    });
    while (!held_) std::this_thread::yield();
  }
  void off() {
    if (!holder_.joinable()) return;
    release_ = true;
    holder_.join();
  }

 private:
  std::function<void()> lock_, unlock_;
  std::atomic<bool> held_{false}, release_{false};
  std::thread holder_;
};

class MotionScene : public OrlendiTest::VisibilityScene {
 protected:
  void SetUp() override {
    VisibilityScene::SetUp();
    Orlendi::EndLingers();
    Orlendi::StopAllFades();
  }
  void TearDown() override {
    keyLock.off();
    stateLock.off();
    Orlendi::StopAllFades();
  }

 public:
  using VisibilityScene::Alpha;
  using VisibilityScene::hud;
  using VisibilityScene::sitWait;
  using VisibilityScene::ui;

  void Update(std::int64_t stepMs = 25) {
    Standin::AdvanceClockMs(stepMs);
    Evaluate();
  }
  std::vector<double> WritesOf(std::size_t element) {
    std::vector<double> values;
    for (const auto& write : MovieOf(element).writes()) {
      if (write.path == OrlendiTest::AlphaPath(element)) values.push_back(write.number);
    }
    return values;
  }
  void ClearWrites() {
    hud->movie().clearLog();
    sitWait->movie().clearLog();
  }
  // A fade-out of 1000 ms under way on every HUD element, four steps in: 0.9.
  void FadeOutUnderWay() {
    LoadIni("[Global]\ntFadeOut=1000\n");
    SetAllAlphas(1.0);
    ClearWrites();
    Update();  // rules: all Hide
    for (int update = 0; update < 4; ++update) Update();
    ASSERT_NEAR(Alpha(Top), 0.9, 1e-6);
  }
  // Every write of the fade so far is one step of 25 ms of 1000 ms below the
  // last: no rest, no jump; it ends at 0 exactly, after the whole way.
  void ExpectEvenStepsToZero() {
    const std::vector<double> writes = WritesOf(Top);
    ASSERT_FALSE(writes.empty());
    double previous = 1.0;
    for (std::size_t at = 0; at < writes.size(); ++at) {
      EXPECT_NEAR(previous - writes[at], 0.025, 1e-5) << "write " << at;
      previous = writes[at];
    }
    EXPECT_EQ(writes.back(), 0.0);
    EXPECT_EQ(writes.size(), 40u);
  }

  HeldElsewhere keyLock{[] { Orlendi::KeyPollLock.lock(); }, [] { Orlendi::KeyPollLock.unlock(); }};
  HeldElsewhere stateLock{[] { Orlendi::StateLock.lock(); }, [] { Orlendi::StateLock.unlock(); }};
};

// ---------------------------------------------------------------------------
// An at-once hide against every guard.

struct Guard {
  const char* name;
  std::function<void(MotionScene&)> on, off;
};

const Guard HudBlocked{"HudBlocked", [](MotionScene& s) { s.ui->setHudBlocked(true); },
                       [](MotionScene& s) { s.ui->setHudBlocked(false); }};
const Guard HudSuspended{"HudSuspended", [](MotionScene& s) { s.ui->setHudSuspended(true); },
                         [](MotionScene& s) { s.ui->setHudSuspended(false); }};
const Guard HudNotReady{"HudNotReady", [](MotionScene& s) { s.ui->setHudReady(false); },
                        [](MotionScene& s) { s.ui->setHudReady(true); }};
const Guard HudMenuClosed{"HudMenuClosed", [](MotionScene& s) { s.hud->setOpen(false); },
                          [](MotionScene& s) { s.hud->setOpen(true); }};
const Guard TakeoffMenu{"TakeoffMenu", [](MotionScene& s) { s.ui->setOpen("TakeoffMenu", true); },
                        [](MotionScene& s) { s.ui->setOpen("TakeoffMenu", false); }};
const Guard PlayBinkMenu{"PlayBinkMenu", [](MotionScene& s) { s.ui->setOpen("PlayBinkMenu", true); },
                         [](MotionScene& s) { s.ui->setOpen("PlayBinkMenu", false); }};
const Guard StartUpWait{
    "StartUpWait", [](MotionScene&) { Orlendi::evaluationState.holdOffStart = Orlendi::MonotonicNow(); },
    [](MotionScene&) { Orlendi::evaluationState.holdOffStart = Orlendi::MonotonicNow() - 20'000 * Ms; }};
// The credits closing start the 10-second wait again (and look the forms up).
const Guard CreditsWait{
    "CreditsWait", [](MotionScene&) { Orlendi::HandleMenuTransition(EndGameCreditsMenuIndex, false); },
    [](MotionScene&) { Orlendi::evaluationState.holdOffStart = Orlendi::MonotonicNow() - 20'000 * Ms; }};
// The updates after it run through the rest of its 500 ms.
const Guard SaveGrace{"SaveGrace", [](MotionScene&) { OrlendiTest::SaveLoad(); }, [](MotionScene&) {}};
const Guard KeyLockBusy{"KeyLockBusy", [](MotionScene& s) { s.keyLock.on(); },
                        [](MotionScene& s) { s.keyLock.off(); }};
const Guard StateLockBusy{"StateLockBusy", [](MotionScene& s) { s.stateLock.on(); },
                          [](MotionScene& s) { s.stateLock.off(); }};

struct AtOnceCase {
  std::string name;
  Guard guard;
  bool hideAllMenu;  // a hide-all menu opening while the guard holds; else leaving photo mode before it
};
void PrintTo(const AtOnceCase& row, std::ostream* out) { *out << row.name; }

class AtOnceHide : public MotionScene, public ::testing::WithParamInterface<AtOnceCase> {};

TEST_P(AtOnceHide, WaitsOutTheGuardAndIsWrittenWholeNeverFaded) {
  const AtOnceCase& row = GetParam();
  LoadIni("[Global]\ntFadeOut=1000\n");
  SetAllAlphas(1.0);
  ClearWrites();
  if (row.hideAllMenu) {
    row.guard.on(*this);
    ui->setOpen("InventoryMenu", true);
    Orlendi::HandleMenuTransition(InventoryMenuIndex, true);  // nothing can be written now
  } else {
    Orlendi::HandleMenuTransition(PhotoModeMenuIndex, false);  // the next update hides at once
    row.guard.on(*this);
  }
  Update();  // meets the guard
  Update();
  row.guard.off(*this);
  for (int update = 0; update < 3; ++update) Update();
  EXPECT_EQ(WritesOf(Top), std::vector<double>{0.0}) << "the resting level at once, never a step of a fade";
  EXPECT_EQ(WritesOf(2), std::vector<double>{0.0});
  EXPECT_FALSE(Orlendi::HideAtOncePending());
  EXPECT_FALSE(Orlendi::AnyFadeRunning());
}

std::vector<AtOnceCase> AtOnceCases() {
  std::vector<AtOnceCase> cases;
  for (const Guard& guard : {HudBlocked, HudSuspended, HudNotReady, HudMenuClosed, TakeoffMenu, StartUpWait,
                             SaveGrace, KeyLockBusy, StateLockBusy}) {
    cases.push_back({std::string("LeavingPhotoModeThen") + guard.name, guard, false});
  }
  for (const Guard& guard : {HudBlocked, HudSuspended, HudMenuClosed}) {
    cases.push_back({std::string("HideAllMenuWhile") + guard.name, guard, true});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Motion, AtOnceHide, ::testing::ValuesIn(AtOnceCases()),
                         [](const auto& info) { return info.param.name; });

// An apply phase that finds ApplyLock busy (an alpha writer on another
// thread) leaves the at-once hide pending for the next update.
TEST_F(MotionScene, ABusyApplyLockOnlyDelaysTheAtOnceHide) {
  LoadIni("[Global]\ntFadeOut=1000\n");
  SetAllAlphas(1.0);
  ClearWrites();
  Orlendi::HandleMenuTransition(PhotoModeMenuIndex, false);
  HeldElsewhere applyLock{[] {
                            while (!Orlendi::ApplyLock.try_lock()) std::this_thread::yield();
                          },
                          [] {
                            while (Orlendi::ApplyLock.unlockOrTakeRequest()) {
                            }
                          }};
  applyLock.on();
  Update();  // the apply phase of the hidden set
  applyLock.off();
  EXPECT_TRUE(WritesOf(Top).empty());
  for (int update = 0; update < 3; ++update) Update();
  EXPECT_EQ(WritesOf(Top), std::vector<double>{0.0});
}

// ---------------------------------------------------------------------------
// Fades against the waits and the guards.

struct FadeCase {
  Guard guard;
  bool writingAllowed;  // the guard holds the rules only: the fade moves on through it
};
void PrintTo(const FadeCase& row, std::ostream* out) { *out << row.guard.name; }

class FadeThroughAGuard : public MotionScene, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(FadeThroughAGuard, NeverRestsAtALevelNoRuleChoseNorJumps) {
  const FadeCase& row = GetParam();
  FadeOutUnderWay();
  row.guard.on(*this);
  for (int update = 0; update < 8; ++update) {
    const double before = Alpha(Top);
    Update();
    if (row.writingAllowed) {
      EXPECT_NEAR(before - Alpha(Top), 0.025, 1e-5) << "update " << update << " under the guard";
    } else {
      EXPECT_EQ(Alpha(Top), before) << "nothing may be written";
    }
  }
  row.guard.off(*this);
  for (int update = 0; update < 60 && Alpha(Top) != 0.0; ++update) Update();
  ExpectEvenStepsToZero();
}

INSTANTIATE_TEST_SUITE_P(Motion, FadeThroughAGuard,
                         ::testing::Values(FadeCase{SaveGrace, true}, FadeCase{StartUpWait, true},
                                           FadeCase{CreditsWait, true}, FadeCase{KeyLockBusy, true},
                                           FadeCase{StateLockBusy, true}, FadeCase{HudBlocked, false},
                                           FadeCase{HudSuspended, false}, FadeCase{HudNotReady, false},
                                           FadeCase{TakeoffMenu, false}, FadeCase{PlayBinkMenu, false}),
                         [](const auto& info) { return std::string(info.param.guard.name); });

// Leaving photo mode in the middle of a fade that photo mode froze: the update
// that hides writes the resting level and nothing of the fade before it,
// whether the game's menu tracking comes before or after the player update in
// the frame that photo mode closes.
struct CallOrder {
  const char* name;
  bool trackingFirst;
};
void PrintTo(const CallOrder& row, std::ostream* out) { *out << row.name; }

class LeavingPhotoMode : public MotionScene, public ::testing::WithParamInterface<CallOrder> {
 public:
  void Frame() {
    if (GetParam().trackingFirst) Orlendi::TrackMenuTransitions();
    Update();
    if (!GetParam().trackingFirst) Orlendi::TrackMenuTransitions();
  }
};

TEST_P(LeavingPhotoMode, MidFadeWritesOnlyTheRestingLevel) {
  LoadIni("[Global]\ntFadeIn=1000\n[TopCenterGroup]\nbShowAlways=1\nfHiddenOpacityPercent=20\n");
  SetAllAlphas(0.0);
  hud->movie().setNumber(OrlendiTest::AlphaPath(Top), 0.2f);
  for (int frame = 0; frame < 4; ++frame) Frame();  // rules, then fading in from 0.2
  ASSERT_GT(Alpha(Top), 0.2f);
  ASSERT_TRUE(Orlendi::AnyFadeRunning());
  ui->setOpen("PhotoModeMenu", true);
  Frame();
  Frame();
  ClearWrites();
  ui->setOpen("PhotoModeMenu", false);
  Frame();
  Frame();
  EXPECT_EQ(WritesOf(Top), std::vector<double>{0.2f});
  EXPECT_EQ(hud->movie().writes().size(), 1u) << "the other elements rest at 0 already";
  EXPECT_FALSE(Orlendi::AnyFadeRunning());
}

INSTANTIATE_TEST_SUITE_P(Motion, LeavingPhotoMode,
                         ::testing::Values(CallOrder{"MenuTrackingFirst", true},
                                           CallOrder{"PlayerUpdateFirst", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A hide-all menu opens on another game thread while a pass waits in one of
// its game calls, and the game blocks the HUD as the menu opens: the motion
// stage asks again before it writes and writes nothing into the blocked HUD;
// the hide is written whole once the HUD is free.
TEST_F(MotionScene, AHudBlockedDuringThePassIsAskedAgainBeforeTheWrite) {
  LoadIni("[Global]\ntFadeOut=1000\n");
  SetAllAlphas(1.0);
  Update();  // rules: all Hide; the next update applies them
  ClearWrites();
  ui->onOpenQuery("PhotoModeMenu", [this] {
    std::thread([this] {
      ui->setHudBlocked(true);
      ui->setOpen("InventoryMenu", true);
      Orlendi::TrackMenuTransitions();
    }).join();
  });
  Update();
  EXPECT_EQ(MovieWrites(), 0) << "written into the blocked HUD";
  EXPECT_TRUE(Orlendi::HideAtOncePending());
  ui->setHudBlocked(false);
  Update();
  for (std::size_t element = 0; element < Orlendi::HudMenuElementCount; ++element)
    EXPECT_EQ(WritesOf(element), std::vector<double>{0.0});
  EXPECT_FALSE(Orlendi::AnyFadeRunning());
}

// A pass that ends before it asks the menus (here in a save's grace) leaves
// them to the write's gate, whose questions are game calls too: the game
// suspends the HUD during one of them, and the HUD's own flags, asked after
// them, say so: nothing is written, and the fade goes on a step once it may.
TEST_F(MotionScene, TheGateAsksTheHudsFlagsAfterItsMenuQuestions) {
  FadeOutUnderWay();
  OrlendiTest::SaveLoad();
  ClearWrites();
  ui->onOpenQuery("PhotoModeMenu", [this] { ui->setHudSuspended(true); });
  Update();
  EXPECT_EQ(MovieWrites(), 0) << "written into the suspended HUD";
  ui->setHudSuspended(false);
  Update();
  EXPECT_NEAR(Alpha(Top), 0.875, 1e-6);
}

// HUDMenu closes under a hide-all menu and the hide waits for it; when it
// comes back after that menu has closed again, the hide is spent: an element
// the rules show is never written its resting level to fade back in.
TEST_F(MotionScene, AHideKeptForAClosedHudMenuIsSpentOnceItsMenuHasClosed) {
  LoadIni("[Global]\ntFadeIn=150\n[TopCenterGroup]\nbShowAlways=1\n");
  SetAllAlphas(0.0);
  hud->movie().setNumber(OrlendiTest::AlphaPath(Top), 1.0);
  Orlendi::TrackMenuTransitions();
  Update();
  Update();  // Top shown, the rest hidden: nothing to write
  ClearWrites();
  hud->setOpen(false);
  ui->setOpen("InventoryMenu", true);
  Orlendi::TrackMenuTransitions();
  for (int update = 0; update < 4; ++update) Update();
  ASSERT_TRUE(Orlendi::HideAtOncePending());
  ui->setOpen("InventoryMenu", false);
  hud->setOpen(true);
  for (int update = 0; update < 8; ++update) {
    Update();
    Orlendi::TrackMenuTransitions();
  }
  EXPECT_EQ(MovieWrites(), 0);
  EXPECT_FALSE(Orlendi::HideAtOncePending());
  EXPECT_EQ(Alpha(Top), 1.0);
}

// Combat ends part-way into a fade-in: the apply of the rules' Hide turns the
// fade down in its own update, and the way back takes its share of 1000 ms.
TEST_F(MotionScene, ATurnedFadeMovesOnItsTurnAndTakesItsShareOfTheTime) {
  LoadIni("[Global]\ntFadeIn=1000\ntFadeOut=1000\n[TopCenterGroup]\nbShowInCombat=1\n");
  SetAllAlphas(0.0);
  Standin::SetGameFlag(Orlendi::GameValue::InCombat, true);
  Update();  // rules: shown
  while (Alpha(Top) < 0.25) Update();
  if (Orlendi::AnyDecided()) Update();  // the next update is one of rules
  Standin::SetGameFlag(Orlendi::GameValue::InCombat, false);
  Update();  // rules: hidden; the fade moves on up meanwhile
  const double turnedAt = Alpha(Top);
  Update();  // the apply of the Hide
  EXPECT_NEAR(Alpha(Top), turnedAt - 0.025, 1e-5) << "down in the update that turns it";
  int updates = 1;
  while (Alpha(Top) > 0.0 && updates < 100) {
    Update();
    ++updates;
  }
  EXPECT_EQ(updates, static_cast<int>(std::ceil(turnedAt / 0.025 - 1e-6)));
}

// ---------------------------------------------------------------------------
// What a hide-all writes, and what it stops.

struct ButtonStop {
  const char* name;
  std::function<void(MotionScene&)> stop;
  double buttonAlphaAfter;  // -1: where the fade left it
};

void PrintTo(const ButtonStop& row, std::ostream* out) { *out << row.name; }

class ButtonFades : public MotionScene, public ::testing::WithParamInterface<ButtonStop> {};

TEST_P(ButtonFades, StopWithTheWholeHud) {
  LoadIni("[Global]\ntFadeIn=1000\n[SitWaitMenu]\nbShowButtonBar=1\nbShowButtonBackground=1\n");
  sitWait->setOpen(true);
  SetAllAlphas(0.0);
  for (int update = 0; update < 3; ++update) Update();  // rules, applied, a step more
  ASSERT_TRUE(Orlendi::fadeState.elements[ButtonBar].running);
  ASSERT_TRUE(Orlendi::fadeState.elements[ButtonBackground].running);
  const double reached = Alpha(ButtonBar);
  GetParam().stop(*this);
  EXPECT_FALSE(Orlendi::fadeState.elements[ButtonBar].running);
  EXPECT_FALSE(Orlendi::fadeState.elements[ButtonBackground].running);
  const double expected = GetParam().buttonAlphaAfter < 0 ? reached : GetParam().buttonAlphaAfter;
  EXPECT_EQ(Alpha(ButtonBar), expected);
  EXPECT_EQ(Alpha(ButtonBackground), expected);
}

INSTANTIATE_TEST_SUITE_P(Motion, ButtonFades,
                         ::testing::Values(ButtonStop{"ByAHideAllMenu",
                                                      [](MotionScene& s) {
                                                        s.ui->setOpen("InventoryMenu", true);
                                                        Orlendi::HandleMenuTransition(InventoryMenuIndex,
                                                                                      true);
                                                      },
                                                      0.0},
                                           ButtonStop{"ByTheHudMenuClosing",
                                                      [](MotionScene& s) {
                                                        s.hud->setOpen(false);
                                                        s.Update();
                                                      },
                                                      -1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A hide-all served on the tracking thread, without PassLock, writes the
// resting levels the last adoption published: never 0 first and the level on
// the next pass, a flicker.
TEST_F(MotionScene, AHideAllWritesTheRestingLevelsOfTheLastAdoption) {
  for (const float percent : {20.0f, 40.0f}) {
    SCOPED_TRACE(percent);
    LoadIni("[TopCenterGroup]\nfHiddenOpacityPercent=" + std::to_string(static_cast<int>(percent)) + "\n");
    SetAllAlphas(1.0);
    ClearWrites();
    ui->setOpen("InventoryMenu", true);
    Orlendi::HandleMenuTransition(InventoryMenuIndex, true);
    const double resting = percent / 100.0f;
    EXPECT_EQ(Alpha(Top), resting);
    EXPECT_EQ(Alpha(1), 0.0);
    for (int update = 0; update < 4; ++update) Update();
    EXPECT_EQ(WritesOf(Top), std::vector<double>{resting});
  }
}

// The apply phase took the set; the game, inside the motion stage's first
// query, delivers what writes the set anew. The taken set is stale then: not
// one of its alphas is written.
struct StaleCase {
  const char* name;
  std::function<void()> delivery;
};

void PrintTo(const StaleCase& row, std::ostream* out) { *out << row.name; }

class StaleSet : public MotionScene, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleSet, IsNotApplied) {
  LoadIni("[TopCenterGroup]\nbShowAlways=1\n");
  SetAllAlphas(0.0);
  Update();  // rules: the element shown
  ASSERT_EQ(Decisions()[Top], 1);
  ClearWrites();
  ui->onOpenQuery("HUDMenu", GetParam().delivery);
  Update();  // the apply phase
  EXPECT_TRUE(WritesOf(Top).empty());
  EXPECT_EQ(Alpha(Top), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Motion, StaleSet,
    ::testing::Values(StaleCase{"SaveLoad", [] { OrlendiTest::SaveLoad(); }},
                      StaleCase{"HideAllMenu",
                                [] { Orlendi::HandleMenuTransition(InventoryMenuIndex, true); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Hide-all requests from one thread against an alpha writer on another: each
// request is served, by the requester or by the holder before it lets go, so
// once both are quiet none is left.
TEST_F(MotionScene, NoHideRequestIsLeftOnceTheWritersAreQuiet) {
  LoadIni("[Global]\ntFadeIn=100\n");
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop) {
      Orlendi::UnderStateLock([] { Orlendi::MarkAllDecisions(VisibilityState::Show); });
      Orlendi::ApplyElementAlphas();
    }
  });
  ui->setOpen("InventoryMenu", true);
  for (int request = 0; request < 20000; ++request)
    Orlendi::RequestHideAtOnce(Orlendi::HideReason::HideAllMenu, true);
  stop = true;
  writer.join();
  EXPECT_FALSE(Orlendi::HideAtOncePending());
}

}  // namespace
