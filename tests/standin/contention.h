// A lock contended at the exact moment a test picks, and the system calls that
// a contended lock makes.
//
// The C runtime's mutexes of a test executable wait with WaitForSingleObject and
// wake a waiter with SetEvent, both through the executable's import table, so
// the stand-in can answer them:
//   - SetEvent returns with every volatile register (RCX, RDX, R8 to R11, XMM0
//     to XMM5) overwritten, as the system's own code may leave them;
//   - WaitForSingleObject notes which threads have gone to wait.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace Standin {

// Swaps the two imports of `module` (the unit-test executable). Idempotent.
void AttachWaitCalls(HMODULE module);
int SetEventCalls();
// True once the thread has entered WaitForSingleObject since AttachWaitCalls;
// false when it has not within `timeoutMs`.
bool WaitUntilThreadWaits(DWORD threadId, unsigned timeoutMs = 5000);

// Runs `action` while another thread holds `lock` (any lockable; the plugin's
// own locks included, so this stays a header).
template <class Lock, class Action>
void WhileHeldByAnotherThread(Lock& lock, Action action) {
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    lock.lock();
    held = true;
    while (!release) std::this_thread::yield();
    lock.unlock();
  });
  while (!held) std::this_thread::yield();
  action();
  release = true;
  holder.join();
}

// A VehicleBoostSource first argument whose boost value lies on a guard page:
// the first read of the value after arm() runs `onRead` on the reading thread,
// in the middle of the read, before it completes. So a test can act exactly
// while the plugin holds whatever lock it takes for that read.
class TrippedVehicleObject {
 public:
  TrippedVehicleObject();
  ~TrippedVehicleObject();
  TrippedVehicleObject(const TrippedVehicleObject&) = delete;
  TrippedVehicleObject& operator=(const TrippedVehicleObject&) = delete;

  void* object() const { return object_; }
  void setBoost(float percent);
  void arm(std::function<void()> onRead);
  bool tripped() const;

 private:
  unsigned char* block_ = nullptr;
  unsigned char* object_ = nullptr;
};

}  // namespace Standin
