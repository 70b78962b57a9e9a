// orlendi-play: plays a scenario in the stand-in game with the real Orlendi.dll
// and shows what the HUD did. See UsageText() and scenario.h for the format.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code_page.h"
#include "command_line.h"
#include "dll_version.h"
#include "scenario.h"
#include "scenario_player.h"
#include "timeline.h"

namespace {

using namespace Orlendi::Play;
using Orlendi::Tools::SystemPath;

// A path as the Windows side names it, resolved before the game folder becomes
// the current directory. UTF-8 in and out: a folder may hold any character.
std::string FullPath(const std::string& path) {
  return Orlendi::Check::Utf8FromWide(Orlendi::Tools::FullWidePath(Orlendi::Check::WideFromUtf8(path)));
}

std::string ExampleFolder() { return Orlendi::Tools::ProgramFolder() + "example"; }

DWORD Attributes(const std::string& path) { return GetFileAttributesW(SystemPath(path).c_str()); }

bool IsFolder(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFile(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool SamePath(const std::string& a, const std::string& b) {
  return CompareStringOrdinal(SystemPath(a).c_str(), -1, SystemPath(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream file(std::filesystem::path(SystemPath(path)), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return static_cast<bool>(file);
}

// Hands the code back so that a caller can report and leave in one return statement.
int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "orlendi-play: %s\n", message.c_str());
  return code;
}

int Run(const std::vector<std::string>& arguments) {
  const CommandLineResult parsed = ParseCommandLine(arguments);
  if (parsed.error) {
    std::fprintf(stderr, "orlendi-play: %s\n%s", parsed.error->c_str(), UsageText().c_str());
    return ExitBadInput;
  }
  const CommandLine& line = parsed.commandLine;
  if (line.help) {
    std::fputs(UsageText().c_str(), stdout);
    return ExitPlayed;
  }
  if (line.version) {
    std::fputs((Orlendi::Tools::ToolVersionLine("orlendi-play") + "\n").c_str(), stdout);
    return ExitPlayed;
  }

  const std::string scenarioPath = FullPath(line.scenarioFile);
  if (IsFolder(scenarioPath))
    return Fail(ExitCannotPlay, "the scenario " + line.scenarioFile + " is a folder");
  std::ifstream file(std::filesystem::path(SystemPath(scenarioPath)), std::ios::binary);
  if (!file) return Fail(ExitCannotPlay, "cannot read the scenario " + line.scenarioFile);
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return Fail(ExitCannotPlay, "cannot read the scenario " + line.scenarioFile);
  ParseResult scenario = ParseScenario(text.str(), line.scenarioFile);
  if (scenario.error) return Fail(ExitBadInput, scenario.error->Message());

  std::string game = line.gameFolder.empty() ? ExampleFolder() : FullPath(line.gameFolder);
  while (game.size() > 3 && (game.back() == '\\' || game.back() == '/')) game.pop_back();
  if (!IsFolder(game)) return Fail(ExitCannotPlay, "there is no game folder " + game);
  // The game runs in its folder, as the current folder, which Windows allows
  // up to 258 characters: the plugin reads its files from there.
  if (const std::size_t length = Orlendi::Check::WideFromUtf8(game).size(); length > MAX_PATH - 2)
    return Fail(ExitCannotPlay, "the game folder " + game + " is " + std::to_string(length) +
                                    " characters long, and a game runs from a folder of at most " +
                                    std::to_string(MAX_PATH - 2) + ": move it nearer the drive's root");
  const std::string dll = game + "\\Data\\Kelvar\\Plugins\\Orlendi.dll";
  if (!IsFile(dll)) return Fail(ExitCannotPlay, "there is no plugin " + dll);
  const std::string svgPath = line.svgFile.empty() ? std::string() : FullPath(line.svgFile);
  if (!svgPath.empty() && SamePath(svgPath, scenarioPath))
    return Fail(ExitBadInput,
                "the chart would overwrite the scenario " + line.scenarioFile + "; name another file");
  const std::string htmlPath = line.htmlFile.empty() ? std::string() : FullPath(line.htmlFile);
  if (!htmlPath.empty() && SamePath(htmlPath, scenarioPath))
    return Fail(ExitBadInput,
                "the page would overwrite the scenario " + line.scenarioFile + "; name another file");
  if (!htmlPath.empty() && !svgPath.empty() && SamePath(htmlPath, svgPath))
    return Fail(ExitBadInput, "the chart and the page would be the same file " + line.htmlFile);

  PlayOptions options;
  options.gameFolder = game;
  options.answer = line.answer.value_or(scenario.scenario.answer.value_or(BoxAnswer::No));
  PlayResult played = PlayScenario(scenario.scenario, options);
  if (!played.started) {
    // The report boxes of a failed start say why; show them too.
    if (!played.timeline.boxes.empty()) std::fputs(RenderTimelineText(played.timeline).c_str(), stdout);
    return Fail(ExitCannotPlay, "the plugin did not start: " + played.failure);
  }

  std::fputs(RenderTimelineText(played.timeline).c_str(), stdout);
  std::fflush(stdout);
  if (!svgPath.empty()) {
    if (!WriteWhole(svgPath, RenderTimelineSvg(played.timeline)))
      return Fail(ExitCannotPlay, "cannot write the chart " + line.svgFile);
    std::printf("\nChart written to %s\n", line.svgFile.c_str());
  }
  if (!htmlPath.empty()) {
    if (!WriteWhole(htmlPath, RenderTimelineHtml(played.timeline)))
      return Fail(ExitCannotPlay, "cannot write the page " + line.htmlFile);
    std::printf("%sPreview page written to %s\n", svgPath.empty() ? "\n" : "", line.htmlFile.c_str());
  }
  return played.timeline.gameEnded ? ExitGameEnded : ExitPlayed;
}

}  // namespace

int main() {
  // Plain line feeds, as the terminals and files on the Linux side expect.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The output is UTF-8; a Windows console shows it as such once told.
  if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR) SetConsoleOutputCP(CP_UTF8);
  const int code = Run(Orlendi::Tools::Utf8Arguments());
  std::fflush(stdout);
  std::fflush(stderr);
  // The plugin's key thread and hooks stay until the process ends, as in the game.
  ExitProcess(static_cast<UINT>(code));
}
