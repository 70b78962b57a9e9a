// The README's table of every key is what the check prints with --keys, and
// that table holds every key of the plugin's settings table once, with its
// meaning; the README names no key the plugin does not read.
#include "key_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings_table.h"

namespace {

// Left without its closing arrow, so the marker line may carry more text after --keys and still be
// found.
constexpr const char* Begin = "<!-- begin: orlendi-check --keys";
constexpr const char* End = "<!-- end: orlendi-check --keys -->";

std::string ReadReadme() {
  // Binary mode hands the bytes over as they lie, so the comparison below also covers line ends. A
  // file that cannot be opened gives an empty string.
  std::ifstream file(ORLENDI_README_PATH, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(KeyReference, ReadmeHoldsWhatTheCheckPrints) {
  const std::string readme = ReadReadme();
  ASSERT_FALSE(readme.empty()) << ORLENDI_README_PATH;
  const std::size_t begin = readme.find(Begin);
  ASSERT_NE(begin, std::string::npos) << "no marker " << Begin;
  // The compared part begins on the line after the marker, so the rest of the marker line is not
  // held against the table.
  const std::size_t from = readme.find('\n', begin) + 1;
  const std::size_t end = readme.find(End, from);
  ASSERT_NE(end, std::string::npos) << "no marker " << End;
  EXPECT_EQ(readme.substr(from, end - from), Orlendi::Check::KeyReferenceMarkdown())
      << "regenerate it: bash scripts/check.sh --keys";
}

TEST(KeyReference, EveryKeyStandsOnceWithItsKindDefaultAndMeaning) {
  const std::string table = Orlendi::Check::KeyReferenceMarkdown();
  std::vector<std::string> lines;
  std::istringstream in(table);
  // Only rows opening with a bar and a blank are kept. The heading passes this filter as well,
  // which is why the total below is one more than the number of keys.
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| ", 0) == 0) lines.push_back(line);
  }
  for (const Orlendi::SettingKey& key : Orlendi::SettingKeys()) {
    SCOPED_TRACE(key.key);
    // Backticks and bars enclose the key, so a key whose name begins another key's name cannot
    // match that row. The meaning is needed too: tLinger stands in two rows of the same kind, one
    // for [Global] and one for the elements.
    const std::string cells =
        "| `" + std::string(key.key) + "` | " + Orlendi::Check::SettingKindWords(key.kind) + " | ";
    const std::string meaning = " | " + std::string(key.meaning) + " |";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                              return line.find(cells) != std::string::npos &&
                                     line.compare(line.size() - meaning.size(), meaning.size(), meaning) == 0;
                            }),
              1);
  }
  // The loop finds missing or repeated rows; this total finds a row that belongs to no key.
  EXPECT_EQ(lines.size(), Orlendi::SettingKeys().size() + 1);  // and the heading
  // Defaults as a default-constructed record holds them.
  for (const char* row :
       {"| `[Global]` | `iHUDToggle` | key code: hexadecimal, 0x01 to 0xFF | 0 (none) |",
        "| `[Global]` | `bPlayUIFeedbackSounds` | flag: on only when written 1 | 1 (on) |",
        "| `[Global]` | `tLinger` | time: whole milliseconds, 0 to 10000 | 0 (at once) |",
        "| each element, and the buttons' | `tLinger` | time: whole milliseconds, 0 to 10000 | "
        "`[Global]`'s |",
        "| each element, and the buttons' | `fShownOpacityPercent` |",
        "| each element | `sShowWhileMenuOpen` |", "| `[SitWaitMenu]` | `bShowButtonBar` |"}) {
    EXPECT_NE(table.find(row), std::string::npos) << row;
  }
}

TEST(KeyReference, TheReadmeNamesOnlyKeysThePluginReads) {
  const std::string readme = ReadReadme();
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  std::size_t keys = 0;
  for (std::size_t at = 0; at < readme.size();) {
    // A word starts only where no letter stands before it, so the tail of a longer word is not
    // tested as a key.
    if (!letter(readme[at]) || (at > 0 && letter(readme[at - 1]))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < readme.size() && letter(readme[end])) ++end;
    const std::string word = readme.substr(at, end - at);
    at = end;
    // A key's name: its kind's letter, then a capital.
    if (word.size() < 3 || std::string("bifset").find(word[0]) == std::string::npos || word[1] < 'A' ||
        word[1] > 'Z')
      continue;
    ++keys;
    // The text around a name need not tell its section, so being known in one of the three scopes
    // is enough.
    bool read = false;
    for (const auto scope :
         {Orlendi::SettingScope::Global, Orlendi::SettingScope::Element, Orlendi::SettingScope::SitWaitMenu})
      read = read || Orlendi::FindSettingKey(scope, word) != nullptr;
    EXPECT_TRUE(read) << word;
  }
  // Guards against an empty pass: an unreadable README would give no words, no failed lookup and a
  // count of 0.
  EXPECT_GT(keys, Orlendi::SettingKeys().size());
}

}  // namespace
