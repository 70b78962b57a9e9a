// The per-element sections and the complete settings load.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/global_settings.h"
#include "state/hud_element.h"

namespace Orlendi {

// An element's time or percentage left unset: the value of [Global] applies.
inline constexpr std::int32_t UseGlobalTime = -1;
inline constexpr float UseGlobalPercent = -1.0f;

struct ElementSettings {
  std::string sectionName;
  bool bShowAlways = false;
  bool bShowInCombat = false;
  bool bShowWhileSneaking = false;
  bool bShowWhileWeaponDrawn = false;
  bool bShowWhenHostilesAreNearby = false;
  bool bShowIfOverencumbered = false;
  bool bShowIfJumping = false;
  bool bShowInLandVehicle = false;
  bool bShowInActivateMode = false;
  bool bShowWhileVehicleAim = false;
  bool bShowOnWeaponUsageEvents = false;
  float fShowBelowHealthPercent = 0.0f;
  float fShowBelowOxygenPercent = 0.0f;
  float fShowBelowBoostPackPercent = 0.0f;
  float fShowBelowVehicleBoostPackPercent = 0.0f;
  bool bShowButtonBar = false;
  bool bShowButtonBackground = false;
  bool bShowIfTakingHealthDamageFromActiveEffect = false;
  bool bShowIfHUDWatchShowsEnvironmentEffect = false;
  std::vector<std::string> sShowWhileMenuOpen;
  std::vector<std::int32_t> eShowInGunState;
  // Milliseconds; UseGlobalTime: the value of [Global].
  std::int32_t tFadeIn = UseGlobalTime;
  std::int32_t tFadeOut = UseGlobalTime;
  std::int32_t tLinger = UseGlobalTime;
  // The alpha of Show and of Hide, in percent; never shown below resting.
  float fShownOpacityPercent = UseGlobalPercent;
  float fHiddenOpacityPercent = UseGlobalPercent;
  // Shown while one of these values has changed lately (RevealOn...), by at
  // least fRevealChangePercent points within tRevealTime ms; only its drops
  // count with bRevealOnDropOnly.
  bool bRevealOnHealthChange = false;
  bool bRevealOnOxygenChange = false;
  bool bRevealOnBoostPackChange = false;
  bool bRevealOnVehicleBoostChange = false;
  bool bRevealOnDropOnly = false;
  float fRevealChangePercent = UseGlobalPercent;
  std::int32_t tRevealTime = UseGlobalTime;
  void* conditionForm = nullptr;  // written only by the adoption of a complete forms lookup
};

// One record per section of ElementSectionNames (state/hud_element.h): the
// nine HUD elements' own and the sit-and-wait buttons' record.

// The settings passes read (with globalSettings), under PassLock.
extern std::array<ElementSettings, ElementSettingsCount> elementSettings;

class SettingsFile;
// Reads the record's section of one file, with the [Global] record read
// before it: its opacities stand in, in a section's pair, for those the
// section leaves unset.
void LoadElementSettings(ElementSettings& record, bool resetToDefaults, const SettingsFile& file,
                         const GlobalSettings& global);

// A complete set of settings, as a reload builds it outside every lock.
struct SettingsRecords {
  GlobalSettings global;
  std::array<ElementSettings, ElementSettingsCount> elements;
  // A reload because a file was saved: which (DefaultIniChanged,
  // CustomIniChanged of config/ini_watch.h); 0 for a save/load's or a reset's.
  std::uint8_t changedFiles = 0;
};

// The reloads of a saved file that passes adopted: how many, and which files
// the last one read for. Written by the adoption, under PassLock: the pass
// that adopts one plays its sound (visibility/evaluation).
struct FileChangeReloads {
  std::uint32_t adopted = 0;
  std::uint8_t changedFiles = 0;
};
extern FileChangeReloads fileChangeReloads;

// Reads both files into `records` (their condition forms stay null), each
// file once (config/settings_file.h).
void BuildSettings(SettingsRecords& records);

// Reads both files and publishes the result: adopted at once when no pass
// runs and the polling thread is between samples, otherwise left staged for
// the next pass to adopt. A pass never sees a reload half done. Reads on the
// calling thread: a seam for the tests, called by nothing of the plugin (a
// save/load or reset asks the reader thread instead, config/settings_reload.h).
void LoadSettings();
// Leaves `records` staged for adoption, replacing (and handing back in
// `records`) an older set nobody adopted. The caller holds StateLock.
void StageSettings(std::unique_ptr<SettingsRecords>& records);
// Whether a save/load's or a reset's set waits for adoption. The caller holds
// StateLock.
bool SettingsStaged();
// For the holder of PassLock: makes the staged settings current (keeping the
// condition forms). Swaps only, so it allocates nothing. False when the
// polling thread held its lock and the settings stay staged.
bool AdoptStagedSettings();

}  // namespace Orlendi
