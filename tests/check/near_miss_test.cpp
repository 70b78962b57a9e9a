// Files a player likely meant as one of the two ini files, which the plugin
// never reads: each row lays out a game folder, and the check must name each
// such file (and nothing else), whatever else it finds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_folder.h"
#include "config_check.h"

namespace {

using Orlendi::Check::CheckReport;
using Orlendi::Check::CheckStatus;
using Orlendi::Check::DiagnosticKind;
using Orlendi::Check::IniFile;
constexpr IniFile D = IniFile::Default;
constexpr IniFile C = IniFile::Custom;
// Relative to the game folder, so a row that leaves this prefix off puts its file in the game
// folder itself.
constexpr const char* Plugins = "Data\\Kelvar\\Plugins\\";

struct Placed {
  std::string path;  // below the game folder
  // Rows that give only a path get this small valid ini text, so they differ by file name and
  // place and not by content.
  std::string text = "[Global]\niHUDToggle=0x24\n";
};

// The part of a finding that the rows compare: which ini file was meant and the name on disk. The
// wording is tested apart, through the mentions.
struct Named {
  IniFile file;      // the one it was meant as
  std::string name;  // as found
  // Lets whole vectors be compared, which makes the order of the findings part of the expectation.
  bool operator==(const Named&) const = default;
};

// Without this, a failed comparison would print the raw bytes of the records.
std::ostream& operator<<(std::ostream& out, const Named& n) {
  return out << Orlendi::Check::IniFileName(n.file) << " <- " << n.name;
}

// The rows fill these members by position, so a new member belongs at the end, with a default, or
// every row has to change. The defaults serve rows that stop early.
struct NearMissCase {
  const char* name;
  std::vector<Placed> files;
  bool pluginFolder = true;
  CheckStatus status = CheckStatus::Checked;
  std::vector<Named> expected = {};
  std::vector<std::string> mentions = {};  // in the message of the first, or in the problem
};

// The test framework finds this by argument type and shows the row's name in place of a byte dump.
void PrintTo(const NearMissCase& c, std::ostream* out) { *out << c.name; }

class NearMisses : public testing::TestWithParam<NearMissCase> {};

// Lays out one row's folder, runs the check and compares in one of two ways. When the ini files
// could be checked, near misses are diagnostics of their own; when they could not, the same hints
// must stand in the problem text.
TEST_P(NearMisses, AreNamedAndNothingElse) {
  const NearMissCase& c = GetParam();
  const OrlendiTest::CheckFolder folder;
  // Done before any file is written, so the removal cannot take away a file the row asks for.
  if (!c.pluginFolder) folder.RemovePluginFolder();
  for (const Placed& file : c.files) folder.WriteGameFile(file.path, file.text);
  const CheckReport report = folder.Check();
  // Fatal on purpose: the status decides where the hints are looked for, so the rest would mean
  // nothing with a wrong one.
  ASSERT_EQ(report.status, c.status) << report.problem;
  // No diagnostics are compared here, so such rows leave the expected list empty and put their
  // wording in the mentions, each of which must occur in the problem.
  if (c.status != CheckStatus::Checked) {
    EXPECT_EQ(Orlendi::Check::ExitCodeOf(report), 2);
    for (const std::string& word : c.mentions)
      EXPECT_NE(report.problem.find(word), std::string::npos) << report.problem;
    return;
  }
  std::vector<Named> found;
  std::string firstMessage;
  for (const auto& d : report.diagnostics) {
    // The check may report other things about the same folder; they are passed over so that a row
    // stays about file names alone.
    if (d.kind != DiagnosticKind::NearMissFile) continue;
    EXPECT_EQ(d.line, 0) << d.message;
    found.push_back({d.file, d.value});
    if (firstMessage.empty()) firstMessage = d.message;
  }
  // Order counts. CopyBesideTheRealFile writes OrlendiCustom(2).ini before Orlendi (3).ini, yet
  // the finding for the default file is expected first, and so its message is the one searched for
  // the mentions.
  EXPECT_EQ(found, c.expected);
  // A likely mistake: the check no longer says every setting is used as written.
  if (!c.expected.empty()) {
    // Asked only of rows with a near miss; the others leave the exit code open.
    EXPECT_EQ(Orlendi::Check::ExitCodeOf(report), 1);
  }
  for (const std::string& word : c.mentions)
    EXPECT_NE(firstMessage.find(word), std::string::npos) << firstMessage;
}

// A row's {Default} is a Placed with this path alone, so the file gets the standard text.
const std::string Default = std::string(Plugins) + "Orlendi.ini";

// Each row reads: name, files, whether the plugin folder exists, status, expected findings,
// mentions. The names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Check, NearMisses,
    testing::Values(
        NearMissCase{"NotepadAddedTxt",
                     {{Default}, {std::string(Plugins) + "OrlendiCustom.ini.txt"}},
                     true,
                     CheckStatus::Checked,
                     {{C, "OrlendiCustom.ini.txt"}},
                     {"OrlendiCustom.ini.txt is never read", "Notepad", "rename the file to that",
                      "OrlendiCustom.ini"}},
        NearMissCase{"TxtInsteadOfIni",
                     {{Default}, {std::string(Plugins) + "orlendicustom.TXT"}},
                     true,
                     CheckStatus::Checked,
                     {{C, "orlendicustom.TXT"}},
                     {"its extension is .txt"}},
        NearMissCase{"SecondDownload",
                     {{Default}, {std::string(Plugins) + "OrlendiCustom (1).ini"}},
                     true,
                     CheckStatus::Checked,
                     {{C, "OrlendiCustom (1).ini"}},
                     {"the name of a copy"}},
        NearMissCase{"CopyBesideTheRealFile",
                     {{Default},
                      {std::string(Plugins) + "OrlendiCustom.ini"},
                      {std::string(Plugins) + "OrlendiCustom(2).ini"},
                      {std::string(Plugins) + "Orlendi (3).ini"}},
                     true,
                     CheckStatus::Checked,
                     {{D, "Orlendi (3).ini"}, {C, "OrlendiCustom(2).ini"}},
                     {"the plugin reads the Orlendi.ini beside it"}},
        NearMissCase{"CustomFileInTheGameFolder",
                     {{Default}, {"OrlendiCustom.ini"}},
                     true,
                     CheckStatus::Checked,
                     {{C, "OrlendiCustom.ini"}},
                     {"lies in the game folder", "move it there"}},
        NearMissCase{"TxtInTheGameFolder",
                     {{Default}, {"OrlendiCustom.ini.txt"}},
                     true,
                     CheckStatus::Checked,
                     {{C, "OrlendiCustom.ini.txt"}},
                     {"lies in the game folder", "named OrlendiCustom.ini"}},
        // The file system of these tests, like Windows', finds a name in any case: the plugin reads it.
        NearMissCase{"OtherLetterCaseThePluginFinds",
                     {{Default}, {std::string(Plugins) + "orlendicustom.ini"}},
                     true,
                     CheckStatus::Checked,
                     {}},
        NearMissCase{"OtherFilesAreNoNearMiss",
                     {{Default},
                      {std::string(Plugins) + "OrlendiCustom.ini.bak"},
                      {std::string(Plugins) + "readme.txt"},
                      {std::string(Plugins) + "OrlendiCustom (x).ini"},
                      {std::string(Plugins) + "Orlendi.log"},
                      {"Orlendi.txt.bak"}},
                     true,
                     CheckStatus::Checked,
                     {}},
        NearMissCase{"OnlyNearMissesAndNoIniFile",
                     {{std::string(Plugins) + "Orlendi.ini.txt"}, {"OrlendiCustom.ini"}},
                     true,
                     CheckStatus::NoIniFile,
                     {},
                     {"neither Orlendi.ini nor OrlendiCustom.ini", "Orlendi.ini.txt is never read",
                      "OrlendiCustom.ini lies in the game folder"}},
        NearMissCase{"NoPluginFolderButFilesInTheGameFolder",
                     {{"Orlendi.ini"}, {"OrlendiCustom.ini"}},
                     false,
                     CheckStatus::PluginFolderMissing,
                     {},
                     {"Orlendi.ini lies in the game folder", "OrlendiCustom.ini lies in the game folder"}}),
    [](const testing::TestParamInfo<NearMissCase>& info) { return std::string(info.param.name); });

