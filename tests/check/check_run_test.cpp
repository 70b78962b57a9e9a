// The doctor as a whole: the shipped defaults, the exit codes, unreadable
// folders and files, the program's output forms, and that nothing is written.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "check_folder.h"
#include "check_report.h"
#include "config/element_settings.h"
#include "config/global_settings.h"
#include "config_check.h"
#include "ini_encoding.h"
#include "key_reference.h"
#include "orlendi_build.h"

namespace {

using Orlendi::Check::CheckReport;
using Orlendi::Check::CheckStatus;
using Orlendi::Check::ExitCodeOf;

// Reads in binary, so that CR LF and zero bytes arrive unchanged. A file that cannot be opened
// gives an empty string and no error, so a caller that depends on the content has to check for
// that itself.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

std::string ShippedDefaults() { return ReadBytes(std::string(ORLENDI_DIST_PATH) + "\\Orlendi.ini"); }

// Holds the doctor and the plugin to the same reading of the shipped file: first the doctor must
// find nothing to say about it, then its records must equal those the plugin's own load produces.
TEST(ShippedDefaults, AreUsedAsWrittenAndAsThePluginLoadsThem) {
  const OrlendiTest::CheckFolder folder;
  const std::string shipped = ShippedDefaults();
  // An unreadable file comes back empty; stopping here names that cause instead of a later
  // mismatch.
  ASSERT_FALSE(shipped.empty());
  folder.WriteIni("Orlendi", shipped);
  const CheckReport report = folder.Check();
  ASSERT_EQ(report.status, CheckStatus::Checked) << report.problem;
  // Any diagnostic at all fails the test, each as a failure of its own with its line and key, so
  // one run shows the whole list.
  for (const auto& d : report.diagnostics) ADD_FAILURE() << d.line << " " << d.key << ": " << d.message;
  EXPECT_EQ(ExitCodeOf(report), 0);

  // The load leaves its result in the process-wide globalSettings and elementSettings, so it has
  // to run before they are compared. The report carries its own records, read earlier from the
  // same folder.
  folder.LoadPluginSettings();
  EXPECT_EQ(OrlendiTest::DescribeFields(report.global), OrlendiTest::DescribeFields(Orlendi::globalSettings));
  for (std::size_t i = 0; i < Orlendi::ElementSettingsCount; ++i) {
    EXPECT_EQ(OrlendiTest::DescribeFields(report.elements[i]),
              OrlendiTest::DescribeFields(Orlendi::elementSettings[i]));
  }
}

// Checks that the line number the doctor gives for a setting really is the line where the shipped
// file writes that key.
TEST(ShippedDefaults, EverySettingNamesItsLineInOrlendiIni) {
  const OrlendiTest::CheckFolder folder;
  const std::string shipped = ShippedDefaults();
  folder.WriteIni("Orlendi", shipped);
  const CheckReport report = folder.Check();
  // [Global], each element section, [SitWaitMenu], the buttons' motion in [SitWaitMenuSettings].
  std::size_t buttonsMotion = 0;
  // The buttons' section reports only those element keys that MovesTheElement accepts, so they are
  // counted one by one rather than taken as the full element list.
  for (const Orlendi::SettingKey* row : Orlendi::ListedSettingKeys(Orlendi::SettingScope::Element))
    buttonsMotion += Orlendi::Check::MovesTheElement(*row) ? 1 : 0;
  // The expected total is worked out from the key lists, so a newly listed key needs no change
  // here, while a setting the report drops or repeats breaks the sum.
  ASSERT_EQ(
      report.settings.size(),
      Orlendi::ListedSettingKeys(Orlendi::SettingScope::Global).size() +
          Orlendi::HudMenuElementCount * Orlendi::ListedSettingKeys(Orlendi::SettingScope::Element).size() +
          Orlendi::ListedSettingKeys(Orlendi::SettingScope::SitWaitMenu).size() + buttonsMotion);
  std::vector<std::string> lines;
  std::istringstream in(shipped);
  // The vector counts from 0 and the ini's lines from 1. In a file with CR LF endings the CR stays
  // at the end of each string, which does not matter because only the beginning is compared below.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (const auto& setting : report.settings) {
    // Empty values in the shipped file ("eShowInGunState=", "iHUDPeekKey=") count as not
    // written; an element's empty time or percentage ("tFadeIn=") is [Global]'s, and names
    // [Global]'s line.
    if (setting.origins.empty()) continue;
    ASSERT_EQ(setting.origins.size(), 1u) << setting.key;
    EXPECT_EQ(setting.origins[0].source, Orlendi::Check::SettingSource::DefaultFile);
    const int line = setting.origins[0].line;
    // Both bounds are asserted before the number is used as an index; a failed assertion leaves
    // the test, so the access below stays inside the vector.
    ASSERT_GT(line, 0);
    ASSERT_LE(line, static_cast<int>(lines.size()));
    EXPECT_EQ(lines[line - 1].rfind(setting.key + "=", 0), 0u) << setting.section << " " << setting.key;
  }
}

