// The rules engine: guards, the manual toggle step and the nineteen rules.
#pragma once

#include <cstdint>

#include "state/hud_element.h"

namespace Orlendi {

inline constexpr std::int64_t WeaponUsageWindowMs = 3000;

void EvaluateVisibility(std::int64_t now);
// For the holder of PassLock: makes staged settings and forms current.
void AdoptStagedReloads();
bool AnyDecided();
bool VehicleBoostBelow(float value, HudElement element);
bool AnyConditionFormPresent();

}  // namespace Orlendi
