// The built Orlendi.dll's motion in the stand-in game: an at-once hide waits
// out what keeps the HUD from being written and is never faded; a fade moves
// on through the waits that hold the rules and stands still, then goes on,
// where nothing may be written.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "standin/game.h"
#include "standin/ui.h"

namespace {

using Orlendi::HudElement;

constexpr const char* TopCenter = "root1.TopCenterGroup_mc.alpha";

Standin::GameSetup WithBuiltPlugin() {
  Standin::GameSetup setup;
  setup.pluginDll = ORLENDI_DLL_PATH;
  return setup;
}

struct MotionCase {
  const char* name;
  // An at-once hide asked for before the guard (leaving photo mode, or a
  // hide-all menu opening under it); otherwise a fade-out of 1000 ms under way.
  enum class Start { LeavePhotoMode, HideAllMenuUnderTheGuard, FadeOut } start;
  std::function<void(Standin::StandinGame&)> guardOn, guardOff;
  bool writesUnderTheGuard = false;  // the guard holds the rules only
};
void PrintTo(const MotionCase& row, std::ostream* out) { *out << row.name; }

class MotionEndToEnd : public ::testing::TestWithParam<MotionCase> {
 protected:
  Standin::StandinGame game{WithBuiltPlugin()};

  std::vector<double> topWrites() {
    std::vector<double> values;
    for (const auto& write : game.hudMenu().movie().writes()) {
      if (write.path == TopCenter) values.push_back(write.number);
    }
    return values;
  }
};

TEST_P(MotionEndToEnd, NoHideIsFadedAndNoFadeRestsOrJumps) {
  const MotionCase& row = GetParam();
  game.writeIni("Orlendi", "[Global]\ntFadeOut=1000\n");
  ASSERT_TRUE(game.start()) << game.lastError();
  game.saveLoad();
  game.advancePastHoldOff();
  game.menuTrackingCall();  // the first pass sees "HUDMenu" open
  game.hudMenu().movie().clearLog();

  switch (row.start) {
    case MotionCase::Start::LeavePhotoMode:
      game.openMenu("PhotoModeMenu");
      game.closeMenu("PhotoModeMenu");
      row.guardOn(game);
      break;
    case MotionCase::Start::HideAllMenuUnderTheGuard:
      row.guardOn(game);
      game.openMenu("InventoryMenu");
      break;
    case MotionCase::Start::FadeOut:
      game.playerUpdates(5);  // rules: all Hide; then four steps: 0.9
      ASSERT_NEAR(game.alpha(HudElement::TopCenterGroup), 0.9, 1e-6);
      row.guardOn(game);
      break;
  }
  for (int update = 0; update < 8; ++update) {
    const double before = game.alpha(HudElement::TopCenterGroup);
    game.playerUpdates(1);
    if (row.start == MotionCase::Start::FadeOut) {
      if (row.writesUnderTheGuard) {
        EXPECT_NEAR(before - game.alpha(HudElement::TopCenterGroup), 0.025, 1e-5) << "update " << update;
      } else {
        EXPECT_EQ(game.alpha(HudElement::TopCenterGroup), before) << "update " << update;
      }
    }
  }
  row.guardOff(game);
  game.playerUpdates(60);

  const std::vector<double> writes = topWrites();
  if (row.start != MotionCase::Start::FadeOut) {
    EXPECT_EQ(writes, std::vector<double>{0.0}) << "hidden at once, never by a fade";
    return;
  }
  // One step of 25 of 1000 ms after another, from 1.0 down to 0 exactly.
  ASSERT_EQ(writes.size(), 40u);
  double previous = 1.0;
  for (std::size_t at = 0; at < writes.size(); ++at) {
    EXPECT_NEAR(previous - writes[at], 0.025, 1e-5) << "write " << at;
    previous = writes[at];
  }
  EXPECT_EQ(writes.back(), 0.0);
}

const auto Blocked = [](Standin::StandinGame& game) { game.ui().setHudBlocked(true); };
const auto Unblocked = [](Standin::StandinGame& game) { game.ui().setHudBlocked(false); };
const auto Nothing = [](Standin::StandinGame&) {};

INSTANTIATE_TEST_SUITE_P(
    Motion, MotionEndToEnd,
    ::testing::Values(
        MotionCase{"LeavingPhotoModeThenABlockedHud", MotionCase::Start::LeavePhotoMode, Blocked, Unblocked},
        MotionCase{"LeavingPhotoModeThenASave", MotionCase::Start::LeavePhotoMode,
                   [](Standin::StandinGame& game) { game.saveLoad(); }, Nothing},
        MotionCase{"AHideAllMenuWhileTheHudIsBlocked", MotionCase::Start::HideAllMenuUnderTheGuard, Blocked,
                   Unblocked},
        MotionCase{"AHideAllMenuWhileATakeOffRuns", MotionCase::Start::HideAllMenuUnderTheGuard,
                   [](Standin::StandinGame& game) {
                     game.openMenu("TakeoffMenu");
                     game.ui().setHudSuspended(true);
                   },
                   [](Standin::StandinGame& game) {
                     game.ui().setHudSuspended(false);
                     game.closeMenu("TakeoffMenu");
                   }},
        MotionCase{"AFadeThroughASavesGrace", MotionCase::Start::FadeOut,
                   [](Standin::StandinGame& game) { game.saveLoad(); }, Nothing, true},
        MotionCase{"AFadeThroughTheWaitAfterTheCredits", MotionCase::Start::FadeOut,
                   [](Standin::StandinGame& game) {
                     game.openMenu("EndGameCreditsMenu");
                     game.closeMenu("EndGameCreditsMenu");
                   },
                   Nothing, true},
        MotionCase{"AFadeUnderABlockedHud", MotionCase::Start::FadeOut, Blocked, Unblocked, false},
        MotionCase{"AFadeUnderAVideo", MotionCase::Start::FadeOut,
                   [](Standin::StandinGame& game) { game.openMenu("PlayBinkMenu"); },
                   [](Standin::StandinGame& game) { game.closeMenu("PlayBinkMenu"); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
