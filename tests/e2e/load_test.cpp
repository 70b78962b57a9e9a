// The built plugin played from several game threads at once, with its key
// thread running free: nothing may deadlock, crash, leak or write a value it
// never decides.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "standin/events.h"
#include "standin/fixed_strings.h"
#include "standin/game.h"
#include "standin/game_calls.h"
#include "standin/platform.h"
#include "standin/player.h"
#include "standin/ui.h"

namespace {

// Real time, slept through by the main thread; the virtual clock that the game threads push
// forward has no bearing on it.
constexpr auto PlayTime = std::chrono::milliseconds(1500);
// Counted from the moment the threads are told to stop, so it covers only the wait for each one's
// current step to return.
constexpr auto DeadlockLimit = std::chrono::seconds(30);

// Round n writes entry n % 3 to one file and (n + 1) % 3 to the other, so the two never get the
// same entry: round 2 writes entries 2 and 0.
const char* const IniVariants[] = {
    "[Global]\niHUDToggle=0x24\nePlayerWeaponUsageKeys=0x01,0x52\n"
    "[TopCenterGroup]\nbShowInCombat=1\n[RightMeters]\nfShowBelowHealthPercent=60\nsShowWhileMenuOpen="
    "ScopeMenu\n"
    "[SitWaitMenu]\nbShowButtonBar=1\n",
    "[Global]\niHUDToggle=0x2D\niVehicleAimKeyDown=0x02\n"
    "[TopCenterGroup]\nbShowAlways=1\n[CenterGroup]\nbShowWhileWeaponDrawn=1\neShowInGunState=1,2,3\n",
    "",
};

// Exact comparison is right here, since 0.0 and 1.0 have exact binary forms. A value part of the
// way through a fade, or NaN, counts as undecided.
bool IsDecidedAlpha(double value) { return value == 0.0 || value == 1.0; }

TEST(Load, ManyGameThreadsAndTheKeyThreadAtOnce) {
  // Both ini files and the managed alphas must be in place before start(), so that the plugin
  // meets them from its first read.
  Standin::GameSetup setup;
  setup.pluginDll = ORLENDI_DLL_PATH;
  Standin::StandinGame game(setup);
  game.writeIni("Orlendi", IniVariants[0]);
  game.writeIni("OrlendiCustom", IniVariants[1]);
  // Some alphas as managed values, so every read and write has a reference to give back.
  game.hudMenu().movie().setManagedNumber(Standin::HudMenuAlphaPaths[0], 1.0);
  game.hudMenu().movie().setManagedNumber(Standin::HudMenuAlphaPaths[4], 1.0);
  game.sitWaitMenu().movie().setManagedNumber(Standin::SitWaitAlphaPaths[1], 1.0);
  game.ui().setDetailedLog(false);
  Standin::SetPlayerQueryLogKept(false);
  ASSERT_TRUE(game.start()) << game.lastError();
  Standin::ReleaseKeyPollGate();
  // A save load followed by the hold-off's end brings the plugin to where its rules apply before
  // the threads begin.
  game.saveLoad();
  game.advancePastHoldOff();

  // These four are shared by reference with every thread, so they are atomic and must outlive the
  // join below.
  std::atomic<bool> stop{false};
  std::atomic<int> finished{0};
  std::atomic<int> badAlphas{0};
  std::atomic<long> rounds{0};
  std::vector<std::thread> threads;
  // The step is copied into the thread because play's parameter is gone once play returns.
  // finished rises only after the loop has ended, so a thread stuck inside its step is never
  // counted.
  auto play = [&](std::function<void(int round)> step) {
    threads.emplace_back([&, step] {
      for (int round = 0; !stop.load(); ++round) {
        step(round);
        rounds.fetch_add(1);
      }
      finished.fetch_add(1);
    });
  };

  // Virtual time moves only 13 ms per update, but this loop never sleeps, so updates come as fast
  // as the thread can run.
  play([&](int) {
    Standin::AdvanceClockMs(13);
    Standin::SendPlayerUpdate();
  });
  // Settings change under the running plugin and a save load follows at once. PauseMenu opens at
  // round 0, closes at 7 and opens again at 14.
  play([&](int round) {
    game.writeIni("Orlendi", IniVariants[round % 3]);
    game.writeIni("OrlendiCustom", IniVariants[(round + 1) % 3]);
    Standin::SendSaveLoad();
    if (round % 7 == 0) game.ui().setOpen("PauseMenu", round % 14 == 0);
    Sleep(2);
  });
  play([&](int round) {
    Standin::SendGameReset(static_cast<std::uint8_t>(round % 3));
    Sleep(3);
  });
  // Rounds 0 to 7 open the eight menus in turn and rounds 8 to 15 close them. The HUD is not ready
  // from round 0, ready from 50 and not ready again from 100; the UI is absent from round 0 and
  // back from 90. The differing periods make these states overlap in many ways.
  play([&](int round) {
    static const char* const menus[] = {"InventoryMenu", "PhotoModeMenu", "EndGameCreditsMenu",
                                        "CursorMenu",    "ScopeMenu",     "SitWaitMenu",
                                        "DataMenu",      "TakeoffMenu"};
    game.ui().setOpen(menus[round % 8], (round / 8) % 2 == 0);
    if (round % 50 == 0) game.ui().setHudReady(round % 100 != 0);
    if (round % 90 == 0) game.ui().setPresent(round % 180 != 0);
    game.menuTrackingCall(nullptr, static_cast<std::uint64_t>(round), 0xAB);
  });
  // The vehicle lives on this round's stack, so its bytes are valid only during the call. Both
  // call sites take turns, and each third round passes null.
  play([&](int round) {
    Standin::VehicleObject vehicle;
    vehicle.setBoost(static_cast<float>(round % 101));
    Standin::SetGameFlag(Orlendi::GameValue::InLandVehicle, round % 5 == 0);
    game.vehicleBoostCall(1 + round % 2, round % 3 == 0 ? nullptr : vehicle.bytes);
  });
  // The keys are the two toggle keys and one weapon key of the ini variants. Health runs from 0 to
  // 99 and so crosses the threshold of 60 in the first variant.
  play([&](int round) {
    Standin::SetKeyDown(0x24, round % 4 < 2);
    Standin::SetKeyDown(0x2D, round % 6 < 3);
    Standin::SetKeyDown(0x01, round % 3 == 0);
    Standin::SetGameFlag(Orlendi::GameValue::InCombat, round % 10 < 5);
    Standin::SetGameFlag(Orlendi::GameValue::WeaponDrawn, round % 8 < 4);
    Standin::SetGameValue(Orlendi::GameValue::Health, static_cast<float>(round % 100));
    Sleep(1);
  });
  // Reads race with the writers on purpose; misses are counted here and judged once after the
  // join.
  play([&](int) {
    for (std::size_t element = 0; element < Orlendi::HudElementCount; ++element) {
      const double alpha = game.alpha(static_cast<Orlendi::HudElement>(element));
      if (!IsDecidedAlpha(alpha)) badAlphas.fetch_add(1);
    }
  });

  std::this_thread::sleep_for(PlayTime);
  stop = true;
  const auto deadline = std::chrono::steady_clock::now() + DeadlockLimit;
  // The steady clock of this process is virtual only inside the plugin's
  // imports; here it is the real one.
  while (finished.load() < static_cast<int>(threads.size()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Joining a stuck thread would never return, and leaving the test would destroy objects the
  // threads still use, so the whole process ends with code 3. The flush comes first because
  // TerminateProcess runs no stream cleanup.
  if (finished.load() < static_cast<int>(threads.size())) {
    std::fprintf(stderr, "deadlock: %d of %zu game threads still running\n", finished.load(), threads.size());
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  // A std::thread destroyed while still joinable would end the process, and the checks below need
  // the game threads finished.
  for (std::thread& thread : threads) thread.join();

  // A lower bound, so that the zero counts below cannot pass merely because hardly anything ran.
  EXPECT_GT(rounds.load(), 100);
  EXPECT_EQ(badAlphas.load(), 0);
  EXPECT_GT(Standin::KeyPollSleeps(), 1);
  EXPECT_EQ(Standin::LiveFixedStrings(), 0);
  EXPECT_EQ(Standin::BadFixedStringReleases(), 0);
  EXPECT_EQ(Standin::OutstandingManagedReferences(), 0);
  EXPECT_EQ(Standin::BadManagedReleases(), 0);
  // Without at least one release, the balanced reference count above would also hold for a run
  // that never met a managed value.
  EXPECT_GT(Standin::ManagedReleases(), 0);
  EXPECT_TRUE(Standin::MessageBoxes().empty());
  EXPECT_TRUE(Standin::Terminations().empty());
  // The write log also shows values that were overwritten before the reading thread could see
  // them.
  for (const Standin::VariableWrite& write : game.hudMenu().movie().writes()) {
    EXPECT_TRUE(IsDecidedAlpha(write.number)) << write.path << " " << write.number;
    EXPECT_EQ(write.setMode, 1u);
  }
  for (std::size_t element = 0; element < Orlendi::HudElementCount; ++element) {
    EXPECT_TRUE(IsDecidedAlpha(game.alpha(static_cast<Orlendi::HudElement>(element)))) << element;
  }
}

}  // namespace
