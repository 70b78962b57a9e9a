// The section "Global": hot key, vehicle-aim key, feedback sounds, weapon keys.
#pragma once

#include <cstdint>
#include <vector>

namespace Orlendi {

struct GlobalSettings {
  std::int32_t iHUDToggle = 0;          // also under KeyPollLock
  std::int32_t iVehicleAimKeyDown = 0;  // also under KeyPollLock
  bool bPlayUIFeedbackSounds = true;
  std::vector<std::uint32_t> ePlayerWeaponUsageKeys;  // also under KeyPollLock
  // Milliseconds; 0 writes at once / hides at once. An element section may
  // override each (ElementSettings).
  std::int32_t tFadeIn = 0;
  std::int32_t tFadeOut = 0;
  std::int32_t tLinger = 0;
};
// The settings passes read: replaced only by adoption (config/element_settings.h).
extern GlobalSettings globalSettings;

// Reads the section into `settings`, a record of the caller's own: no lock.
void LoadGlobalSettings(GlobalSettings& settings, bool resetToDefaults, bool fromCustomFile);

}  // namespace Orlendi
