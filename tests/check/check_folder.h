// A throw-away game folder with the loader's plugin folder in it, for running
// the config doctor on a pair of ini texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config_check.h"

namespace OrlendiTest {

class CheckFolder {
 public:
  CheckFolder();
  ~CheckFolder();
  CheckFolder(const CheckFolder&) = delete;
  CheckFolder& operator=(const CheckFolder&) = delete;

  // Windows path of the game folder, without a trailing backslash.
  const std::string& Path() const { return root_; }
  std::string IniPath(std::string_view baseName) const;
  // Writes Data\Kelvar\Plugins\<baseName>.ini with exactly these bytes; nothing: no file.
  void WriteIni(std::string_view baseName, std::optional<std::string_view> bytes) const;
  void MakeIniDirectory(std::string_view baseName) const;
  // Writes any file below the game folder, e.g. "Data\\Kelvar\\Plugins\\OrlendiCustom.ini.txt".
  void WriteGameFile(std::string_view relativePath, std::string_view bytes) const;
  void RemovePluginFolder() const;

  Orlendi::Check::CheckReport Check() const { return Orlendi::Check::CheckGameFolder(root_); }
  // The plugin's own settings load, run from this folder as the game's.
  void LoadPluginSettings() const;

 private:
  std::string root_;
};

// Every field of the settings records as text, one line a field, so that
// records compare field by field with a readable difference.
std::string DescribeFields(const Orlendi::GlobalSettings& global);
std::string DescribeFields(const Orlendi::ElementSettings& record);

}  // namespace OrlendiTest
