#include "config/ini_file.h"

#include <windows.h>

#include <memory>
#include <new>

namespace Orlendi {
namespace {

// The profile reader's buffer: a value is seen with at most 9999 characters.
constexpr DWORD IniValueBufferSize = 10000;

bool HasZero(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Folder, base name and ".ini" by plain concatenation; empty when the base
// name cannot name a file (empty, or cut short by a zero character).
std::string ComposeIniPath(std::string_view baseName) {
  if (baseName.empty() || HasZero(baseName)) return {};
  std::string path;
  path.reserve(PluginIniFolder.size() + baseName.size() + 4);
  path.append(PluginIniFolder).append(baseName).append(".ini");
  return path;
}

// Any entry counts, a directory or a link included: the profile reader then
// simply finds no keys in it.
bool PathExists(const std::string& path) {
  return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool IniFileExists(std::string_view baseName) { return PathExists(ComposeIniPath(baseName)); }

std::string ReadIniString(std::string_view baseName, std::string_view section, std::string_view key) {
  if (baseName.empty() || section.empty() || key.empty()) return {};
  // A name with a zero in it would reach the reader cut short and find another key.
  if (HasZero(section) || HasZero(key)) return {};
  const std::string path = ComposeIniPath(baseName);
  if (!PathExists(path)) return {};
  const std::string sectionText(section);
  const std::string keyText(key);
  const std::unique_ptr<char[]> buffer(new (std::nothrow) char[IniValueBufferSize]());
  if (!buffer) return {};
  GetPrivateProfileStringA(sectionText.c_str(), keyText.c_str(), "", buffer.get(), IniValueBufferSize,
                           path.c_str());
  buffer[IniValueBufferSize - 1] = '\0';
  return std::string(buffer.get());
}

}  // namespace Orlendi

namespace Orlendi {

std::string IniFilePath(std::string_view baseName) { return ComposeIniPath(baseName); }

}  // namespace Orlendi