// Follows a value from either file to the report: the custom file goes before the default file,
// and an element's section before [Global]. Each row checks the value's text, the file it came
// from and, where given, the line.
TEST(ShippedDefaults, CustomFileWinsAndSaysSo) {
  const OrlendiTest::CheckFolder folder;
  folder.WriteIni("Orlendi", ShippedDefaults());
  folder.WriteIni(
      "OrlendiCustom",
      "[Global]\niHUDToggle=2D\nePlayerWeaponUsageKeys=0x45\ntFadeOut=900\nfHiddenOpacityPercent=10\n"
      "[CenterGroup]\ntFadeIn=0\nfHiddenOpacityPercent=20\n[SitWaitMenuSettings]\ntLinger=250\n"
      "[RightMeters]\ntRevealTime=500\n");
  const CheckReport report = folder.Check();
  // Returns a copy, and a default-made setting when the key is not there. The miss is recorded
  // with EXPECT because an ASSERT cannot be used in a function that returns a value; the callers'
  // own checks on the value and origins then run on the empty setting without touching end().
  auto find = [&](const char* key, const char* section = "Global") {
    const auto found = std::find_if(report.settings.begin(), report.settings.end(),
                                    [&](const auto& s) { return s.section == section && s.key == key; });
    EXPECT_NE(found, report.settings.end()) << section << " " << key;
    return found == report.settings.end() ? Orlendi::Check::EffectiveSetting{} : *found;
  };
  // The times and percentages: each section's own, or [Global]'s where it sets none.
  struct Row {
    const char* section;
    const char* key;
    std::string value;
    Orlendi::Check::SettingSource source;
    int line;
  };
  using Orlendi::Check::SettingSource;
  for (const Row& row : {
           Row{"Global", "tFadeIn", "150 ms", SettingSource::DefaultFile, 70},
           Row{"Global", "tFadeOut", "900 ms", SettingSource::CustomFile, 4},
           Row{"TopCenterGroup", "tFadeOut", "900 ms (from [Global])", SettingSource::CustomFile, 4},
           Row{"CenterGroup", "tFadeIn", "0 (at once)", SettingSource::CustomFile, 7},
           Row{"CenterGroup", "tLinger", "1000 ms (from [Global])", SettingSource::DefaultFile, 78},
           Row{"Global", "fHiddenOpacityPercent", "10", SettingSource::CustomFile, 5},
           Row{"TopCenterGroup", "fHiddenOpacityPercent", "10 (from [Global])", SettingSource::CustomFile, 5},
           Row{"CenterGroup", "fHiddenOpacityPercent", "20", SettingSource::CustomFile, 8},
           Row{"CenterGroup", "fShownOpacityPercent", "100 (from [Global])", SettingSource::DefaultFile, 85},
           Row{"RolloverWidget", "tLinger", "0 (at once)", SettingSource::DefaultFile, 0},
           Row{"SitWaitMenuSettings", "tLinger", "250 ms", SettingSource::CustomFile, 10},
           Row{"SitWaitMenuSettings", "tFadeIn", "150 ms (from [Global])", SettingSource::DefaultFile, 70},
           Row{"SitWaitMenuSettings", "fShownOpacityPercent", "100 (from [Global])",
               SettingSource::DefaultFile, 85},
           Row{"BottomLeftGroup", "fRevealChangePercent", "1 (from [Global])", SettingSource::DefaultFile,
               96},
           Row{"BottomLeftGroup", "tRevealTime", "2500 ms (from [Global])", SettingSource::DefaultFile, 100},
           Row{"RightMeters", "tRevealTime", "500 ms", SettingSource::CustomFile, 12},
       }) {
    const auto setting = find(row.key, row.section);
    EXPECT_EQ(setting.value, row.value) << row.section << " " << row.key;
    // The next checks read origins[0], so a setting without an origin has to end the test here.
    ASSERT_EQ(setting.origins.size(), 1u) << row.section << " " << row.key;
    EXPECT_EQ(setting.origins[0].source, row.source) << row.section << " " << row.key;
    // A 0 in the row leaves the line number unchecked, as for RolloverWidget; its value and its
    // source are still compared.
    if (row.line > 0) {
      EXPECT_EQ(setting.origins[0].line, row.line) << row.section << " " << row.key;
    }
  }
  const auto toggle = find("iHUDToggle");
  // The file says 2D without a prefix. Key codes are read as hexadecimal either way, so it is
  // reported as 0x2D.
  EXPECT_EQ(toggle.value, "0x2D (Insert)");
  ASSERT_EQ(toggle.origins.size(), 1u);
  EXPECT_EQ(toggle.origins[0].source, Orlendi::Check::SettingSource::CustomFile);
  EXPECT_EQ(toggle.origins[0].line, 2);
  // A merged list comes from both files.
  const auto keys = find("ePlayerWeaponUsageKeys");
  // For this list the custom file adds instead of replacing: its 0x45 comes after the shipped
  // 0x01, 0x02 and 0x52. The origins follow the same order, which puts the custom file at index 1.
  EXPECT_EQ(keys.value, "0x01 (Left mouse button), 0x02 (Right mouse button), 0x52 (R), 0x45 (E)");
  ASSERT_EQ(keys.origins.size(), 2u);
  EXPECT_EQ(keys.origins[1].source, Orlendi::Check::SettingSource::CustomFile);
}

