#include "state/evaluation_state.h"

namespace Orlendi {

EvaluationState evaluationState;

void MarkAllDecisions(VisibilityState state) {
  for (auto& decision : evaluationState.decisions) decision.store(state, std::memory_order_relaxed);
  evaluationState.decisionsAtOnce.store(false, std::memory_order_relaxed);
}

void MarkAllDecisionsAtOnce(VisibilityState state) {
  MarkAllDecisions(state);
  evaluationState.decisionsAtOnce.store(true, std::memory_order_relaxed);
}

}  // namespace Orlendi
