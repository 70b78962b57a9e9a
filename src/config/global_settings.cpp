#include "config/global_settings.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

#include "config/ini_file.h"
#include "config/ini_values.h"
#include "state/locks.h"

namespace Orlendi {

GlobalSettings globalSettings;

namespace {

constexpr const char* GlobalSection = "Global";

// A single key code is usable only as a virtual-key code, 1 to 255.
std::optional<std::int32_t> SingleKeyCode(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const std::optional<std::uint32_t> code = ParseIniKeyCode(text);
  if (!code || *code < 1 || *code > 255) return std::nullopt;
  return static_cast<std::int32_t>(*code);
}

// The polling thread walks the weapon-key list under KeyPollLock, so the list
// is replaced there by a swap that needs no allocation; the new list is built
// beforehand. Only this load writes the list, so reading it here unlocked is safe.
void AddWeaponUsageKeys(const std::string& text) {
  std::vector<std::uint32_t> merged = globalSettings.ePlayerWeaponUsageKeys;
  bool changed = false;
  for (const std::string& item : SplitIniList(text)) {
    const std::optional<std::uint32_t> code = ParseIniKeyCode(item);
    if (!code || *code == 0) continue;
    if (std::find(merged.begin(), merged.end(), *code) != merged.end()) continue;
    merged.push_back(*code);
    changed = true;
  }
  if (!changed) return;
  {
    const std::lock_guard<std::mutex> lock(KeyPollLock);
    globalSettings.ePlayerWeaponUsageKeys.swap(merged);
  }
  // `merged` now holds the old list and frees it here, outside the lock.
}

}  // namespace

void LoadGlobalSettings(bool resetToDefaults, bool fromCustomFile) {
  if (resetToDefaults) {
    {
      const std::lock_guard<std::mutex> lock(KeyPollLock);
      globalSettings.iHUDToggle = 0;
      globalSettings.iVehicleAimKeyDown = 0;
      globalSettings.ePlayerWeaponUsageKeys.clear();
    }
    globalSettings.bPlayUIFeedbackSounds = true;
    globalSettings.tFadeIn = 0;
    globalSettings.tFadeOut = 0;
    globalSettings.tLinger = 0;
  }

  const std::string_view baseName = fromCustomFile ? CustomIniBaseName : DefaultIniBaseName;
  if (!IniFileExists(baseName)) return;

  // Each value is read before the lock is taken: file access never happens
  // while the polling thread could be kept from its sample.
  if (const auto toggle = SingleKeyCode(ReadIniString(baseName, GlobalSection, "iHUDToggle"))) {
    const std::lock_guard<std::mutex> lock(KeyPollLock);
    globalSettings.iHUDToggle = *toggle;
  }
  if (const auto aim = SingleKeyCode(ReadIniString(baseName, GlobalSection, "iVehicleAimKeyDown"))) {
    const std::lock_guard<std::mutex> lock(KeyPollLock);
    globalSettings.iVehicleAimKeyDown = *aim;
  }
  if (const std::string sounds = ReadIniString(baseName, GlobalSection, "bPlayUIFeedbackSounds");
      !sounds.empty()) {
    globalSettings.bPlayUIFeedbackSounds = ParseIniFlag(sounds);
  }
  if (const std::string keys = ReadIniString(baseName, GlobalSection, "ePlayerWeaponUsageKeys");
      !keys.empty()) {
    AddWeaponUsageKeys(keys);
  }
  for (const auto& [key, field] :
       {std::pair{"tFadeIn", &GlobalSettings::tFadeIn}, std::pair{"tFadeOut", &GlobalSettings::tFadeOut},
        std::pair{"tLinger", &GlobalSettings::tLinger}}) {
    if (const auto time = ParseIniTime(ReadIniString(baseName, GlobalSection, key)))
      globalSettings.*field = *time;
  }
}

}  // namespace Orlendi
