// The reading half of the rules: the game calls a pass makes for them, in the
// order the rules need them and no more, into a RuleSnapshot (visibility/rules).
#pragma once

#include <cstdint>

#include "visibility/rules.h"

namespace Orlendi {

// What the pass took from the key thread's published state.
struct RuleKeys {
  bool vehicleAimKeyDown = false;
  std::int64_t lastWeaponUsageTime = 0;  // ns; 0: never
};

// Reads every rule's game state for `player` (not null), with the settings
// and forms the pass holds (the caller holds PassLock). The menus of each
// element are asked in list order up to the first open one; the weapon's
// exclusion only when its bits say drawn; the HUD watch and the meters only
// with their forms; and nothing after an override that shows everything.
RuleSnapshot ReadRuleSnapshot(void* player, const RuleKeys& keys, float vehicleBoost);

// The player's world field: zero means every element is to be shown.
bool PlayerInWorld(const void* player);

}  // namespace Orlendi
