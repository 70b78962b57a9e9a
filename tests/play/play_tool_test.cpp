// orlendi-play as a player runs it: a child process with its own output, its
// exit code and, for bad input, one clear line.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orlendi_build.h"

namespace {

// What one run of the tool leaves behind. The exit code starts at 0xFFFFFFFF and keeps that value
// when the process never starts, so such a run matches none of the codes the tests expect (0 to
// 3).
struct ToolRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::string out, err;
};

// Paths and arguments are UTF-8 here and wide for the system: a folder's name
// may hold any character, and a path may be longer than 260 of them.
std::wstring Wide(const std::string& utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// The prefix lifts the MAX_PATH limit, and Windows then takes the path as it stands: long paths
// must be absolute and use backslashes. The limit of 260 counts the terminator, so 259 characters
// still go without a prefix and 260 get one.
std::wstring SystemPath(const std::string& utf8) {
  std::wstring wide = Wide(utf8);
  return wide.size() >= MAX_PATH ? L"\\\\?\\" + wide : wide;
}

std::string ReadWhole(const std::string& path) {
  // Binary mode keeps line ends and bytes as the tool wrote them, which the exact comparisons
  // below rely on. A file that cannot be opened reads as an empty string, so callers that need
  // content have to check for it.
  std::ifstream file(std::filesystem::path(SystemPath(path)), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Process id and tick count keep the folders of different runs apart. GetTempPathA returns a path
// that ends in a backslash, so the name is appended directly.
std::string TempFolder() {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "orlendi-play-tool-" + std::to_string(GetCurrentProcessId()) +
                       "-" + std::to_string(GetTickCount64());
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(std::filesystem::path(SystemPath(path)), std::ios::binary | std::ios::trunc);
  file << text;
}

// Runs the tool to its end with the folder as working directory, so relative names such as
// "chart.svg" resolve there. Both streams go to files in that folder, which each run empties
// first, so a caller may use one folder for several runs.
ToolRun RunTool(const std::string& folder, const std::vector<std::string>& arguments) {
  std::wstring command = L"\"" + Wide(ORLENDI_PLAY_EXE) + L"\"";
  // Quotes keep an argument with spaces in one piece. Nothing inside is escaped, so an argument
  // must not contain a quote or end in a backslash, which would swallow the closing quote.
  for (const std::string& argument : arguments) command += L" \"" + Wide(argument) + L"\"";
  // The child can write to the two files only if their handles are inheritable. That takes this
  // TRUE as well as the one passed to CreateProcessW.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  const std::string outPath = folder + "\\stdout.txt", errPath = folder + "\\stderr.txt";
  HANDLE out = CreateFileW(SystemPath(outPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, 0, nullptr);
  HANDLE err = CreateFileW(SystemPath(errPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  ToolRun run;
  const std::wstring directory = Wide(folder);
  // CreateProcessW may write into the command line, hence the mutable buffer from data(). With no
  // application name given, the program is taken from the first quoted token.
  const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      directory.c_str(), &startup, &process) != 0;
  // Read at once, since a later system call could replace the value. It means something only when
  // the start failed.
  const DWORD startError = GetLastError();
  bool ended = false;
  if (started) {
    // The limit keeps a hanging tool from blocking the whole test run. After a timeout the exit
    // code reads STILL_ACTIVE (259), which again matches no expected code.
    ended = WaitForSingleObject(process.hProcess, 60'000) == WAIT_OBJECT_0;
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // These handles share the files for reading only. Left open, they would make the next run's
  // CREATE_ALWAYS on the same names fail with a sharing violation.
  CloseHandle(out);
  CloseHandle(err);
  run.out = ReadWhole(outPath);
  run.err = ReadWhole(errPath);
  // A run that did not come to an end says why, in place of its error stream.
  if (!started) run.err = "orlendi-play did not start (error " + std::to_string(startError) + ")";
  if (started && !ended) run.err = "orlendi-play did not end within 60 s";
  return run;
}

std::string ExampleScenario() { return std::string(ORLENDI_PLAY_EXAMPLE) + "/example.scenario"; }

// Bad input: the exit code and the single line on the error stream.
struct BadRun {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for the test's folder
  // In the rows below, 1 goes with a folder, plugin or scenario that cannot be used, and 2 with a
  // command line or scenario text that is wrong in itself.
  DWORD exitCode;
  std::string line;  // the whole error output, "@" again for the folder
};

std::string WithFolder(std::string text, const std::string& folder) {
  // The search resumes behind the inserted folder, not at it. A folder name that itself holds an
  // "@" would otherwise be expanded again without end.
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size()))
    text.replace(at, 1, folder);
  return text;
}

TEST(PlayTool, BadInputGetsOneClearLineAndAnExitCode) {
  const std::string folder = TempFolder();
  // This folder exists but stays empty, so it serves both as a game folder without a plugin and as
  // a scenario path that turns out to be a folder.
  CreateDirectoryA((folder + "\\NoPlugin").c_str(), nullptr);
  // The mistake sits on the third line, after a comment, so the expected "bad.scenario:3" also
  // shows that comment lines are counted.
  WriteFile(folder + "\\bad.scenario", "load\n# fine so far\ncombat of\n");
  WriteFile(folder + "\\good.scenario", "load\n");
  // Each row has one thing wrong and is otherwise usable, so its message can have only one cause.
  // GOOD against good, and OUT against out, require names to be compared without regard to case;
  // the out.html pair must be caught although neither file exists.
  const std::vector<BadRun> rows = {
      {"missing game folder",
       {"--game", "@\\Nowhere", "@\\good.scenario"},
       1,
       "orlendi-play: there is no game folder @\\Nowhere\n"},
      {"no plugin in the folder",
       {"--game", "@\\NoPlugin", "@\\good.scenario"},
       1,
       "orlendi-play: there is no plugin @\\NoPlugin\\Data\\Kelvar\\Plugins\\Orlendi.dll\n"},
      {"missing scenario",
       {"@\\missing.scenario"},
       1,
       "orlendi-play: cannot read the scenario @\\missing.scenario\n"},
      {"scenario is a folder", {"@\\NoPlugin"}, 1, "orlendi-play: the scenario @\\NoPlugin is a folder\n"},
      {"chart over the scenario",
       {"--svg", "@\\GOOD.scenario", "@\\good.scenario"},
       2,
       "orlendi-play: the chart would overwrite the scenario @\\good.scenario; name another file\n"},
      {"page over the scenario",
       {"--html", "@\\good.scenario", "@\\good.scenario"},
       2,
       "orlendi-play: the page would overwrite the scenario @\\good.scenario; name another file\n"},
      {"page over the chart",
       {"--svg", "@\\out.html", "--html", "@\\OUT.html", "@\\good.scenario"},
       2,
       "orlendi-play: the chart and the page would be the same file @\\OUT.html\n"},
      {"malformed line",
       {"bad.scenario"},
       2,
       "orlendi-play: bad.scenario:3: expected \"on\" or \"off\" after \"combat\", found \"of\"\n"},
  };
  for (const BadRun& row : rows) {
    std::vector<std::string> arguments;
    for (const std::string& argument : row.arguments) arguments.push_back(WithFolder(argument, folder));
    const ToolRun run = RunTool(folder, arguments);
    EXPECT_EQ(run.exitCode, row.exitCode) << row.name;
    // The whole stream is compared, so a second line or a missing line end fails too.
    EXPECT_EQ(run.err, WithFolder(row.line, folder)) << row.name;
    EXPECT_EQ(run.out, "") << row.name << ": nothing is played";
  }
}

TEST(PlayTool, BadCommandLinesShowTheUsage) {
  const std::string folder = TempFolder();
  // Each pair holds the arguments and the first line expected on the error stream. The usage text
  // has to follow it, so the output is not compared whole as for bad input.
  const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
      {{}, "orlendi-play: no scenario file given\n"},
      {{"--answer", "maybe", "x.scenario"}, "orlendi-play: --answer takes yes or no, not \"maybe\"\n"},
      {{"--svg"}, "orlendi-play: --svg needs a value\n"},
      {{"x.scenario", "--html"}, "orlendi-play: --html needs a value\n"},
  };
  for (const auto& [arguments, first] : rows) {
    const ToolRun run = RunTool(folder, arguments);
    EXPECT_EQ(run.exitCode, 2u) << first;
    // rfind with position 0 tries only the very start of the text, so a result of 0 means "begins
    // with". The other tests use the same idiom.
    EXPECT_EQ(run.err.rfind(first, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(
                  "usage: orlendi-play [--game DIR] [--svg FILE] [--html FILE] [--answer yes|no] SCENARIO"),
              std::string::npos);
  }
  // Usage that was asked for is a success: it goes to standard output with exit code 0, not to the
  // error stream with 2.
  const ToolRun help = RunTool(folder, {"--help"});
  EXPECT_EQ(help.exitCode, 0u);
  EXPECT_EQ(help.out.rfind("usage: orlendi-play", 0), 0u) << help.out;
  const ToolRun version = RunTool(folder, {"--version"});
  EXPECT_EQ(version.exitCode, 0u);
  // The build text is joined to its neighbours as adjacent literals, so the macro must expand to a
  // string literal. The version number is written out here and has to change along with the
  // tool's.
  EXPECT_EQ(version.out, "orlendi-play 6.2.0, " ORLENDI_BUILD_TEXT "\n");
  EXPECT_EQ(version.err, "");
}

TEST(PlayTool, PlaysTheExampleAndWritesItsChartAndPage) {
  const std::string folder = TempFolder();
  const ToolRun run = RunTool(folder, {"--svg", "chart.svg", "--html", "preview.html", ExampleScenario()});
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_EQ(run.err, "");
  // Each fragment is searched for on its own, so their order is not checked, but the spacing
  // inside them is: a changed column width in the timeline fails here.
  for (const char* part :
       {"Orlendi play: ", "(settings: Orlendi.ini, OrlendiCustom.ini)", "  TopCenterGroup\n",
        "  ButtonBackground\n", "Scenario events\n", "Report boxes\n  none\n", "UIMenuGeneralOK",
        "\nChart written to chart.svg\nPreview page written to preview.html\n",
        "hidden (0)   no rule  (the start-up wait is over: the rules apply)  [fade 1 to 0, arrived "
        "10.624s]\n",
        "shown (1)    combat  [fade 0 to 1, arrived 11.200s]\n",
        "lingers (1)  no rule  (lingers 1 s after weapon-key window ended)\n",
        "hidden (0)   no rule  (the linger after weapon-key window ended is over)  [fade 1 to 0, arrived ",
        "       40.064s  hidden (0)   no rule  (activate mode ended)  [fade 1 to 0, arrived 40.640s]\n",
        "            the plugin looks up its game objects\n"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
  const std::string chart = ReadWhole(folder + "\\chart.svg");
  EXPECT_EQ(chart.rfind("<?xml", 0), 0u);
  EXPECT_NE(chart.find("</svg>"), std::string::npos);
  // The fades are ramps.
  EXPECT_NE(chart.find("<title>TopCenterGroup fades 1 to 0 from 10.048s to 10.624s</title></polygon>"),
            std::string::npos);
  // The page holds the same play: the fade's first step as the game showed it.
  const std::string page = ReadWhole(folder + "\\preview.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  // Times in the page are whole nanoseconds: 10048000000 is the 10.048s at which the chart's fade
  // begins. The value there is already 0.958333313, one step down from 1.
  EXPECT_NE(page.find("{\"name\":\"TopCenterGroup\",\"initial\":1,\"initialWord\":\"shown (1)\","
                      "\"menuName\":\"HUDMenu\",\"menuOpen\":true,\"menu\":[],\n"
                      "\"writes\":[[10048000000,0.958333313],"),
            std::string::npos);
}

TEST(PlayTool, AGameEndedByThePluginIsShownNotACrash) {
  const std::string folder = TempFolder();
  WriteFile(folder + "\\ending.scenario",
            "load\nform health missing\nform boostpack missing\nmenu open MainMenu\nat 2s load\nwait 5s\n");
  const ToolRun run = RunTool(folder, {"--answer", "yes", "ending.scenario"});
  // The 3 is the tool's own code for a play the plugin ended; the 0 in the text below is the code
  // the plugin passed. The error stream stays empty because this is a result of the play, not a
  // failure of the tool.
  EXPECT_EQ(run.exitCode, 3u) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* part :
       {"asked whether to exit, answered yes\n",
        "      | An error has occured in function Orlendi::LoadStaticVariables at line 931\n",
        "      |  -> error when loading variables, error code: 3, 5\n", "      | Would you like to exit?\n",
        "The plugin ended the game at 2.000s (exit code 0); the play stopped there.\n"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;

  // Answered no (the default), the same box lets the game go on.
  const ToolRun declined = RunTool(folder, {"ending.scenario"});
  EXPECT_EQ(declined.exitCode, 0u) << declined.err;
  EXPECT_NE(declined.out.find("asked whether to exit, answered no\n"), std::string::npos) << declined.out;
  EXPECT_EQ(declined.out.find("ended the game"), std::string::npos);
}

// Folders whose names a code page cannot hold, and paths longer than the
// 260 characters of old: the arguments come in as UTF-16, and everything
// that names them comes out in UTF-8, whole: the timeline, a chart a browser
// reads as XML, and the page.
TEST(PlayTool, AnyPathIsPlayedAndNamedAsItIs) {
  const std::string temp = TempFolder();
  // The game folder (with the built DLL, its symbols in it, and the shipped ini) and the scenario in it.
  const auto makeGame = [](const std::string& folder) {
    std::wstring path = SystemPath(folder);
    // CreateDirectoryW makes one level at a time, so the path grows part by part. The empty first
    // part creates the game folder itself; its parent must exist already.
    for (const wchar_t* part : {L"", L"\\Data", L"\\Kelvar", L"\\Plugins"}) {
      path += part;
      CreateDirectoryW(path.c_str(), nullptr);
    }
    EXPECT_TRUE(CopyFileW(Wide(ORLENDI_PLAY_EXAMPLE "/Data/Kelvar/Plugins/Orlendi.dll").c_str(),
                          (path + L"\\Orlendi.dll").c_str(), FALSE));
    // Only this one ini is copied, which is why the output below must name Orlendi.ini alone,
    // while the example also lists OrlendiCustom.ini.
    EXPECT_TRUE(CopyFileW(Wide(ORLENDI_PLAY_EXAMPLE "/Data/Kelvar/Plugins/Orlendi.ini").c_str(),
                          (path + L"\\Orlendi.ini").c_str(), FALSE));
  };
  std::string deep = temp;
  // Each turn adds 61 characters and creates that level before going deeper, so the path ends a
  // little over 1000 characters while every single name stays well below the file system's 255.
  while (deep.size() < 1000) {
    deep += "\\a folder with a long name, one of many to make the path long";
    CreateDirectoryW(SystemPath(deep).c_str(), nullptr);
  }
  struct Row {
    const char* name;
    std::string folder;  // the scenario's and the outputs'
    std::string game;    // a game runs from a folder of at most 258 characters
  };
  // Wide reads these narrow literals as UTF-8, so the compiler has to encode the escapes that way.
  // Western, Polish and Japanese letters together fit no single legacy code page.
  const std::string accents = temp + "\\Jos\u00e9 Zo\u00eb \u0141\u00f3d\u017a \u65e5\u672c";
  const std::vector<Row> rows = {
      {"accents and other scripts", accents, accents + "\\Tavorin \u00e9t\u00e9"},
      {"a path of 1000 characters", deep, temp + "\\Tavorin \u00e9t\u00e9"},
  };
  for (const Row& row : rows) {
    // Must come before makeGame, because in the first row the game folder lies inside this one.
    // For the deep row the folder is already there and the call changes nothing.
    CreateDirectoryW(SystemPath(row.folder).c_str(), nullptr);
    const std::string& game = row.game;
    makeGame(game);
    WriteFile(row.folder + "\\fight \u00e0 l'\u00e9p\u00e9e.scenario", "load\nat 11s combat on\nwait 1s\n");
    const std::string scenario = row.folder + "\\fight \u00e0 l'\u00e9p\u00e9e.scenario";
    const std::string chart = row.folder + "\\chart \u00e9.svg", page = row.folder + "\\page \u00e9.html";
    // The tool runs from the short temp folder and gets absolute paths, since the deep folder is
    // too long to be a working directory.
    const ToolRun run = RunTool(temp, {"--game", game, "--svg", chart, "--html", page, scenario});
    EXPECT_EQ(run.exitCode, 0u) << row.name << "\n" << run.err;
    EXPECT_EQ(run.err, "") << row.name;
    EXPECT_EQ(run.out.rfind("Orlendi play: " + scenario + ", 0.000s to 13.000s, ", 0), 0u) << row.name << "\n"
                                                                                           << run.out;
    EXPECT_NE(run.out.find("\nGame folder: " + game + " (settings: Orlendi.ini)\n"), std::string::npos)
        << row.name << "\n"
        << run.out;
    EXPECT_NE(run.out.find("shown (1)    combat"), std::string::npos) << row.name << "\n" << run.out;
    EXPECT_NE(run.out.find("\nChart written to " + chart + "\nPreview page written to " + page + "\n"),
              std::string::npos)
        << row.name;
    const std::string svg = ReadWhole(chart);
    // Stops the test here when the chart is missing or empty, as the checks on its content would
    // then mean nothing.
    ASSERT_FALSE(svg.empty()) << row.name;
    // Valid UTF-8 throughout, as the chart declares, and each line of text whole.
    EXPECT_GT(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, svg.data(), static_cast<int>(svg.size()),
                                  nullptr, 0),
              0)
        << row.name;
    // The scenario's name has an apostrophe in it, so this also requires the chart to write it as
    // it is, not as an entity.
    EXPECT_NE(svg.find(">Orlendi play: " + scenario + "</text>\n"), std::string::npos) << row.name;
    // Looks at every line that starts with a text element and compares its last 7 characters, the
    // length of "</text>". A label cut short along with its closing tag, or broken over two lines,
    // fails.
    for (std::size_t at = svg.find("\n<text"); at != std::string::npos; at = svg.find("\n<text", at + 1)) {
      const std::size_t end = svg.find('\n', at + 1);
      EXPECT_EQ(svg.compare(end - 7, 7, "</text>"), 0)
          << row.name << ": " << svg.substr(at + 1, end - at - 1);
    }
    const std::string html = ReadWhole(page);
    EXPECT_NE(html.find("<title>Orlendi preview: " + scenario + "</title>"), std::string::npos) << row.name;
    EXPECT_NE(html.find(", played in " + game + " (settings: Orlendi.ini)"), std::string::npos) << row.name;
  }
  // A game folder too long to run a game from is said so, not played with no settings read.
  makeGame(deep + "\\Tavorin");
  // Uses the scenario the loop's last row wrote into the deep folder, and a game folder complete
  // with DLL and ini, so the length of the path is the only thing left to object to.
  const ToolRun tooLong =
      RunTool(temp, {"--game", deep + "\\Tavorin", deep + "\\fight \u00e0 l'\u00e9p\u00e9e.scenario"});
  EXPECT_EQ(tooLong.exitCode, 1u);
  EXPECT_NE(
      tooLong.err.find(" characters long, and a game runs from a folder of at most 258: move it nearer the "
                       "drive's root\n"),
      std::string::npos)
      << tooLong.err;
}

}  // namespace

// An untidy play is drawn from its seed: the same scenario plays the same in
// every run, whichever way the game's threads and frames fall.
TEST(PlayTool, AnUntidyPlayIsTheSameForTheSameSeed) {
  const std::string folder = TempFolder();
  // The first three lines take 19, 12 and 7 characters, 38 together. The other scenario below cuts
  // off exactly these and puts its own in front, so a change to them must be matched in that
  // substr.
  const std::string scenario =
      "frames 8ms to 50ms\norder mixed\nseed 7\nload\n"
      "at 11s combat on\nat 11.5s health 40 to 90 over 3s\nat 12s menu open InventoryMenu\n"
      "at 12.2s hud blocked on\nat 12.4s hud blocked off\nat 12.5s menu close InventoryMenu\n"
      "at 13s save\nat 13.2s combat off\nat 14s menu open PhotoModeMenu\nat 14.5s menu close PhotoModeMenu\n"
      "wait 2s\n";
  WriteFile(folder + "\\untidy.scenario", scenario);
  const ToolRun first = RunTool(folder, {"untidy.scenario"});
  const ToolRun again = RunTool(folder, {"untidy.scenario"});
  EXPECT_EQ(first.exitCode, 0u) << first.err;
  EXPECT_EQ(again.exitCode, 0u) << again.err;
  // Both runs name the same file in the same folder, so the whole output can be compared, heading
  // included.
  EXPECT_EQ(first.out, again.out);
  // Another seed draws other frames: other times of the fades.
  WriteFile(folder + "\\other.scenario", "frames 8ms to 50ms\norder mixed\nseed 8\n" + scenario.substr(38));
  const ToolRun other = RunTool(folder, {"other.scenario"});
  // Compared from "HUD elements" on, because the text before it may differ for the file name alone
  // and would let this pass without the seed having any effect. If that heading is missing, substr
  // throws and the test fails.
  EXPECT_NE(first.out.substr(first.out.find("HUD elements")),
            other.out.substr(other.out.find("HUD elements")));
}
