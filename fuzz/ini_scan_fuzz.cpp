// The check's decoding and line scan against a plain model of the game's
// profile reader (reader_model.h): from a file's bytes the reader takes its
// text by the byte-order mark, ends a line at any run of carriage returns and
// line feeds, drops the blanks around it, and sees a header, a comment or a
// key in each line that is left. The scan must see the same lines, in the
// same order, with the line numbers an editor shows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "code_page.h"
#include "ini_encoding.h"
#include "ini_scan.h"
#include "reader_model.h"

namespace {

[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "scan and reader differ: %s (line %d)\n", what, line);
  std::abort();
}

struct ScanLine {
  int line;
  char kind;  // 'h' header, 'c' comment, 'e' entry
  const std::string* name;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Orlendi::Check::DecodedIni decoded = Orlendi::Check::DecodeIniBytes(bytes);
  const Orlendi::Check::IniScan scan = Orlendi::Check::ScanIniText(decoded.text);
  const OrlendiFuzz::ReaderFile reader(bytes);
  if (reader.Text() != decoded.text) Fail("a different text", 0);
  const std::vector<OrlendiFuzz::ReaderLine>& lines = reader.Lines();

  std::vector<ScanLine> seen;
  for (const int line : scan.commentLines) seen.push_back({line, 'c', nullptr});
  for (std::size_t index = 0; index < scan.sections.size(); ++index) {
    const Orlendi::Check::ScannedSection& section = scan.sections[index];
    if (index > 0) seen.push_back({section.line, 'h', &section.name});
    for (const Orlendi::Check::ScannedEntry& entry : section.entries)
      seen.push_back({entry.line, 'e', &entry.key});
  }
  if (seen.size() != lines.size()) Fail("a different number of lines", 0);
  std::vector<bool> matched(lines.size(), false);
  for (const ScanLine& line : seen) {
    // Reader lines are in editor order; find the one with this number.
    std::size_t low = 0, high = lines.size();
    while (low < high) {
      const std::size_t mid = (low + high) / 2;
      if (lines[mid].editorLine < line.line)
        low = mid + 1;
      else
        high = mid;
    }
    if (low == lines.size() || lines[low].editorLine != line.line || matched[low])
      Fail("a line the reader does not have", line.line);
    matched[low] = true;
    // Names as the reader would deliver them: in the ANSI code page, up to a NUL.
    const std::u16string_view wide = lines[low].text;
    const std::string content = Orlendi::Check::AnsiFromUtf16(wide.substr(0, wide.find(u'\0')));
    const char first = static_cast<char>(wide.front());
    if (line.kind == 'c' && first != ';' && first != '#') Fail("not a comment", line.line);
    if (line.kind == 'h' && (first != '[' || content.find(*line.name) == std::string::npos))
      Fail("not that header", line.line);
    if (line.kind == 'e' && content.find(*line.name) == std::string::npos) Fail("not that key", line.line);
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
