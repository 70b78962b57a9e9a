// Pending decisions written as alpha values into the stand-in's HUD movies.
#include "hud/element_alpha.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "standin/fixed_strings.h"
#include "standin/ui.h"
#include "state/evaluation_state.h"

namespace {

using Orlendi::HudElement;
using Orlendi::VisibilityState;

constexpr const char* TopCenter = "root1.TopCenterGroup_mc.alpha";

// Stores a decision straight into the shared evaluation state, where ApplyElementAlphas picks it
// up, so a test needs no evaluation to run first.
void Decide(HudElement element, VisibilityState state) {
  Orlendi::evaluationState.decisions[static_cast<std::size_t>(element)].store(state);
}

// Keeps the order of the writes and any repeats, so comparing the result with an expected list
// catches a wrong order and a double write as well as a missing one.
std::vector<std::string> WrittenPaths(const Standin::Movie& movie) {
  std::vector<std::string> paths;
  for (const auto& write : movie.writes()) paths.push_back(write.path);
  return paths;
}

class ElementAlphas : public ::testing::Test {
 protected:
  // GoogleTest runs this even after a failed ASSERT in the body, so every test also proves that
  // string handles and managed values are given back, and that no release was a bad one.
  void TearDown() override {
    EXPECT_EQ(Standin::LiveFixedStrings(), 0);
    EXPECT_EQ(Standin::OutstandingManagedReferences(), 0);
    EXPECT_EQ(Standin::BadManagedReleases(), 0);
  }

  Standin::Movie& hudMovie() { return hud.hud.movie(); }
  Standin::Movie& sitWaitMovie() { return hud.sitWait.movie(); }
  // The totals cover both movies, so a total of 0 means that neither menu was touched.
  int totalReads() { return hudMovie().readCount() + sitWaitMovie().readCount(); }
  std::size_t totalWrites() { return hudMovie().writes().size() + sitWaitMovie().writes().size(); }

  // Must stay declared before hud: members are initialised in declaration order, and the HUD is
  // added to this UI.
  Standin::Ui& ui = Standin::InstallUi();
  Standin::StandardHud hud = Standin::AddStandardHud(ui);
};

// A write is due only if the value read differs from the target, with -1.0 left alone under either
// decision. Show over 0.5 writes 1.0, while Hide over 0.0 writes nothing. NaN equals no target, so
// both decisions write over it.
TEST_F(ElementAlphas, WritesOnlyWhatWouldChange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    double current;
    VisibilityState decision;
    bool written;
    double after;
  };
  const Row rows[] = {
      {"ShowOverOne", 1.0, VisibilityState::Show, false, 1.0},
      {"HideOverOne", 1.0, VisibilityState::Hide, true, 0.0},
      {"ShowOverZero", 0.0, VisibilityState::Show, true, 1.0},
      {"HideOverZero", 0.0, VisibilityState::Hide, false, 0.0},
      {"ShowOverHalf", 0.5, VisibilityState::Show, true, 1.0},
      {"ShowOverMinusOne", -1.0, VisibilityState::Show, false, -1.0},
      {"HideOverMinusOne", -1.0, VisibilityState::Hide, false, -1.0},
      {"ShowOverNaN", nan, VisibilityState::Show, true, 1.0},
      {"HideOverNaN", nan, VisibilityState::Hide, true, 0.0},
  };
  for (const Row& row : rows) {
    hudMovie().setNumber(TopCenter, row.current);
    // Cleared for each row, so the write list and the read count below belong to this row's one
    // apply.
    ui.clearLog();
    Decide(HudElement::TopCenterGroup, row.decision);
    Orlendi::ApplyElementAlphas();
    const auto writes = hudMovie().writes();
    // An ASSERT, because the checks below index writes[0], which must exist.
    ASSERT_EQ(writes.size(), row.written ? 1u : 0u) << row.name;
    if (row.written) {
      EXPECT_EQ(writes[0].path, TopCenter) << row.name;
      EXPECT_EQ(writes[0].number, row.after) << row.name;
      EXPECT_EQ(writes[0].setMode, 1u) << row.name;
    }
    // For rows without a write this shows the old value survived. Both NaN rows expect a write, so
    // NaN never stands on the expected side, where an equality check could not succeed.
    EXPECT_EQ(hudMovie().number(TopCenter), row.after) << row.name;
    // One read: a write goes over the number just read, without reading it again.
    EXPECT_EQ(hudMovie().readCount(), 1) << row.name;
  }
}

