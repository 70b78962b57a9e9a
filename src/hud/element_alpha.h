// Turns the pending decisions into alpha values on the eleven display objects.
#pragma once

#include <array>
#include <cstdint>

#include "state/evaluation_state.h"

namespace Orlendi {

struct ElementDisplay {
  const char* menu;
  const char* path;
};
extern const std::array<ElementDisplay, HudElementCount> ElementDisplayPath;

// Every write of the alphas runs under ApplyLock, tried, never waited for
// (state/locks.h); none holds another lock while it calls the game. Each
// decided element goes towards its level: the shown opacity for Show, the
// resting one for Hide; faded when its settings give a fade time, at once
// otherwise or when the decisions are marked to be written at once.

// Applies `decisions`, taken from the pending set when the set's generation
// was `generation`, unless the set has been written since (a hide-all or a
// save/load came in between) or another apply runs. True when applied. The
// caller holds PassLock (the levels and fade times come from the settings).
bool ApplyDecisions(const Decisions& decisions, std::uint64_t generation, bool atOnce);
// Applies all Hide at once, or leaves it to the apply that runs now, which
// serves it before it ends.
void RequestHideAllApply();
// Applies the pending set as it stands. The caller holds PassLock or runs
// alone (a test).
void ApplyElementAlphas();
// One step of every running fade; called on each accepted player update that
// may drive the HUD. Costs one counter read when no fade runs.
void StepElementFades();

}  // namespace Orlendi
