// The fields of an element record by their ini keys, so that tests can walk
// every key instead of spelling each one out.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "config/element_settings.h"
#include "config/global_settings.h"

namespace OrlendiTest {

struct FlagField {
  const char* key;
  bool Orlendi::ElementSettings::*field;
};

// The flags read from the record's own section (the two button flags are not).
inline constexpr std::array<FlagField, 15> SectionFlags{{
    {"bShowAlways", &Orlendi::ElementSettings::bShowAlways},
    {"bShowInCombat", &Orlendi::ElementSettings::bShowInCombat},
    {"bShowWhileSneaking", &Orlendi::ElementSettings::bShowWhileSneaking},
    {"bShowWhileWeaponDrawn", &Orlendi::ElementSettings::bShowWhileWeaponDrawn},
    {"bShowWhenHostilesAreNearby", &Orlendi::ElementSettings::bShowWhenHostilesAreNearby},
    {"bShowIfOverencumbered", &Orlendi::ElementSettings::bShowIfOverencumbered},
    {"bShowIfJumping", &Orlendi::ElementSettings::bShowIfJumping},
    {"bShowInLandVehicle", &Orlendi::ElementSettings::bShowInLandVehicle},
    {"bShowInActivateMode", &Orlendi::ElementSettings::bShowInActivateMode},
    {"bShowWhileVehicleAim", &Orlendi::ElementSettings::bShowWhileVehicleAim},
    {"bShowOnWeaponUsageEvents", &Orlendi::ElementSettings::bShowOnWeaponUsageEvents},
    {"bShowIfTakingHealthDamageFromActiveEffect",
     &Orlendi::ElementSettings::bShowIfTakingHealthDamageFromActiveEffect},
    {"bShowIfHUDWatchShowsEnvironmentEffect",
     &Orlendi::ElementSettings::bShowIfHUDWatchShowsEnvironmentEffect},
    {"bShowButtonBar", &Orlendi::ElementSettings::bShowButtonBar},
    {"bShowButtonBackground", &Orlendi::ElementSettings::bShowButtonBackground},
}};
inline constexpr std::size_t ButtonFlagsFrom = 13;  // the last two entries above

// The reveal flags of an element section: which watched values show it.
inline constexpr std::array<FlagField, 5> RevealFlags{{
    {"bRevealOnHealthChange", &Orlendi::ElementSettings::bRevealOnHealthChange},
    {"bRevealOnOxygenChange", &Orlendi::ElementSettings::bRevealOnOxygenChange},
    {"bRevealOnBoostPackChange", &Orlendi::ElementSettings::bRevealOnBoostPackChange},
    {"bRevealOnVehicleBoostChange", &Orlendi::ElementSettings::bRevealOnVehicleBoostChange},
    {"bRevealOnDropOnly", &Orlendi::ElementSettings::bRevealOnDropOnly},
}};

struct PercentField {
  const char* key;
  float Orlendi::ElementSettings::*field;
};

inline constexpr std::array<PercentField, 4> PercentFields{{
    {"fShowBelowHealthPercent", &Orlendi::ElementSettings::fShowBelowHealthPercent},
    {"fShowBelowOxygenPercent", &Orlendi::ElementSettings::fShowBelowOxygenPercent},
    {"fShowBelowBoostPackPercent", &Orlendi::ElementSettings::fShowBelowBoostPackPercent},
    {"fShowBelowVehicleBoostPackPercent", &Orlendi::ElementSettings::fShowBelowVehicleBoostPackPercent},
}};

// The times of an element section; -1 (UseGlobalTime) until a file sets one.
struct TimeField {
  const char* key;
  std::int32_t Orlendi::ElementSettings::*field;
};
inline constexpr std::array<TimeField, 3> ElementTimeFields{{
    {"tFadeIn", &Orlendi::ElementSettings::tFadeIn},
    {"tFadeOut", &Orlendi::ElementSettings::tFadeOut},
    {"tLinger", &Orlendi::ElementSettings::tLinger},
}};

// The same keys in [Global].
struct GlobalTimeField {
  const char* key;
  std::int32_t Orlendi::GlobalSettings::*field;
};
inline constexpr std::array<GlobalTimeField, 3> GlobalTimeFields{{
    {"tFadeIn", &Orlendi::GlobalSettings::tFadeIn},
    {"tFadeOut", &Orlendi::GlobalSettings::tFadeOut},
    {"tLinger", &Orlendi::GlobalSettings::tLinger},
}};

// Every field of a record as text, for comparing whole records with a readable
// difference. (Built by appending: GCC 12 warns falsely on chains of string +.)
inline std::string Describe(const Orlendi::ElementSettings& record) {
  std::string out;
  out.append("[").append(record.sectionName).append("]");
  for (const FlagField& flag : SectionFlags) {
    if (record.*flag.field) out.append(" ").append(flag.key);
  }
  for (const PercentField& percent : PercentFields) {
    out.append(" ").append(percent.key).append("=").append(std::to_string(record.*percent.field));
  }
  out.append(" menus:");
  for (const std::string& name : record.sShowWhileMenuOpen) out.append("'").append(name).append("'");
  out.append(" gun:");
  for (const std::int32_t state : record.eShowInGunState) out.append(" ").append(std::to_string(state));
  for (const TimeField& time : ElementTimeFields) {
    out.append(" ").append(time.key).append("=").append(std::to_string(record.*time.field));
  }
  out.append(" shown=").append(std::to_string(record.fShownOpacityPercent));
  out.append(" hidden=").append(std::to_string(record.fHiddenOpacityPercent));
  for (const FlagField& flag : RevealFlags) {
    if (record.*flag.field) out.append(" ").append(flag.key);
  }
  out.append(" reveal=").append(std::to_string(record.fRevealChangePercent));
  out.append("/").append(std::to_string(record.tRevealTime));
  out.append(record.conditionForm ? " form" : " noform");
  return out;
}

inline std::string Describe(const Orlendi::GlobalSettings& global) {
  std::string out;
  out.append("toggle=").append(std::to_string(global.iHUDToggle));
  out.append(" aim=").append(std::to_string(global.iVehicleAimKeyDown));
  out.append(" sounds=").append(std::to_string(global.bPlayUIFeedbackSounds));
  out.append(" keys:");
  for (const std::uint32_t key : global.ePlayerWeaponUsageKeys) out.append(" ").append(std::to_string(key));
  return out;
}

inline std::string DescribeTimes(const Orlendi::GlobalSettings& global) {
  std::string out;
  for (const GlobalTimeField& time : GlobalTimeFields) {
    out.append(time.key).append("=").append(std::to_string(global.*time.field)).append(" ");
  }
  return out;
}

inline std::vector<std::string> DescribeAll() {
  std::vector<std::string> out{Describe(Orlendi::globalSettings), DescribeTimes(Orlendi::globalSettings)};
  for (const Orlendi::ElementSettings& record : Orlendi::elementSettings) out.push_back(Describe(record));
  return out;
}

}  // namespace OrlendiTest
