/*
 * Keeps the one shared evaluation state and writes or copies its set of pending decisions, each
 * write storing the elements first and raising the generation last.
 */
#include "state/evaluation_state.h"

namespace Orlendi {

EvaluationState evaluationState;

void MarkAllDecisions(VisibilityState state) {
  for (auto& decision : evaluationState.decisions) decision.store(state, std::memory_order_relaxed);
  // Release order: a thread that reads this new count with acquire also sees the relaxed stores
  // above.
  evaluationState.decisionGeneration.fetch_add(1, std::memory_order_release);
}

void StoreDecisions(const Decisions& decisions) {
  for (std::size_t element = 0; element < HudElementCount; ++element) {
    evaluationState.decisions[element].store(decisions[element], std::memory_order_relaxed);
  }
  // Counts up even when the stored set equals the old one.
  evaluationState.decisionGeneration.fetch_add(1, std::memory_order_release);
}

Decisions PendingDecisions() {
  Decisions decisions;
  for (std::size_t element = 0; element < HudElementCount; ++element) {
    // Relaxed is enough under the caller's lock; without it the copy could mix two sets.
    decisions[element] = evaluationState.decisions[element].load(std::memory_order_relaxed);
  }
  return decisions;
}

}  // namespace Orlendi
