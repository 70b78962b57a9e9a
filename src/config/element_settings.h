// The per-element sections and the complete settings load.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orlendi {

inline constexpr std::int32_t UseGlobalTime = -1;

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
  float fShownOpacityPercent = 100.0f;
  float fHiddenOpacityPercent = 0.0f;
  void* conditionForm = nullptr;  // written only by LoadStaticVariables
};

inline constexpr std::size_t ElementSettingsCount = 10;
// Records 0 to 8 configure HudElement 0 to 8; record 9 is "SitWaitMenuSettings".
inline constexpr std::size_t SitWaitMenuSettingsRecord = 9;
inline constexpr std::array<const char*, ElementSettingsCount> ElementSectionNames{
    "TopCenterGroup",      "BottomLeftGroup",    "RightMeters",       "CenterGroup",
    "HitAndKillIndicator", "RolloverWidget",     "EnemyHealthHolder", "FloatingQuestMarkerBase",
    "SocialCommandIcons",  "SitWaitMenuSettings"};

extern std::array<ElementSettings, ElementSettingsCount> elementSettings;

void LoadElementSettings(ElementSettings& record, bool resetToDefaults, bool fromCustomFile);
void LoadSettings();

}  // namespace Orlendi
