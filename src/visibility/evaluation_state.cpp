#include "visibility/evaluation_state.h"

#include "hud/element_alpha.h"
#include "visibility/plugin_forms.h"

namespace Orlendi {

EvaluationState evaluationState;
std::mutex StateLock;

void MarkAllDecisions(VisibilityState state) {
  for (auto& decision : evaluationState.decisions) decision.store(state, std::memory_order_relaxed);
}

void MarkAllDecisionsLocked(VisibilityState state) {
  std::lock_guard guard(StateLock);
  MarkAllDecisions(state);
}

void HideAllDecisionsAndApply() {
  std::lock_guard guard(StateLock);
  MarkAllDecisions(VisibilityState::Hide);
  ApplyElementAlphas();
}

bool LoadStaticVariablesLocked() {
  std::lock_guard guard(StateLock);
  return LoadStaticVariables();
}

}  // namespace Orlendi
