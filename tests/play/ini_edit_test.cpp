// A scenario's edit sets the key the game's reader would find, keeping the
// rest of the file as it was written.
#include "ini_edit.h"

#include <gtest/gtest.h>

#include <string>

namespace Orlendi::Play {
namespace {

TEST(IniEdit, SetsTheKeyTheReaderFindsOrAddsItWhereItWouldBeFound) {
  // Expected text is the whole file, so a row also fails on a changed byte elsewhere. The matched
  // key line is rewritten in the caller's spelling without its blanks, "  TFADEIN = 150" becoming
  // "tFadeIn=0", while the header "[ global ]" stays as written.
  const struct {
    const char* name;
    std::string bytes, section, key, value;
    std::string expected;
  } rows[] = {
      {"a key that is there: its line", "[Global]\ntFadeIn=150\ntFadeOut=600\n", "Global", "tFadeIn", "0",
       "[Global]\ntFadeIn=0\ntFadeOut=600\n"},
      {"names in another case, blanks around them", "; top\n[ global ]\n  TFADEIN = 150\n", "Global",
       "tFadeIn", "0", "; top\n[ global ]\ntFadeIn=0\n"},
      {"the first of a repeated key, in the first of a repeated section",
       "[A]\nk=1\nk=2\n[B]\nk=3\n[A]\nk=4\n", "A", "k", "9", "[A]\nk=9\nk=2\n[B]\nk=3\n[A]\nk=4\n"},
      {"a comment that names the key is no key", "[A]\n;k=1\n", "A", "k", "2", "[A]\n;k=1\nk=2\n"},
      {"a key the section lacks: after its last line, before the blank ones", "[A]\nx=1\n\n[B]\ny=2\n", "A",
       "k", "1", "[A]\nx=1\nk=1\n\n[B]\ny=2\n"},
      {"into the last section of a file without a last line end", "[A]\nx=1", "A", "k", "1",
       "[A]\nx=1\nk=1\n"},
      {"a section that is not there: at the end", "[A]\nx=1", "B", "k", "1", "[A]\nx=1\n[B]\nk=1\n"},
      {"an empty file", "", "TopCenterGroup", "bShowAlways", "1", "[TopCenterGroup]\nbShowAlways=1\n"},
      {"the file's Windows line ends", "[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
      {"an empty value", "[A]\r\nx=1\r\n", "A", "x", "", "[A]\r\nx=\r\n"},
      {"a mark of UTF-8 stays", "\xEF\xBB\xBF[A]\nx=1\n", "B", "y", "2", "\xEF\xBB\xBF[A]\nx=1\n[B]\ny=2\n"},
  };
  for (const auto& row : rows) {
    // Names the row in a failure, since all rows share the one expectation below.
    SCOPED_TRACE(row.name);
    // The result is an optional: a refused edit, nullopt, equals no expected text and fails the
    // row too.
    EXPECT_EQ(SetIniKey(row.bytes, row.section, row.key, row.value), row.expected);
  }
}

TEST(IniEdit, LeavesAUtf16FileAlone) {
  // Little-endian mark. The length 8 is needed: built from the bare literal, the string would end
  // at the first zero byte, after "[".
  EXPECT_EQ(SetIniKey(std::string("\xFF\xFE[\0A\0]\0", 8), "A", "k", "1"), std::nullopt);
  // Big-endian mark, so each zero byte comes before its letter.
  EXPECT_EQ(SetIniKey(std::string("\xFE\xFF\0[\0A\0]", 8), "A", "k", "1"), std::nullopt);
}

}  // namespace
}  // namespace Orlendi::Play
