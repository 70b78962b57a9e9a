#include "config/global_settings.h"

#include <string>

#include "config/element_settings.h"
#include "config/settings_file.h"
#include "config/settings_table.h"

namespace Orlendi {

GlobalSettings globalSettings;

void LoadGlobalSettings(GlobalSettings& settings, bool resetToDefaults, const SettingsFile& file) {
  if (resetToDefaults) settings = GlobalSettings{};
  if (!file.Present()) return;

  const IniValueReader read = [&file](std::string_view section, std::string_view key) {
    return file.Value(section, key);
  };
  ElementSettings unused;  // the rows of [Global] fill only `settings`
  for (const SettingKey& key : SettingKeys()) {
    if (key.scope == SettingScope::Global) ReadSettingKey(key, {}, settings, unused, read);
  }
  // A toggle key this file moved onto the peek key leaves no peek key: one key
  // cannot both peek and toggle.
  DropTakenKeyCodes(settings);
}

}  // namespace Orlendi
