// The table of every key the plugin reads, and the shipped Orlendi.ini
// against it: each key the table holds is explained where a player looks for
// it, each key written or explained there is one the plugin reads, in the
// order the table lists them.
#include "config/settings_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "state/hud_element.h"

namespace {

using Orlendi::FindSettingKey;
using Orlendi::ListedSettingKeys;
using Orlendi::SettingKey;
using Orlendi::SettingKeys;
using Orlendi::SettingKind;
using Orlendi::SettingScope;

// The opacity pair test and ReadAnywhere walk this list. A scope left out would skip the first
// check, and comments naming a key found only in that scope would fail the second.
constexpr SettingScope Scopes[] = {SettingScope::Global, SettingScope::Element, SettingScope::SitWaitMenu};

// The element scope covers one section per element, so it has no single section name to print in a
// trace; ScopeSection is asked for the other scopes only.
std::string ScopeName(SettingScope scope) {
  return scope == SettingScope::Element ? "the element sections" : Orlendi::ScopeSection(scope);
}

// How many of a row's field pointers are set, and whether the one set fits its
// scope and kind: the reading and the check take the field by these.
bool FillsOneFittingField(const SettingKey& row) {
  const bool global = row.scope == SettingScope::Global;
  // Each comparison adds 0 or 1, so the sum counts the pointers that are set. A new field pointer
  // in SettingKey has to join this sum, or a row setting it beside an old one would still count as
  // one.
  const int set = (row.globalFlag != nullptr) + (row.globalNumber != nullptr) +
                  (row.globalKeyList != nullptr) + (row.globalPercent != nullptr) + (row.flag != nullptr) +
                  (row.percent != nullptr) + (row.time != nullptr) + (row.menuList != nullptr) +
                  (row.gunStateList != nullptr);
  if (set != 1) return false;
  // With exactly one pointer set, it is enough to see that the pointer this kind needs is not
  // null. Everything but Global counts as "not global" here, so [SitWaitMenu] rows use the same
  // per-element fields as the element sections. Key codes exist only globally, menu and gun state
  // lists only outside [Global].
  switch (row.kind) {
    case SettingKind::Flag:
      return global ? row.globalFlag != nullptr : row.flag != nullptr;
    case SettingKind::KeyCode:
      return global && row.globalNumber != nullptr;
    case SettingKind::KeyCodeList:
      return global && row.globalKeyList != nullptr;
    case SettingKind::Time:
      return global ? row.globalNumber != nullptr : row.time != nullptr;
    case SettingKind::Percent:
    case SettingKind::OpacityPair:
      return global ? row.globalPercent != nullptr : row.percent != nullptr;
    case SettingKind::MenuList:
      return !global && row.menuList != nullptr;
    case SettingKind::GunStateList:
      return !global && row.gunStateList != nullptr;
  }
  return false;
}

TEST(SettingsTable, EachRowFillsOneFieldOfItsKindAndSaysWhatItMeans) {
  // Keyed by scope and name together, since one name may stand in two scopes: tLinger is both a
  // global time and an element's own.
  std::set<std::pair<SettingScope, std::string>> seen;
  for (const SettingKey& row : SettingKeys()) {
    SCOPED_TRACE(ScopeName(row.scope) + " " + row.key);
    EXPECT_TRUE(FillsOneFittingField(row));
    EXPECT_GT(std::string(row.meaning).size(), 8u);
    EXPECT_TRUE(seen.emplace(row.scope, row.key).second) << "a key twice in one scope";
    // Addresses are compared, not contents: the lookup has to land on this very row of the table,
    // so SettingKeys must hand out the same storage at each call.
    EXPECT_EQ(FindSettingKey(row.scope, row.key), &row);
  }
}

TEST(SettingsTable, AnOpacityPairIsTwoRowsInARowShownFirst) {
  for (const SettingScope scope : Scopes) {
    // Positions are kept instead of rows, so that "next to each other" can be checked as pair[1]
    // == pair[0] + 1. A scope with no opacity rows is fine; one with any must have exactly two,
    // and the assertion on the size guards the indexing after it.
    std::vector<std::size_t> pair;
    const auto rows = SettingKeys();
    for (std::size_t at = 0; at < rows.size(); ++at) {
      if (rows[at].scope == scope && rows[at].kind == SettingKind::OpacityPair) pair.push_back(at);
    }
    if (pair.empty()) continue;
    SCOPED_TRACE(ScopeName(scope));
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[1], pair[0] + 1);
    if (scope == SettingScope::Global)
      EXPECT_EQ(rows[pair[0]].globalPercent, &Orlendi::GlobalSettings::fShownOpacityPercent);
    else
      EXPECT_EQ(rows[pair[0]].percent, &Orlendi::ElementSettings::fShownOpacityPercent);
  }
}

