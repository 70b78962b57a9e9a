/*
 * Answers the plugin's ini calls from two files held in memory. SplitIniFiles cuts a fuzz input
 * into the files, UseIniFiles makes them current, and the functions in Orlendi find theirs through
 * FileOf and ask its ReaderFile. The current set is a shared pointer, not a copy, so the IniFiles
 * passed in must outlive the calls that follow. Before UseIniFiles is called, both files count as
 * absent.
 */
#include "native_ini_file.h"

#include "config/ini_file.h"

namespace OrlendiFuzz {
namespace {
const IniFiles* current = nullptr;

const ReaderFile* FileOf(std::string_view baseName) {
  if (current == nullptr) return nullptr;
  if (baseName == Orlendi::DefaultIniBaseName && current->defaultFile) return &*current->defaultFile;
  if (baseName == Orlendi::CustomIniBaseName && current->customFile) return &*current->customFile;
  return nullptr;
}
}  // namespace

IniFiles SplitIniFiles(const std::uint8_t* data, std::size_t size) {
  IniFiles files;
  if (size == 0) return files;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Only the first 0x1F separates; later ones stay in the custom file's bytes. Without one,
  // everything after the first byte is the default file's: 03 41 1F 42 gives "A" and "B", both
  // present.
  const std::size_t split = rest.find('\x1F');
  files.defaultBytes = std::string(rest.substr(0, split));
  files.customBytes = split == std::string_view::npos ? std::string() : std::string(rest.substr(split + 1));
  if (data[0] & 1) files.defaultFile.emplace(files.defaultBytes);
  if (data[0] & 2) files.customFile.emplace(files.customBytes);
  return files;
}

void UseIniFiles(const IniFiles& files) { current = &files; }

}  // namespace OrlendiFuzz

namespace Orlendi {

bool IniFileExists(std::string_view baseName) { return OrlendiFuzz::FileOf(baseName) != nullptr; }

std::string ReadIniString(std::string_view baseName, std::string_view section, std::string_view key) {
  // A file can hold a section "[]" or an entry "=x", which the model files under an empty name;
  // this test keeps them from being delivered.
  if (baseName.empty() || section.empty() || key.empty()) return {};
  const OrlendiFuzz::ReaderFile* file = OrlendiFuzz::FileOf(baseName);
  return file == nullptr ? std::string() : file->Deliver(section, key);
}

// A file that is not there lists nothing, as the reader's default is empty.
std::optional<std::vector<std::string>> ListIniSections(std::string_view baseName) {
  const OrlendiFuzz::ReaderFile* file = OrlendiFuzz::FileOf(baseName);
  return file == nullptr ? std::vector<std::string>() : file->SectionNames();
}

std::optional<std::vector<std::string>> ListIniKeys(std::string_view baseName, std::string_view section) {
  // An empty section name gets no answer at all, unlike an absent file or section, which gives an
  // empty list.
  if (section.empty()) return std::nullopt;
  const OrlendiFuzz::ReaderFile* file = OrlendiFuzz::FileOf(baseName);
  return file == nullptr ? std::vector<std::string>() : file->KeyNames(section);
}

bool IniSectionHasEntries(std::string_view baseName, std::string_view section) {
  const OrlendiFuzz::ReaderFile* file = OrlendiFuzz::FileOf(baseName);
  return file != nullptr && file->HasEntries(section);
}

}  // namespace Orlendi
