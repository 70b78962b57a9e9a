#include "config/ini_file.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <new>

namespace Orlendi {
namespace {

// The profile reader's buffer: a value is seen with at most 9999 characters.
constexpr DWORD IniValueBufferSize = 10000;
// A list of names starts in a buffer of this many characters, enough for any
// section of the shipped file, and grows fourfold while the reader fills it;
// beyond the last size the list counts as not to be had.
constexpr DWORD FirstListBufferSize = 4096;
constexpr DWORD LastListBufferSize = 16u << 20;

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

// The reader's list for a null key (`section` given) or a null section: names
// each ended by a zero, as many characters as it says it wrote. A list cut
// short comes back as the buffer's size less two, so the buffer grows until
// the list fits with room to spare.
std::optional<std::vector<std::string>> ListNames(std::string_view baseName, const char* section) {
  const std::string path = ComposeIniPath(baseName);
  if (path.empty()) return std::nullopt;
  for (DWORD size = FirstListBufferSize; size <= LastListBufferSize; size *= 4) {
    std::string buffer(size, '\0');
    const DWORD length = GetPrivateProfileStringA(section, nullptr, "", buffer.data(), size, path.c_str());
    if (length + 2 >= size) continue;
    std::vector<std::string> names;
    for (std::size_t start = 0; start < length;) {
      const std::size_t end = std::min<std::size_t>(buffer.find('\0', start), length);
      names.push_back(buffer.substr(start, end - start));
      start = end + 1;
    }
    return names;
  }
  return std::nullopt;
}

}  // namespace

bool IniFileExists(std::string_view baseName) { return PathExists(ComposeIniPath(baseName)); }

std::string ReadIniString(std::string_view baseName, std::string_view section, std::string_view key) {
  if (baseName.empty() || section.empty() || key.empty()) return {};
  // A name with a zero in it would reach the reader cut short and find another key.
  if (HasZero(section) || HasZero(key)) return {};
  // No existence test: the reader delivers the empty default for a file that
  // is not there, as for an absent key.
  const std::string path = ComposeIniPath(baseName);
  if (path.empty()) return {};
  const std::string sectionText(section);
  const std::string keyText(key);
  const std::unique_ptr<char[]> buffer(new (std::nothrow) char[IniValueBufferSize]());
  if (!buffer) return {};
  GetPrivateProfileStringA(sectionText.c_str(), keyText.c_str(), "", buffer.get(), IniValueBufferSize,
                           path.c_str());
  buffer[IniValueBufferSize - 1] = '\0';
  return std::string(buffer.get());
}

std::optional<std::vector<std::string>> ListIniSections(std::string_view baseName) {
  return ListNames(baseName, nullptr);
}

std::optional<std::vector<std::string>> ListIniKeys(std::string_view baseName, std::string_view section) {
  // An empty section would list the sections instead.
  if (section.empty() || HasZero(section)) return std::nullopt;
  return ListNames(baseName, std::string(section).c_str());
}

bool IniSectionHasEntries(std::string_view baseName, std::string_view section) {
  const std::string path = ComposeIniPath(baseName);
  if (path.empty() || section.empty() || HasZero(section)) return true;
  // Whole entries are not needed, only whether there is one: a list cut short
  // is no shorter than the buffer less two.
  char entries[4] = {};
  return GetPrivateProfileSectionA(std::string(section).c_str(), entries, sizeof(entries), path.c_str()) > 0;
}

}  // namespace Orlendi

namespace Orlendi {

std::string IniFilePath(std::string_view baseName) { return ComposeIniPath(baseName); }

}  // namespace Orlendi
