// Every lock of the plugin, what each guards, and the one lock order.
//
// StateLock guards:
//   evaluationState.decisions   every write: the evaluation holds it for its
//                               whole pass, the save/load sink for its reload,
//                               menu tracking while it marks or hides all
//   evaluationState.graceActive, graceStart, resetPending, vehicleBoostValue
//                               (the vehicle-boost capture only tries it)
//   globalSettings, elementSettings, pluginForms, manualToggleState:
//                               every reload (save/load, reset, start-up's and
//                               the credits' form lookups) and every toggle
//                               change runs under it, and the evaluation reads
//                               them only while holding it
// KeyPollLock guards:
//   keyPollState, and the key settings of globalSettings (iHUDToggle,
//   iVehicleAimKeyDown, ePlayerWeaponUsageKeys), also written under StateLock.
//   The polling thread and the evaluation only try it.
// MenuTrackLock serialises menu-tracking passes and guards their record of
//   the menus seen open.
//
// Order: MenuTrackLock, then StateLock, then KeyPollLock. Nothing waits for a
// lock while holding KeyPollLock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Orlendi {

// A non-recursive mutex that also knows which thread holds it. The game may
// reach a hooked function from inside a call the plugin makes while holding
// StateLock (a menu or movie query during an evaluation); the writers outside
// the evaluation then act under the lock their own thread already holds
// instead of waiting for themselves forever.
class StateMutex {
 public:
  void lock();
  bool try_lock();
  void unlock();
  bool heldByThisThread() const;

 private:
  std::mutex mutex_;
  std::atomic<std::uintptr_t> owner_{0};  // the holder's thread block, 0: none
};

extern StateMutex StateLock;
extern std::mutex KeyPollLock;
extern std::mutex MenuTrackLock;

// Runs `action` under StateLock, taken waiting unless this thread holds it already.
template <class Action>
auto UnderStateLock(Action action) {
  if (StateLock.heldByThisThread()) return action();
  std::lock_guard guard(StateLock);
  return action();
}

}  // namespace Orlendi