// Needs the SitWaitMenu open, or its elements would be skipped and only the HUD movie would be
// written.
TEST_F(ElementAlphas, HidingEverythingWritesEachAlphaOnceInOrder) {
  hud.sitWait.setOpen(true);
  Orlendi::MarkAllDecisions(VisibilityState::Hide);
  Orlendi::ApplyElementAlphas();

  // Each element once, in its menu's write order (state/hud_element.h), read
  // once and then written before the next one.
  std::vector<std::string> hudOrder;
  // The expected lists come from the plugin's own order tables, so they show that the apply
  // follows the tables, not that the tables are right. The literal lists further down check the
  // tables themselves.
  for (const HudElement element : Orlendi::HudMenuWriteOrder)
    hudOrder.push_back(Orlendi::InfoOf(element).alphaPath);
  std::vector<std::string> sitWaitOrder;
  for (const HudElement element : Orlendi::SitWaitWriteOrder)
    sitWaitOrder.push_back(Orlendi::InfoOf(element).alphaPath);
  EXPECT_EQ(WrittenPaths(hudMovie()), hudOrder);
  EXPECT_EQ(WrittenPaths(sitWaitMovie()), sitWaitOrder);
  EXPECT_EQ(hudMovie().reads(), hudOrder);
  EXPECT_EQ(sitWaitMovie().reads(), sitWaitOrder);
  // The game's order of the elements it has always had: RightMeters before BottomLeftGroup.
  const std::vector<std::string> gameOrder = {
      "root1.TopCenterGroup_mc.alpha",      "root1.RightMeters_mc.alpha",
      "root1.BottomLeftGroup_mc.alpha",     "root1.CenterGroup_mc.alpha",
      "root1.HitAndKillIndicator_mc.alpha", "root1.RolloverWidget_mc.alpha",
      "root1.EnemyHealthHolder_mc.alpha",   "root1.FloatingQuestMarkerBase.alpha",
      "root1.SocialCommandIcons_mc.alpha",
  };
  auto next = hudOrder.begin();
  for (const std::string& path : gameOrder) {
    // Each search starts at the previous match, so a path that comes earlier in the table than its
    // predecessor is not found. Other elements may stand in between, which lets the table grow
    // without breaking this check.
    next = std::find(next, hudOrder.end(), path);
    ASSERT_NE(next, hudOrder.end()) << path << " is not written in the game's order";
  }
  EXPECT_EQ(sitWaitOrder,
            (std::vector<std::string>{"root1.ButtonBar_mc.alpha", "root1.ButtonBackground_mc.alpha"}));
  for (const char* path : Standin::HudMenuAlphaPaths) EXPECT_EQ(hudMovie().number(path), 0.0) << path;
  for (const char* path : Standin::SitWaitAlphaPaths) EXPECT_EQ(sitWaitMovie().number(path), 0.0) << path;
}

TEST_F(ElementAlphas, OneCallStaysWithinItsBudget) {
  hud.sitWait.setOpen(true);
  // With 0.5 everywhere no element already has its target, so Show has to write each of them and
  // the counts below are the largest a single apply reaches with every element decided.
  for (const char* path : Standin::HudMenuAlphaPaths) hudMovie().setNumber(path, 0.5);
  for (const char* path : Standin::SitWaitAlphaPaths) sitWaitMovie().setNumber(path, 0.5);
  Orlendi::MarkAllDecisions(VisibilityState::Show);
  Orlendi::ApplyElementAlphas();

  // One open query and one created string for each menu, however many elements the menu has.
  EXPECT_EQ(ui.openQueries(), (std::vector<std::string>{"HUDMenu", "SitWaitMenu"}));
  EXPECT_EQ(Standin::CreatedFixedStrings().size(), 2u);
  // One lookup a menu: "HUDMenu" is first in the list, "SitWaitMenu" second.
  EXPECT_EQ(hud.hud.nameQueries(), 2);
  // Finding "HUDMenu" asks the first menu for its name once. Finding "SitWaitMenu" passes the
  // first menu again before it reaches the second, which makes 2 queries and 1.
  EXPECT_EQ(hud.sitWait.nameQueries(), 1);
  // A read of each current value, and a write over each.
  EXPECT_EQ(totalReads(), static_cast<int>(Orlendi::HudElementCount));
  EXPECT_EQ(totalWrites(), Orlendi::HudElementCount);
}

