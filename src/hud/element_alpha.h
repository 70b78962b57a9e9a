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

void ApplyElementAlphas();

}  // namespace Orlendi
