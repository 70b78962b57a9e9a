// The evaluation: its guards, the manual toggle step and the rules (visibility/rules.h), and the
// motion stage after them.
#pragma once

#include <cstdint>

#include "state/hud_element.h"
#include "visibility/rules.h"

namespace Orlendi {

// What the reveals remember from one rules pass to the next. The
// evaluation's own, under PassLock.
extern RevealMemory revealMemory;

void EvaluateVisibility(std::int64_t now);
// For the holder of PassLock: makes staged settings and forms current, and
// plays the sound of settings read because a file was saved (a game call).
void AdoptStagedReloads();
bool AnyDecided();

}  // namespace Orlendi
