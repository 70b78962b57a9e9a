// The existence test and the reading of one value, on real files in a game
// folder that is the process's current directory.
#include "config/ini_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game_folder.h"

namespace {

using Orlendi::IniFileExists;
using Orlendi::ListIniKeys;
using Orlendi::ListIniSections;
using Orlendi::ReadIniString;
using Names = std::vector<std::string>;
using OrlendiTest::GameFolder;

// Each test makes its own GameFolder, which is the current directory until the object goes, so
// nothing written by one test is seen by the next.
TEST(IniFile, ExistsForAFileOrADirectoryOnly) {
  GameFolder game;
  game.WriteIni("Orlendi", "[Global]\n");
  game.MakeIniDirectory("OrlendiCustom");
  EXPECT_TRUE(IniFileExists("Orlendi"));
  EXPECT_TRUE(IniFileExists("OrlendiCustom"));  // a directory counts
  EXPECT_FALSE(IniFileExists("Other"));
  EXPECT_FALSE(IniFileExists(""));
  // The base name always gets ".ini": a file without it is not found.
  EXPECT_FALSE(IniFileExists("Orlendi.ini"));
  // A zero inside the name cannot name any entry, although "Orlendi" exists.
  EXPECT_FALSE(IniFileExists(std::string_view("Orlendi\0x", 9)));
}

// Here the folder is missing, not just the file. The read gives the same "" as an absent key, so a
// caller that must tell the two apart has to ask IniFileExists.
TEST(IniFile, NothingExistsWithoutThePluginFolder) {
  GameFolder game;
  game.RemovePluginFolder();
  EXPECT_FALSE(IniFileExists("Orlendi"));
  EXPECT_EQ(ReadIniString("Orlendi", "Global", "iHUDToggle"), "");
}

TEST(IniFile, ReadsValuesAsTheProfileReaderDeliversThem) {
  GameFolder game;
  // Lines end in CR LF here and in a bare LF in the other tests; "2D" is expected without a CR, so
  // neither ending may leak into a value. iHUDToggle stands in two sections to show that the
  // lookup stays within the one asked for.
  game.WriteIni("Orlendi",
                "; a comment line\r\n"
                "[Global]\r\n"
                "iHUDToggle=2D\r\n"
                "Blanks =   x y   \r\n"
                "Empty=\r\n"
                "Quoted=\" \"\r\n"
                "MixedCase=v\r\n"
                "[Other]\r\n"
                "iHUDToggle=FF\r\n");
  const struct {
    const char* section;
    const char* key;
    std::string expected;
  } rows[] = {
      {"Global", "iHUDToggle", "2D"}, {"Other", "iHUDToggle", "FF"},
      {"Global", "Blanks", "x y"},   // blanks around the value are removed
      {"Global", "Empty", ""},       // "key=" reads as an absent key
      {"Global", "Quoted", " "},     // quotes keep a blank
      {"GLOBAL", "mixedcase", "v"},  // names compare regardless of case
      {"Global", "Missing", ""},      {"Missing", "iHUDToggle", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.section) + "/" + row.key);
    EXPECT_EQ(ReadIniString("Orlendi", row.section, row.key), row.expected);
  }
}

// One argument at a time is empty or wrong while the others name things that exist, so the "" can
// only come from that argument.
TEST(IniFile, EmptyArgumentsReadNothing) {
  GameFolder game;
  game.WriteIni("Orlendi", "[Global]\niHUDToggle=2D\n");
  EXPECT_EQ(ReadIniString("", "Global", "iHUDToggle"), "");
  EXPECT_EQ(ReadIniString("Orlendi", "", "iHUDToggle"), "");
  EXPECT_EQ(ReadIniString("Orlendi", "Global", ""), "");
  EXPECT_EQ(ReadIniString("Missing", "Global", "iHUDToggle"), "");
  // A zero cutting a name short must not find a key of the shorter name.
  EXPECT_EQ(ReadIniString("Orlendi", "Global", std::string_view("iHUDToggle\0x", 12)), "");
  // The explicit length counts the zero and the x: 6 + 2 = 8 here, 10 + 2 = 12 for the key above.
  // Without it the view would end at the zero and name the real section.
  EXPECT_EQ(ReadIniString("Orlendi", std::string_view("Global\0x", 8), "iHUDToggle"), "");
}

TEST(IniFile, ADirectoryNamedLikeTheFileReadsEmpty) {
  GameFolder game;
  game.MakeIniDirectory("Orlendi");
  // Existence does not promise a readable file: callers must cope with "" for every key after a
  // true result.
  ASSERT_TRUE(IniFileExists("Orlendi"));
  EXPECT_EQ(ReadIniString("Orlendi", "Global", "iHUDToggle"), "");
}

