// orlendi-check [--quiet | --json] [game folder or ini file]: explains which
// settings of Orlendi.ini and OrlendiCustom.ini the plugin uses, and why it
// ignores others. --keys prints every key the plugin reads.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "check_report.h"
#include "config_check.h"
#include "dll_version.h"
#include "key_reference.h"

namespace {

// Printed to stdout for --help and appended to the message on stderr for a bad command line; the
// exit codes listed must stay in step with what main returns.
constexpr const char* Usage =
    "usage: orlendi-check [--quiet | --json] [--missing CODES] [game folder | path of an ini file]\n"
    "       orlendi-check --version | --keys\n"
    "  Reads Data\\Kelvar\\Plugins\\Orlendi.ini and OrlendiCustom.ini of the game folder\n"
    "  (default: the current folder; inside the plugin folder, its game folder) exactly\n"
    "  as the plugin does, and explains every value it ignores. Never changes a file.\n"
    "  --quiet  only the problems and the summary\n"
    "  --json   everything, machine-readable (not with --quiet)\n"
    "  --keys   every key the plugin reads, as a markdown table, and nothing else\n"
    "  --missing CODES  the codes of a box \"error when loading variables, error code: 3, 5\":\n"
    "           the heading says what the plugin does without those values\n"
    "  exit code: 0 all used as written (notes allowed), 1 something ignored, read as\n"
    "  off or likely a mistake, 2 a folder or file not readable, or a bad command line\n";

// The codes as the box writes them ("3, 5"; hexadecimal, 1 to 8), added to `codes`.
bool MissingCodes(const std::string& text, std::vector<std::uint8_t>& codes) {
  // For "3, 5" the first pass takes "3" and moves to index 2, the second trims " 5" to "5" and
  // moves past the end. The loop also runs when `at` equals the size, so an empty text or a
  // trailing comma yields an empty item and is refused.
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(at, end - at);
    item.erase(0, item.find_first_not_of(' '));
    item.erase(item.find_last_not_of(' ') + 1);
    // Codes before a bad item have already been added by now, so the caller must not use the list
    // after a false.
    if (item.size() != 1 || item[0] < '1' || item[0] > '8') return false;
    codes.push_back(static_cast<std::uint8_t>(item[0] - '0'));
    at = end + 1;
  }
  return !codes.empty();
}

void Write(const std::string& text, FILE* stream) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// A bad command line, as one line or, with --json, as the one object.
int BadCommandLine(const std::string& problem, bool json) {
  // With --json the problem travels inside an ordinary report whose status marks it, so a program
  // reading stdout still gets an object to parse.
  if (json) {
    Orlendi::Check::CheckReport report;
    report.status = Orlendi::Check::CheckStatus::BadCommandLine;
    report.problem = problem;
    Write(Orlendi::Check::FormatJsonReport(report), stdout);
  } else {
    Write("orlendi-check: " + problem + "\n" + Usage, stderr);
  }
  return 2;
}

}  // namespace

int main() {
  // Plain line feeds, as the terminals and files on the Linux side expect.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The output is UTF-8; a Windows console shows it as such once told.
  if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR) SetConsoleOutputCP(CP_UTF8);

  // The list must not hold the program's name: the loop below starts at index 0 and would take it
  // for the game folder.
  const std::vector<std::string> arguments = Orlendi::Tools::Utf8Arguments();
  bool quiet = false;
  bool json = false;
  // Looked for ahead of the main loop, so that an error in an earlier argument, as in "--bogus
  // --json", is already reported as JSON.
  for (const std::string& arg : arguments) json = json || arg == "--json";
  std::string folder;
  bool folderGiven = false;
  std::vector<std::uint8_t> missing;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& arg = arguments[at];
    if (arg == "--missing") {
      // The size is tested before `++at` steps onto the codes, so a --missing at the end is
      // reported instead of reading past the list. A second --missing adds to the codes of the
      // first.
      if (at + 1 == arguments.size() || !MissingCodes(arguments[++at], missing))
        return BadCommandLine("--missing takes the codes of the box, 1 to 8, separated by commas (\"3, 5\")",
                              json);
    } else if (arg == "--quiet") {
      quiet = true;
    } else if (arg == "--json") {
    } else if (arg == "--help" || arg == "-h" || arg == "/?") {
      // This and the next two options answer at once and end the program; arguments after them are
      // not examined, while a mistake before them has already been reported.
      Write(Usage, stdout);
      return 0;
    } else if (arg == "--version") {
      Write(Orlendi::Tools::ToolVersionLine("orlendi-check") + "\n", stdout);
      return 0;
    } else if (arg == "--keys") {
      Write(Orlendi::Check::KeyReferenceMarkdown(), stdout);
      // The size test lets a lone "-" through as a folder name.
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return BadCommandLine("unknown option " + arg, json);
    } else if (!folderGiven) {
      folder = arg;
      // A flag of its own, because an empty argument also counts as the one folder given and
      // `folder` alone could not show that.
      folderGiven = true;
    } else {
      return BadCommandLine("only one game folder may be given", json);
    }
  }
  // Tested after the loop, so the order of the two options makes no difference.
  if (quiet && json)
    return BadCommandLine("--quiet and --json do not go together: --json always holds every finding", json);
  Orlendi::Check::CheckReport report = Orlendi::Check::CheckGameFolder(folder);
  // Set after the check, whose result fills the whole report, and before formatting, which reads
  // the report.
  report.missingCodes = missing;
  const std::string text =
      json ? Orlendi::Check::FormatJsonReport(report) : Orlendi::Check::FormatTextReport(report, quiet);
  // The condition is "checked, or JSON wanted": a failed check goes to stderr as text but stays on
  // stdout as JSON.
  Write(text, report.status == Orlendi::Check::CheckStatus::Checked || json ? stdout : stderr);
  return Orlendi::Check::ExitCodeOf(report);
}
