// orlendi-check [--quiet] [--json] [game folder]: explains which settings of
// Orlendi.ini and OrlendiCustom.ini the plugin uses, and why it ignores others.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "check_report.h"
#include "config_check.h"

namespace {

constexpr const char* Usage =
    "usage: orlendi-check [--quiet] [--json] [game folder]\n"
    "  Reads Data\\Kelvar\\Plugins\\Orlendi.ini and OrlendiCustom.ini of the game folder\n"
    "  (default: the current folder) exactly as the plugin does, and explains every\n"
    "  value it ignores. Never changes a file.\n"
    "  --quiet  only the problems and the summary\n"
    "  --json   machine-readable output\n"
    "  exit code: 0 all used as written, 1 something ignored or suspicious, 2 not readable\n";

}  // namespace

int main(int argc, char** argv) {
  // Plain line feeds, as the terminals and files on the Linux side expect.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  bool quiet = false;
  bool json = false;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--quiet") == 0) {
      quiet = true;
    } else if (std::strcmp(arg, "--json") == 0) {
      json = true;
    } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
               std::strcmp(arg, "/?") == 0) {
      std::fputs(Usage, stdout);
      return 0;
    } else if (arg[0] == '-' && arg[1] == '-') {
      std::fprintf(stderr, "orlendi-check: unknown option %s\n%s", arg, Usage);
      return 2;
    } else if (folder.empty()) {
      folder = arg;
    } else {
      std::fprintf(stderr, "orlendi-check: only one game folder may be given\n%s", Usage);
      return 2;
    }
  }
  const Orlendi::Check::CheckReport report = Orlendi::Check::CheckGameFolder(folder);
  const std::string text =
      json ? Orlendi::Check::FormatJsonReport(report) : Orlendi::Check::FormatTextReport(report, quiet);
  std::fwrite(text.data(), 1, text.size(),
              report.status == Orlendi::Check::CheckStatus::Checked || json ? stdout : stderr);
  return Orlendi::Check::ExitCodeOf(report);
}