// One pair of ini files and the exit code they lead to. An absent optional means the file does not
// exist, while "" means it exists and is empty; the cases EmptyFiles (1) and NoFileAtAll (2) rest
// on that difference.
struct ExitCase {
  const char* name;
  std::optional<std::string_view> defaultIni;
  std::optional<std::string_view> customIni;
  int exitCode;
};

// GoogleTest finds this function through the type's namespace and prints the case's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class ExitCodes : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitCodes, FollowTheWorstFinding) {
  const ExitCase& c = GetParam();
  const OrlendiTest::CheckFolder folder;
  folder.WriteIni("Orlendi", c.defaultIni);
  folder.WriteIni("OrlendiCustom", c.customIni);
  EXPECT_EQ(ExitCodeOf(folder.Check()), c.exitCode);
}

// 0 stands for nothing worse than a note, 1 for something the player should look at, 2 for a
// folder that could not be judged. Of the two doubtful key codes, 100 is hexadecimal for 256, past
// the one-byte range of virtual keys, so it is ignored. 45 is a usable code, 0x45, but looks like
// the decimal form of 0x2D (2 * 16 + 13 = 45), so it is used and reported as a likely mistake. The
// case names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Check, ExitCodes,
    testing::Values(ExitCase{"AllUsed", "[Global]\niHUDToggle=0x2D\n", std::nullopt, 0},
                    ExitCase{"OnlyNotes", "[Global]\niHUDToggle=0x2D\n", "[Global]\niHUDToggle=2D\n", 0},
                    ExitCase{"AMenuInAnotherLetterCase", "[RightMeters]\nsShowWhileMenuOpen=scopemenu\n",
                             std::nullopt, 0},
                    ExitCase{"EmptyFiles", "", "", 1},
                    ExitCase{"AValueIgnored", "[Global]\niHUDToggle=100\n", std::nullopt, 1},
                    ExitCase{"ALikelyMistake", "[Global]\niHUDToggle=45\n", std::nullopt, 1},
                    ExitCase{"OnlyTheCustomFile", std::nullopt, "[Global]\niHUDToggle=0x2D\n", 1},
                    ExitCase{"NoFileAtAll", std::nullopt, std::nullopt, 2}),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

TEST(Unreadable, MissingGameFolderSaysWhich) {
  const CheckReport report = Orlendi::Check::CheckGameFolder("Z:\\no\\such\\game\\folder");
  EXPECT_EQ(report.status, CheckStatus::FolderMissing);
  EXPECT_EQ(ExitCodeOf(report), 2);
  EXPECT_NE(report.problem.find("Z:\\no\\such\\game\\folder"), std::string::npos) << report.problem;
  const std::string text = Orlendi::Check::FormatTextReport(report, false);
  // Exactly one line feed means the report stops after the problem line: no settings table and no
  // summary follow for a folder that was not read.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST(Unreadable, FolderWithoutPluginFolderSaysWhich) {
  const OrlendiTest::CheckFolder folder;
  // This removes Data with everything in it but leaves the game folder itself, so the status has
  // to be PluginFolderMissing and not FolderMissing.
  folder.RemovePluginFolder();
  const CheckReport report = folder.Check();
  EXPECT_EQ(report.status, CheckStatus::PluginFolderMissing);
  EXPECT_EQ(ExitCodeOf(report), 2);
  EXPECT_NE(report.problem.find("Data\\Kelvar\\Plugins"), std::string::npos) << report.problem;
}

TEST(Unreadable, IniThatIsADirectorySaysWhich) {
  const OrlendiTest::CheckFolder folder;
  // A directory with the ini's name exists but cannot be read as a file. It must not pass for an
  // absent custom file, which would be an ordinary setup: the whole check ends as unreadable even
  // though Orlendi.ini beside it is fine.
  folder.MakeIniDirectory("OrlendiCustom");
  folder.WriteIni("Orlendi", "[Global]\n");
  const CheckReport report = folder.Check();
  EXPECT_EQ(report.status, CheckStatus::FileUnreadable);
  EXPECT_EQ(ExitCodeOf(report), 2);
  EXPECT_NE(report.problem.find("OrlendiCustom.ini"), std::string::npos) << report.problem;
}

