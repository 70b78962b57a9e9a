// One ini file as the settings load reads it: its existence tested once, its
// sections listed, each section the plugin reads listed once for its keys,
// and only the keys of the settings table found there read, each once. The
// profile reader delivers a key it does not list as empty, so the values are
// those of reading every key. Where a list might leave out a key the reader
// would find, the section's keys are all read: a section given twice, a name
// the code page could not write as it stands, a section that lists no key but
// holds entries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Orlendi {

class SettingsFile {
 public:
  // Reads the file `baseName` of the plugin folder.
  static SettingsFile Read(std::string_view baseName);

  bool Present() const { return present_; }
  // The text of `key` in `section` (a section and key of the settings table),
  // as the reader delivers it: "" when the file does not hold it.
  std::string Value(std::string_view section, std::string_view key) const;

 private:
  bool present_ = false;
  std::vector<std::string> values_;  // by section slot, then by row of SettingKeys()
};

}  // namespace Orlendi
