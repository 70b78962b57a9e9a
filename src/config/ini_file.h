// The two ini files in the loader's plugin folder: the existence test, the
// reading of one value as text and the names the profile reader lists.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orlendi {

inline constexpr std::string_view PluginIniFolder = ".\\Data\\Kelvar\\Plugins\\";
inline constexpr std::string_view DefaultIniBaseName = "Orlendi";
inline constexpr std::string_view CustomIniBaseName = "OrlendiCustom";

// The file's path: the folder, the base name and ".ini"; empty when the base
// name cannot name a file (empty, or cut short by a zero character).
std::string IniFilePath(std::string_view baseName);
bool IniFileExists(std::string_view baseName);
// The value as the profile reader delivers it; "" for an absent file, section
// or key. The caller tests the file once, before its first key.
std::string ReadIniString(std::string_view baseName, std::string_view section, std::string_view key);

// The names the profile reader lists, in the file's order and as it gives
// them (a key name as the code page writes it): of a file's sections, or of
// one section's keys (of its first occurrence; a line without "=" is no key).
// Nothing when the list cannot be had whole.
std::optional<std::vector<std::string>> ListIniSections(std::string_view baseName);
std::optional<std::vector<std::string>> ListIniKeys(std::string_view baseName, std::string_view section);
// Whether the section (its first occurrence) holds any entry the reader keeps,
// a line without "=" too. The reader lists no key of a section whose first key
// has an empty name: a section that lists none may still hold some.
bool IniSectionHasEntries(std::string_view baseName, std::string_view section);

// One file's reader: the text of `key` in `section` ("" when absent).
using IniValueReader = std::function<std::string(std::string_view section, std::string_view key)>;

}  // namespace Orlendi