// The current directory belongs to the whole process, so a check that left it changed would
// redirect the relative paths of whatever runs next.
TEST(Unreadable, CurrentDirectoryIsRestored) {
  char before[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof before, before);
  const OrlendiTest::CheckFolder folder;
  folder.WriteIni("Orlendi", "[Global]\n");
  (void)folder.Check();
  char after[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof after, after);
  // STREQ compares the characters; EXPECT_EQ on two arrays would compare their addresses.
  EXPECT_STREQ(before, after);
}

// What must stay the same about a file across a run. The time of last access is left out, because
// merely reading the file may change it.
struct FileState {
  std::string bytes;
  FILETIME created{};
  FILETIME written{};
  DWORD attributes = 0;
};

FileState StateOf(const std::string& path) {
  FileState state{ReadBytes(path), {}, {}, GetFileAttributesA(path.c_str())};
  // Asks for the attributes only and shares reading and writing, so that taking the state neither
  // changes the file nor shuts out another program that has it open. If the open fails, both times
  // stay zero.
  const HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    GetFileTime(file, &state.created, nullptr, &state.written);
    CloseHandle(file);
  }
  return state;
}

// FILETIME has no comparison of its own. GoogleTest's templates would not find this one, since it
// sits in an unnamed namespace and FILETIME is a global type; that is why the times are compared
// inside EXPECT_TRUE.
bool operator==(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Output of the program: exit code and everything it wrote.
struct ToolRun {
  // Stays at 99 when the program could not be started. The tests expect 0, 1 or 2, so a failed
  // start cannot pass for a result.
  DWORD exitCode = 99;
  std::string output;
};

// The arguments in UTF-8, handed over as the system's wide command line.
ToolRun RunTool(const std::string& arguments) {
  // Makes the pipe's handles inheritable, which the child needs in order to write to its end.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ToolRun run;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  // Takes the reading end back out of the inheritance, so the child receives only the end it
  // writes to.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // Both streams go into one pipe, so error lines and the usage text land in the same output as
  // the report.
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line it is given, so it needs a buffer of its own
  // and not a literal. The program's path is quoted because it may contain spaces; with no
  // separate application name, the system takes the program from this first part.
  std::wstring commandLine =
      Orlendi::Check::WideFromUtf8("\"" + std::string(ORLENDI_CHECK_EXE_PATH) + "\" " + arguments);
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  // The parent's copy of the writing end must go before the reading starts: ReadFile reports the
  // end of the pipe only once no writing handle is left, and with this one open the loop would
  // wait forever. Closing it ahead of the check below covers a failed start too.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return run;
  }
  // Output is appended by the count of bytes read, so zero bytes survive and no terminator is
  // needed.
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) run.output.append(buffer, got);
  // The wait comes after the reading. In the other order, a child with more output than the pipe
  // holds would block on writing while the parent waited for it to end.
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(readEnd);
  return run;
}

const char* const MistakenCustom = "[Global]\niHUDToggle=45\nbPlayUIFeedbackSounds=true\n[RightMeter]\n";

TEST(Program, NeverChangesTheFiles) {
  const OrlendiTest::CheckFolder folder;
  folder.WriteIni("Orlendi", ShippedDefaults());
  folder.WriteIni("OrlendiCustom", MistakenCustom);
  // The states are taken after both files are written and before the first run, so any difference
  // later comes from the runs.
  const FileState defaultBefore = StateOf(folder.IniPath("Orlendi"));
  const FileState customBefore = StateOf(folder.IniPath("OrlendiCustom"));
  Sleep(50);  // a write now would carry a later time
  // Exit code 1 shows that each form really read and judged the files; unchanged files after a run
  // that never got that far would prove nothing.
  for (const char* options : {"", "--quiet", "--json"}) {
    EXPECT_EQ(RunTool(std::string(options) + " \"" + folder.Path() + "\"").exitCode, 1u) << options;
  }
  for (const auto& [name, before] :
       {std::pair{"Orlendi", defaultBefore}, std::pair{"OrlendiCustom", customBefore}}) {
    const FileState after = StateOf(folder.IniPath(name));
    EXPECT_EQ(after.bytes, before.bytes) << name;
    EXPECT_TRUE(after.created == before.created) << name;
    EXPECT_TRUE(after.written == before.written) << name;
    EXPECT_EQ(after.attributes, before.attributes) << name;
  }
}

