#include "state/evaluation_state.h"

namespace Orlendi {

EvaluationState evaluationState;

void MarkAllDecisions(VisibilityState state) {
  for (auto& decision : evaluationState.decisions) decision.store(state, std::memory_order_relaxed);
}

}  // namespace Orlendi
