// Every lock of the plugin, what each guards, and the one lock order.
//
// The rule: no lock that a game thread may wait for is ever held across a
// call into the game, a file read or a report box. A lock is either short
// (held only to copy or swap a few values; any thread may wait for it) or
// try-only (held across game calls, and nobody ever waits for it).
//
// StateLock (short) guards:
//   evaluationState.decisions   every write of the set of eleven
//   evaluationState.graceActive, graceStart, resetPending, vehicleBoostValue
//   the reloads staged for adoption (config/element_settings, visibility/plugin_forms)
//   the reload requests and how far the reader has served them (config/settings_reload)
//   Waited for by the save/load and reset sinks, menu tracking's writers and
//   the settings reader (to take a request and to stage its records, never
//   across a read), only tried by the evaluation and the vehicle-boost capture.
// PassLock (try-only) guards the records a pass reads: globalSettings,
//   elementSettings, pluginForms, manualToggleState. The evaluation holds it
//   for its whole pass; a reload that finds it free adopts its records under
//   it, one that finds it busy leaves them staged for the next pass to adopt.
//   The settings reader (the plugin's own thread, which never calls into the
//   game and which no game thread waits for) only tries it, after its reads.
// KeyPollLock (try-only) guards keyPollState and the key settings of
//   globalSettings (iHUDToggle, iVehicleAimKeyDown, ePlayerWeaponUsageKeys).
//   The polling thread holds it for one sample (no game call); the evaluation
//   and an adopting reload only try it, so no game thread waits on that thread.
// MenuTrackLock (try-only) serialises menu-tracking passes and guards their
//   record of the menus seen open. A pass that finds it busy, also on the
//   thread that holds it, leaves the work to the running pass or the next call.
// ApplyLock (try-only) serialises writes of the alphas. An apply that finds it
//   busy leaves a request that the holder serves before it lets go.
//
// Order: MenuTrackLock, PassLock, ApplyLock, KeyPollLock, StateLock. Nothing
// is waited for under a short lock, and the two are held together only by an
// adoption of settings, which tries both.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Orlendi {

// A non-recursive mutex that also knows which thread holds it. The game may
// reach a hooked function from inside a call the plugin makes while holding a
// lock (a menu or movie query during a pass, the message loop of a report
// box); code that may run there asks first instead of locking itself out.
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
extern StateMutex PassLock;
extern StateMutex ApplyLock;
extern StateMutex MenuTrackLock;
extern std::mutex KeyPollLock;

// Tries a holder-aware lock that this thread may already hold (a game call
// made under it can come back into the plugin on the same thread): false
// then, instead of the undefined behaviour of a second lock.
inline bool TryLockUnlessHeld(StateMutex& mutex) { return !mutex.heldByThisThread() && mutex.try_lock(); }

// Runs `action` under StateLock, taken waiting unless this thread holds it already.
template <class Action>
auto UnderStateLock(Action action) {
  if (StateLock.heldByThisThread()) return action();
  std::lock_guard guard(StateLock);
  return action();
}

// Runs `action` under StateLock if it can be had at once (or this thread holds
// it already); false, without running it, when another thread holds it.
template <class Action>
bool TryUnderStateLock(Action action) {
  if (StateLock.heldByThisThread()) {
    action();
    return true;
  }
  if (!StateLock.try_lock()) return false;
  std::lock_guard guard(StateLock, std::adopt_lock);
  action();
  return true;
}

}  // namespace Orlendi