// Where the file system tells letter case apart (a case-sensitive folder on
// Windows, a game folder on Linux seen without Wine's help), the plugin does
// not find "orlendicustom.ini"; these folders cannot be made here, so the
// judgement is given the listing and what the plugin found.
struct ListingCase {
  const char* name;
  std::vector<std::string> pluginFolder;
  // Whether the plugin found each file, given apart from the listing: the same two names are a
  // near miss in NotFound and none in FoundInAnyCase, and only customPresent differs.
  bool defaultPresent, customPresent;
  std::vector<Named> expected;
};

TEST(NearMissFiles, LetterCaseWhereTheFileSystemTellsItApart) {
  // In BothSpellings the exact name is listed and counts as the file that is read, so only the
  // upper-case one is reported. In FoundInAnyCase no exact name is listed, so the single other
  // spelling must be the file that was found.
  const std::vector<ListingCase> rows = {
      {"NotFound", {"Orlendi.ini", "orlendicustom.ini"}, true, false, {{C, "orlendicustom.ini"}}},
      {"FoundInAnyCase", {"Orlendi.ini", "orlendicustom.ini"}, true, true, {}},
      {"BothSpellings",
       {"Orlendi.ini", "OrlendiCustom.ini", "ORLENDICUSTOM.INI"},
       true,
       true,
       {{C, "ORLENDICUSTOM.INI"}}},
      {"DefaultFileToo", {"orlendi.INI"}, false, false, {{D, "orlendi.INI"}}},
  };
  for (const ListingCase& row : rows) {
    // The second list stays empty, so every finding has to come from the names of the row.
    const std::vector<Orlendi::Check::Diagnostic> found =
        Orlendi::Check::NearMissFiles({row.pluginFolder, {}}, row.defaultPresent, row.customPresent);
    std::vector<Named> named;
    for (const auto& d : found) named.push_back({d.file, d.value});
    EXPECT_EQ(named, row.expected) << row.name;
    // A name that differs by case alone must be explained by case, not by one of the other reasons
    // such as a copy or a wrong extension.
    for (const auto& d : found)
      EXPECT_NE(d.message.find("tells letter case apart"), std::string::npos)
          << row.name << ": " << d.message;
  }
}

}  // namespace
