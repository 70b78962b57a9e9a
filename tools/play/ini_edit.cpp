/*
 * Sets one key in an ini text by splicing the original bytes, so everything outside the changed or
 * added lines stays as it was. The text is first cut into lines known by their offsets, then
 * searched for the section and, inside it, the key. The search ends in one of three ways: the
 * key's line is replaced, a line is added to the section, or a new section is appended.
 */
#include "ini_edit.h"

#include <algorithm>
#include <vector>

namespace Orlendi::Play {
namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  // Folds the ASCII letters only, whatever the locale; other bytes must match exactly.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// One line of the file, without its end.
struct Line {
  std::size_t start = 0;
  std::size_t length = 0;
};

// Offsets point into the whole text: "a\r\nb" gives {0, 1} and {3, 1}. A final line end adds no
// empty line after it.
std::vector<Line> LinesOf(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::size_t length = end - start;
    if (length > 0 && text[start + length - 1] == '\r') --length;
    lines.push_back({start, length});
    start = end + 1;
  }
  return lines;
}

// The name of a section header line ("[Name]"), or nothing.
std::optional<std::string_view> HeaderName(std::string_view line) {
  line = Trimmed(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Text after the bracket is ignored, so "[ Name ] x" gives "Name".
  return Trimmed(line.substr(1, close - 1));
}

}  // namespace

std::optional<std::string> SetIniKey(std::string_view bytes, std::string_view section, std::string_view key,
                                     std::string_view value) {
  if (bytes.size() >= 2 &&
      ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
    return std::nullopt;
  // One CRLF anywhere makes the added line ends CRLF.
  const std::string end = bytes.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::string setting(key);
  setting.append("=").append(value);
  const std::vector<Line> lines = LinesOf(bytes);
  std::optional<std::size_t> header;    // the first section of that name
  std::optional<std::size_t> lastLine;  // its last line that is not blank
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string_view line = bytes.substr(lines[index].start, lines[index].length);
    if (const std::optional<std::string_view> name = HeaderName(line)) {
      // The next header closes the section, so a later section of the same name is not searched.
      if (header) break;
      if (SameName(*name, section)) header = lastLine = index;
      continue;
    }
    if (!header) continue;
    const std::string_view text = Trimmed(line);
    if (text.empty()) continue;
    // Comment lines count as well, but blank ones do not: an added key goes above the blank lines
    // that part this section from the next.
    lastLine = index;
    const std::size_t equals = line.find('=');
    if (text.front() != ';' && equals != std::string_view::npos &&
        SameName(Trimmed(line.substr(0, equals)), key)) {
      // The whole line is replaced, with its indentation and anything after the old value; its
      // line end lies beyond the length and stays.
      std::string edited(bytes.substr(0, lines[index].start));
      edited.append(setting).append(bytes.substr(lines[index].start + lines[index].length));
      return edited;
    }
  }
  if (header) {
    // Set together with the header, so it holds a line even when the section is empty; the key
    // then follows the header itself.
    const Line& after = lines[*lastLine];
    const std::size_t at = after.start + after.length;
    std::string edited(bytes.substr(0, at));
    edited.append(end).append(setting);
    // The last line of the file had no end of its own: the key's line is now the last.
    edited += at < bytes.size() ? bytes.substr(at) : std::string_view(end);
    return edited;
  }
  std::string edited(bytes);
  // Closes an unfinished last line, or the new header would run on from it; an empty file gets no
  // leading line end.
  if (!edited.empty() && edited.back() != '\n') edited += end;
  edited.append("[").append(section).append("]").append(end).append(setting).append(end);
  return edited;
}

}  // namespace Orlendi::Play
