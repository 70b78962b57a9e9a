// The game's own locks against the plugin's. The game takes a lock of its own
// around its UI and actor queries, and its threads may hold that lock while
// they call into the plugin: through the hooked menu-tracking site, or while
// they deliver a save/load or reset event. An evaluation or a menu-tracking
// pass that is waiting for the game's lock inside such a query must hold
// nothing those calls wait for.
#include "standin/game_lock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hooks/menu_tracking.h"
#include "host/addresses.h"
#include "host/host_module.h"
#include "hud/element_alpha.h"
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

// The game call a first game thread makes, and in which it waits for the
// game's lock inside its first menu query. ApplyingPlayerUpdate: the update
// after the rules, waiting in its query of "HUDMenu", which it makes holding
// ApplyLock.
enum class FirstCall { PlayerUpdate, MenuTracking, ApplyingPlayerUpdate };

struct GameLockCase {
  const char* name;
  FirstCall first;
  // What a second game thread does while it holds the game's lock.
  std::function<void(class GameLockTest&)> delivery;
  // What holds once both threads are through and the game plays on.
  std::function<void(class GameLockTest&)> outcome;
};

void PrintTo(const GameLockCase& row, std::ostream* out) { *out << row.name; }

class GameLockTest : public VisibilityScene, public ::testing::WithParamInterface<GameLockCase> {
 protected:
  void SetUp() override {
    VisibilityScene::SetUp();
    Standin::InstallGameCalls();
    ASSERT_TRUE(Orlendi::CreateTrampoline());
    ASSERT_EQ(Orlendi::InstallCallHook(Orlendi::HostAddress(Orlendi::HostOffset::MenuTrackingSite),
                                       reinterpret_cast<std::uintptr_t>(&Orlendi::TrackMenusThenCallGame),
                                       Orlendi::savedMenuTrackingTarget)
                  .code,
              Orlendi::HookInstallCode::Installed);
    LoadIni("[TopCenterGroup]\nbShowAlways=1\n");
    TrackMenus();  // the menus as they stand
    Standin::EnableGameLock(true);
  }
  void TearDown() override { Standin::EnableGameLock(false); }

 public:
  static std::uint64_t TrackMenus() { return Standin::CallMenuTrackingSite(nullptr, 0, 0); }

