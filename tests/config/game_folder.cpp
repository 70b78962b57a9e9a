/*
 * Creates a throwaway tree under the temp path and makes it the process's current directory until
 * the object is destroyed. That directory is process-wide state, so objects whose lives overlap
 * must be destroyed in reverse order. The ini helpers start from the stored root, not from the
 * current directory.
 */
#include "game_folder.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace OrlendiTest {

namespace {
int created = 0;
}

GameFolder::GameFolder() {
  char buffer[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof buffer, buffer);
  previous_ = buffer;
  GetTempPathA(sizeof buffer, buffer);
  // The counter keeps two folders apart when one process makes them within the same tick.
  const std::string base = std::string(buffer) + "orlendi_config_" + std::to_string(GetCurrentProcessId()) +
                           "_" + std::to_string(GetTickCount64()) + "_" + std::to_string(++created);
  root_ = base + "\\";
  std::filesystem::create_directories(root_ + "Data\\Kelvar\\Plugins");
  if (!SetCurrentDirectoryA(root_.c_str())) throw std::runtime_error("cannot enter " + root_);
}

GameFolder::~GameFolder() {
  // Leave first: Windows does not remove a directory that is a process's current one.
  SetCurrentDirectoryA(previous_.c_str());
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string GameFolder::IniPath(std::string_view baseName) const {
  return root_ + "Data\\Kelvar\\Plugins\\" + std::string(baseName) + ".ini";
}

void GameFolder::WriteIni(std::string_view baseName, std::string_view bytes) const {
  // Binary mode keeps "\n" from becoming "\r\n".
  std::ofstream file(IniPath(baseName), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + IniPath(baseName));
}

void GameFolder::RemoveIni(std::string_view baseName) const { std::filesystem::remove(IniPath(baseName)); }

void GameFolder::MakeIniDirectory(std::string_view baseName) const {
  std::filesystem::create_directories(IniPath(baseName));
}

void GameFolder::RemovePluginFolder() const { std::filesystem::remove_all(root_ + "Data"); }

}  // namespace OrlendiTest
