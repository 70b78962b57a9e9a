#include "check_folder.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "config/element_settings.h"

namespace OrlendiTest {
namespace {
int created = 0;
}

CheckFolder::CheckFolder() {
  char buffer[MAX_PATH + 1] = {};
  GetTempPathA(sizeof buffer, buffer);
  root_ = std::string(buffer) + "orlendi_check_" + std::to_string(GetCurrentProcessId()) + "_" +
          std::to_string(GetTickCount64()) + "_" + std::to_string(++created);
  std::filesystem::create_directories(root_ + "\\Data\\Kelvar\\Plugins");
}

CheckFolder::~CheckFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string CheckFolder::IniPath(std::string_view baseName) const {
  return root_ + "\\Data\\Kelvar\\Plugins\\" + std::string(baseName) + ".ini";
}

void CheckFolder::WriteIni(std::string_view baseName, std::optional<std::string_view> bytes) const {
  if (!bytes) {
    std::filesystem::remove(IniPath(baseName));
    return;
  }
  std::ofstream file(IniPath(baseName), std::ios::binary | std::ios::trunc);
  file.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  if (!file) throw std::runtime_error("cannot write " + IniPath(baseName));
}

void CheckFolder::WriteGameFile(std::string_view relativePath, std::string_view bytes) const {
  const std::string path = root_ + "\\" + std::string(relativePath);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

void CheckFolder::MakeIniDirectory(std::string_view baseName) const {
  std::filesystem::create_directories(IniPath(baseName));
}

void CheckFolder::RemovePluginFolder() const { std::filesystem::remove_all(root_ + "\\Data"); }

void CheckFolder::LoadPluginSettings() const {
  char previous[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof previous, previous);
  if (!SetCurrentDirectoryA(root_.c_str())) throw std::runtime_error("cannot enter " + root_);
  Orlendi::LoadSettings();
  SetCurrentDirectoryA(previous);
}

std::string DescribeFields(const Orlendi::GlobalSettings& g) {
  std::string out = "iHUDToggle=" + std::to_string(g.iHUDToggle) + "\n";
  out += "iVehicleAimKeyDown=" + std::to_string(g.iVehicleAimKeyDown) + "\n";
  out += "bPlayUIFeedbackSounds=" + std::to_string(g.bPlayUIFeedbackSounds) + "\n";
  out += "ePlayerWeaponUsageKeys=";
  for (const std::uint32_t key : g.ePlayerWeaponUsageKeys) out += std::to_string(key) + ",";
  out += "\ntFadeIn=" + std::to_string(g.tFadeIn) + "\ntFadeOut=" + std::to_string(g.tFadeOut) +
         "\ntLinger=" + std::to_string(g.tLinger) + "\niHUDPeekKey=" + std::to_string(g.iHUDPeekKey);
  for (const auto& [name, value] : {std::pair{"fShownOpacityPercent", g.fShownOpacityPercent},
                                    std::pair{"fHiddenOpacityPercent", g.fHiddenOpacityPercent},
                                    std::pair{"fRevealChangePercent", g.fRevealChangePercent}}) {
    char exact[64];  // every bit of the float
    std::snprintf(exact, sizeof exact, "%a", static_cast<double>(value));
    out += std::string("\n") + name + "=" + exact;
  }
  out += "\ntRevealTime=" + std::to_string(g.tRevealTime);
  return out + "\n";
}

std::string DescribeFields(const Orlendi::ElementSettings& r) {
  std::string out = "[" + r.sectionName + "]\n";
  auto flag = [&](const char* name, bool value) {
    out += std::string(name) + "=" + std::to_string(value) + "\n";
  };
  auto percent = [&](const char* name, float value) {
    char exact[64];  // every bit of the float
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
  for (const std::string& name : r.sShowWhileMenuOpen) out += "'" + name + "',";
  out += "\neShowInGunState=";
  for (const std::int32_t state : r.eShowInGunState) out += std::to_string(state) + ",";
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
  out += "tRevealTime=" + std::to_string(r.tRevealTime) + "\n";
  return out;
}

}  // namespace OrlendiTest
