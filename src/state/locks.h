// Every lock of the plugin, what each guards, and the lock order.
//
// The rule: no lock that a game thread may wait for is ever held across a
// call into the game, a file read or a report box. A lock is either short
// (held only to copy or swap a few values; any thread may wait for it) or
// try-only (held across game calls, and nobody ever waits for it).
//
// StateLock (short) guards:
//   evaluationState.decisions   every write of the set of decisions
//   evaluationState.graceActive, graceStart, resetPending
//   the reloads staged for adoption (config/element_settings, visibility/plugin_forms)
//   the reload requests and how far the reader has served them (config/settings_reload)
//   Waited for by the save/load and reset sinks, menu tracking's writers and
//   the settings reader (to take a request and to stage its records, never
//   across a read), only tried by the evaluation.
// PassLock (try-only) guards the records a pass reads: globalSettings,
//   elementSettings, pluginForms, manualToggleState, the adopted motions. The
//   evaluation holds it for its whole pass and adopts every staged reload
//   first; a forms lookup on a game thread that finds it free adopts its forms
//   under it. The settings reader (the plugin's own thread) never takes it: it
//   only stages, so it can never keep a pass from running.
// ApplyLock (try-only, a HandOffLock) guards the fades (hud/element_fade) and
//   serialises every write of the alphas. A writer that finds it busy leaves a
//   request on it instead of waiting; the holder takes each request before it
//   lets go (hud/element_alpha: the at-once hide).
// KeyPollLock (try-only) guards keyPollState and the key settings of
//   globalSettings (iHUDToggle, iHUDPeekKey, iVehicleAimKeyDown,
//   ePlayerWeaponUsageKeys).
//   The polling thread holds it for one sample (no game call); the evaluation
//   and an adopting reload only try it, so no game thread waits on that thread.
// MenuTrackLock (try-only) serialises menu-tracking passes and guards their
//   record of the menus seen open. A pass that finds it busy, also on the
//   thread that holds it, leaves the work to the running pass or the next call.
//
// No lock:
//   evaluationState.vehicleBoostValue  one atomic value: the hooked call stores
//     it, the evaluation loads it; nothing else goes with it.
//   The at-once hide (hud/element_alpha): set by the hide-all menus and by
//     leaving photo mode, on any thread; cleared only by the holder of
//     ApplyLock, once it has written every alpha to its resting level (or
//     found a hide-all menus' hide spent). A holder that cannot write (the
//     HUD blocked, suspended, not ready or its menu closed, a suspending menu
//     open on an update) leaves it set, and every accepted player update tries
//     it again first.
//   Photo mode as menu tracking saw it last (hud/hud_gate): stored by the
//     tracking pass after the hide it asks for on the close, loaded by the
//     updates' guard.
//
// Order, for the locks a thread holds together: MenuTrackLock, PassLock,
// ApplyLock, KeyPollLock, StateLock. A game call made under one of them can
// come back into the plugin on the same thread (menu tracking from inside a
// menu query of a pass, for one) and try them out of this order; that is
// harmless, as the try-only locks are never waited for and a thread that
// holds one already is refused it (TryLockUnlessHeld, HandOffLock). Nothing
// is waited for under a short lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "host/this_thread.h"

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

// A try-only lock that a thread finding it held can leave a request on,
// instead of waiting: the holder takes every request left before it lets go.
// The lock and the request are one atomic word, so a request made while the
// holder lets go is either taken by the holder or finds the lock free and
// takes it: never lost between the two.
class HandOffLock {
 public:
  bool try_lock();
  // Takes the lock when it is free (true: the caller serves its own request
  // and then lets go with unlockOrTakeRequest), else leaves a request for the
  // holder (false), also when this thread is the holder.
  bool requestOrLock();
  // For the holder: false once the lock is let go; true, still holding it,
  // when a request was left meanwhile, which the holder serves before it
  // calls again.
  bool unlockOrTakeRequest();
  bool heldByThisThread() const;

 private:
  static constexpr std::uint32_t Held = 1;
  static constexpr std::uint32_t Requested = 2;  // only ever set while Held
  std::atomic<std::uint32_t> word_{0};
  std::atomic<std::uintptr_t> owner_{0};
};

extern StateMutex StateLock;
extern StateMutex PassLock;
extern HandOffLock ApplyLock;
extern StateMutex MenuTrackLock;
extern std::mutex KeyPollLock;

// Tries a holder-aware lock that this thread may already hold (a game call
// made under it can come back into the plugin on the same thread): false
// then, instead of the undefined behaviour of a second lock.
inline bool TryLockUnlessHeld(StateMutex& mutex) { return !mutex.heldByThisThread() && mutex.try_lock(); }

// Holds a try-only lock for a scope when it can be had at once and this
// thread does not hold it already; lets it go at the scope's end, also when an
// exception passes.
class TryLockGuard {
 public:
  explicit TryLockGuard(StateMutex& mutex) : mutex_(mutex), held_(TryLockUnlessHeld(mutex)) {}
  ~TryLockGuard() { release(); }
  TryLockGuard(const TryLockGuard&) = delete;
  TryLockGuard& operator=(const TryLockGuard&) = delete;
  explicit operator bool() const { return held_; }
  void release() {
    if (held_) mutex_.unlock();
    held_ = false;
  }

 private:
  StateMutex& mutex_;
  bool held_;
};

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
