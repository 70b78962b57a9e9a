// Writers of the decisions outside the evaluation, called on a thread that
// already holds StateLock (the game reaching a hooked function from inside a
// query the evaluation makes), act under that lock instead of waiting for
// themselves; on any other thread they wait for it. The holder's mark they go
// by belongs to the holder alone, also as the lock changes hands.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "hooks/menu_tracking.h"
#include "standin/contention.h"
#include "standin/iat.h"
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

// The unlock of a lock another thread waits for, held up inside its wake-up
// of that thread (SetEvent, through this executable's imports) until the
// woken thread holds the lock: whatever the leaving thread does after letting
// go then happens while the next holder holds it.
using SetEventFn = BOOL(WINAPI*)(HANDLE);
SetEventFn nextSetEvent = nullptr;
std::atomic<DWORD> heldUpWaker{0};
std::atomic<int> heldUpWakes{0};
std::atomic<bool> nextHolderLocked{false};

BOOL WINAPI WakeAndWaitForTheNextHolder(HANDLE event) {
  const BOOL result = nextSetEvent(event);
  if (GetCurrentThreadId() == heldUpWaker.load()) {
    ++heldUpWakes;
    for (int waited = 0; !nextHolderLocked && waited < 2000; ++waited) Sleep(1);
  }
  return result;
}

// The mark leaves with its holder before the lock is free: the thread that
// takes the lock right after finds its own mark, the thread that left finds
// none, however late the leaving thread gets back from its unlock.
TEST(StateLock, TheMarkIsTheHoldersOnlyAsTheLockChangesHands) {
  const HMODULE self = GetModuleHandleA(nullptr);
  Standin::AttachWaitCalls(self);
  nextSetEvent = reinterpret_cast<SetEventFn>(Standin::SwapImport(
      self, "kernel32.dll", "SetEvent", reinterpret_cast<const void*>(&WakeAndWaitForTheNextHolder)));
  ASSERT_NE(nextSetEvent, nullptr) << "the test executable does not import SetEvent";

  StateLock.lock();
  std::atomic<DWORD> nextId{0};
  std::atomic<bool> leaverBack{false};
  bool markedBeforeLocking = true;
  bool markedWhileHolding = false;
  std::thread next([&] {
    nextId = GetCurrentThreadId();
    markedBeforeLocking = StateLock.heldByThisThread();
    StateLock.lock();
    nextHolderLocked = true;
    for (int waited = 0; !leaverBack && waited < 5000; ++waited) Sleep(1);
    markedWhileHolding = StateLock.heldByThisThread();
    StateLock.unlock();
  });
  while (nextId == 0) std::this_thread::yield();
  const bool nextWaits = Standin::WaitUntilThreadWaits(nextId);
  heldUpWaker = GetCurrentThreadId();
  StateLock.unlock();
  heldUpWaker = 0;
  const bool markedAfterLeaving = StateLock.heldByThisThread();
  leaverBack = true;
  next.join();
  Standin::SwapImport(self, "kernel32.dll", "SetEvent", reinterpret_cast<const void*>(nextSetEvent));

  ASSERT_TRUE(nextWaits) << "the next thread never waited for the lock";
  ASSERT_EQ(heldUpWakes, 1) << "the unlock woke the next thread without SetEvent";
  EXPECT_FALSE(markedBeforeLocking);
  EXPECT_TRUE(markedWhileHolding) << "the next holder lost its mark to the thread that left";
  EXPECT_FALSE(markedAfterLeaving) << "the thread that left still finds its mark";
}

TEST(StateLock, MarkingFromTheHoldingThreadDoesNotWaitForItself) {
  EXPECT_TRUE(ReturnsWhileThisThreadHoldsTheLock(
      [] { Orlendi::UnderStateLock([] { Orlendi::MarkAllDecisions(VisibilityState::Hide); }); }));
  EXPECT_TRUE(AllDecisionsAre(VisibilityState::Hide));
}

TEST(StateLock, HidingAndApplyingFromTheHoldingThreadDoesNotWaitForItself) {
  Standin::Ui& ui = Standin::InstallUi();
  Standin::StandardHud menus = Standin::AddStandardHud(ui);
  ui.setOpen("InventoryMenu", true);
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
