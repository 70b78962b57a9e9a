// The two ini files in the loader's plugin folder: existence test and the
// reading of one value as text.
#pragma once

#include <string>
#include <string_view>

namespace Orlendi {

inline constexpr std::string_view PluginIniFolder = ".\\Data\\Kelvar\\Plugins\\";
inline constexpr std::string_view DefaultIniBaseName = "Orlendi";
inline constexpr std::string_view CustomIniBaseName = "OrlendiCustom";

// The file's path: the folder, the base name and ".ini"; empty when the base
// name cannot name a file (empty, or cut short by a zero character).
std::string IniFilePath(std::string_view baseName);
bool IniFileExists(std::string_view baseName);
std::string ReadIniString(std::string_view baseName, std::string_view section, std::string_view key);

}  // namespace Orlendi
