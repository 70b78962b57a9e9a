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
// (state/locks.h); none holds another lock while it calls the game.

// Applies `decisions`, taken from the pending set when the set's generation
// was `generation`, unless the set has been written since (a hide-all or a
// save/load came in between) or another apply runs. True when applied.
bool ApplyDecisions(const Decisions& decisions, std::uint64_t generation);
// Applies all Hide at once, or leaves it to the apply that runs now, which
// serves it before it ends.
void RequestHideAllApply();
// Applies the pending set as it stands.
void ApplyElementAlphas();

}  // namespace Orlendi
