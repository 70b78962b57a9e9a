// The config doctor's findings: the settings the plugin will use with where
// each came from, and every value it ignores or likely misreads, with file
// and line. The values come from the plugin's own reading and conversion code.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/element_settings.h"
#include "config/global_settings.h"
#include "config/settings_table.h"
#include "ini_encoding.h"

namespace Orlendi::Check {

enum class IniFile { Default, Custom };  // "Orlendi.ini", "OrlendiCustom.ini"
const char* IniFileName(IniFile file);

// Every finding except a note makes the exit code 1.
enum class Severity {
  Ignored,     // the plugin drops the value and keeps the previous one
  ReadAsOff,   // a flag written otherwise than 0 or 1: the plugin takes it, as off
  Suspicious,  // accepted, but likely not what was meant
  Info,        // a note: harmless
};

enum class DiagnosticKind {
  // A value the plugin reads as off.
  FlagNotOne,  // a flag other than "0" meaning on ("true", "yes", "on", "01"): it reads as off
  // Values the plugin ignores.
  KeyCodeNoDigits,      // a key code without hexadecimal digits
  KeyCodeOutOfRange,    // a key code outside 1 to 255 (or too large for 32 bits)
  CustomZeroKeyCode,    // "0" in the custom file: cannot remove the default file's key
  PercentBadCharacter,  // a sign, blank, percent sign or other character beside digits, "." and "-"
  PercentNotANumber,    // only digits, "." and "-", yet no number ("-", ".", "--5")
  PercentOutOfRange,    // a number outside 0 to 100
  TimeBadCharacter,     // a time with a letter, sign, point, blank or other character beside digits
  TimeOutOfRange,       // a time over 10000 milliseconds
  ShownBelowResting,    // a file's opacities would show an element fainter than it rests: both ignored
  KeyCodeInUse,         // a key code another key has, that it may not share (the peek key on the toggle's)
  ListItemSkipped,      // a list item the plugin drops: 0, no digits, -1 in a gun-state list
  // Accepted silently, but likely not what was meant.
  KeyCodePartlyRead,   // text after the hexadecimal digits is dropped ("2D ; Insert")
  DecimalKeyCode,      // digits only, naming another key than the same number in decimal
  NoSuchKey,           // a key code that no key has
  ValuePartlyRead,     // a number read only in part ("2.5" as gun state 2, "50.5.5" as 50.5)
  PercentAsFraction,   // a percentage between 0 and 1 ("0.2"): written as a fraction, it is almost 0 %
  UnknownMenuName,     // not one of the game's menu names, in any letter case
  MenuHasNoEffect,     // a menu while which the HUD is left as it is (PhotoModeMenu and three others)
  UnknownSection,      // a section the plugin never reads
  UnknownKey,          // a key the plugin never reads
  KeyNameMissing,      // a line "=value" with no key before the "="
  WrongSection,        // a key the plugin reads, but not from this section
  DuplicateKey,        // a key written again in its section: the reader takes the first
  DuplicateSection,    // a section header repeated: the reader never looks below the repeat
  LineBeforeSection,   // a line above the first section header
  LineWithoutEquals,   // a line that is neither a header nor key=value
  DefaultFileMissing,  // only the custom file is present
  DefaultFileEmpty,    // Orlendi.ini is there but gives the plugin no setting
  NotText,             // a file with NUL or other control bytes: not an ini file
  ValueTooLong,        // longer than the reader delivers: only its first 9,999 characters count
  ReaderDisagrees,     // the line found here is not what the game's reader delivers
  NearMissFile,        // a file named almost as one of the two, or in the game folder: never read
  // Notes.
  CustomRepeatsDefault,  // the custom file sets what is already in effect
  EmptyListItem,         // an empty item from a doubled, leading or trailing comma
  EmptiesMenuList,       // a custom value of blanks only: the element shows for no menu
  MenuNameCase,          // a game's menu name in another letter case: the game finds it all the same
  RepeatedListItem,      // an item written twice in one list: the repeat changes nothing
  WatchFromNextLoad,     // the custom file turns bReloadOnFileChange on: watched from the next save or load
};
const char* DiagnosticKindName(DiagnosticKind kind);  // the stable name used in --json
Severity SeverityOf(DiagnosticKind kind);
const char* SeverityName(Severity severity);

struct Diagnostic {
  DiagnosticKind kind{};
  IniFile file{};
  int line = 0;         // 0: about the whole file
  std::string section;  // as written in the file
  std::string key;
  std::string value;    // the text concerned: the value, or one list item
  std::string message;  // plain words for the player
  int count = 1;        // identical findings on further lines folded into this one
  int lastLine = 0;     // the last of them, when count > 1
};

enum class SettingSource { BuiltIn, DefaultFile, CustomFile };

struct SettingOrigin {
  SettingSource source{};
  int line = 0;
};

struct EffectiveSetting {
  std::string section;
  std::string key;
  std::string value;                   // as shown to the player
  std::vector<SettingOrigin> origins;  // empty: the built-in default; a merged list has one per file
};

enum class CheckStatus {
  Checked,
  FolderMissing,        // the game folder cannot be entered
  PluginFolderMissing,  // no ".\Data\Kelvar\Plugins\" in it
  NoIniFile,            // neither ini file present
  FileUnreadable,       // an ini file exists but its text cannot be read
  BadCommandLine,       // the program's options make no sense: nothing was read
};

struct CheckReport {
  CheckStatus status = CheckStatus::Checked;
  std::string problem;       // the one line saying what could not be read, in UTF-8
  std::string pluginFolder;  // absolute, for the heading, in UTF-8
  std::string checkVersion;  // this program's version, for the heading
  std::string checkBuild;    // and its build: "build 1a2b3c4d5e6f (2027-01-03)"
  // Orlendi.dll in the plugin folder, the file the game loads, the file
  // version of its version resource ("6.2.0.0"; empty: it has none) and the
  // build it names (empty: none).
  bool pluginDllPresent = false;
  std::string pluginDllVersion;
  std::string pluginDllBuild;
  // The codes of a report box's missing game objects the player gave
  // (--missing), for the heading to say what the plugin does without them.
  std::vector<std::uint8_t> missingCodes;
  // Every other text (sections, keys, values, messages) is ini text in the ANSI code page.
  bool defaultFilePresent = false;
  bool customFilePresent = false;
  TextEncoding defaultFileEncoding = TextEncoding::Ascii;
  TextEncoding customFileEncoding = TextEncoding::Ascii;
  GlobalSettings global;
  std::array<ElementSettings, ElementSettingsCount> elements;
  std::vector<EffectiveSetting> settings;
  std::vector<Diagnostic> diagnostics;
};

// The game's profile reader for one file: the value of a key, as the plugin's
// own ReadIniString gets it.
using IniValueReader = std::function<std::string(std::string_view section, std::string_view key)>;

// An ini file the plugin reads: its text as the game's reader holds it, and
// that reader.
struct IniFileText {
  DecodedIni decoded;
  IniValueReader read;
};

// The heart of the check: the effective settings and every finding for the
// files the plugin reads (nothing: the file is absent), into `report`. It
// sees the files only through their text and their reader. Findings already
// in `report` (about the folders) are sorted in with the rest.
void CheckIniTexts(CheckReport& report, const std::optional<IniFileText>& defaultFile,
                   const std::optional<IniFileText>& customFile);

// The names of the files in the plugin folder and in the game folder, in UTF-8.
struct FolderListing {
  std::vector<std::string> pluginFolder;
  std::vector<std::string> gameFolder;
};
// Files the player likely meant as one of the two but the plugin never reads:
// "OrlendiCustom.ini.txt", "OrlendiCustom.txt", "OrlendiCustom (1).ini", a
// name in another letter case where the file system tells case apart (the
// plugin did not find its own name: `present` says whether it did), and the
// files in the game folder instead of the plugin folder.
std::vector<Diagnostic> NearMissFiles(const FolderListing& listing, bool defaultPresent, bool customPresent);

// Checks the two ini files in the plugin folder below the current directory,
// as the plugin finds them from the game's folder.
CheckReport CheckPluginIni();
// The same from the given game folder in UTF-8 (empty: the current
// directory). A folder inside the plugin folder, or the path of an ini file
// there, leads to its game folder. The current directory is restored afterwards.
CheckReport CheckGameFolder(const std::string& gameFolder);

// The element keys that move an element rather than decide it (its fades,
// linger and opacities, as the plugin's motion reads them): they are all the
// sit-and-wait buttons' record is read for.
bool MovesTheElement(const SettingKey& row);

// The [Global] row that an element row falls back to where its section sets
// none (its times, opacities and reveal change), or null.
const SettingKey* GlobalFallbackOf(const SettingKey& row);

// A setting's value as the check shows it, by the row's kind: "0x24 (Home)",
// "1 (on)", "150 ms", "(empty)"; an element's time or percentage that its
// section leaves unset is [Global]'s, marked "(from [Global])".
std::string SettingValueShown(const SettingKey& row, const GlobalSettings& global,
                              const ElementSettings& element);

// 0: nothing but notes; 1: a finding that is not a note; 2: could not read.
int ExitCodeOf(const CheckReport& report);

}  // namespace Orlendi::Check
