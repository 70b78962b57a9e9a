#include "config/global_settings.h"

#include <string>

#include "config/element_settings.h"
#include "config/ini_file.h"
#include "config/settings_table.h"

namespace Orlendi {

GlobalSettings globalSettings;

void LoadGlobalSettings(GlobalSettings& settings, bool resetToDefaults, bool fromCustomFile) {
  if (resetToDefaults) settings = GlobalSettings{};

  const std::string_view baseName = fromCustomFile ? CustomIniBaseName : DefaultIniBaseName;
  if (!IniFileExists(baseName)) return;

  const IniValueReader read = [baseName](std::string_view section, std::string_view key) {
    return ReadIniString(baseName, section, key);
  };
  ElementSettings unused;  // the rows of [Global] fill only `settings`
  for (const SettingKey* key : SettingKeysInReadOrder()) {
    if (key->scope == SettingScope::Global) ReadSettingKey(*key, {}, settings, unused, read);
  }
  // A toggle key this file moved onto the peek key leaves no peek key: one key
  // cannot both peek and toggle.
  DropTakenKeyCodes(settings);
}

}  // namespace Orlendi
