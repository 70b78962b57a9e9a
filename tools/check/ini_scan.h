// A line-by-line view of an ini file's text, for diagnostics only: where each
// key stands and which of several lines the game's profile reader takes. The
// values the plugin uses always come from the plugin's own reading code; this
// view is cross-checked against it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orlendi::Check {

// The longest value the reader delivers: its buffer holds 10,000 characters with the final zero.
inline constexpr std::size_t ReaderValueLimit = 9999;

struct ScannedEntry {
  int line = 0;
  std::string key;         // trimmed, as written
  std::string value;       // trimmed, one pair of enclosing quotes removed, up to a NUL
  bool hasEquals = true;   // a line without "=" is still a key to the reader, with no value
  std::size_t length = 0;  // of the value, in the file's characters
  // What the reader delivers of a value longer than ReaderValueLimit (its
  // first characters); of any other, the value itself.
  std::string delivered;
  const std::string& Delivered() const { return length > ReaderValueLimit ? delivered : value; }
};

struct ScannedSection {
  int line = 0;      // 0 for the lines before the first header
  std::string name;  // trimmed, as written
  std::vector<ScannedEntry> entries;
  // The first entry of each key, by its name in lower case: the one the reader takes.
  std::unordered_map<std::string, std::size_t> firstEntry;
};

struct IniScan {
  // sections[0] holds the lines before the first header (name empty, line 0).
  std::vector<ScannedSection> sections;
  std::vector<int> commentLines;  // lines starting with ";" or "#"
  // The first section of each name, by its name in lower case: the one the reader consults.
  std::unordered_map<std::string, std::size_t> firstSection;
};

// The text as DecodeIniBytes gives it: names and values come out in the ANSI
// code page, converted as the reader converts what it delivers.
IniScan ScanIniText(std::u16string_view text);

// Ini names compare without regard to letter case, as the reader compares them.
bool SameIniName(std::string_view a, std::string_view b);
// The name as the lookups of the scan key it.
std::string IniNameKey(std::string_view name);

// The section the reader consults for a name: only the first of that name counts.
const ScannedSection* FindReaderSection(const IniScan& scan, std::string_view section);
// The entry the reader delivers for a key: the first of that name in that section.
const ScannedEntry* FindReaderEntry(const IniScan& scan, std::string_view section, std::string_view key);

}  // namespace Orlendi::Check
