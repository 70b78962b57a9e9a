// Every field of the settings records as text, one line a field, so that two
// loads compare whole, floats to the bit, with a readable difference.
#pragma once

#include <cstdio>
#include <string>

#include "config/element_settings.h"
#include "config/global_settings.h"

namespace OrlendiFuzz {

// Appends name=value lines to one string in a fixed order, so two records can be compared with a
// plain string comparison and the first differing line names the field. A field added to the
// record is compared only once it has a line here. The bool goes through std::to_string as an int
// and reads 0 or 1.
inline std::string Fields(const Orlendi::GlobalSettings& g) {
  std::string out = "iHUDToggle=" + std::to_string(g.iHUDToggle) +
                    "\niVehicleAimKeyDown=" + std::to_string(g.iVehicleAimKeyDown) +
                    "\nbPlayUIFeedbackSounds=" + std::to_string(g.bPlayUIFeedbackSounds) +
                    "\nePlayerWeaponUsageKeys=";
  // Each key is followed by a comma, so an empty list leaves nothing after the equals sign and {1,
  // 2} gives "1,2,". Order and duplicates count as differences.
  for (const std::uint32_t key : g.ePlayerWeaponUsageKeys) out += std::to_string(key) + ",";
  out += "\ntFadeIn=" + std::to_string(g.tFadeIn) + "\ntFadeOut=" + std::to_string(g.tFadeOut) +
         "\ntLinger=" + std::to_string(g.tLinger) + "\niHUDPeekKey=" + std::to_string(g.iHUDPeekKey) + "\n";
  const auto percent = [&](const char* name, float value) {
    char exact[64];
    // Hexadecimal form keeps every bit of a finite value. Six decimals, as std::to_string gives,
    // would show both 0 and 1e-7 as 0.000000 and hide the difference. Widening to double is exact,
    // and negative zero keeps its sign.
    std::snprintf(exact, sizeof exact, "%a", static_cast<double>(value));
    out += std::string(name) + "=" + exact + "\n";
  };
  percent("fShownOpacityPercent", g.fShownOpacityPercent);
  percent("fHiddenOpacityPercent", g.fHiddenOpacityPercent);
  percent("fRevealChangePercent", g.fRevealChangePercent);
  return out + "tRevealTime=" + std::to_string(g.tRevealTime) + "\n";
}

// The values are written as the record holds them, before any fallback to [Global]: an unset time
// reads -1, which differs from a section that sets the same time as [Global]. conditionForm is
// left out, since a settings load only carries that pointer over.
inline std::string Fields(const Orlendi::ElementSettings& r) {
  std::string out = "[" + r.sectionName + "]\n";
  const auto flag = [&](const char* name, bool value) {
    out += std::string(name) + "=" + (value ? "1\n" : "0\n");
  };
  const auto percent = [&](const char* name, float value) {
    char exact[64];
    std::snprintf(exact, sizeof exact, "%a", static_cast<double>(value));
    out += std::string(name) + "=" + exact + "\n";
  };
  flag("bShowAlways", r.bShowAlways);
  flag("bShowInCombat", r.bShowInCombat);
  flag("bShowWhileSneaking", r.bShowWhileSneaking);
  flag("bShowWhileWeaponDrawn", r.bShowWhileWeaponDrawn);
  flag("bShowWhenHostilesAreNearby", r.bShowWhenHostilesAreNearby);
  flag("bShowIfOverencumbered", r.bShowIfOverencumbered);
  flag("bShowIfJumping", r.bShowIfJumping);
  flag("bShowInLandVehicle", r.bShowInLandVehicle);
  flag("bShowInActivateMode", r.bShowInActivateMode);
  flag("bShowWhileVehicleAim", r.bShowWhileVehicleAim);
  flag("bShowOnWeaponUsageEvents", r.bShowOnWeaponUsageEvents);
  percent("fShowBelowHealthPercent", r.fShowBelowHealthPercent);
  percent("fShowBelowOxygenPercent", r.fShowBelowOxygenPercent);
  percent("fShowBelowBoostPackPercent", r.fShowBelowBoostPackPercent);
  percent("fShowBelowVehicleBoostPackPercent", r.fShowBelowVehicleBoostPackPercent);
  flag("bShowButtonBar", r.bShowButtonBar);
  flag("bShowButtonBackground", r.bShowButtonBackground);
  flag("bShowIfTakingHealthDamageFromActiveEffect", r.bShowIfTakingHealthDamageFromActiveEffect);
  flag("bShowIfHUDWatchShowsEnvironmentEffect", r.bShowIfHUDWatchShowsEnvironmentEffect);
  out += "sShowWhileMenuOpen=";
  // The quotes make an empty name visible: a list holding one empty name gives '', while an empty
  // list gives nothing.
  for (const std::string& name : r.sShowWhileMenuOpen) out += "'" + name + "',";
  out += "\neShowInGunState=";
  for (const std::int32_t state : r.eShowInGunState) out += std::to_string(state) + ",";
  // The leading line break ends the gun state list, which the loop leaves open.
  out += "\ntFadeIn=" + std::to_string(r.tFadeIn) + "\ntFadeOut=" + std::to_string(r.tFadeOut) +
         "\ntLinger=" + std::to_string(r.tLinger) + "\n";
  percent("fShownOpacityPercent", r.fShownOpacityPercent);
  percent("fHiddenOpacityPercent", r.fHiddenOpacityPercent);
  flag("bRevealOnHealthChange", r.bRevealOnHealthChange);
  flag("bRevealOnOxygenChange", r.bRevealOnOxygenChange);
  flag("bRevealOnBoostPackChange", r.bRevealOnBoostPackChange);
  flag("bRevealOnVehicleBoostChange", r.bRevealOnVehicleBoostChange);
  flag("bRevealOnDropOnly", r.bRevealOnDropOnly);
  percent("fRevealChangePercent", r.fRevealChangePercent);
  return out + "tRevealTime=" + std::to_string(r.tRevealTime) + "\n";
}

}  // namespace OrlendiFuzz