TEST(Program, TextShowsSettingsFindingsAndSummary) {
  const OrlendiTest::CheckFolder folder;
  folder.WriteIni("Orlendi", ShippedDefaults());
  folder.WriteIni("OrlendiCustom", MistakenCustom);
  const ToolRun run = RunTool("\"" + folder.Path() + "\"");
  EXPECT_EQ(run.exitCode, 1u);
  // Each part is looked for on its own, so their order in the output is not checked. The
  // suspicious 45 still appears among the effective settings as 0x45 (E), because that is the key
  // in use.
  for (const char* part :
       {"Effective settings", "[Global]", "iHUDToggle", "0x45 (E)", "OrlendiCustom.ini:2",
        "  Orlendi.ini        found, plain text (ASCII)\n", "Flags read as off (1)", "Likely mistakes (2)",
        "[RightMeter]", "Summary: 0 values ignored, 1 flag read as off, 2 likely mistakes, 0 notes."}) {
    EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
  }
}

TEST(Program, QuietShowsOnlyProblems) {
  const OrlendiTest::CheckFolder folder;
  folder.WriteIni("Orlendi", ShippedDefaults());
  folder.WriteIni("OrlendiCustom", MistakenCustom);
  const ToolRun run = RunTool("--quiet \"" + folder.Path() + "\"");
  EXPECT_EQ(run.exitCode, 1u);
  // npos is wanted here: the table of settings must be absent, while the finding and the summary
  // below must still be there.
  EXPECT_EQ(run.output.find("Effective settings"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("bPlayUIFeedbackSounds"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Summary:"), std::string::npos) << run.output;
}

TEST(Program, JsonCarriesKindFileLineAndKey) {
  const OrlendiTest::CheckFolder folder;
  folder.WriteIni("Orlendi", ShippedDefaults());
  folder.WriteIni("OrlendiCustom", MistakenCustom);
  const ToolRun run = RunTool("--json \"" + folder.Path() + "\"");
  EXPECT_EQ(run.exitCode, 1u);
  // The parts are compared as plain text, so spacing and the order of the fields inside an object
  // are part of what is fixed here.
  for (const char* part :
       {"\"status\": \"checked\"", "\"exitCode\": 1",
        "{\"kind\": \"decimal-key-code\", \"severity\": \"suspicious\", \"file\": \"OrlendiCustom.ini\", "
        "\"line\": 2, \"section\": \"Global\", \"key\": \"iHUDToggle\", \"value\": \"45\"",
        "{\"section\": \"Global\", \"key\": \"iHUDToggle\", \"value\": \"0x45 (E)\", \"source\": "
        "\"OrlendiCustom.ini\", \"origins\": [{\"file\": \"OrlendiCustom.ini\", \"line\": 2}]}",
        "\"encodings\": {\"Orlendi.ini\": \"ascii\", \"OrlendiCustom.ini\": \"ascii\"}",
        "\"summary\": {\"ignored\": 0, \"readAsOff\": 1, \"suspicious\": 2, \"info\": 0}"}) {
    EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
  }
  // A rough check that the objects are closed. It counts braces inside strings too, so a setting's
  // text with a lone brace in it would upset the balance.
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '{'),
            std::count(run.output.begin(), run.output.end(), '}'));
}

TEST(Program, CleanFolderExitsZeroAndMissingFolderTwo) {
  const OrlendiTest::CheckFolder folder;
  folder.WriteIni("Orlendi", ShippedDefaults());
  EXPECT_EQ(RunTool("\"" + folder.Path() + "\"").exitCode, 0u);
  const ToolRun missing = RunTool("\"Z:\\no\\such\\game\\folder\"");
  EXPECT_EQ(missing.exitCode, 2u);
  EXPECT_NE(missing.output.find("cannot read the game folder"), std::string::npos) << missing.output;
  const ToolRun json = RunTool("--json \"Z:\\no\\such\\game\\folder\"");
  // The same missing folder gives the same exit code in both forms; only the way the problem is
  // told differs.
  EXPECT_EQ(json.exitCode, 2u);
  EXPECT_NE(json.output.find("\"status\": \"folder-missing\""), std::string::npos) << json.output;
}

// Notepad's "Unicode" file, and a file that is no text at all: the output
// names the encoding and the lines, and holds no control byte of the file.
TEST(Program, OddFilesGiveCleanTextWithLineNumbers) {
  const OrlendiTest::CheckFolder folder;
  // The length is given because the bytes contain zeros: built from the literal alone, the string
  // would end after three bytes, at the first zero.
  folder.WriteIni("Orlendi", std::string("MZ\x90\0\x03\0\x07\x1B[2J[Global]\0", 18));
  // Builds UTF-16 LE by hand: the byte-order mark, then each character followed by a zero byte, so
  // "[" becomes 5B 00. That works because the text is plain ASCII.
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string_view("[Global]\r\niHUDToggle=45\r\nbPlayUIFeedbackSounds=1\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  folder.WriteIni("OrlendiCustom", utf16);
  const ToolRun run = RunTool("\"" + folder.Path() + "\"");
  EXPECT_EQ(run.exitCode, 1u);
  for (const char* part :
       {"  OrlendiCustom.ini  found, UTF-16 LE with a byte-order mark (Notepad's \"Unicode\")\n",
        "OrlendiCustom.ini:2 [Global] iHUDToggle: key codes are hexadecimal",
        "Orlendi.ini: Orlendi.ini is not a text file", "Likely mistakes (3)"}) {
    EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
  }
  // The cast matters where char is signed: a byte such as 0x90 would be negative, compare below
  // 0x20 and be counted as a control character. Line feed and CR are the only ones let through; a
  // tab would count as well.
  EXPECT_EQ(
      std::count_if(run.output.begin(), run.output.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r'; }),
      0)
      << run.output;
}

// The heading names the program's version and build and the plugin the game
// would load from this folder, with the version and build its resource carries.
TEST(Program, HeadingNamesTheVersionsOfTheCheckAndThePlugin) {
  const OrlendiTest::CheckFolder folder;
  folder.WriteIni("Orlendi", ShippedDefaults());
  const std::string plugins = folder.Path() + "\\Data\\Kelvar\\Plugins\\Orlendi.dll";
  struct Row {
    const char* name;
    std::string dll;  // the bytes of Orlendi.dll; empty: none
    std::string line, json;
  };
  // The rows share one folder and run in this order, each replacing or removing the Orlendi.dll
  // left by the one before. If the built plugin cannot be read, its bytes are empty, the row runs
  // without a plugin and its expected line is not found.
  const std::vector<Row> rows = {
      {"NoPlugin", "", "  Orlendi.dll        not there: the game loads no Orlendi from this folder\n",
       "\"pluginDll\": {\"found\": false, \"version\": null, \"build\": null}"},
      {"TheBuiltPlugin", ReadBytes(ORLENDI_DLL_PATH),
       "  Orlendi.dll        found, version 6.2.0.0, " ORLENDI_BUILD_TEXT "\n",
       "\"pluginDll\": {\"found\": true, \"version\": \"6.2.0.0\", \"build\": \"" ORLENDI_BUILD_TEXT "\"}"},
      {"NoVersionResource", "MZ not a plugin",
       "  Orlendi.dll        found, but it has no version resource: it is no build of Orlendi, or a damaged "
       "one\n",
       "\"pluginDll\": {\"found\": true, \"version\": null, \"build\": null}"},
  };
  for (const Row& row : rows) {
    if (row.dll.empty()) {
      std::filesystem::remove(plugins);
    } else {
      // The temporary stream is closed at the end of the statement, so the bytes are on disk
      // before the program starts. Truncating drops the previous row's longer content.
      std::ofstream(plugins, std::ios::binary | std::ios::trunc) << row.dll;
    }
    const ToolRun run = RunTool("\"" + folder.Path() + "\"");
    // Position 0 means that this heading must open the output, with nothing printed before it.
    EXPECT_EQ(run.output.rfind("orlendi-check 6.2.0, " ORLENDI_BUILD_TEXT "\nOrlendi settings in ", 0), 0u)
        << row.name << "\n"
        << run.output;
    EXPECT_NE(run.output.find(row.line), std::string::npos) << row.name << "\n" << run.output;
    const ToolRun json = RunTool("--json \"" + folder.Path() + "\"");
    EXPECT_NE(json.output.find(row.json), std::string::npos) << row.name << "\n" << json.output;
    EXPECT_NE(json.output.find("\"checkVersion\": \"6.2.0\",\n  \"checkBuild\": \"" ORLENDI_BUILD_TEXT "\""),
              std::string::npos)
        << json.output;
  }
}

// A plugin of another version: the check says which version it judges by.
TEST(Program, PluginOfAnotherVersionIsSaidSo) {
  const OrlendiTest::CheckFolder folder;
  folder.WriteIni("Orlendi", ShippedDefaults());
  // Any library with a version resource other than 6.2.0.0 does.
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, sizeof system);
  // A copy that failed would leave a folder without a plugin and a misleading failure further
  // down, so the test ends here instead. FALSE allows an existing file to be replaced.
  ASSERT_TRUE(CopyFileA((std::string(system) + "\\version.dll").c_str(),
                        (folder.Path() + "\\Data\\Kelvar\\Plugins\\Orlendi.dll").c_str(), FALSE));
  const ToolRun run = RunTool("\"" + folder.Path() + "\"");
  // Only the end of the line is compared, because the version number before it is that of the
  // machine's own Windows library.
  EXPECT_NE(
      run.output.find(", no build named; this check is of version 6.2.0 and judges its settings by that "
                      "version\n"),
      std::string::npos)
      << run.output;
}

// The codes of a box that asked about missing game objects: the heading says
// what the plugin does without each value, in the words of the play.
TEST(Program, MissingCodesOfABoxAreExplainedInTheHeading) {
  const OrlendiTest::CheckFolder folder;
  folder.WriteIni("Orlendi", ShippedDefaults());
  // The quotes keep the two codes and the space between them one argument. The exit code stays 0,
  // since missing values are explained in the heading and do not count as findings about the ini
  // files.
  const ToolRun run = RunTool("--missing \"3, 7\" \"" + folder.Path() + "\"");
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  // The wording follows the rules' own arithmetic. Health taken as 0 is at or below any threshold
  // in use (0 <= 30, and even 0 <= 0), so such a rule holds. The HUD-watch rule needs a value the
  // game gave and that equals 1, so without a reading it cannot hold.
  EXPECT_NE(
      run.output.find("\n  Missing value      health could not be read (code 3): taken as 0, every health "
                      "rule holds: every element of the HUD stays shown\n  Missing value      the HUD "
                      "watch's environment reading could not be read (code 7): the HUD-watch rule never "
                      "holds\n"),
      std::string::npos)
      << run.output;
  const ToolRun json = RunTool("--json --missing 5 \"" + folder.Path() + "\"");
  EXPECT_NE(
      json.output.find("\"missingValues\": [{\"code\": 5, \"effect\": \"the boost pack's fuel could not be "
                       "read (code 5): taken as 0, every boost-pack rule holds: every element of the HUD "
                       "stays shown\"}]"),
      std::string::npos)
      << json.output;
  // Three ways to get the list wrong: a code past 8, a comma with nothing after it, and no codes
  // at all, where the folder's path stands in their place. Each is refused with exit code 2
  // instead of being skipped.
  for (const char* bad : {"--missing 9", "--missing \"3,\"", "--missing"}) {
    const ToolRun refused = RunTool(std::string(bad) + " \"" + folder.Path() + "\"");
    EXPECT_EQ(refused.exitCode, 2u) << bad;
    EXPECT_NE(refused.output.find("--missing takes the codes of the box, 1 to 8"), std::string::npos)
        << bad << "\n"
        << refused.output;
  }
}

TEST(Program, VersionOption) {
  const ToolRun run = RunTool("--version");
  EXPECT_EQ(run.exitCode, 0u);
  // The whole output is compared, so neither a further line nor a CR before the line feed would
  // pass.
  EXPECT_EQ(run.output, "orlendi-check 6.2.0, " ORLENDI_BUILD_TEXT "\n");
}

// The table of every key, as the README holds it, whatever else is given.
TEST(Program, KeysOptionPrintsTheTableOfEveryKey) {
  // The second form names a folder that does not exist, which alone would give exit code 2; with
  // --keys it must not even matter.
  for (const char* arguments : {"--keys", "--keys \"Z:\\no\\such\\game\\folder\""}) {
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.exitCode, 0u) << arguments;
    EXPECT_EQ(run.output, Orlendi::Check::KeyReferenceMarkdown()) << arguments;
  }
}

// Bad command lines: exit code 2, a line and the usage, or with --json the one object.
TEST(Program, BadOptionsExitTwoInTheFormAsked) {
  // --json decides the form of the answer wherever it stands: with "--frobnicate --json" the error
  // comes first on the line and is still told as JSON. Joined with --quiet it is itself the error,
  // and that too is answered as JSON.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"--frobnicate", "orlendi-check: unknown option --frobnicate\nusage:"},
      {"a b", "orlendi-check: only one game folder may be given\nusage:"},
      {"--quiet --json",
       "\"status\": \"bad-command-line\",\n  \"exitCode\": 2,\n  \"problem\": \"--quiet and --json"},
      {"--frobnicate --json", "\"status\": \"bad-command-line\""},
      {"--json --frobnicate", "\"problem\": \"unknown option --frobnicate\""},
  };
  for (const auto& [arguments, part] : rows) {
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.exitCode, 2u) << arguments;
    EXPECT_NE(run.output.find(part), std::string::npos) << arguments << "\n" << run.output;
  }
}