  // A first game thread makes `first` (a player update evaluates, or a menu-
  // tracking pass runs); it stops inside its first menu query, waiting for the
  // game's lock, which a second game thread holds while it makes `delivery`.
  // Both must get through.
  void CallAgainst(FirstCall first, const std::function<void(GameLockTest&)>& delivery) {
    if (first == FirstCall::ApplyingPlayerUpdate) {
      Standin::EnableGameLock(false);
      PlayerUpdate();  // the rules: decisions pending
      Standin::AdvanceClockMs(25);
      Standin::EnableGameLock(true);
      Standin::LimitGameLockToMenu("HUDMenu");
    }
    std::atomic<bool> holding{false};
    std::atomic<bool> delivered{false};
    std::atomic<bool> firstDone{false};
    std::thread game([&] {
      Standin::LockGameLock();
      holding = true;
      while (Standin::GameLockWaiters() == 0) Sleep(1);
      delivery(*this);
      delivered = true;
      Standin::UnlockGameLock();
    });
    if (!Within(5000, [&] { return holding.load(); })) Hang("the game thread did not take its lock");
    std::thread firstThread([&] {
      if (first == FirstCall::MenuTracking) {
        TrackMenus();
      } else {
        PlayerUpdate();
      }
      firstDone = true;
    });
    if (!Within(5000, [&] { return delivered.load(); })) {
      Hang(first == FirstCall::MenuTracking
               ? "the delivery made under the game's lock waited for the tracking pass"
               : "the delivery made under the game's lock waited for the evaluation");
    }
    if (!Within(5000, [&] { return firstDone.load(); })) Hang("the first call never got the game's lock");
    game.join();
    firstThread.join();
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
  using VisibilityScene::SetAllAlphas;

  // What the delivery's own call returned to the game, and the game's own
  // function behind the site, called on the way.
  std::uint64_t second = 0xFFFFFFFF;
  bool secondReturned = false;
  int secondGameCalls = -1;
};

TEST_P(GameLockTest, ADeliveryUnderTheGamesLockDuringAPassCompletes) {
  const GameLockCase& row = GetParam();
  CallAgainst(row.first, row.delivery);
  row.outcome(*this);
}

std::vector<GameLockCase> Cases() {
  return {
      {"MenuTrackingWithAHideAllMenuOpening", FirstCall::PlayerUpdate,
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
      {"SaveLoad", FirstCall::PlayerUpdate,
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
      {"GameReset", FirstCall::PlayerUpdate,
       [](GameLockTest& test) {
         test.WriteDefaultIni("[RightMeters]\nbShowAlways=1\n");
         GameReset();
       },
       [](GameLockTest& test) {
         EXPECT_TRUE(Orlendi::evaluationState.resetPending);
         test.PlayOn(1);  // the reset's reload
         EXPECT_FALSE(Orlendi::evaluationState.resetPending);
         AdoptAsAPassDoes();
         EXPECT_TRUE(Orlendi::elementSettings[2].bShowAlways);
         EXPECT_FALSE(Orlendi::elementSettings[0].bShowAlways);
         test.PlayOn(2);
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::RightMeters), 1.0);
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::TopCenterGroup), 0.0);
       }},
      // The hide-all request finds ApplyLock held by the apply under way: it
      // leaves the request and returns; the holder serves it before it lets go.
      {"AHideAllMenuOpeningDuringTheApply", FirstCall::ApplyingPlayerUpdate,
       [](GameLockTest& test) {
         test.OpenMenu("InventoryMenu");
         GameLockTest::TrackMenus();
       },
       [](GameLockTest& test) {
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::TopCenterGroup), 0.0) << "the apply's Show is stale";
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::RightMeters), 0.0);
         EXPECT_FALSE(Orlendi::HideAtOncePending());
       }},
      // A second pass skips the update the running one owns, and returns.
      {"ASecondPlayerUpdate", FirstCall::PlayerUpdate,
       [](GameLockTest& test) {
         test.second = PlayerUpdate();
         test.secondReturned = true;
       },
       [](GameLockTest& test) {
         EXPECT_TRUE(test.secondReturned);
         EXPECT_EQ(test.second, 0u);
         // The first pass decided alone: its rules' outcome, not disturbed.
         EXPECT_EQ(GameLockTest::Pending(), ShownOnly(Bit(Orlendi::HudElement::TopCenterGroup)));
         test.PlayOn(1);  // applied
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::TopCenterGroup), 1.0);
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::RightMeters), 0.0);
       }},
      // The running pass sees the menu the second call found busy: that call
      // only calls through to the game.
      {"ASecondMenuTrackingPass", FirstCall::MenuTracking,
       [](GameLockTest& test) {
         test.OpenMenu("InventoryMenu");
         const int gameCalls = Standin::MenuTrackingCalls();
         Standin::SetMenuTrackingResult(0x5A5A);
         test.second = GameLockTest::TrackMenus();
         test.secondReturned = true;
         test.secondGameCalls = Standin::MenuTrackingCalls() - gameCalls;
       },
       [](GameLockTest& test) {
         EXPECT_TRUE(test.secondReturned);
         EXPECT_EQ(test.secondGameCalls, 1);
         EXPECT_EQ(test.second, 0x5A5Au);
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::TopCenterGroup), 0.0);
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::RightMeters), 0.0);
         // Seen open once: the next pass hides nothing again.
         test.SetAllAlphas(1.0);
         GameLockTest::TrackMenus();
         EXPECT_EQ(test.HudAlpha(Orlendi::HudElement::TopCenterGroup), 1.0);
       }},
  };
}

INSTANTIATE_TEST_SUITE_P(GameLock, GameLockTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