TEST(IniFile, OnlyTheFirst9999CharactersOfAValueAreSeen) {
  GameFolder game;
  // The value has 12,999 characters, and the change from A to B at 9,999 shows that the front is
  // kept. Reading "After" shows that the cut tail does not disturb the next line.
  const std::string longValue = std::string(9999, 'A') + std::string(3000, 'B');
  game.WriteIni("Orlendi", "[Global]\nLong=" + longValue + "\nAfter=ok\n");
  EXPECT_EQ(ReadIniString("Orlendi", "Global", "Long"), std::string(9999, 'A'));
  EXPECT_EQ(ReadIniString("Orlendi", "Global", "After"), "ok");
}

// A value remembered from an earlier read would fail the second or the third expectation.
TEST(IniFile, EveryReadSeesTheFileAsItIsNow) {
  GameFolder game;
  game.WriteIni("Orlendi", "[Global]\niHUDToggle=2D\n");
  EXPECT_EQ(ReadIniString("Orlendi", "Global", "iHUDToggle"), "2D");
  game.WriteIni("Orlendi", "[Global]\niHUDToggle=FFFF\n");
  EXPECT_EQ(ReadIniString("Orlendi", "Global", "iHUDToggle"), "FFFF");
  game.RemoveIni("Orlendi");
  EXPECT_EQ(ReadIniString("Orlendi", "Global", "iHUDToggle"), "");
}

TEST(IniFile, ControlAndHighBytesAreReadWithoutHarm) {
  GameFolder game;
  game.WriteIni("Orlendi",
                "[Global]\n"
                "Control=a\x01\x02\x1B"
                "b\n"
                "High=\xC3\xA9\xFF\x80z\n"
                "After=ok\n");
  // The literal is split because a hexadecimal escape takes every digit that follows: "\x1Bb"
  // would be one escape, not 0x1B and the letter b.
  EXPECT_EQ(ReadIniString("Orlendi", "Global", "Control"),
            "a\x01\x02\x1B"
            "b");
  // Only bounds are checked, since what the ANSI reader returns for bytes above 0x7F can depend on
  // the code page.
  const std::string high = ReadIniString("Orlendi", "Global", "High");
  EXPECT_FALSE(high.empty());
  EXPECT_LE(high.size(), 9999u);
  EXPECT_EQ(ReadIniString("Orlendi", "Global", "After"), "ok");
}

TEST(IniFile, AFileThatIsNoTextAtAllIsReadWithoutHarm) {
  GameFolder game;
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(20240611u);
  std::string bytes(64 * 1024, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  game.WriteIni("Orlendi", bytes);
  ASSERT_TRUE(IniFileExists("Orlendi"));
  for (const char* key : {"iHUDToggle", "bShowAlways", "sShowWhileMenuOpen"}) {
    EXPECT_LE(ReadIniString("Orlendi", "Global", key).size(), 9999u);
  }
}

TEST(IniFile, ListsNamesAsTheReaderGivesThem) {
  GameFolder game;
  game.WriteIni("Orlendi",
                "[Global]\nB=1\nb=2\nNoEquals\n; comment=1\n=empty name\n  Blanks  = 3\nEmpty=\n"
                "[Other]\nX=1\n[global]\nSecond=1\n[Lead]\n=1\nHidden=2\n");
  // Sections differing only in case are both listed, yet the keys below come from the first alone:
  // "Second" is missing from them.
  EXPECT_EQ(ListIniSections("Orlendi"), (Names{"Global", "Other", "global", "Lead"}));
  // Repeats kept, no line without "=", the empty name where it stands.
  EXPECT_EQ(ListIniKeys("Orlendi", "GLOBAL"), (Names{"B", "b", "", "Blanks", "Empty"}));
  // A first key with an empty name hides the section's keys.
  EXPECT_EQ(ListIniKeys("Orlendi", "Lead"), Names{});
  EXPECT_EQ(ListIniKeys("Orlendi", "Missing"), Names{});
  EXPECT_EQ(ListIniKeys("Missing", "Global"), Names{});
  EXPECT_EQ(ListIniSections("Missing"), Names{});
  // An empty section name gives no list at all, unlike a missing section or file, which gives an
  // empty one.
  EXPECT_EQ(ListIniKeys("Orlendi", ""), std::nullopt);
}

TEST(IniFile, AListLongerThanAnyBufferBeforeComesWhole) {
  GameFolder game;
  // With a zero after each name the list takes 258,890 characters. Comparing whole vectors catches
  // a lost tail, a name cut in two and a changed order.
  Names keys;
  std::string text = "[Global]\n";
  for (int key = 0; key < 30000; ++key) {
    keys.push_back("Key" + std::to_string(key));
    text += keys.back() + "=1\n";
  }
  game.WriteIni("Orlendi", text);
  EXPECT_EQ(ListIniKeys("Orlendi", "Global"), keys);
}

}  // namespace
