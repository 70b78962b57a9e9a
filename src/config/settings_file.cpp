#include "config/settings_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "config/ini_file.h"
#include "config/settings_table.h"
#include "state/hud_element.h"

namespace Orlendi {
namespace {

// The sections the settings are read from: [Global], each element section,
// then [SitWaitMenu], whose keys every record takes.
constexpr std::size_t GlobalSlot = 0;
constexpr std::size_t SitWaitMenuSlot = ElementSettingsCount + 1;
constexpr std::size_t SectionSlots = ElementSettingsCount + 2;

std::size_t SlotOf(SettingScope scope, std::size_t elementRecord) {
  switch (scope) {
    case SettingScope::Global:
      return GlobalSlot;
    case SettingScope::SitWaitMenu:
      return SitWaitMenuSlot;
    case SettingScope::Element:
      break;
  }
  return 1 + elementRecord;
}

SettingScope ScopeOf(std::size_t slot) {
  if (slot == GlobalSlot) return SettingScope::Global;
  return slot == SitWaitMenuSlot ? SettingScope::SitWaitMenu : SettingScope::Element;
}

const char* SectionOf(std::size_t slot) {
  const SettingScope scope = ScopeOf(slot);
  return scope == SettingScope::Element ? ElementSectionNames[slot - 1] : ScopeSection(scope);
}

std::string_view TrimBlanks(std::string_view name) {
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

// A name the code page wrote with a stand-in ("?"), a byte beyond ASCII or a
// control character may be one the reader matches with a name of ours (it
// compares more letters regardless of case than ASCII has): it may name any.
bool MayBeAnyName(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte > 0x7E || byte == '?';
  });
}

// How often each section is given in the file; nothing when a name may be any.
std::optional<std::array<std::size_t, SectionSlots>> SectionsGiven(std::string_view baseName) {
  const std::optional<std::vector<std::string>> names = ListIniSections(baseName);
  if (!names) return std::nullopt;
  std::array<std::size_t, SectionSlots> given{};
  for (const std::string& listed : *names) {
    if (MayBeAnyName(listed)) return std::nullopt;
    SettingScope scope = SettingScope::Global;
    std::size_t elementRecord = 0;
    if (FindSettingSection(TrimBlanks(listed), scope, elementRecord)) ++given[SlotOf(scope, elementRecord)];
  }
  return given;
}

// The rows of the slot's scope that its section lists; nothing when every row
// must be read.
std::optional<std::vector<bool>> RowsListed(std::string_view baseName, std::size_t slot) {
  const std::optional<std::vector<std::string>> names = ListIniKeys(baseName, SectionOf(slot));
  if (!names) return std::nullopt;
  const std::span<const SettingKey> rows = SettingKeys();
  std::vector<bool> listed(rows.size(), false);
  if (names->empty()) {
    // Empty, or its first key has no name and hides the others.
    if (IniSectionHasEntries(baseName, SectionOf(slot))) return std::nullopt;
    return listed;
  }
  for (const std::string& name : *names) {
    if (MayBeAnyName(name)) return std::nullopt;
    if (const SettingKey* row = FindSettingKey(ScopeOf(slot), TrimBlanks(name)))
      listed[static_cast<std::size_t>(row - rows.data())] = true;
  }
  return listed;
}

}  // namespace

SettingsFile SettingsFile::Read(std::string_view baseName) {
  SettingsFile file;
  file.present_ = IniFileExists(baseName);
  if (!file.present_) return file;
  const std::span<const SettingKey> rows = SettingKeys();
  file.values_.assign(SectionSlots * rows.size(), std::string());
  const std::optional<std::array<std::size_t, SectionSlots>> given = SectionsGiven(baseName);
  for (std::size_t slot = 0; slot < SectionSlots; ++slot) {
    // A section given twice is read key by key, however the reader joins it.
    const std::size_t times = given ? (*given)[slot] : 2;
    if (times == 0) continue;
    const std::optional<std::vector<bool>> listed =
        times == 1 ? RowsListed(baseName, slot) : std::optional<std::vector<bool>>();
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (rows[row].scope != ScopeOf(slot) || (listed && !(*listed)[row])) continue;
      file.values_[slot * rows.size() + row] = ReadIniString(baseName, SectionOf(slot), rows[row].key);
    }
  }
  return file;
}

std::string SettingsFile::Value(std::string_view section, std::string_view key) const {
  SettingScope scope = SettingScope::Global;
  std::size_t elementRecord = 0;
  if (!present_ || !FindSettingSection(section, scope, elementRecord)) return {};
  const SettingKey* row = FindSettingKey(scope, key);
  if (row == nullptr) return {};
  const std::span<const SettingKey> rows = SettingKeys();
  return values_[SlotOf(scope, elementRecord) * rows.size() + static_cast<std::size_t>(row - rows.data())];
}

}  // namespace Orlendi
