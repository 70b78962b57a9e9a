// A plain model of the game's profile reader, for the fuzz targets: what it
// reads from a file's bytes and what it delivers for a section and key. It is
// written from the reader's observed rules, apart from the check's own scan,
// so that the two can be held against each other.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace OrlendiFuzz {

struct ReaderLine {
  int editorLine;            // as an editor numbers it
  std::u16string_view text;  // blanks around it dropped; never empty
};

class ReaderFile {
 public:
  explicit ReaderFile(std::string_view bytes);

  const std::u16string& Text() const { return *text_; }
  const std::vector<ReaderLine>& Lines() const { return lines_; }
  // The lines as an editor numbers them, from 1, whole.
  int EditorLines() const { return static_cast<int>(editorLines_.size()); }
  std::u16string_view EditorLine(int number) const { return editorLines_[number - 1]; }
  // ReadIniString's answer: the value, at most 9,999 characters, up to a NUL,
  // in the ANSI code page; empty when the section or key is not there.
  std::string Deliver(std::string_view section, std::string_view key) const;
  // The reader's lists for a null section and for a null key: every section
  // header's name, in file order, twice when given twice (an empty one left
  // out); the names of the first section's entries with "=", comments left
  // out and repeats kept, or none at all when the first of them is empty.
  // Each in the ANSI code page.
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(std::string_view section) const;
  // Whether the first section of that name has a line that is no comment.
  bool HasEntries(std::string_view section) const;

 private:
  // Apart from the object, so that the views below survive a move.
  std::unique_ptr<const std::u16string> text_;
  std::vector<ReaderLine> lines_;
  std::vector<std::u16string_view> editorLines_;
  // The first section of each name (in lower case), then the first entry of
  // each key in it; a key without "=" has no value.
  std::unordered_map<std::string, std::unordered_map<std::string, std::optional<std::u16string_view>>>
      sections_;
  // Every header, in order, and the names of each first section's entries with "=".
  std::vector<std::u16string_view> headers_;
  std::unordered_map<std::string, std::vector<std::u16string_view>> keyNames_;
  std::unordered_map<std::string, bool> hasEntries_;
};

// A name's lookup form: ASCII letters in lower case (the reader's own folding
// of other letters is beyond this model, and beyond the check).
std::string LowerName(std::string_view name);

}  // namespace OrlendiFuzz
