// Every key the plugin reads, once: the section it stands in, its kind (which
// conversion reads it and what it accepts), the record field it fills and the
// one line that says what it means, in the order the player sees the keys.
// The reading of both files, the config doctor's knowledge of keys and
// sections and the shipped file's documentation all come from this table.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/element_settings.h"
#include "config/global_settings.h"
#include "config/ini_file.h"
#include "config/ini_values.h"

namespace Orlendi {

enum class SettingKind : std::uint8_t {
  Flag,          // on only when written "1"
  KeyCode,       // a hexadecimal virtual-key code, 1 to 255
  KeyCodeList,   // hexadecimal key codes; each file's non-zero, new ones are added
  Percent,       // a number from 0 to 100
  Time,          // whole milliseconds, 0 to MaxIniTimeMs; unset in a section: [Global]'s
  MenuList,      // menu names; a file's list replaces the one before, whole
  GunStateList,  // whole numbers; each file's new ones, but -1, are added
  OpacityPair,   // a percentage taken with its partner of the same file, or not at all:
                 // two rows, the shown opacity first, then the resting one
};

// Where a key is read.
enum class SettingScope : std::uint8_t {
  Global,       // the section "Global"
  Element,      // each element section of ElementSectionNames
  SitWaitMenu,  // the section "SitWaitMenu", for every element record
};

struct SettingKey {
  SettingScope scope;
  const char* key;
  SettingKind kind;
  // The field it fills: one of these, by the scope and the kind.
  bool GlobalSettings::*globalFlag = nullptr;
  std::int32_t GlobalSettings::*globalNumber = nullptr;  // a key code or a time
  float GlobalSettings::*globalPercent = nullptr;
  std::vector<std::uint32_t> GlobalSettings::*globalKeyList = nullptr;
  bool ElementSettings::*flag = nullptr;
  float ElementSettings::*percent = nullptr;
  std::int32_t ElementSettings::*time = nullptr;
  std::vector<std::string> ElementSettings::*menuList = nullptr;
  std::vector<std::int32_t> ElementSettings::*gunStateList = nullptr;
  const char* meaning = "";  // one line, as the shipped Orlendi.ini says it
  // A key code that may not be this other one: a value equal to it is ignored.
  std::int32_t GlobalSettings::*differentFrom = nullptr;
};

// The numbers a kind accepts; the other kinds have no range.
struct SettingRange {
  std::int32_t lowest;
  std::int32_t highest;
};
constexpr std::optional<SettingRange> AcceptedRange(SettingKind kind) {
  switch (kind) {
    case SettingKind::KeyCode:
      return SettingRange{1, 255};  // a virtual-key code
    case SettingKind::Percent:
    case SettingKind::OpacityPair:
      return SettingRange{0, 100};  // as ParseIniPercent accepts it
    case SettingKind::Time:
      return SettingRange{0, MaxIniTimeMs};
    case SettingKind::Flag:
    case SettingKind::KeyCodeList:
    case SettingKind::MenuList:
    case SettingKind::GunStateList:
      break;
  }
  return std::nullopt;
}

// In the order they are shown to the player: that of the shipped Orlendi.ini
// and of every listing of the keys, section by section; the settings load
// reads them in this order too.
std::span<const SettingKey> SettingKeys();
// The keys of a scope in the order they are shown to the player.
std::vector<const SettingKey*> ListedSettingKeys(SettingScope scope);
// The key of that name and scope, or null. Keys compare regardless of letter
// case, as the game's reader finds them.
const SettingKey* FindSettingKey(SettingScope scope, std::string_view key);
// The section name of a scope other than Element.
const char* ScopeSection(SettingScope scope);
// Whether `section` (any letter case) is one the plugin reads, and which.
bool FindSettingSection(std::string_view section, SettingScope& scope, std::size_t& elementRecord);

// How the settings load judges one file's opacity pair: each value the file
// gives, else the one in effect (the section's own, or [Global]'s where the
// section sets none). The pair is taken only when it does not show the
// element fainter than it rests.
struct OpacityJudgement {
  float shown;
  float resting;
  bool taken;
};
OpacityJudgement JudgeOpacityPair(std::optional<float> fileShown, std::optional<float> fileResting,
                                  float shown, float resting, float globalShown, float globalResting);

// After a file's [Global]: a key code that now equals the one it may not be
// (the file moved that one onto it) is dropped to 0, as one key cannot do
// both. The rows dropped.
std::vector<const SettingKey*> DropTakenKeyCodes(GlobalSettings& global);

// The load's own parse of a value, by its kind, for whoever explains it (the
// config doctor asks these and adds only its reasons). Flags, percentages,
// times and menu lists are config/ini_values.h's conversions as they stand.
//
// A key code row's value from `text`: what the load takes, or nothing (the
// field keeps its value): not a code from 1 to 255, or the code of the key it
// may not be (`differentFrom`, as `global` holds it).
std::optional<std::int32_t> TakenKeyCode(const SettingKey& row, std::string_view text,
                                         const GlobalSettings& global);
// One item of a list: added to `list` when the load takes it, and then
// handed back; nothing when it is skipped (a key code: none, or 0; a gun
// state: not a whole number, or -1) or already listed.
std::optional<std::uint32_t> AddListedKeyCode(std::vector<std::uint32_t>& list, const std::string& item);
std::optional<std::int32_t> AddListedGunState(std::vector<std::int32_t>& list, const std::string& item);

// Reads one row from one file into the records, by its kind: what the
// settings load does for every row, an element row with `section` the
// record's own. An empty text leaves the field as it was, and so does a
// value the kind does not accept. An opacity pair is read as one step, at its
// first row; its second row reads nothing.
void ReadSettingKey(const SettingKey& key, std::string_view section, GlobalSettings& global,
                    ElementSettings& element, const IniValueReader& read);

}  // namespace Orlendi