TEST(SettingsTable, RangesAreThoseTheReadingAccepts) {
  // Each end is taken and one past it is not, by the plugin's own reading.
  struct Row {
    const char* key;
    SettingKind kind;
    const char* lowest;
    const char* highest;
    const char* above;
  };
  // Key codes are read as hexadecimal, so "100" is 256, one past "FF" at 255; times are decimal,
  // so 10001 is one past 10000.
  const Row rows[] = {
      {"iHUDToggle", SettingKind::KeyCode, "1", "FF", "100"},
      {"tFadeIn", SettingKind::Time, "0", "10000", "10001"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    const auto range = Orlendi::AcceptedRange(row.kind);
    ASSERT_TRUE(range);
    for (const char* text : {row.lowest, row.highest, row.above}) {
      Orlendi::GlobalSettings global;
      // 7 lies inside both ranges but at neither end. An accepted end must therefore replace it,
      // and a refused text shows as the 7 left standing; a reading that did nothing could not pass
      // for the ends.
      global.iHUDToggle = 7;
      global.tFadeIn = 7;
      Orlendi::ElementSettings element;
      // The reader passed in ignores section and key and returns the text under test. The element
      // record is only there for the call, as the row is a global one.
      Orlendi::ReadSettingKey(*FindSettingKey(SettingScope::Global, row.key), "", global, element,
                              [&](std::string_view, std::string_view) { return std::string(text); });
      const std::int32_t value = row.kind == SettingKind::KeyCode ? global.iHUDToggle : global.tFadeIn;
      // This compares pointers, not characters. It works because `text` is copied from the row's
      // own pointers and the three texts of a row differ.
      if (text == row.above) {
        EXPECT_EQ(value, 7) << text;
      } else {
        EXPECT_EQ(value, text == row.lowest ? range->lowest : range->highest) << text;
      }
    }
  }
  EXPECT_EQ(Orlendi::AcceptedRange(SettingKind::Percent)->highest, 100);
  EXPECT_FALSE(Orlendi::AcceptedRange(SettingKind::Flag));
}

// --- The shipped Orlendi.ini ---

std::vector<std::string> ShippedLines() {
  // Binary mode keeps the line ends as they are in the file, so the '\r' is taken off below. A
  // file that cannot be opened gives an empty list and no error here; the tests have to notice
  // that themselves.
  std::ifstream file(ORLENDI_DIST_PATH "\\Orlendi.ini", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool IsComment(const std::string& line) { return !line.empty() && line.front() == ';'; }
bool IsHeader(const std::string& line) { return !line.empty() && line.front() == '['; }
// Only for lines that pass IsHeader. In "[Global]" the bracket is found at 7, so 6 characters from
// position 1 give "Global".
std::string HeaderName(const std::string& line) { return line.substr(1, line.find(']') - 1); }
// The key of a line "key=value", or "".
std::string KeyOf(const std::string& line) {
  // A line without "=" comes back whole, and blanks are not trimmed, so a stray or badly spaced
  // line is taken for an unknown key and fails the tests instead of being skipped.
  if (line.empty() || IsComment(line) || IsHeader(line)) return {};
  return line.substr(0, line.find('='));
}

// Comment lines as one text: without their ";", blanks run together.
std::string Normalised(const std::vector<std::string>& comments) {
  // Every line must have at least its ";", which is dropped unseen. Blanks at the start are
  // skipped because the text is still empty, and each line end counts as a blank: ";  Fades   in"
  // and "; slowly" give "Fades in slowly". Where the ini wraps a sentence thus makes no difference
  // to a comparison.
  std::string text;
  for (const std::string& line : comments) {
    for (const char c : line.substr(1)) {
      if (c == ' ' || c == '\t') {
        if (!text.empty() && text.back() != ' ') text += ' ';
      } else {
        text += c;
      }
    }
    if (!text.empty() && text.back() != ' ') text += ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
// The ";" is put in front because the other overload drops the first character of each line.
std::string Normalised(const std::string& text) { return Normalised(std::vector<std::string>{";" + text}); }

// The comment lines right above line `at`.
std::vector<std::string> CommentsAbove(const std::vector<std::string>& lines, std::size_t at) {
  // A blank line or another key ends the block, so a key directly below another key has no
  // comments of its own.
  std::size_t first = at;
  while (first > 0 && IsComment(lines[first - 1])) --first;
  return {lines.begin() + static_cast<std::ptrdiff_t>(first),
          lines.begin() + static_cast<std::ptrdiff_t>(at)};
}

// A word that names a key: its kind's letter, then a capital ("bShowAlways").
// A word followed by "..." stands for a family of keys ("bShow...").
std::vector<std::string> KeyLikeWords(const std::string& text) {
  std::vector<std::string> words;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  for (std::size_t at = 0; at < text.size();) {
    // A word begins only where no letter stands before it, and digits end a word. From "bShow...
    // and tFadeIn" only "tFadeIn" is kept: the first is a family, and "and" has neither the right
    // first letter nor a capital second.
    if (!letter(text[at]) || (at > 0 && letter(text[at - 1]))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && letter(text[end])) ++end;
    const std::string word = text.substr(at, end - at);
    const bool family = text.compare(end, 3, "...") == 0;
    if (word.size() > 2 && std::string("bifset").find(word[0]) != std::string::npos && word[1] >= 'A' &&
        word[1] <= 'Z' && !family)
      words.push_back(word);
    at = end;
  }
  return words;
}

bool ReadAnywhere(const std::string& key) {
  return std::any_of(std::begin(Scopes), std::end(Scopes),
                     [&](SettingScope scope) { return FindSettingKey(scope, key) != nullptr; });
}

// The element part: the comments between [Global]'s last key and the first
// element section, whose key reference list explains every element key. Each
// entry starts "   key" (or "   key, key, key") and runs on in lines indented
// deeper; any other comment line is prose and ends it.
struct ReferenceEntry {
  std::vector<std::string> keys;
  std::string text;  // normalised
};

std::vector<ReferenceEntry> ElementReference(const std::vector<std::string>& lines) {
  const auto firstElement =
      std::find(lines.begin(), lines.end(), std::string("[") + Orlendi::ElementSectionNames[0] + "]");
  // Walks back over comments, blank lines and headers until the line before yields a key, which is
  // the last one written ahead of the element sections.
  auto start = firstElement;
  while (start != lines.begin() && KeyOf(*(start - 1)).empty()) --start;
  std::vector<ReferenceEntry> entries;
  bool open = false;  // the last entry may run on
  for (auto line = start; line != firstElement; ++line) {
    // Blank lines leave `open` as it is, so an entry may go on after one.
    if (!IsComment(*line)) continue;
    const std::string body = line->substr(1);
    const bool starts = body.rfind("   ", 0) == 0 && body.size() > 3 && body[3] != ' ';
    const bool continues = body.rfind("                ", 0) == 0;
    // Prose closes the entry, and deeply indented lines after it are ignored until the next entry
    // starts.
    open = (open && continues) || starts;
    if (starts) {
      ReferenceEntry entry;
      std::string rest = body.substr(3);
      // "tFadeIn, tFadeOut  Time" yields tFadeIn at the ", ", then tFadeOut at the blank, and
      // leaves "  Time" as the start of the text. A key alone on its line leaves the text to the
      // lines below.
      for (;;) {
        const std::size_t end = rest.find_first_of(", ");
        entry.keys.push_back(rest.substr(0, end));
        if (end == std::string::npos || rest.compare(end, 2, ", ") != 0) {
          rest = end == std::string::npos ? std::string() : rest.substr(end);
          break;
        }
        rest = rest.substr(end + 2);
      }
      entry.text = Normalised(rest);
      entries.push_back(entry);
    } else if (open) {
      entries.back().text = Normalised(entries.back().text + " " + body);
    }
  }
  return entries;
}

TEST(ShippedIniAgainstTheTable, EveryElementKeyIsExplainedInTheKeyReference) {
  const std::vector<ReferenceEntry> entries = ElementReference(ShippedLines());
  ASSERT_FALSE(entries.empty());
  std::vector<std::string> named;
  for (const ReferenceEntry& entry : entries) {
    for (const std::string& key : entry.keys) {
      SCOPED_TRACE(key);
      named.push_back(key);
      const SettingKey* row = FindSettingKey(SettingScope::Element, key);
      ASSERT_NE(row, nullptr) << "explained, but the plugin reads no element key of this name";
      // The table's meaning must open the entry, and more may follow it. Keys sharing an entry are
      // each held to this, so their meanings must all fit its beginning.
      EXPECT_EQ(entry.text.rfind(Normalised(row->meaning), 0), 0u) << entry.text;
    }
  }
  // Each once, in the table's listing.
  std::vector<std::string> listed;
  for (const SettingKey* row : ListedSettingKeys(SettingScope::Element)) listed.push_back(row->key);
  // Comparing whole lists catches a missing, repeated or misplaced key at once.
  EXPECT_EQ(named, listed);
}

TEST(ShippedIniAgainstTheTable, EachKeyOfGlobalAndSitWaitMenuIsExplainedAboveIt) {
  const std::vector<std::string> lines = ShippedLines();
  for (const SettingScope scope : {SettingScope::Global, SettingScope::SitWaitMenu}) {
    const std::string header = std::string("[") + Orlendi::ScopeSection(scope) + "]";
    const auto start = std::find(lines.begin(), lines.end(), header);
    ASSERT_NE(start, lines.end()) << header;
    std::vector<std::string> written;
    for (auto line = start + 1; line != lines.end() && !IsHeader(*line); ++line) {
      const std::string key = KeyOf(*line);
      if (key.empty()) continue;
      SCOPED_TRACE(header + " " + key);
      written.push_back(key);
      const SettingKey* row = FindSettingKey(scope, key);
      ASSERT_NE(row, nullptr) << "written, but the plugin does not read it here";
      const std::string above =
          Normalised(CommentsAbove(lines, static_cast<std::size_t>(line - lines.begin())));
      // Found anywhere in the block, not only at its start, so other remarks may stand before the
      // meaning.
      EXPECT_NE(above.find(Normalised(row->meaning)), std::string::npos) << above;
    }
    std::vector<std::string> listed;
    for (const SettingKey* row : ListedSettingKeys(scope)) listed.push_back(row->key);
    EXPECT_EQ(written, listed) << header;
  }
}

TEST(ShippedIniAgainstTheTable, EveryKeyWrittenIsReadInItsSectionInTheTablesOrder) {
  const std::vector<std::string> lines = ShippedLines();
  std::string section;
  std::map<std::string, std::vector<std::string>> written;  // by section
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (IsHeader(lines[at])) section = HeaderName(lines[at]);
    const std::string key = KeyOf(lines[at]);
    if (key.empty()) continue;
    SCOPED_TRACE("line " + std::to_string(at + 1) + ": [" + section + "] " + key);
    SettingScope scope = SettingScope::Global;
    std::size_t record = 0;
    ASSERT_TRUE(Orlendi::FindSettingSection(section, scope, record)) << "a section the plugin does not read";
    EXPECT_NE(FindSettingKey(scope, key), nullptr) << "a key the plugin does not read in this section";
    // Collected by section name, so a section written twice would pile its keys into one list and
    // fail the comparison below. A section that is absent gets an empty list there and fails too.
    written[section].push_back(key);
  }
  std::vector<std::string> listed;
  for (const SettingKey* row : ListedSettingKeys(SettingScope::Element)) listed.push_back(row->key);
  for (std::size_t record = 0; record < Orlendi::SitWaitMenuSettingsRecord; ++record)
    EXPECT_EQ(written[Orlendi::ElementSectionNames[record]], listed) << Orlendi::ElementSectionNames[record];
}

TEST(ShippedIniAgainstTheTable, NoCommentNamesAKeyThePluginDoesNotRead) {
  const std::vector<std::string> lines = ShippedLines();
  // Without this an unreadable file would pass, as the loop would have nothing to check.
  ASSERT_FALSE(lines.empty());
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (!IsComment(lines[at])) continue;
    // A key of any scope will do, since a comment may point to a setting of another section.
    for (const std::string& word : KeyLikeWords(lines[at]))
      EXPECT_TRUE(ReadAnywhere(word)) << "line " << at + 1 << ": " << word;
  }
}

TEST(ShippedIniAgainstTheTable, EachElementSectionFirstSaysWhatThePlayerSees) {
  const std::vector<std::string> lines = ShippedLines();
  for (std::size_t element = 0; element < Orlendi::HudMenuElementCount; ++element) {
    const Orlendi::HudElementInfo& info = Orlendi::HudElements[element];
    const auto header = std::find(lines.begin(), lines.end(), std::string("[") + info.name + "]");
    ASSERT_NE(header, lines.end()) << info.name;
    ASSERT_NE(header + 1, lines.end());
    std::string shows = info.shows;
    // The cast is needed because toupper is undefined for negative char values. A `shows` of "the
    // compass" asks for a line starting "; The compass." right below the header.
    shows[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shows[0])));
    EXPECT_EQ(header[1].rfind("; " + shows + ".", 0), 0u) << info.name << ": " << header[1];
  }
}

}  // namespace
