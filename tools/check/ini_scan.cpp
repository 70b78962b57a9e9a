// The rules follow what the platform's profile reader does, as the tests of
// this tool pin down: the first of duplicate keys wins, a repeated section
// header starts a section the reader never looks into, names match without
// regard to case, a header runs to the last "]" of its line, a line without
// "=" is a key without value, blanks around names and values are dropped and
// one pair of matching quotes around a value is removed. A line ends at a line
// feed, at a carriage return, or at both together: the reader splits at any of
// them, and editors count a lone carriage return as a line end too.
//
// The reader does all of this on the file's text in UTF-16 and converts only
// what it delivers to the ANSI code page; so does the scan. Converted first,
// a character the code page lacks could turn into a blank (U+2000 to U+2006
// and U+3000 become spaces) that the reader never trims.
#include "ini_scan.h"

#include <cctype>

#include "code_page.h"

namespace Orlendi::Check {
namespace {

// The reader's blanks, and nothing else: no rule says which characters it
// drops around names and values, and it drops exactly these (tab, line feed,
// vertical tab, form feed, carriage return, the end-of-file mark Ctrl-Z of old
// editors, space); a no-break space or U+2000 stays part of the name or value.
bool IsBlank(char16_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20; }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string_view StripQuotes(std::u16string_view value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front()) {
    value.remove_prefix(1);
    value.remove_suffix(1);
  }
  return value;
}

// A name or value as the reader hands it over: up to a NUL, in the ANSI code page.
std::u16string_view UpToZero(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }
std::string Delivered(std::u16string_view text) { return AnsiFromUtf16(UpToZero(text)); }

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

IniScan ScanIniText(std::u16string_view text) {
  IniScan scan;
  scan.sections.push_back(ScannedSection{});
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find_first_of(u"\r\n");
    std::u16string_view line = text.substr(0, end);
    std::size_t next = end == std::u16string_view::npos ? text.size() : end + 1;
    if (end != std::u16string_view::npos && text[end] == u'\r' && next < text.size() && text[next] == u'\n')
      ++next;
    text.remove_prefix(next);

    line = Trim(line);
    if (line.empty()) continue;
    if (line.front() == u';' || line.front() == u'#') {
      scan.commentLines.push_back(lineNumber);
      continue;
    }
    if (line.front() == u'[') {
      const std::size_t close = line.rfind(u']');
      if (close != std::u16string_view::npos && close > 0) {
        scan.sections.push_back(
            ScannedSection{lineNumber, Delivered(Trim(line.substr(1, close - 1))), {}, {}});
        scan.firstSection.try_emplace(IniNameKey(scan.sections.back().name), scan.sections.size() - 1);
        continue;
      }
    }
    ScannedEntry entry;
    entry.line = lineNumber;
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) {
      entry.key = Delivered(line);
      entry.hasEquals = false;
    } else {
      entry.key = Delivered(Trim(line.substr(0, equals)));
      const std::u16string_view value = UpToZero(StripQuotes(Trim(line.substr(equals + 1))));
      entry.value = AnsiFromUtf16(value);
      entry.length = value.size();
      // Cut in the file's characters, as the reader cuts, not in the code page's bytes.
      if (entry.length > ReaderValueLimit) entry.delivered = AnsiFromUtf16(value.substr(0, ReaderValueLimit));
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
