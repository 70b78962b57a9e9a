/*
 * Parses a file's bytes into sections, keys and values, then answers lookups from them. The
 * constructor does all the parsing: ReaderText decodes the bytes, the text is cut into lines, and
 * the lines are filed under their headers. Lines, headers, values and listed names are kept as
 * views into text_, which therefore must not change afterwards. The const methods only search what
 * was filed, and convert to the ANSI code page as they hand text out.
 */
#include "reader_model.h"

#include "code_page.h"

namespace OrlendiFuzz {
namespace {

// The reader's blanks: tab to carriage return, Ctrl-Z and space; no other.
bool IsBlank(char16_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20; }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The reader's text: after a mark as the mark says, the odd last byte of a
// UTF-16 file one more character; without a mark the ANSI code page.
std::u16string ReaderText(std::string_view bytes) {
  // substr stops at the end of the bytes, so a file shorter than a mark simply fails these tests;
  // an empty one yields empty text.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return Orlendi::Check::Utf16FromUtf8(bytes.substr(3));
  const bool little = bytes.substr(0, 2) == "\xFF\xFE";
  if (!little && bytes.substr(0, 2) != "\xFE\xFF") return Orlendi::Check::Utf16FromAnsi(bytes);
  std::u16string text;
  for (std::size_t at = 2; at < bytes.size(); at += 2) {
    const auto a = static_cast<unsigned char>(bytes[at]);
    if (at + 1 == bytes.size()) {
      text.push_back(a);
      break;
    }
    const auto b = static_cast<unsigned char>(bytes[at + 1]);
    // The bytes 41 00 in a little-endian file and 00 41 in a big-endian one both give "A".
    text.push_back(static_cast<char16_t>(little ? (b << 8) | a : (a << 8) | b));
  }
  return text;
}

std::string LowerName(std::u16string_view name) {
  std::string lowered;
  for (const char16_t c : name) {
    if (c >= u'A' && c <= u'Z')
      lowered += static_cast<char>(c - u'A' + u'a');
    else if (c < 0x80)
      lowered += static_cast<char>(c);
    else  // any other character keeps names apart, written as its code
      lowered += "\\u" + std::to_string(c) + ";";
  }
  return lowered;
}

}  // namespace

std::string LowerName(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

ReaderFile::ReaderFile(std::string_view bytes) : text_(std::make_unique<std::u16string>(ReaderText(bytes))) {
  // Lines: a carriage return and a line feed together end one; either alone ends one.
  const std::u16string_view text = *text_;
  std::size_t start = 0;
  int editorLine = 1;
  // Runs one step past the last character so that a final line without a line end is filed too.
  // Text that ends in a line end therefore has one more, empty editor line, and empty text has one
  // line.
  for (std::size_t at = 0; at <= text.size(); ++at) {
    if (at < text.size() && text[at] != u'\r' && text[at] != u'\n') continue;
    editorLines_.push_back(text.substr(start, at - start));
    const std::u16string_view line = Trim(editorLines_.back());
    // Blank lines are left out here but still counted by editorLine; the loop over lines_ relies
    // on this when it calls front().
    if (!line.empty()) lines_.push_back({editorLine, line});
    if (at < text.size() && text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n') ++at;
    start = at + 1;
    if (at < text.size()) ++editorLine;
  }

  // Every line after a header belongs to it; only the first section of a name counts.
  std::unordered_map<std::string, std::optional<std::u16string_view>>* current = nullptr;
  // Both pointers lead into maps that grow during the loop; an unordered_map keeps its elements in
  // place when it does.
  std::vector<std::u16string_view>* currentNames = nullptr;
  std::string currentName;
  bool inFirst = false;
  for (const ReaderLine& line : lines_) {
    const std::u16string_view content = line.text;
    if (content.front() == u'[') {
      // The last bracket closes the header: "[a]b] x" names "a]b", and what follows is ignored. A
      // line that opens with "[" but has no "]" goes on as an ordinary entry.
      const std::size_t close = content.rfind(u']');
      if (close != std::u16string_view::npos && close > 0) {
        const std::u16string_view header = Trim(content.substr(1, close - 1));
        headers_.push_back(header);
        const std::string name = LowerName(header);
        const auto [section, fresh] = sections_.try_emplace(name);
        current = &section->second;
        currentNames = &keyNames_[name];
        currentName = name;
        // False for a repeated name, so the lines under that header are dropped until the next
        // header.
        inFirst = fresh;
        continue;
      }
    }
    if (current == nullptr || !inFirst) continue;
    // A comment does not count as an entry here and is not listed below, yet it is still filed for
    // lookup: ";a=1" becomes the key ";a".
    if (content.front() != u';') hasEntries_[currentName] = true;
    const std::size_t equals = content.find(u'=');
    if (equals == std::u16string_view::npos) {
      // The first entry wins here as well: "a" followed by "a=1" leaves the key without a value,
      // and Deliver returns nothing.
      current->try_emplace(LowerName(content), std::nullopt);
      continue;
    }
    std::u16string_view value = Trim(content.substr(equals + 1));
    // Takes off one matching pair of quotes and keeps the blanks inside it. The size test leaves a
    // lone quote as the value, while two quotes give an empty one.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    const std::u16string_view key = Trim(content.substr(0, equals));
    current->try_emplace(LowerName(key), value);
    if (content.front() != u';') currentNames->push_back(key);
  }
}

std::vector<std::string> ReaderFile::SectionNames() const {
  std::vector<std::string> names;
  for (const std::u16string_view header : headers_)
    if (!header.empty()) names.push_back(Orlendi::Check::AnsiFromUtf16(header));
  return names;
}

bool ReaderFile::HasEntries(std::string_view section) const {
  const auto found = hasEntries_.find(LowerName(section));
  return found != hasEntries_.end() && found->second;
}

std::vector<std::string> ReaderFile::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  const auto found = keyNames_.find(LowerName(section));
  // An empty first name reads as an empty list: the reader then gives its default.
  if (found == keyNames_.end() || found->second.empty() || found->second.front().empty()) return names;
  for (const std::u16string_view key : found->second) names.push_back(Orlendi::Check::AnsiFromUtf16(key));
  return names;
}

std::string ReaderFile::Deliver(std::string_view section, std::string_view key) const {
  const auto found = sections_.find(LowerName(section));
  if (found == sections_.end()) return {};
  const auto entry = found->second.find(LowerName(key));
  if (entry == found->second.end() || !entry->second) return {};
  // The limit counts UTF-16 units before the conversion, so a surrogate pair uses up two of them
  // though it is delivered as one "?".
  std::u16string_view value = entry->second->substr(0, 9999);
  value = value.substr(0, value.find(u'\0'));
  return Orlendi::Check::AnsiFromUtf16(value);
}

}  // namespace OrlendiFuzz
