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
  // Held, shows every element; 0: no peek key. Never the toggle's key.
  std::int32_t iHUDPeekKey = 0;  // also under KeyPollLock
  // The levels of every element that sets none of its own, in percent.
  float fShownOpacityPercent = 100.0f;
  float fHiddenOpacityPercent = 0.0f;
  // A watched value reveals its element when it changes by this many
  // percentage points, for this many milliseconds; an element may override each.
  float fRevealChangePercent = 1.0f;
  std::int32_t tRevealTime = 2500;
  // Both files are read again once either has been saved, without a save or
  // load: the settings reader watches the plugin folder while this is set.
  bool bReloadOnFileChange = false;
};
// The settings passes read: replaced only by adoption (config/element_settings.h).
extern GlobalSettings globalSettings;

class SettingsFile;
// Reads the section of one file into `settings`, a record of the caller's
// own: no lock.
void LoadGlobalSettings(GlobalSettings& settings, bool resetToDefaults, const SettingsFile& file);

}  // namespace Orlendi
