// What the platform's profile reader delivers for tricky ini text, pinned by
// asking it, and the doctor's line scan agreeing with it on every row: the
// scan decides which line a finding points at, so it must pick the line the
// reader takes.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "check_folder.h"
#include "config/ini_file.h"
#include "ini_encoding.h"
#include "ini_scan.h"

namespace {

using namespace std::string_view_literals;

// Text as UTF-16 with its byte-order mark.
std::string Utf16Le(std::u16string_view text) {
  // The mark FF FE announces the low byte first, and each unit follows in that order: the letter
  // k, 0x006B, becomes 6B 00. Shifts and masks make the result independent of the machine's own
  // byte order.
  std::string bytes = "\xFF\xFE";
  for (const char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}
// The mirror image: mark FE FF, then the high byte first, so k becomes 00 6B.
std::string Utf16Be(std::u16string_view text) {
  std::string bytes = "\xFE\xFF";
  for (const char16_t c : text) {
    bytes += static_cast<char>(c >> 8);
    bytes += static_cast<char>(c & 0xFF);
  }
  return bytes;
}

// Bytes kept for the whole run, for the rows that build their text.
std::string_view Stored(std::string bytes) {
  // Each string has its own allocation because the vector moves its elements when it grows. Short
  // strings keep their characters inside the object, so views into a plain vector of strings could
  // be left dangling.
  static std::vector<std::unique_ptr<std::string>> kept;
  kept.push_back(std::make_unique<std::string>(std::move(bytes)));
  return *kept.back();
}

struct ReaderCase {
  const char* name;
  // Only a view: literals live as long as the program, and built text has to go through Stored.
  // Rows with zero bytes need the sv suffix, since a plain literal would end at the first zero.
  std::string_view text;
  const char* section;
  const char* key;
  // Empty stands both for a key that is not found and for a key with an empty value; the rows
  // cannot tell these apart.
  std::string expected;
};

void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

class ReaderRules : public testing::TestWithParam<ReaderCase> {};

// Puts the same bytes through two paths. The platform reads them from a file on disk, and the scan
// decodes and searches them in memory.
TEST_P(ReaderRules, ScanPicksWhatTheReaderDelivers) {
  const ReaderCase& c = GetParam();
  const OrlendiTest::CheckFolder folder;
  folder.WriteIni("Orlendi", c.text);
  // The read below is given a bare file name and no folder, so the test folder is made the current
  // directory for that one call. The old one is noted first so that it can be put back.
  char previous[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof previous, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
  const std::string delivered = Orlendi::ReadIniString("Orlendi", c.section, c.key);
  // Put back before any expectation runs, so the rest of the run does not depend on this folder.
  // Windows also refuses to remove a directory that is still some process's current one.
  SetCurrentDirectoryA(previous);

  // First the platform is held to the row, then the scan is held to the platform's answer and not
  // to the row. A failure here therefore means that the row's idea of the reader is wrong,
  // whatever the scan does.
  EXPECT_EQ(delivered, c.expected) << "the reader itself";
  const Orlendi::Check::IniScan scan =
      Orlendi::Check::ScanIniText(Orlendi::Check::DecodeIniBytes(c.text).text);
  const Orlendi::Check::ScannedEntry* entry = Orlendi::Check::FindReaderEntry(scan, c.section, c.key);
  // No entry counts as an empty value, because the reader's answer is an empty string in both
  // cases.
  EXPECT_EQ(entry != nullptr ? entry->value : std::string(), delivered) << "the scan";
}

// Escapes need care when rows are added. In the big-endian row \0005 is a zero byte followed by
// the digit 5, as an octal escape ends after three digits. A hex escape has no such limit, so
// "\xA0" and "5" are written as two literals. Rows that expect \xE9 for U+00E9 depend on an ANSI
// code page that has the letter there, as 1252 does. In the odd-byte row the text ends in 35 00
// 36, and the lone 36 is read as the character 6.
INSTANTIATE_TEST_SUITE_P(
    Check, ReaderRules,
    testing::Values(
        ReaderCase{"FirstOfDuplicateKeysWins", "[A]\nk=first\nk=second\n", "A", "k", "first"},
        ReaderCase{"FirstWinsEvenWhenEmpty", "[A]\nk=\nk=2\n", "A", "k", ""},
        ReaderCase{"LineWithoutEqualsHidesALaterLine", "[A]\nk\nk=1\n", "A", "k", ""},
        ReaderCase{"RepeatedSectionIsNeverConsulted", "[A]\nx=1\n[B]\n[A]\nlater=2\n", "A", "later", ""},
        ReaderCase{"RepeatedSectionIsNotMerged", "[A]\nk=1\n[a]\nk=2\n", "A", "k", "1"},
        ReaderCase{"SectionInAnyCase", "[Global]\nk=1\n", "GLOBAL", "k", "1"},
        ReaderCase{"KeyInAnyCase", "[A]\niHUDToggle=2D\n", "A", "IHUDTOGGLE", "2D"},
        ReaderCase{"BlanksAroundNamesAndValue", "[ A ]\n  Spaced Key  =  v  w  \n", "A", "Spaced Key",
                   "v  w"},
        ReaderCase{"TabsAndOtherBlanks", "[A]\n\tk\t=\t7\v\f\n", "A", "k", "7"},
        ReaderCase{"DoubleQuotesRemoved", "[A]\nk=\"quoted\"\n", "A", "k", "quoted"},
        ReaderCase{"BlanksInsideQuotesKept", "[A]\nk=\" blank \"\n", "A", "k", " blank "},
        ReaderCase{"SingleQuotesRemoved", "[A]\nk='sq'\n", "A", "k", "sq"},
        ReaderCase{"UnmatchedQuoteKept", "[A]\nk=\"a'\n", "A", "k", "\"a'"},
        ReaderCase{"LoneQuoteKept", "[A]\nk=\"\n", "A", "k", "\""},
        ReaderCase{"SemicolonAfterValueIsPartOfIt", "[A]\nk=5 ; note\n", "A", "k", "5 ; note"},
        ReaderCase{"SemicolonLineIsNoKey", "[A]\n;k=1\nk=2\n", "A", "k", "2"},
        ReaderCase{"HashLineIsNoKey", "[A]\n#k=1\nk=2\n", "A", "k", "2"},
        ReaderCase{"HeaderRunsToTheLastBracket", "[A] x ]\nk=1\n", "A] x", "k", "1"},
        ReaderCase{"HeaderCutAtLastBracketIsNotTheShortName", "[A] x ]\nk=1\n", "A", "k", ""},
        ReaderCase{"TextAfterHeaderIgnored", "[D] trailing\nz=3\n", "D", "z", "3"},
        ReaderCase{"UnclosedHeaderIsAnOrdinaryLine", "[A]\n[E\nw=4\n", "A", "w", "4"},
        ReaderCase{"UnclosedHeaderOpensNoSection", "[A]\n[E\nw=4\n", "E", "w", ""},
        ReaderCase{"EqualsInsideValue", "[A]\n k = a=b \n", "A", "k", "a=b"},
        ReaderCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "1"},
        ReaderCase{"WindowsLineEnds", "[A]\r\nk=1 \r\n[B]\r\nk=2\r\n", "B", "k", "2"},
        ReaderCase{"NoFinalLineEnd", "[A]\nk=1", "A", "k", "1"},
        ReaderCase{"BareCarriageReturnEndsALine", "[Global]\riHUDToggle=2D\r", "Global", "iHUDToggle", "2D"},
        ReaderCase{"CarriageReturnInsideAValueEndsIt", "[A]\nk=1\r2\n", "A", "k", "1"},
        ReaderCase{"LineFeedThenCarriageReturn", "[A]\n\rk=3\n\r", "A", "k", "3"},
        ReaderCase{"EndOfFileMarkIsABlank", "[A]\nk=4\x1A\n", "A", "k", "4"},
        ReaderCase{"Utf16LittleEndian", "\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n\0"sv, "A", "k", "\xE9"},
        ReaderCase{"Utf16BigEndian", "\xFE\xFF\0[\0A\0]\0\n\0k\0=\0005"sv, "A", "k", "5"},
        ReaderCase{"Utf8MarkAndLetters", "\xEF\xBB\xBF[A]\nk=\xC3\xA9t\xC3\xA9\n", "A", "k", "\xE9t\xE9"},
        ReaderCase{"Utf8WithoutMarkIsReadByteForByte", "[A]\nk=\xC3\xA9\n", "A", "k", "\xC3\xA9"},
        ReaderCase{"LineBeforeAnySectionIsInNone", "k=1\n[A]\n", "A", "k", ""},
        ReaderCase{"EightBitTextPassesUnchanged", "[A]\nk=\xE9t\xE9\n", "A", "k", "\xE9t\xE9"},
        // Only the file's first bytes can be a mark: what follows it is text.
        ReaderCase{"MarkThenItsOwnCharactersIsNoHeader", "\xEF\xBB\xBF\xC3\xAF\xC2\xBB\xC2\xBF[A]\nk=1\n",
                   "A", "k", ""},
        ReaderCase{"SecondMarkIsNoBlank", "\xEF\xBB\xBF\xEF\xBB\xBF[A]\nk=1\n", "A", "k", ""},
        // The reader trims in UTF-16: the typesetting spaces that the code page turns into blanks stay.
        ReaderCase{"Utf16EnSpacesAroundAValueStay", Stored(Utf16Le(u"[A]\r\nk=\u20025\u3000\r\n")), "A", "k",
                   " 5 "},
        ReaderCase{"Utf16NoBreakSpaceStays", Stored(Utf16Le(u"[A]\r\nk=\u00A05\r\n")), "A", "k",
                   "\xA0"
                   "5"},
        ReaderCase{"Utf16EnSpaceBeforeAKeyIsPartOfIt", Stored(Utf16Le(u"[A]\r\n\u2002k=5\r\nk=6\r\n")), "A",
                   "k", "6"},
        ReaderCase{"Utf16CharacterTheCodePageLacks", Stored(Utf16Le(u"[A]\r\nk=\u4E2D\r\n")), "A", "k", "?"},
        // An odd last byte is one more character, U+0000 to U+00FF, in either byte order.
        ReaderCase{"Utf16OddLastByteIsOneMoreCharacter", Stored(Utf16Le(u"[A]\r\nk=5") + "6"), "A", "k",
                   "56"},
        ReaderCase{"Utf16BigEndianOddLastByte", Stored(Utf16Be(u"[A]\r\nk=5") + "\xE9"), "A", "k", "5\xE9"},
        ReaderCase{"Utf16OddLastByteEndsALine", Stored(Utf16Le(u"[A]\r\nk=5") + "\n"), "A", "k", "5"},
        ReaderCase{"LineOfOnlyAValueHidesNoKey", "[A]\n=0\nk=1\n", "A", "k", "1"}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

}  // namespace
