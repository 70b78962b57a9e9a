#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "config/menu_name_table.h"
#include "hooks/menu_tracking.h"
#include "hooks/vehicle_boost.h"
#include "host/addresses.h"
#include "host/host_module.h"
#include "patching/branch_trampoline.h"
#include "patching/hook_install.h"
#include "report/error_report.h"
#include "standin/contention.h"
#include "standin/fixed_strings.h"
#include "standin/forms.h"
#include "standin/game_calls.h"
#include "standin/image.h"
#include "standin/platform.h"
#include "standin/ui.h"
#include "state/evaluation_state.h"
#include "state/locks.h"

namespace {

using Orlendi::VisibilityState;
constexpr std::uintptr_t FirstBoostSite = Orlendi::HostOffset::VehicleBoostFirstSite;
constexpr std::uintptr_t SecondBoostSite = Orlendi::HostOffset::VehicleBoostSecondSite;

constexpr std::int64_t Ms = 1'000'000;

// The menus that hide everything the moment they open.
const char* const HideAllMenus[] = {"BSMissionMenu", "DataMenu",   "GalaxyStarMapMenu", "InventoryMenu",
                                    "PauseMenu",     "PowersMenu", "ShipCrewMenu",      "SkillsMenu"};

// Each test gets a fresh setup, but the plugin's state and saved targets are globals, so a test
// that bends one of them has to put it back itself.
class HookedFunctions : public ::testing::Test {
 protected:
  // The host image comes first because the hook sites are addresses inside it. A fatal failure in
  // here keeps the test body from running.
  void SetUp() override {
    Standin::InstallHostImage();
    Standin::AttachPlatform(GetModuleHandleA(nullptr));
    Standin::InstallFixedStrings();
    ui_ = &Standin::InstallUi();
    Standin::StandardHud standard = Standin::AddStandardHud(*ui_);
    hud_ = &standard.hud;
    sitWait_ = &standard.sitWait;
    Standin::InstallForms();
    Standin::LoadGameForms();
    Standin::LoadPluginDataFile();
    Standin::InstallGameCalls();
    // The replacements call on to the game through these saved targets. The menu tracking site is
    // not patched here: tests call its replacement directly.
    Orlendi::savedMenuTrackingTarget = Standin::MenuTrackingTriggerAddress();
    Orlendi::savedVehicleBoostTarget = Standin::VehicleBoostSourceAddress();
    // The vehicle-boost sites hooked as start-up hooks them.
    ASSERT_TRUE(Orlendi::CreateTrampoline());
    // Both sites lead to the same replacement and the same original target, so either one can be
    // used to enter it.
    for (const std::uintptr_t site : {FirstBoostSite, SecondBoostSite}) {
      ASSERT_EQ(Orlendi::InstallCallHook(Orlendi::HostAddress(site),
                                         reinterpret_cast<std::uintptr_t>(&Orlendi::CaptureVehicleBoost),
                                         Orlendi::savedVehicleBoostTarget)
                    .code,
                Orlendi::HookInstallCode::Installed);
    }
  }

  // One game call of MenuTrackingTrigger through the replacement.
  std::uint64_t track() { return Orlendi::TrackMenusThenCallGame(nullptr, 0, 0); }

  // Each decision is loaded on its own, so this is no snapshot; it is exact only while no other
  // thread is changing decisions.
  static bool allDecisions(VisibilityState state) {
    for (const auto& decision : Orlendi::evaluationState.decisions) {
      if (decision.load() != state) return false;
    }
    return true;
  }
  double hudAlpha(std::size_t element) const {
    return hud_->movie().number(Standin::HudMenuAlphaPaths[element]).value();
  }
  // Covers the HUD menu's elements only, not those of the sit-wait menu. The comparison is exact,
  // so an alpha part of the way through a fade matches neither 0.0 nor 1.0.
  bool hudAllAlpha(double value) const {
    for (std::size_t element = 0; element < Orlendi::HudMenuElementCount; ++element) {
      if (hudAlpha(element) != value) return false;
    }
    return true;
  }

