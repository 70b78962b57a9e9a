#include "visibility/evaluation_state.h"

#include "hud/element_alpha.h"
#include "visibility/plugin_forms.h"

namespace Orlendi {

EvaluationState evaluationState;
std::mutex StateLock;

void MarkAllDecisions(VisibilityState state) {
  for (auto& decision : evaluationState.decisions) decision.store(state, std::memory_order_relaxed);
}

// These run on the game's threads (menu tracking, start-up): a failed lock
// must not unwind into the game, so it costs the one action instead.
void MarkAllDecisionsLocked(VisibilityState state) {
  try {
    std::lock_guard guard(StateLock);
    MarkAllDecisions(state);
  } catch (...) {
  }
}

void HideAllDecisionsAndApply() {
  try {
    std::lock_guard guard(StateLock);
    MarkAllDecisions(VisibilityState::Hide);
    ApplyElementAlphas();
  } catch (...) {
  }
}

bool LoadStaticVariablesLocked() {
  try {
    std::lock_guard guard(StateLock);
    return LoadStaticVariables();
  } catch (...) {
    return false;
  }
}

}  // namespace Orlendi
