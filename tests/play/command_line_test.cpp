/*
 * Table-driven test of ParseCommandLine: each row pairs an argument list with either the exact
 * error text or the parsed values expected. One loop parses every row; a row with an error is
 * checked for that message alone, any other row for all the parsed fields.
 */
#include "command_line.h"

#include <gtest/gtest.h>

namespace Orlendi::Play {
namespace {

// Rows are filled by position, so the field order matters: a new field inserted in the middle
// would shift the values of existing rows. Trailing fields left out keep their defaults, and a row
// that sets html must spell out answer, help and version first.
struct Row {
  std::vector<std::string> arguments = {};
  std::string error = {};  // empty: accepted
  std::string game = {}, svg = {}, scenario = {};
  std::optional<BoxAnswer> answer = {};
  bool help = false;
  bool version = false;
  std::string html = {};
};

TEST(CommandLine, Table) {
  const std::vector<Row> rows = {
      {{"fight.scenario"}, "", "", "", "fight.scenario"},
      {{"--game", "C:\\Games\\Tavorin", "--svg", "out.svg", "--answer", "yes", "a.scn"},
       "",
       "C:\\Games\\Tavorin",
       "out.svg",
       "a.scn",
       BoxAnswer::Yes},
      {{"a.scn", "--answer", "no"}, "", "", "", "a.scn", BoxAnswer::No},
      {{"--html", "preview.html", "--svg", "chart.svg", "a.scn"},
       "",
       "",
       "chart.svg",
       "a.scn",
       std::nullopt,
       false,
       false,
       "preview.html"},
      {{"--help"}, "", "", "", "", std::nullopt, true},
      {{"--version"}, "", "", "", "", std::nullopt, false, true},
      {{}, "no scenario file given"},
      {{"--game"}, "--game needs a value"},
      {{"a.scn", "--svg"}, "--svg needs a value"},
      {{"a.scn", "--svg", ""}, "--svg needs a value"},
      {{"a.scn", "--html"}, "--html needs a value"},
      {{"--answer", "maybe", "a.scn"}, "--answer takes yes or no, not \"maybe\""},
      {{"--fast", "a.scn"}, "unknown option --fast"},
      {{"a.scn", "b.scn"}, "one scenario file only (got \"a.scn\" and \"b.scn\")"},
  };
  for (const Row& row : rows) {
    const CommandLineResult result = ParseCommandLine(row.arguments);
    const std::string label = testing::PrintToString(row.arguments);
    if (!row.error.empty()) {
      // ASSERT leaves the whole test, so later rows do not run; it guards the dereference below.
      ASSERT_TRUE(result.error) << label;
      EXPECT_EQ(*result.error, row.error) << label;
      continue;
    }
    // The message, with its dereference, is evaluated only when an error is present.
    ASSERT_FALSE(result.error) << label << ": " << *result.error;
    EXPECT_EQ(result.commandLine.gameFolder, row.game) << label;
    EXPECT_EQ(result.commandLine.svgFile, row.svg) << label;
    EXPECT_EQ(result.commandLine.htmlFile, row.html) << label;
    EXPECT_EQ(result.commandLine.scenarioFile, row.scenario) << label;
    EXPECT_EQ(result.commandLine.answer, row.answer) << label;
    EXPECT_EQ(result.commandLine.help, row.help) << label;
    EXPECT_EQ(result.commandLine.version, row.version) << label;
  }
}

}  // namespace
}  // namespace Orlendi::Play
