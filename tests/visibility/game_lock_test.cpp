// The game's own locks against the plugin's. The game takes a lock of its own
// around its UI and actor queries, and its threads may hold that lock while
// they call into the plugin: through the hooked menu-tracking site, or while
// they deliver a save/load or reset event. An evaluation that is waiting for
// the game's lock inside such a query must hold nothing those calls wait for.
#include "standin/game_lock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hooks/menu_tracking.h"
#include "host/addresses.h"
#include "host/host_module.h"
#include "patching/branch_trampoline.h"
#include "patching/hook_install.h"
#include "standin/game_calls.h"
#include "visibility/event_sinks.h"
#include "visibility_scene.h"

namespace {

using namespace OrlendiTest;
using Orlendi::VisibilityState;

// Waits in real time (the steady clock is the stand-in's virtual one).
bool Within(int ms, const std::function<bool()>& done) {
  for (int waited = 0; !done() && waited < ms; waited += 5) Sleep(5);
  return done();
}

// A hang cannot be cleaned up: the threads wait for each other for good.
[[noreturn]] void Hang(const char* what) {
  std::fprintf(stderr, "hang: %s\n", what);
  std::fflush(stderr);
  std::_Exit(3);
}

struct GameLockCase {
  const char* name;
  // What a second game thread does while it holds the game's lock.
  std::function<void(class GameLockTest&)> delivery;
  // What holds once both threads are through and the game plays on.
  std::function<void(class GameLockTest&)> outcome;
};

class GameLockTest : public VisibilityScene, public ::testing::WithParamInterface<GameLockCase> {
 protected:
  void SetUp() override {
    VisibilityScene::SetUp();
    Standin::InstallGameCalls();
    ASSERT_TRUE(Orlendi::CreateTrampoline());
    ASSERT_EQ(
        Orlendi::InstallCallHook(Orlendi::HostAddress(Orlendi::HostOffset::MenuTrackingSite),
                                 reinterpret_cast<std::uintptr_t>(&Orlendi::Updater::External::NativeFunc01),
                                 Orlendi::savedMenuTrackingTarget)
            .code,
        Orlendi::HookInstallCode::Installed);
    LoadIni("[TopCenterGroup]\nbShowAlways=1\n");
    TrackMenus();  // the menus as they stand
    Standin::EnableGameLock(true);
  }
  void TearDown() override { Standin::EnableGameLock(false); }

 public:
  static void TrackMenus() { Standin::CallMenuTrackingSite(nullptr, 0, 0); }

  // The player-update thread evaluates; it stops inside its first menu query,
  // waiting for the game's lock, which a second game thread holds while it
  // makes `delivery`. Both must get through.
  void EvaluateAgainst(const std::function<void(GameLockTest&)>& delivery) {
    std::atomic<bool> holding{false};
    std::atomic<bool> delivered{false};
    std::atomic<bool> evaluated{false};
    std::thread game([&] {
      Standin::LockGameLock();
      holding = true;
      while (Standin::GameLockWaiters() == 0) Sleep(1);
      delivery(*this);
      delivered = true;
      Standin::UnlockGameLock();
    });
    if (!Within(5000, [&] { return holding.load(); })) Hang("the game thread did not take its lock");
    std::thread player([&] {
      PlayerUpdate();
      evaluated = true;
    });
    if (!Within(5000, [&] { return delivered.load(); })) {
      Hang("the delivery made under the game's lock waited for the evaluation");
    }
    if (!Within(5000, [&] { return evaluated.load(); })) Hang("the evaluation never got the game's lock");
    game.join();
    player.join();
  }
  // The game plays on: past the grace of a save, one update after another.
  void PlayOn(int updates) {
    for (int update = 0; update < updates; ++update) {
      Standin::AdvanceClockMs(600);
      PlayerUpdate();
    }
  }
  double HudAlpha(Orlendi::HudElement element) { return Alpha(static_cast<std::size_t>(element)); }
  void OpenMenu(const char* name) { ui->setOpen(name, true); }
  static DecisionValues Pending() { return Decisions(); }
  void WriteDefaultIni(std::string_view text) { folder.WriteIni("Orlendi", text); }
};

TEST_P(GameLockTest, ADeliveryUnderTheGamesLockDuringAnEvaluationCompletes) {
  const GameLockCase& row = GetParam();
  EvaluateAgainst(row.delivery);
  row.outcome(*this);
}

std::vector<GameLockCase> Cases() {
  return {
      {"MenuTrackingWithAHideAllMenuOpening",
       [](GameLockTest& test) {
         test.OpenMenu("InventoryMenu");
         GameLockTest::TrackMenus();
       },
       [](GameLockTest& test) {
         // Hidden at once, and the evaluation that was under way does not undo
         // it: as if the menu had opened first, the pass found the hidden set
         // pending and applied it (nothing changed) instead of its rules' Show.
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::TopCenterGroup), 0.0);
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::RightMeters), 0.0);
         EXPECT_EQ(GameLockTest::Pending(), AllDecisions(-1));
         test.PlayOn(1);  // the rules again: stored, not yet applied
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::TopCenterGroup), 0.0);
       }},
      {"SaveLoad",
       [](GameLockTest& test) {
         // The save/load reads the new settings while the evaluation is held up.
         test.WriteDefaultIni("[RightMeters]\nbShowAlways=1\n");
         SaveLoad();
       },
       [](GameLockTest& test) {
         EXPECT_EQ(GameLockTest::Pending(), AllDecisions(-1));  // what the save discarded stays discarded
         test.PlayOn(2);                                        // rules, then apply, with the new settings
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::RightMeters), 1.0);
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::TopCenterGroup), 0.0);
       }},
      {"GameReset",
       [](GameLockTest& test) {
         test.WriteDefaultIni("[RightMeters]\nbShowAlways=1\n");
         GameReset();
       },
       [](GameLockTest& test) {
         EXPECT_TRUE(Orlendi::evaluationState.resetPending);
         test.PlayOn(1);  // the reset's reload
         EXPECT_FALSE(Orlendi::evaluationState.resetPending);
         EXPECT_TRUE(Orlendi::elementSettings[2].bShowAlways);
         EXPECT_FALSE(Orlendi::elementSettings[0].bShowAlways);
         test.PlayOn(2);
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::RightMeters), 1.0);
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::TopCenterGroup), 0.0);
       }},
  };
}

INSTANTIATE_TEST_SUITE_P(GameLock, GameLockTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
