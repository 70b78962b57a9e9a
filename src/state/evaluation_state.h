// The pending decisions and the evaluation's shared state. Which lock guards
// which field: state/locks.h.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "state/hud_element.h"

namespace Orlendi {

// decisions are atomic so that a value read is never torn, but the set of
// the elements' is only consistent under StateLock.
// No lock:
//   lastEvaluationTime the player-update sink's own; atomic because the host
//                      may deliver player updates on more than one thread.
//   holdOffStart       stored by start-up and menu tracking, loaded by the
//                      evaluation; a single atomic value needs no lock.
//   decisionGeneration counted up under StateLock at every write of the set,
//                      read without it: an apply of an older set sees that
//                      it is stale.
//   vehicleBoostValue  stored by the hooked vehicle-boost call on the game's
//                      hot path, loaded by the evaluation: one value, so no
//                      lock; FLT_MIN: the game gives none.
struct EvaluationState {
  std::array<std::atomic<VisibilityState>, HudElementCount> decisions;
  std::atomic<std::uint64_t> decisionGeneration{0};
  std::atomic<std::int64_t> lastEvaluationTime{0};
  bool graceActive = false;
  std::int64_t graceStart = 0;
  std::atomic<std::int64_t> holdOffStart{0};
  bool resetPending = false;
  std::atomic<float> vehicleBoostValue{0.0f};

  EvaluationState() {
    for (auto& decision : decisions) decision.store(VisibilityState::Undecided, std::memory_order_relaxed);
  }
};

extern EvaluationState evaluationState;

using Decisions = std::array<VisibilityState, HudElementCount>;

// Sets every pending decision to one value, to be faded in or out as each
// element's settings say. The caller holds StateLock.
void MarkAllDecisions(VisibilityState state);
// Stores a whole set, to be faded. The caller holds StateLock.
void StoreDecisions(const Decisions& decisions);
// The pending set as it stands. The caller holds StateLock.
Decisions PendingDecisions();

}  // namespace Orlendi