// Starts from decisions that are all still Undecided. The first apply must not read anything;
// after a single decision, the second must read that element alone.
TEST_F(ElementAlphas, UndecidedElementsAreNotRead) {
  hud.sitWait.setOpen(true);
  Orlendi::ApplyElementAlphas();
  EXPECT_EQ(totalReads(), 0);
  EXPECT_EQ(totalWrites(), 0u);

  Decide(HudElement::CenterGroup, VisibilityState::Hide);
  Orlendi::ApplyElementAlphas();
  EXPECT_EQ(hudMovie().reads(), std::vector<std::string>(1, "root1.CenterGroup_mc.alpha"));
  EXPECT_EQ(sitWaitMovie().readCount(), 0);
}

// The logs are not cleared between rows, so the zeroes are cumulative: a read, write or query in
// an earlier row would fail the later ones too.
TEST_F(ElementAlphas, BlockedOrSuspendedHudIsLeftAlone) {
  struct Row {
    const char* name;
    bool blocked;
    bool suspended;
  };
  const Row rows[] = {{"Blocked", true, false}, {"Suspended", false, true}, {"Both", true, true}};
  hud.sitWait.setOpen(true);
  Orlendi::MarkAllDecisions(VisibilityState::Hide);
  for (const Row& row : rows) {
    ui.setHudBlocked(row.blocked);
    ui.setHudSuspended(row.suspended);
    Orlendi::ApplyElementAlphas();
    EXPECT_EQ(totalReads(), 0) << row.name;
    EXPECT_EQ(totalWrites(), 0u) << row.name;
    // No menu is even asked whether it is open, so the stop comes before the menu lookup and not
    // merely before the writes.
    EXPECT_EQ(ui.openQueryCount(), 0) << row.name;
  }
  // Neither set: the same call goes ahead, so the checks above saw a real stop.
  ui.setHudBlocked(false);
  ui.setHudSuspended(false);
  Orlendi::ApplyElementAlphas();
  EXPECT_EQ(totalWrites(), Orlendi::HudElementCount);
}

// The HUD menu gates both menus: with it closed, the open SitWaitMenu keeps its values as well.
TEST_F(ElementAlphas, ClosedHudMenuTouchesNeitherMenu) {
  hud.hud.setOpen(false);
  hud.sitWait.setOpen(true);
  Orlendi::MarkAllDecisions(VisibilityState::Hide);
  Orlendi::ApplyElementAlphas();
  EXPECT_EQ(totalReads(), 0);
  EXPECT_EQ(totalWrites(), 0u);
  // The query list ends at "HUDMenu", so the apply gave up there and never asked about the second
  // menu.
  EXPECT_EQ(ui.openQueries(), std::vector<std::string>{"HUDMenu"});
}

TEST_F(ElementAlphas, OpenHudMenuMissingFromTheListTouchesNothing) {
  hud.sitWait.setOpen(true);
  ui.setListedCount(0);  // open by the game's answer, yet absent from its menu list
  Orlendi::MarkAllDecisions(VisibilityState::Hide);
  Orlendi::ApplyElementAlphas();
  EXPECT_EQ(totalReads(), 0);
  // An open answer alone is not enough. Without a list entry there is no movie to write to, and
  // the apply ends before the SitWaitMenu is asked about, just as for a closed HUD menu.
  EXPECT_EQ(ui.openQueries(), std::vector<std::string>{"HUDMenu"});
}

TEST_F(ElementAlphas, SitWaitMenuClosedOrMissingLeavesItsElements) {
  Orlendi::MarkAllDecisions(VisibilityState::Hide);
  // Closed.
  Orlendi::ApplyElementAlphas();
  // A closed SitWaitMenu costs only its own elements; the HUD menu's are all written.
  EXPECT_EQ(hudMovie().writes().size(), Orlendi::HudMenuElementCount);
  EXPECT_EQ(sitWaitMovie().readCount(), 0);
  // Open, but the list ends before it ("HUDMenu" is first, "SitWaitMenu" second).
  hud.sitWait.setOpen(true);
  ui.setListedCount(1);
  // The first apply left these at 0.0, where Hide has nothing to write. Back at 1.0, each needs a
  // write again, so the count below can show that the HUD menu was served.
  for (const char* path : Standin::HudMenuAlphaPaths) hudMovie().setNumber(path, 1.0);
  ui.clearLog();
  Orlendi::ApplyElementAlphas();
  EXPECT_EQ(hudMovie().writes().size(), Orlendi::HudMenuElementCount);
  EXPECT_EQ(sitWaitMovie().readCount(), 0);
  // Still at the starting 1.0, although these elements were decided as Hide in both applies.
  for (const char* path : Standin::SitWaitAlphaPaths) EXPECT_EQ(sitWaitMovie().number(path), 1.0) << path;
}

