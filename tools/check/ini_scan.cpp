// The rules follow what the platform's profile reader does, as the tests of
// this tool pin down: the first of duplicate keys wins, a repeated section
// header starts a section the reader never looks into, names match without
// regard to case, a header runs to the last "]" of its line, a line without
// "=" is a key without value, blanks around names and values are dropped and
// one pair of matching quotes around a value is removed. A line ends at a line
// feed, at a carriage return, or at both together: the reader splits at any of
// them, and editors count a lone carriage return as a line end too.
#include "ini_scan.h"

#include <cctype>

namespace Orlendi::Check {
namespace {

// The reader also drops the end-of-file mark (Ctrl-Z) of old editors with the blanks.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value.remove_prefix(1);
    value.remove_suffix(1);
  }
  return value;
}

}  // namespace

bool SameIniName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string IniNameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

IniScan ScanIniText(std::string_view text) {
  IniScan scan;
  scan.sections.push_back(ScannedSection{});
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // the reader skips a UTF-8 mark
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && next < text.size() && text[next] == '\n')
      ++next;
    text.remove_prefix(next);

    line = Trim(line);
    if (line.empty()) continue;
    if (line.front() == ';' || line.front() == '#') {
      scan.commentLines.push_back(lineNumber);
      continue;
    }
    if (line.front() == '[') {
      const std::size_t close = line.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        scan.sections.push_back(
            ScannedSection{lineNumber, std::string(Trim(line.substr(1, close - 1))), {}, {}});
        scan.firstSection.try_emplace(IniNameKey(scan.sections.back().name), scan.sections.size() - 1);
        continue;
      }
    }
    ScannedEntry entry;
    entry.line = lineNumber;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      entry.key = std::string(line);
      entry.hasEquals = false;
    } else {
      entry.key = std::string(Trim(line.substr(0, equals)));
      entry.value = std::string(StripQuotes(Trim(line.substr(equals + 1))));
    }
    ScannedSection& section = scan.sections.back();
    section.firstEntry.try_emplace(IniNameKey(entry.key), section.entries.size());
    section.entries.push_back(std::move(entry));
  }
  return scan;
}

const ScannedSection* FindReaderSection(const IniScan& scan, std::string_view section) {
  const auto found = scan.firstSection.find(IniNameKey(section));
  return found == scan.firstSection.end() ? nullptr : &scan.sections[found->second];
}

const ScannedEntry* FindReaderEntry(const IniScan& scan, std::string_view section, std::string_view key) {
  const ScannedSection* found = FindReaderSection(scan, section);
  if (found == nullptr) return nullptr;
  const auto entry = found->firstEntry.find(IniNameKey(key));
  return entry == found->firstEntry.end() ? nullptr : &found->entries[entry->second];
}

}  // namespace Orlendi::Check
