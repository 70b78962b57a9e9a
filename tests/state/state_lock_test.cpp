// Writers of the decisions outside the evaluation, called on a thread that
// already holds StateLock (the game reaching a hooked function from inside a
// query the evaluation makes), act under that lock instead of waiting for
// themselves; on any other thread they wait for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "hooks/menu_tracking.h"
#include "standin/image.h"
#include "standin/ui.h"
#include "state/evaluation_state.h"
#include "state/locks.h"

namespace {

using Orlendi::StateLock;
using Orlendi::VisibilityState;

bool AllDecisionsAre(VisibilityState state) {
  for (const auto& decision : Orlendi::evaluationState.decisions)
    if (decision.load() != state) return false;
  return true;
}

// Runs `writer` on a thread that holds StateLock; true when it returned
// within a few seconds of real time.
template <class Writer>
bool ReturnsWhileThisThreadHoldsTheLock(Writer writer) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    std::lock_guard guard(StateLock);
    writer();
    done = true;
  });
  for (int waited = 0; waited < 300 && !done; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!done) {
    worker.detach();  // it is stuck for good; the process ends with the test
    return false;
  }
  worker.join();
  return true;
}

TEST(StateLock, KnowsWhichThreadHoldsIt) {
  EXPECT_FALSE(StateLock.heldByThisThread());
  {
    std::lock_guard guard(StateLock);
    EXPECT_TRUE(StateLock.heldByThisThread());
    bool heldElsewhere = true;
    std::thread([&] { heldElsewhere = StateLock.heldByThisThread(); }).join();
    EXPECT_FALSE(heldElsewhere);
  }
  EXPECT_FALSE(StateLock.heldByThisThread());
  ASSERT_TRUE(StateLock.try_lock());
  EXPECT_TRUE(StateLock.heldByThisThread());
  StateLock.unlock();
}

TEST(StateLock, MarkingFromTheHoldingThreadDoesNotWaitForItself) {
  EXPECT_TRUE(ReturnsWhileThisThreadHoldsTheLock(
      [] { Orlendi::UnderStateLock([] { Orlendi::MarkAllDecisions(VisibilityState::Hide); }); }));
  EXPECT_TRUE(AllDecisionsAre(VisibilityState::Hide));
}

TEST(StateLock, HidingAndApplyingFromTheHoldingThreadDoesNotWaitForItself) {
  Standin::Ui& ui = Standin::InstallUi();
  Standin::StandardHud menus = Standin::AddStandardHud(ui);
  EXPECT_TRUE(ReturnsWhileThisThreadHoldsTheLock([] { Orlendi::HideAllDecisionsAndApply(); }));
  EXPECT_TRUE(AllDecisionsAre(VisibilityState::Hide));
  EXPECT_EQ(menus.hud.movie().number(Standin::HudMenuAlphaPaths[0]), 0.0);
}

TEST(StateLock, AnotherThreadsWriterWaitsForTheHolder) {
  std::unique_lock guard(StateLock);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    Orlendi::UnderStateLock([] { Orlendi::MarkAllDecisions(VisibilityState::Show); });
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(done);
  EXPECT_TRUE(AllDecisionsAre(VisibilityState::Undecided));
  guard.unlock();
  writer.join();
  EXPECT_TRUE(AllDecisionsAre(VisibilityState::Show));
}

}  // namespace