// Three unusual variables at once: a text, a missing one and a managed number. Only the first two
// are unreadable, so the expected write count is the HUD menu's element count less 2.
TEST_F(ElementAlphas, UnreadableVariableSkipsOnlyItsElement) {
  hudMovie().setText(TopCenter, "1.0");
  hudMovie().remove("root1.RightMeters_mc.alpha");
  hudMovie().setManagedNumber("root1.CenterGroup_mc.alpha", 1.0);
  Orlendi::MarkAllDecisions(VisibilityState::Hide);
  Orlendi::ApplyElementAlphas();
  const auto written = WrittenPaths(hudMovie());
  EXPECT_EQ(written.size(), Orlendi::HudMenuElementCount - 2) << "all but the text and the missing variable";
  // The text "1.0" is not taken for the number 1.0, and it is not replaced by a number either.
  EXPECT_EQ(hudMovie().type(TopCenter), Standin::UiValueType::Text);
  // A missing variable must not come into being through a write.
  EXPECT_FALSE(hudMovie().has("root1.RightMeters_mc.alpha"));
  EXPECT_EQ(hudMovie().number("root1.CenterGroup_mc.alpha"), 0.0);
  EXPECT_EQ(hudMovie().releases(), 1);  // the one read: the write goes over it
}

TEST_F(ElementAlphas, RefusedWritesAreNotRetriedWithinACall) {
  hudMovie().refuseWrites(true);
  Orlendi::MarkAllDecisions(VisibilityState::Hide);
  Orlendi::ApplyElementAlphas();
  EXPECT_EQ(hudMovie().writes().size(), Orlendi::HudMenuElementCount);
  // Confirms that the refusal took effect: the value is still the 1.0 it started with, not the 0.0
  // of Hide.
  EXPECT_EQ(hudMovie().number(TopCenter), 1.0);
}

// The apply reads the decisions without resetting them, so a second call would act on the same set
// until the caller changes it. An element left Undecided stays that way.
TEST_F(ElementAlphas, DecisionsAreLeftForTheCaller) {
  Decide(HudElement::RightMeters, VisibilityState::Hide);
  Decide(HudElement::ButtonBar, VisibilityState::Show);
  Orlendi::ApplyElementAlphas();
  EXPECT_EQ(Orlendi::evaluationState.decisions[static_cast<std::size_t>(HudElement::RightMeters)].load(),
            VisibilityState::Hide);
  EXPECT_EQ(Orlendi::evaluationState.decisions[static_cast<std::size_t>(HudElement::ButtonBar)].load(),
            VisibilityState::Show);
  EXPECT_EQ(Orlendi::evaluationState.decisions[static_cast<std::size_t>(HudElement::TopCenterGroup)].load(),
            VisibilityState::Undecided);
}

TEST_F(ElementAlphas, ManagedAlphasAreEachReleasedOnce) {
  hud.sitWait.setOpen(true);
  // A managed value hands out a reference on each read, which the reader has to release exactly
  // once, whether or not a write follows.
  for (const char* path : Standin::HudMenuAlphaPaths) hudMovie().setManagedNumber(path, 1.0);
  for (const char* path : Standin::SitWaitAlphaPaths) sitWaitMovie().setManagedNumber(path, 1.0);
  // Odd elements hidden (read, write), even ones shown (read only).
  for (std::size_t i = 0; i < Orlendi::HudElementCount; ++i)
    Decide(static_cast<HudElement>(i), i % 2 ? VisibilityState::Hide : VisibilityState::Show);
  // Everything is at 1.0, so Show has nothing to write and only the hidden, odd indexes are
  // written. Integer division by 2 counts those: of five elements, indexes 1 and 3 are odd, and 5
  // / 2 is 2.
  Orlendi::ApplyElementAlphas();
  // A read of each, each released once; the writes of the odd ones go over what they read.
  EXPECT_EQ(Standin::ManagedReleases(), static_cast<int>(Orlendi::HudElementCount));
  EXPECT_EQ(totalWrites(), Orlendi::HudElementCount / 2);
}