// Where the player may start it: in the game folder, inside its plugin
// folder, or given the folder, a folder inside it, or an ini file's path.
struct PathCase {
  const char* name;
  std::string given;  // below the game folder; "" the game folder itself
  bool asCurrentFolder;
  CheckStatus status;
  // Part of the message to expect; it is read only for cases whose status is not Checked.
  std::string problem = {};
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class Paths : public testing::TestWithParam<PathCase> {};

TEST_P(Paths, LeadToTheGameFolder) {
  const PathCase& c = GetParam();
  const OrlendiTest::CheckFolder folder;
  folder.WriteIni("Orlendi", ShippedDefaults());
  folder.WriteIni("OrlendiCustom", "[Global]\niHUDToggle=2D\n");
  // Gives the case AFileThatIsNoIni a file that really exists, so that it is refused for its kind
  // and not for being absent.
  std::ofstream(folder.Path() + "\\Data\\Kelvar\\Plugins\\readme.txt") << "hello\n";
  const std::string path = c.given.empty() ? folder.Path() : folder.Path() + "\\" + c.given;
  CheckReport report;
  if (c.asCurrentFolder) {
    char previous[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(path.c_str()));
    // An empty path makes the check start from the current directory.
    report = Orlendi::Check::CheckGameFolder("");
    // Restored before the expectations and before the folder object goes away: Windows does not
    // delete a directory that is a process's current one, so the clean-up would leave it behind.
    SetCurrentDirectoryA(previous);
  } else {
    report = Orlendi::Check::CheckGameFolder(path);
  }
  EXPECT_EQ(report.status, c.status) << report.problem;
  if (c.status == CheckStatus::Checked) {
    // However the path was given, the result has one spelling: "data\kelvar" comes back as
    // "Data\Kelvar", and a trailing backslash is not doubled.
    EXPECT_EQ(report.pluginFolder, folder.Path() + "\\Data\\Kelvar\\Plugins\\");
    EXPECT_TRUE(report.defaultFilePresent && report.customFilePresent);
  } else {
    EXPECT_NE(report.problem.find(c.problem), std::string::npos) << report.problem;
  }
}

// The check climbs from a folder or an ini file inside the game folder up to the game folder
// itself, but only from a path that exists. Orlendl.ini is misspelt on purpose: its folder is
// there, and still the answer is that the path does not exist, so a typing error is not passed
// over.
INSTANTIATE_TEST_SUITE_P(
    Check, Paths,
    testing::Values(
        PathCase{"GameFolder", "", false, CheckStatus::Checked},
        PathCase{"PluginFolder", "Data\\Kelvar\\Plugins", false, CheckStatus::Checked},
        PathCase{"PluginFolderWithSlash", "Data\\Kelvar\\Plugins\\", false, CheckStatus::Checked},
        PathCase{"LoaderFolder", "data\\kelvar", false, CheckStatus::Checked},
        PathCase{"DataFolder", "Data", false, CheckStatus::Checked},
        PathCase{"TheCustomFile", "Data\\Kelvar\\Plugins\\OrlendiCustom.ini", false, CheckStatus::Checked},
        PathCase{"TheDefaultFile", "Data\\Kelvar\\Plugins\\Orlendi.ini", false, CheckStatus::Checked},
        PathCase{"RunInsideThePluginFolder", "Data\\Kelvar\\Plugins", true, CheckStatus::Checked},
        PathCase{"RunInsideTheGameFolder", "", true, CheckStatus::Checked},
        PathCase{"AFileThatIsNoIni", "Data\\Kelvar\\Plugins\\readme.txt", false, CheckStatus::FolderMissing,
                 "it is a file; give the game folder"},
        PathCase{"AMissingIni", "Data\\Kelvar\\Plugins\\Orlendl.ini", false, CheckStatus::FolderMissing,
                 "it does not exist"}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// A folder name that the ANSI code page cannot hold: the plugin reads its
// files by a relative path, so such a name stops nothing, and the output
// shows the name as it is.
TEST(Program, FolderNamesBeyondTheAnsiCodePage) {
  const OrlendiTest::CheckFolder base;
  // The name is given as wide characters, because a narrow string would go through the ANSI code
  // page, which may have no place for them.
  const std::filesystem::path game = std::filesystem::path(base.Path()) / L"Spiel \u4E2D\u6587 \u00C4";
  std::filesystem::create_directories(game / "Data" / "Kelvar" / "Plugins");
  std::ofstream(game / "Data" / "Kelvar" / "Plugins" / "Orlendi.ini", std::ios::binary) << ShippedDefaults();
  // The same folder name in UTF-8, the form the check takes: 4E2D is E4 B8 AD, 6587 is E6 96 87
  // and 00C4 is C3 84. Both spellings must be changed together.
  const std::string utf8 = base.Path() + "\\Spiel \xE4\xB8\xAD\xE6\x96\x87 \xC3\x84";
  const CheckReport report = Orlendi::Check::CheckGameFolder(utf8);
  ASSERT_EQ(report.status, CheckStatus::Checked) << report.problem;
  EXPECT_EQ(report.pluginFolder, utf8 + "\\Data\\Kelvar\\Plugins\\");
  const ToolRun run = RunTool("\"" + utf8 + "\"");
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("Orlendi settings in " + utf8 + "\\Data\\Kelvar\\Plugins\\\n"), std::string::npos)
      << run.output;
  const ToolRun json = RunTool("--json \"" + utf8 + "\"");
  EXPECT_NE(json.output.find("Spiel \\u4e2d\\u6587 \\u00c4"), std::string::npos) << json.output;
}

}  // namespace
