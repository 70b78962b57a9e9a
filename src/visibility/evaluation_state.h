// The elements the plugin drives, their pending decisions and the evaluation's
// shared state.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace Orlendi {

enum class HudElement : std::int32_t {
  TopCenterGroup = 0,
  BottomLeftGroup = 1,
  RightMeters = 2,
  CenterGroup = 3,
  HitAndKillIndicator = 4,
  RolloverWidget = 5,
  EnemyHealthHolder = 6,
  FloatingQuestMarkerBase = 7,
  SocialCommandIcons = 8,
  ButtonBar = 9,
  ButtonBackground = 10,
};
inline constexpr std::size_t HudElementCount = 11;
inline constexpr std::size_t HudMenuElementCount = 9;  // elements 0 to 8 live in "HUDMenu"

enum class VisibilityState : std::int32_t { Undecided = -1, Hide = 0, Show = 1 };

// The whole-plugin evaluation state.
//
// StateLock (non-recursive, below) guards:
//   decisions          every write: the evaluation holds it for its whole pass,
//                      the save/load sink for its reload, menu tracking through
//                      MarkAllDecisionsLocked / HideAllDecisionsAndApply. The
//                      elements are atomic so that a value read is never torn,
//                      but a set of eleven is only consistent under the lock.
//   graceActive, graceStart, resetPending
//   vehicleBoostValue  the vehicle-boost capture only tries the lock
//   the settings records (globalSettings, elementSettings), pluginForms and
//   manualToggleState: every reload (save/load, reset, start-up's and the
//                      credits' form lookups) and every toggle change runs
//                      under it, and the evaluation reads them only while
//                      holding it. (The key settings are also written under
//                      KeyPollLock, for the key-polling thread.)
// No lock:
//   lastEvaluationTime the player-update sink's own; atomic because the host
//                      may deliver player updates on more than one thread.
//   holdOffStart       stored by start-up and menu tracking, loaded by the
//                      evaluation; a single atomic value needs no lock.
// Lock order: MenuTrackLock, then StateLock, then KeyPollLock. Nothing waits
// for a lock while holding KeyPollLock.
struct EvaluationState {
  std::array<std::atomic<VisibilityState>, HudElementCount> decisions;
  std::atomic<std::int64_t> lastEvaluationTime{0};
  bool graceActive = false;
  std::int64_t graceStart = 0;
  std::atomic<std::int64_t> holdOffStart{0};
  bool resetPending = false;
  float vehicleBoostValue = 0.0f;

  EvaluationState() {
    for (auto& decision : decisions) decision.store(VisibilityState::Undecided, std::memory_order_relaxed);
  }
};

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

extern EvaluationState evaluationState;
extern StateMutex StateLock;

// Sets every pending decision to one value. The caller holds StateLock.
void MarkAllDecisions(VisibilityState state);

// For writers outside the evaluation (menu tracking): take StateLock, waiting
// (unless this thread holds it already), then set every decision to `state`.
void MarkAllDecisionsLocked(VisibilityState state);

// Sets every decision to Hide and applies them at once, under StateLock (taken
// waiting unless this thread holds it), so no evaluation can discard or
// overwrite them in between.
void HideAllDecisionsAndApply();

// Looks the plugin's forms up again under StateLock (taken waiting unless this
// thread holds it), so no
// evaluation reads them half-written. For callers outside the evaluation and
// the save/load sink (start-up, the end of the credits). Returns what
// LoadStaticVariables returns.
bool LoadStaticVariablesLocked();

}  // namespace Orlendi