  Standin::Ui* ui_ = nullptr;
  Standin::Menu* hud_ = nullptr;
  Standin::Menu* sitWait_ = nullptr;
};

// The checks inside the callback fix the order: hiding is done and MenuTrackLock is free before
// the game's function runs. Holding the lock across that call could block a pass started from
// within it.
TEST_F(HookedFunctions, MenuTrackingCallsTheGameLastWithItsArgumentsAndReturnsItsResult) {
  int marker = 0;
  Standin::SetMenuTrackingResult(0xFEDC'BA98'7654'3210ull);
  ui_->setOpen("InventoryMenu", true);
  bool hiddenBeforeTheGameRan = false;
  bool trackLockFree = false;
  // The callback refers to locals of this test, so it is removed again before they go out of
  // scope.
  Standin::OnMenuTrackingTrigger([&] {
    hiddenBeforeTheGameRan = hudAllAlpha(0.0);
    trackLockFree = Orlendi::MenuTrackLock.try_lock();
    if (trackLockFree) Orlendi::MenuTrackLock.unlock();
  });

  // The game leaves junk above the byte it passes third.
  using WideCall = std::uint64_t (*)(void*, std::uint64_t, std::uint64_t);
  // The function is called through a type with a full 64-bit third argument, so that the upper
  // bits really arrive filled with junk. Only the low byte, 0x5D, has a meaning and is compared
  // below.
  const auto call = reinterpret_cast<WideCall>(reinterpret_cast<void*>(&Orlendi::TrackMenusThenCallGame));
  const std::uint64_t result = call(&marker, 0x1122'3344'5566'7788ull, 0xABAB'ABAB'ABAB'AB5Dull);
  Standin::OnMenuTrackingTrigger(nullptr);

  // The result uses all 64 bits: cut to 32 it would come back as 0x76543210 and fail here.
  EXPECT_EQ(result, 0xFEDC'BA98'7654'3210ull);
  ASSERT_EQ(Standin::MenuTrackingCalls(), 1);
  const Standin::MenuTrackingCall received = Standin::LastMenuTrackingCall();
  EXPECT_EQ(received.first, &marker);
  EXPECT_EQ(received.second, 0x1122'3344'5566'7788ull);
  EXPECT_EQ(received.third & 0xFF, 0x5Du);
  EXPECT_TRUE(hiddenBeforeTheGameRan);
  EXPECT_TRUE(trackLockFree);
}

TEST_F(HookedFunctions, EveryMenuOfTheTableIsAskedOncePerPassAndNoFixedStringIsKept) {
  track();
  EXPECT_EQ(ui_->openQueryCount(), static_cast<int>(Orlendi::MenuNameTable.size()));
  std::vector<std::string> expected;
  for (const auto& entry : Orlendi::MenuNameTable) expected.push_back(entry.first);
  // Comparing the whole list checks order as well as number, so a menu asked twice in place of
  // another would show up.
  EXPECT_EQ(ui_->openQueries(), expected);
  EXPECT_EQ(Standin::LiveFixedStrings(), 0);
  EXPECT_EQ(Standin::BadFixedStringReleases(), 0);
}

// While the HUD is not ready a pass asks about no menu, so the list of open menus stays as it was.
// That is why the inventory, opened meanwhile, still counts as newly opened later.
TEST_F(HookedFunctions, HudNotReadyOnlyCallsThroughAndKeepsWhatItSaw) {
  track();  // HUDMenu seen open
  ui_->setHudReady(false);
  ui_->clearLog();
  ui_->setOpen("InventoryMenu", true);
  track();
  EXPECT_EQ(ui_->openQueryCount(), 0);
  // Both passes reached the game, the skipped one included.
  EXPECT_EQ(Standin::MenuTrackingCalls(), 2);
  EXPECT_TRUE(allDecisions(VisibilityState::Undecided));
  EXPECT_TRUE(hudAllAlpha(1.0));

  // The opening is noticed at the first pass once the HUD is ready again.
  ui_->setHudReady(true);
  track();
  EXPECT_TRUE(allDecisions(VisibilityState::Hide));
  EXPECT_TRUE(hudAllAlpha(0.0));
}

// Each menu goes through opening, staying open and closing. Resetting the decisions or the alphas
// in between shows which of the three steps acts: only the opening does.
TEST_F(HookedFunctions, MenusThatHideAllHideAndApplyInTheCallThatSeesThemOpen) {
  for (const char* menu : HideAllMenus) {
    SCOPED_TRACE(menu);
    // Decisions are shared state and are marked under the state lock, here and wherever a test
    // resets them.
    Orlendi::UnderStateLock([] { Orlendi::MarkAllDecisions(VisibilityState::Undecided); });
    for (const char* path : Standin::HudMenuAlphaPaths) hud_->movie().setNumber(path, 1.0);
    // A settling pass with this menu still closed, so the next pass sees its opening as the only
    // change.
    track();

    ui_->setOpen(menu, true);
    track();
    EXPECT_TRUE(allDecisions(VisibilityState::Hide));
    EXPECT_TRUE(hudAllAlpha(0.0));

    // Still open: nothing new happens.
    Orlendi::UnderStateLock([] { Orlendi::MarkAllDecisions(VisibilityState::Undecided); });
    // Had the pass acted on the menu being open rather than on its opening, the decisions would be
    // back at Hide.
    track();
    EXPECT_TRUE(allDecisions(VisibilityState::Undecided));

    // Closing does nothing here.
    for (const char* path : Standin::HudMenuAlphaPaths) hud_->movie().setNumber(path, 1.0);
    ui_->setOpen(menu, false);
    track();
    EXPECT_TRUE(allDecisions(VisibilityState::Undecided));
    EXPECT_TRUE(hudAllAlpha(1.0));
  }
}

// Two stages are told apart here: the decisions turn to Hide, yet no alpha is written in this
// pass. Opening photo mode decides nothing.
TEST_F(HookedFunctions, ClosingPhotoModeMarksAllHiddenWithoutApplying) {
  ui_->setOpen("PhotoModeMenu", true);
  track();
  EXPECT_TRUE(allDecisions(VisibilityState::Undecided));

  ui_->setOpen("PhotoModeMenu", false);
  // Clearing the log first limits the check below to writes made by the closing pass.
  hud_->movie().clearLog();
  track();
  EXPECT_TRUE(allDecisions(VisibilityState::Hide));
  EXPECT_TRUE(hud_->movie().writes().empty());
  EXPECT_TRUE(hudAllAlpha(1.0));
}

// Calls the transition handler directly with the credits' index, 18, without a pass. Opening only
// restarts the hold-off; closing restarts it again and looks the forms up.
TEST_F(HookedFunctions, CreditsRestartTheHoldOffAndLookTheFormsUpAgainWhenTheyClose) {
  // A known start value, so a new stamp from the virtual clock can be told from an untouched one.
  Orlendi::evaluationState.holdOffStart.store(0);
  ui_->setHudReady(false);  // the credits count whether or not the HUD is ready
  Orlendi::HandleMenuTransition(18, true);
  EXPECT_EQ(Orlendi::evaluationState.holdOffStart.load(), Standin::VirtualNow());
  EXPECT_TRUE(Standin::LookedUpFormIds().empty());

  // The clock moves between the two transitions; otherwise the stamp left by the opening would
  // satisfy the check on the closing too.
  Standin::AdvanceClockMs(4000);
  Orlendi::HandleMenuTransition(18, false);
  EXPECT_EQ(Orlendi::evaluationState.holdOffStart.load(), Standin::VirtualNow());
  EXPECT_FALSE(Standin::LookedUpFormIds().empty());
  EXPECT_EQ(Standin::FileFormLookups().size(), Standin::ConditionFormCount);
  EXPECT_TRUE(allDecisions(VisibilityState::Undecided));
  EXPECT_TRUE(Standin::MessageBoxes().empty());
}

// While a report box is up the game runs its message loop, which may reach the
// tracking site again on the same thread. That pass completes (the box is shown
// with no lock of ours held), and the pass that showed the box goes on after it.
TEST_F(HookedFunctions, ATrackingPassReenteredFromAReportBoxOnTheSameThreadCompletes) {
  // Two passes put the credits on the list of open menus, so the pass on the other thread sees
  // them close.
  track();
  ui_->setOpen("EndGameCreditsMenu", true);
  track();
  Standin::RemoveGameForm(0x2D5);  // the lookup at the credits' end misses the oxygen form
  ui_->setOpen("EndGameCreditsMenu", false);
  for (const char* path : Standin::HudMenuAlphaPaths) hud_->movie().setNumber(path, 1.0);
  // Statics let the message box callback work without captures. They outlive the test, so each is
  // set again before use.
  static Standin::Ui* ui;
  static std::atomic<int> reentered;
  static std::atomic<bool> locksFree;
  ui = ui_;
  reentered = 0;
  locksFree = false;
  Standin::OnMessageBox([] {
    ++reentered;
    // The state is read inside the box, at the very moment when a lock still held would make the
    // nested pass wait for its own thread.
    locksFree = !Orlendi::MenuTrackLock.heldByThisThread() && !Orlendi::StateLock.heldByThisThread() &&
                !Orlendi::PassLock.heldByThisThread();
    ui->setOpen("InventoryMenu", true);
    Orlendi::TrackMenusThenCallGame(nullptr, 0, 0);  // from the box's message loop
  });
  const int callsBefore = Standin::MenuTrackingCalls();

  std::atomic<bool> done{false};
  // The outer pass runs on its own thread so that this one can notice a hang instead of sharing
  // it.
  std::thread game([&] {
    track();
    done = true;
  });
  // Polls in steps of 5 ms for about five seconds, then gives up.
  for (int waited = 0; !done && waited < 5000; waited += 5) Sleep(5);
  if (!done) {
    std::fprintf(stderr, "hang: the tracking pass re-entered from the report box waited for itself\n");
    std::fflush(stderr);
    // A thread waiting for itself can never be joined, so the process ends at once, without
    // running destructors.
    std::_Exit(3);
  }
  game.join();
  Standin::OnMessageBox(nullptr);

  // One entry and one box: the nested pass raised no second report, which would have entered the
  // callback again.
  EXPECT_EQ(reentered, 1);
  EXPECT_TRUE(locksFree);
  EXPECT_EQ(Standin::MessageBoxes().size(), 1u);
  // The nested pass saw the inventory open and hid everything; both reached the game.
  EXPECT_TRUE(hudAllAlpha(0.0));
  EXPECT_TRUE(allDecisions(VisibilityState::Hide));
  // One game call comes from the nested pass and one from the outer pass that resumed after it.
  EXPECT_EQ(Standin::MenuTrackingCalls(), callsBefore + 2);
}

// The same hold-off and lookup as above, now reached through whole passes. The clock moves 100 ms
// before each change, so each stamp has to be new.
TEST_F(HookedFunctions, CreditsSeenByTheTrackingPass) {
  track();
  ui_->setOpen("EndGameCreditsMenu", true);
  Standin::AdvanceClockMs(100);
  track();
  EXPECT_EQ(Orlendi::evaluationState.holdOffStart.load(), Standin::VirtualNow());
  ui_->setOpen("EndGameCreditsMenu", false);
  Standin::AdvanceClockMs(100);
  track();
  EXPECT_EQ(Orlendi::evaluationState.holdOffStart.load(), Standin::VirtualNow());
  // The lookups over the whole test add up to one full set, so the opening caused none.
  EXPECT_EQ(Standin::FileFormLookups().size(), Standin::ConditionFormCount);
}

// Each row is sent as an opening and a closing straight to the handler, and neither may leave a
// trace.
TEST_F(HookedFunctions, MenusWithoutARuleChangeNothing) {
  struct Row {
    std::int32_t index;
    bool hudReady;
  };
  // CursorMenu, HUDMenu, a menu of the table with no rule, one past the hide-all
  // mask, and a hide-all menu while the HUD is not ready.
  const Row rows[] = {{11, true}, {25, true}, {3, true}, {48, true}, {63, true}, {28, false}, {36, false}};
  // An arbitrary mark: a restarted hold-off would replace it with the virtual time.
  Orlendi::evaluationState.holdOffStart.store(77);
  for (const Row& row : rows) {
    ui_->setHudReady(row.hudReady);
    for (const bool opening : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "menu " << row.index << (opening ? " opens" : " closes"));
      hud_->movie().clearLog();
      Orlendi::HandleMenuTransition(row.index, opening);
      EXPECT_TRUE(allDecisions(VisibilityState::Undecided));
      // Counting reads is stricter than counting writes, since applying decisions reads the alphas
      // even when nothing needs writing.
      EXPECT_EQ(hud_->movie().readCount(), 0);
      EXPECT_EQ(Orlendi::evaluationState.holdOffStart.load(), 77);
    }
  }
  EXPECT_TRUE(Standin::LookedUpFormIds().empty());
}

TEST_F(HookedFunctions, CursorMenuIsOnlyBookkeeping) {
  track();
  ui_->setOpen("CursorMenu", true);
  track();
  ui_->setOpen("CursorMenu", false);
  track();
  EXPECT_TRUE(allDecisions(VisibilityState::Undecided));
  EXPECT_TRUE(hudAllAlpha(1.0));
}

// Hiding twice is harmless: with nine elements the two applications make 18 reads but only 9
// writes, because the second finds every alpha at 0 already.
TEST_F(HookedFunctions, TwoHideAllMenusOpeningTogetherApplyOnceEach) {
  track();
  ui_->setOpen("DataMenu", true);
  ui_->setOpen("InventoryMenu", true);
  hud_->movie().clearLog();
  track();
  // Each application reads the nine HUD alphas once; only the first finds
  // them shown and writes over them.
  EXPECT_EQ(hud_->movie().readCount(), static_cast<int>(2 * Orlendi::HudMenuElementCount));
  EXPECT_EQ(hud_->movie().writes().size(), Orlendi::HudMenuElementCount);
  EXPECT_TRUE(hudAllAlpha(0.0));
}

// With no UI a pass treats the menus it knew as closed, so photo mode's closing rule runs although
// the menu itself never closed.
TEST_F(HookedFunctions, WithoutTheUiEveryListedMenuCloses) {
  ui_->setOpen("PhotoModeMenu", true);
  track();
  ui_->setPresent(false);
  track();
  EXPECT_TRUE(allDecisions(VisibilityState::Hide));

  // The UI back, photo mode still open: it is seen opening again.
  Orlendi::UnderStateLock([] { Orlendi::MarkAllDecisions(VisibilityState::Undecided); });
  ui_->setPresent(true);
  // This pass has to put photo mode back on the list; without that entry the closing below would
  // go unnoticed and the decisions would stay Undecided.
  track();
  ui_->setOpen("PhotoModeMenu", false);
  track();
  EXPECT_TRUE(allDecisions(VisibilityState::Hide));
}

// Fills the list with the whole table, empties it in one pass and fills it again. An entry left
// behind by the emptying would not count as opening the second time.
TEST_F(HookedFunctions, EveryMenuOpenAtOnceAndClosedAgain) {
  for (const auto& entry : Orlendi::MenuNameTable) ui_->setOpen(entry.first, true);
  track();
  EXPECT_TRUE(allDecisions(VisibilityState::Hide));
  Orlendi::UnderStateLock([] { Orlendi::MarkAllDecisions(VisibilityState::Undecided); });
  for (const auto& entry : Orlendi::MenuNameTable) ui_->setOpen(entry.first, false);
  track();
  // Photo mode closed among them.
  EXPECT_TRUE(allDecisions(VisibilityState::Hide));
  // And they all open again: the list was emptied in order.
  Orlendi::UnderStateLock([] { Orlendi::MarkAllDecisions(VisibilityState::Undecided); });
  for (const auto& entry : Orlendi::MenuNameTable) ui_->setOpen(entry.first, true);
  // Back to shown, so the last check can pass only if the reopened menus apply their hiding anew.
  for (const char* path : Standin::HudMenuAlphaPaths) hud_->movie().setNumber(path, 1.0);
  track();
  EXPECT_TRUE(hudAllAlpha(0.0));
}

// Removing one entry must not disturb the others. If the inventory were dropped as well, it could
// be seen opening again and hide everything; if photo mode were dropped, its closing would no
// longer be noticed.
TEST_F(HookedFunctions, ClosingOneMenuKeepsTheOthersOpenInTheList) {
  ui_->setOpen("PhotoModeMenu", true);
  ui_->setOpen("BarterMenu", true);
  ui_->setOpen("InventoryMenu", true);
  track();
  Orlendi::UnderStateLock([] { Orlendi::MarkAllDecisions(VisibilityState::Undecided); });
  ui_->setOpen("BarterMenu", false);
  track();
  EXPECT_TRUE(allDecisions(VisibilityState::Undecided));  // photo mode and inventory still known open
  ui_->setOpen("PhotoModeMenu", false);
  track();
  EXPECT_TRUE(allDecisions(VisibilityState::Hide));
}

// The flag's address is the module base plus an offset, so a base of 0 minus that offset wraps
// round to exactly zero.
TEST_F(HookedFunctions, NullHudReadyAddressIsAFatalReport) {
  const std::uintptr_t base = Orlendi::hostModuleBase;
  const std::uintptr_t saved = Orlendi::savedMenuTrackingTarget;
  Orlendi::hostModuleBase = 0 - Orlendi::HostOffset::HudReadyFlag;
  const std::uint64_t result = Orlendi::TrackMenusThenCallGame(nullptr, 0, 0);
  // Both globals are put back before the first assertion, because a failing ASSERT leaves the test
  // at once and later tests would inherit the false base.
  Orlendi::hostModuleBase = base;
  Orlendi::savedMenuTrackingTarget = saved;

  const auto boxes = Standin::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            Orlendi::ComposeErrorReport(Orlendi::ReportKind::Fatal,
                                        "Orlendi::Updater::External::NativeFunc01", 2689, "invalid address"));
  ASSERT_EQ(Standin::Terminations().size(), 1u);
  EXPECT_TRUE(Standin::Terminations()[0].currentProcess);
  // Were the process to survive the report, the game's call still happens.
  EXPECT_EQ(Standin::MenuTrackingCalls(), 1);
  (void)result;
}

// --- vehicle boost ---

TEST_F(HookedFunctions, VehicleBoostCallsTheGameFirstAndCopiesTheBoost) {
  Standin::VehicleObject vehicle;
  vehicle.setBoost(42.5f);
  Orlendi::evaluationState.vehicleBoostValue = 0.0f;
  Standin::SetVehicleBoostResult(0x8000'0000'0000'0007ull);
  // Starts at -1 so that a callback that never ran cannot be taken for one that saw 0.
  float valueWhileTheGameRan = -1.0f;
  Standin::OnVehicleBoostSource([&] { valueWhileTheGameRan = Orlendi::evaluationState.vehicleBoostValue; });

  // Enters through the patched site in the image, so the branch written by the hook is tested
  // along with the replacement.
  const std::uint64_t result = Standin::CallVehicleBoostSite(FirstBoostSite, vehicle.bytes, 2, 3, 4);
  Standin::OnVehicleBoostSource(nullptr);

  EXPECT_EQ(result, 0x8000'0000'0000'0007ull);
  const Standin::VehicleBoostCall received = Standin::LastVehicleBoostCall();
  EXPECT_EQ(received.first, vehicle.bytes);
  EXPECT_EQ(received.second, 2u);
  EXPECT_EQ(received.third, 3u);
  EXPECT_EQ(received.fourth, 4u);
  EXPECT_EQ(valueWhileTheGameRan, 0.0f);
  EXPECT_EQ(Orlendi::evaluationState.vehicleBoostValue, 42.5f);
}

// A null object skips only the copy: the game is still called, its full result comes back and the
// earlier 17 stays.
TEST_F(HookedFunctions, VehicleBoostWithoutAnObjectCapturesNothing) {
  Orlendi::evaluationState.vehicleBoostValue = 17.0f;
  Standin::SetVehicleBoostResult(0x1234'5678'9ABC'DEF0ull);
  EXPECT_EQ(Standin::CallVehicleBoostSite(SecondBoostSite, nullptr), 0x1234'5678'9ABC'DEF0ull);
  EXPECT_EQ(Standin::VehicleBoostCalls(), 1);
  EXPECT_EQ(Orlendi::evaluationState.vehicleBoostValue, 17.0f);
}

// Another thread holds StateLock for the whole call. The capture may neither wait for that lock
// nor give up because of it: the value goes from 55 to 10 while the lock is still held.
TEST_F(HookedFunctions, VehicleBoostWithTheStateLockBusyStillCaptures) {
  Standin::VehicleObject vehicle;
  vehicle.setBoost(10.0f);
  Orlendi::evaluationState.vehicleBoostValue = 55.0f;
  Standin::SetVehicleBoostResult(99);

  std::uint64_t result = 0;
  Standin::WhileHeldByAnotherThread(
      Orlendi::StateLock, [&] { result = Standin::CallVehicleBoostSite(FirstBoostSite, vehicle.bytes); });

  EXPECT_EQ(result, 99u);
  EXPECT_EQ(Standin::VehicleBoostCalls(), 1);
  EXPECT_EQ(Orlendi::evaluationState.vehicleBoostValue, 10.0f);
}

}  // namespace
