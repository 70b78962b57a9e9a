// The section "Global": hot key, vehicle-aim key, feedback sounds, weapon keys.
#pragma once

#include <cstdint>
#include <vector>

namespace Orlendi {

struct GlobalSettings {
  std::int32_t iHUDToggle = 0;          // KeyPollLock
  std::int32_t iVehicleAimKeyDown = 0;  // KeyPollLock
  bool bPlayUIFeedbackSounds = true;
  std::vector<std::uint32_t> ePlayerWeaponUsageKeys;  // KeyPollLock
};
extern GlobalSettings globalSettings;

void LoadGlobalSettings(bool resetToDefaults, bool fromCustomFile);

}  // namespace Orlendi
