/*
 * Fills a settings record from the Global section of one ini file, value by value, so a call
 * without reset layers that file over what the record already holds. A missing or unusable value
 * leaves its field as it was, except that any non-empty text decides the sounds flag. Weapon keys
 * are added to the list, not substituted for it. Loading writes only to the record passed in.
 */
#include "config/global_settings.h"

#include <algorithm>
#include <string>
#include <utility>

#include "config/ini_file.h"
#include "config/ini_values.h"

namespace Orlendi {

GlobalSettings globalSettings;

namespace {

constexpr const char* GlobalSection = "Global";

// A single key code is usable only as a virtual-key code, 1 to 255.
std::optional<std::int32_t> SingleKeyCode(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const std::optional<std::uint32_t> code = ParseIniKeyCode(text);
  // The text is read as hexadecimal: "1B" gives 27, while "100" gives 256 and is refused.
  if (!code || *code < 1 || *code > 255) return std::nullopt;
  return static_cast<std::int32_t>(*code);
}

void AddWeaponUsageKeys(std::vector<std::uint32_t>& keys, const std::string& text) {
  for (const std::string& item : SplitIniList(text)) {
    const std::optional<std::uint32_t> code = ParseIniKeyCode(item);
    if (!code || *code == 0) continue;
    // Keys already in the list from an earlier call count too, so a key named in both files is
    // kept once.
    if (std::find(keys.begin(), keys.end(), *code) != keys.end()) continue;
    keys.push_back(*code);
  }
}

}  // namespace

void LoadGlobalSettings(GlobalSettings& settings, bool resetToDefaults, bool fromCustomFile) {
  // Done before the file test, so a missing file still yields the defaults.
  if (resetToDefaults) settings = GlobalSettings{};

  const std::string_view baseName = fromCustomFile ? CustomIniBaseName : DefaultIniBaseName;
  if (!IniFileExists(baseName)) return;

  if (const auto toggle = SingleKeyCode(ReadIniString(baseName, GlobalSection, "iHUDToggle"))) {
    settings.iHUDToggle = *toggle;
  }
  if (const auto aim = SingleKeyCode(ReadIniString(baseName, GlobalSection, "iVehicleAimKeyDown"))) {
    settings.iVehicleAimKeyDown = *aim;
  }
  if (const std::string sounds = ReadIniString(baseName, GlobalSection, "bPlayUIFeedbackSounds");
      !sounds.empty()) {
    // Only "1" turns the sounds on; "true" turns them off.
    settings.bPlayUIFeedbackSounds = ParseIniFlag(sounds);
  }
  if (const std::string keys = ReadIniString(baseName, GlobalSection, "ePlayerWeaponUsageKeys");
      !keys.empty()) {
    AddWeaponUsageKeys(settings.ePlayerWeaponUsageKeys, keys);
  }
  for (const auto& [key, field] :
       {std::pair{"tFadeIn", &GlobalSettings::tFadeIn}, std::pair{"tFadeOut", &GlobalSettings::tFadeOut},
        std::pair{"tLinger", &GlobalSettings::tLinger}}) {
    if (const auto time = ParseIniTime(ReadIniString(baseName, GlobalSection, key)))
      settings.*field = *time;
  }
}

}  // namespace Orlendi