// A hide-all asked for while the apply writes (from inside one of its movie
// calls, as the game may open a menu then): nothing more of the set is written
// before the resting levels, and the writer lets go of its lock once it has
// served the hide, so the next apply writes again.
TEST_F(ElementAlphas, AHideAllAskedMidApplyStopsTheSetAndIsServedBeforeTheLockIsFree) {
  // Starting from 0.0 makes Show write every element, so any element without a write below was cut
  // off by the hide and not skipped as unchanged.
  for (const char* path : Standin::HudMenuAlphaPaths) hudMovie().setNumber(path, 0.0);
  Orlendi::MarkAllDecisions(VisibilityState::Show);
  // BottomLeftGroup is written third, after TopCenterGroup and RightMeters.
  hudMovie().onVariableCall(Standin::HudMenuAlphaPaths[1], [this] {
    ui.setOpen("InventoryMenu", true);
    // Runs on the applying thread, inside its own movie call, while the apply still holds the
    // writer's lock. The request therefore cannot do the writing itself and has to be left for the
    // apply to serve.
    Orlendi::RequestHideAtOnce(Orlendi::HideReason::HideAllMenu, true);
  });
  Orlendi::ApplyElementAlphas();
  for (std::size_t element = 0; element < Orlendi::HudMenuElementCount; ++element) {
    std::vector<double> writes;
    for (const auto& write : hudMovie().writes()) {
      if (write.path == Standin::HudMenuAlphaPaths[element]) writes.push_back(write.number);
    }
    // The first three written are at indexes 0, 2 and 1 of the path list, hence the bound of 2.
    // Each gets 1.0 from Show and then 0.0 from the hide. The later ones are still at 0.0, so
    // neither pass writes them.
    const std::vector<double> expected = element <= 2 ? std::vector<double>{1.0, 0.0} : std::vector<double>{};
    EXPECT_EQ(writes, expected) << Standin::HudMenuAlphaPaths[element];
  }
  // Already served when the apply returns; no further call is needed.
  EXPECT_FALSE(Orlendi::HideAtOncePending());

  hudMovie().clearLog();
  // The hide left every HUD alpha at 0.0, so Show has a write to make for each. A lock that was
  // never released would keep this apply from writing.
  Orlendi::MarkAllDecisions(VisibilityState::Show);
  Orlendi::ApplyElementAlphas();
  EXPECT_EQ(hudMovie().writes().size(), Orlendi::HudMenuElementCount) << "the lock is still held";
}

// A load test drives the stand-in from another thread while the plugin writes.
TEST_F(ElementAlphas, ConcurrentChangesKeepEveryReferenceAccountedFor) {
  // Only the reference accounting is of interest here, so the test runs without the detailed log
  // and compares no write lists.
  ui.setDetailedLog(false);
  hud.sitWait.setOpen(true);
  for (const char* path : Standin::HudMenuAlphaPaths) hudMovie().setManagedNumber(path, 1.0);
  std::thread game([&] {
    for (int i = 0; i < 2000; ++i) {
      const char* path = Standin::HudMenuAlphaPaths[i % 9];
      // The index i % 9 and the test i % 3 run in step, as 9 is a multiple of 3: paths 0, 3 and 6
      // always get 0.5 and the others 1.0. Each call replaces a managed value that the apply may
      // be reading at that moment.
      hudMovie().setManagedNumber(path, i % 3 == 0 ? 0.5 : 1.0);
      // Closed on each seventh round, so the menu can open or close between the apply's query and
      // its writes.
      hud.sitWait.setOpen(i % 7 != 0);
    }
  });
  for (int i = 0; i < 500; ++i) {
    // Alternates between Show and Hide, so successive applies keep having values to change.
    Orlendi::MarkAllDecisions(i % 2 ? VisibilityState::Hide : VisibilityState::Show);
    Orlendi::ApplyElementAlphas();
  }
  // Joined before the checks: the thread uses the fixture's menus, and the reference counts settle
  // only once it has stopped changing values.
  game.join();
  // The exact number depends on how the threads interleave, so this only shows that managed values
  // were read at all. That every reference was given back is checked in TearDown.
  EXPECT_GT(Standin::ManagedReleases(), 0);
}

}  // namespace
