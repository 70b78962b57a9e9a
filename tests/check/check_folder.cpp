/*
 * Lays out a temporary game directory for a test, writes input files into it byte for byte and
 * deletes the tree when the object is destroyed. The constructor fixes root_ and creates the
 * plugin folder below it; the other paths are built from root_. Loading the plugin's settings
 * moves the process's current directory there for a moment, so it must not overlap with work that
 * relies on relative paths.
 */
#include "check_folder.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "config/element_settings.h"
#include "record_fields.h"

namespace OrlendiTest {
namespace {
// Tells apart folders made by one process within the same tick of the clock.
int created = 0;
}

CheckFolder::CheckFolder() {
  char buffer[MAX_PATH + 1] = {};
  GetTempPathA(sizeof buffer, buffer);
  root_ = std::string(buffer) + "orlendi_check_" + std::to_string(GetCurrentProcessId()) + "_" +
          std::to_string(GetTickCount64()) + "_" + std::to_string(++created);
  std::filesystem::create_directories(root_ + "\\Data\\Kelvar\\Plugins");
}

CheckFolder::~CheckFolder() {
  // The error_code overload reports a failed removal instead of throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string CheckFolder::IniPath(std::string_view baseName) const {
  return root_ + "\\Data\\Kelvar\\Plugins\\" + std::string(baseName) + ".ini";
}

void CheckFolder::WriteIni(std::string_view baseName, std::optional<std::string_view> bytes) const {
  // No bytes means no file, which differs from an empty file; removing one that is not there is no
  // error.
  if (!bytes) {
    std::filesystem::remove(IniPath(baseName));
    return;
  }
  // Binary mode keeps "\n" from turning into CR LF, so the doctor reads exactly the given bytes.
  std::ofstream file(IniPath(baseName), std::ios::binary | std::ios::trunc);
  file.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  if (!file) throw std::runtime_error("cannot write " + IniPath(baseName));
}

void CheckFolder::WriteGameFile(std::string_view relativePath, std::string_view bytes) const {
  const std::string path = root_ + "\\" + std::string(relativePath);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

void CheckFolder::MakeIniDirectory(std::string_view baseName) const {
  std::filesystem::create_directories(IniPath(baseName));
}

void CheckFolder::RemovePluginFolder() const { std::filesystem::remove_all(root_ + "\\Data"); }

void CheckFolder::LoadPluginSettings() const {
  char previous[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof previous, previous);
  // Throwing here keeps the load from reading some other directory's files.
  if (!SetCurrentDirectoryA(root_.c_str())) throw std::runtime_error("cannot enter " + root_);
  Orlendi::LoadSettings();
  SetCurrentDirectoryA(previous);
}

std::string DescribeFields(const Orlendi::GlobalSettings& global) { return OrlendiFuzz::Fields(global); }

std::string DescribeFields(const Orlendi::ElementSettings& record) { return OrlendiFuzz::Fields(record); }

}  // namespace OrlendiTest
