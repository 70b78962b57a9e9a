// The check's line scan against a plain model of the game's profile reader:
// the reader ends a line at any run of carriage returns and line feeds,
// drops the blanks around it, and sees a header, a comment or a key in each
// line that is left. The scan must see the same lines, in the same order,
// with the line numbers an editor shows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ini_scan.h"

namespace {

[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "scan and reader differ: %s (line %d)\n", what, line);
  std::abort();
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1A';
}

struct ReaderLine {
  int editorLine;
  std::string_view text;  // trimmed, never empty
};

// The reader's lines, each with the line number an editor gives it: a
// carriage return and line feed together end one line, either alone ends one.
std::vector<ReaderLine> ReaderLines(std::string_view text) {
  std::vector<ReaderLine> lines;
  int editorLine = 1;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    const bool end = at == text.size() || text[at] == '\r' || text[at] == '\n';
    if (!end) continue;
    std::string_view line = text.substr(start, at - start);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (!line.empty()) lines.push_back({editorLine, line});
    if (at < text.size() && text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    ++editorLine;
    start = at + 1;
  }
  return lines;
}

struct ScanLine {
  int line;
  char kind;  // 'h' header, 'c' comment, 'e' entry
  const std::string* name;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Orlendi::Check::IniScan scan = Orlendi::Check::ScanIniText(text);
  // The reader skips one UTF-8 mark at the start; a second one is text.
  std::string_view readerText = text;
  if (readerText.substr(0, 3) == "\xEF\xBB\xBF") readerText.remove_prefix(3);
  const std::vector<ReaderLine> reader = ReaderLines(readerText);

  std::vector<ScanLine> seen;
  for (const int line : scan.commentLines) seen.push_back({line, 'c', nullptr});
  for (std::size_t index = 0; index < scan.sections.size(); ++index) {
    const Orlendi::Check::ScannedSection& section = scan.sections[index];
    if (index > 0) seen.push_back({section.line, 'h', &section.name});
    for (const Orlendi::Check::ScannedEntry& entry : section.entries)
      seen.push_back({entry.line, 'e', &entry.key});
  }
  if (seen.size() != reader.size()) Fail("a different number of lines", 0);
  std::vector<bool> matched(reader.size(), false);
  for (const ScanLine& line : seen) {
    // Reader lines are in editor order; find the one with this number.
    std::size_t low = 0, high = reader.size();
    while (low < high) {
      const std::size_t mid = (low + high) / 2;
      if (reader[mid].editorLine < line.line)
        low = mid + 1;
      else
        high = mid;
    }
    if (low == reader.size() || reader[low].editorLine != line.line || matched[low])
      Fail("a line the reader does not have", line.line);
    matched[low] = true;
    const std::string_view content = reader[low].text;
    if (line.kind == 'c' && content.front() != ';' && content.front() != '#')
      Fail("not a comment", line.line);
    if (line.kind == 'h' && (content.front() != '[' || content.find(*line.name) == std::string_view::npos))
      Fail("not that header", line.line);
    if (line.kind == 'e' && content.substr(0, line.name->size()) != *line.name)
      Fail("not that key", line.line);
  }
  // Every lookup finds the first entry of its name in the first section of
  // its name, as the reader does; the reader never looks below a repeated header.
  for (const Orlendi::Check::ScannedSection& section : scan.sections)
    for (const Orlendi::Check::ScannedEntry& entry : section.entries) {
      if (section.line == 0 || Orlendi::Check::FindReaderSection(scan, section.name) != &section) continue;
      const Orlendi::Check::ScannedEntry* found =
          Orlendi::Check::FindReaderEntry(scan, section.name, entry.key);
      if (found == nullptr || found->line > entry.line) Fail("a lookup misses the first entry", entry.line);
    }
  return 0;
}
