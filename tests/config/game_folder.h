// A fresh game folder with the loader's plugin folder in it, made the
// process's current directory for the life of the object, as the game's
// installation folder is when the plugin reads its ini files.
#pragma once

#include <string>
#include <string_view>

namespace OrlendiTest {

class GameFolder {
 public:
  GameFolder();
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  // Writes Data\Kelvar\Plugins\<baseName>.ini with exactly these bytes.
  void WriteIni(std::string_view baseName, std::string_view bytes) const;
  void RemoveIni(std::string_view baseName) const;
  // Makes a directory where the ini file would be.
  void MakeIniDirectory(std::string_view baseName) const;
  // Removes Data\Kelvar\Plugins\ (and Data\ with it).
  void RemovePluginFolder() const;
  std::string IniPath(std::string_view baseName) const;

 private:
  std::string root_;      // Windows path of the folder, ending in a backslash
  std::string previous_;  // the current directory before
};

}  // namespace OrlendiTest
