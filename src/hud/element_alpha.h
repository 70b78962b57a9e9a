// Turns the pending decisions into alpha values on the eleven display objects.
#pragma once

#include <array>

#include "state/hud_element.h"

namespace Orlendi {

struct ElementDisplay {
  const char* menu;
  const char* path;
};
extern const std::array<ElementDisplay, HudElementCount> ElementDisplayPath;

// Each decided element towards its level: the shown opacity for Show, the
// resting one for Hide; faded when its settings give a fade time, at once
// otherwise or when the decisions are marked to be written at once.
void ApplyElementAlphas();
// One step of every running fade; called on each accepted player update that
// may drive the HUD. Costs one counter read when no fade runs.
void StepElementFades();

}  // namespace Orlendi
