/*
 * Walks the arguments once, left to right, filling the command line and stopping at the first
 * error. Options may stand before or after the scenario file, and a repeated option overwrites its
 * earlier value. Asking for help or the version lifts the need for a scenario file, but the
 * arguments after it are still checked.
 */
#include "command_line.h"

namespace Orlendi::Play {

CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLineResult result;
  CommandLine& line = result.commandLine;
  // Hands back a copy of the result, so whatever was parsed before the error goes with it.
  auto fail = [&](std::string error) {
    result.error = std::move(error);
    return result;
  };
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (argument == "--help" || argument == "-h" || argument == "/?") {
      line.help = true;
      continue;
    }
    if (argument == "--version") {
      line.version = true;
      continue;
    }
    if (argument == "--game" || argument == "--svg" || argument == "--html" || argument == "--answer") {
      // The bound is tested first, so nothing past the last argument is read. A value may start
      // with a dash: "--svg --html" names the chart "--html".
      if (at + 1 >= arguments.size() || arguments[at + 1].empty()) return fail(argument + " needs a value");
      const std::string& value = arguments[++at];
      if (argument == "--game") {
        line.gameFolder = value;
      } else if (argument == "--svg") {
        line.svgFile = value;
      } else if (argument == "--html") {
        line.htmlFile = value;
      } else if (value == "yes" || value == "no") {
        line.answer = value == "yes" ? BoxAnswer::Yes : BoxAnswer::No;
      } else {
        return fail("--answer takes yes or no, not \"" + value + "\"");
      }
      continue;
    }
    // A lone "-" has size 1, so it passes on as a scenario file name.
    if (argument.size() > 1 && argument[0] == '-') return fail("unknown option " + argument);
    if (!line.scenarioFile.empty())
      return fail("one scenario file only (got \"" + line.scenarioFile + "\" and \"" + argument + "\")");
    line.scenarioFile = argument;
  }
  // An empty argument ends here too, since it leaves the file name empty.
  if (!line.help && !line.version && line.scenarioFile.empty()) return fail("no scenario file given");
  return result;
}

std::string UsageText() {
  return "usage: orlendi-play [--game DIR] [--svg FILE] [--html FILE] [--answer yes|no] SCENARIO\n"
         "       orlendi-play --version\n"
         "  Loads Orlendi.dll from DIR\\Data\\Kelvar\\Plugins\\ (with its ini files) into a stand-in game,\n"
         "  plays SCENARIO on a virtual clock and shows what the HUD did.\n"
         "  --game DIR       the game folder (default: the example folder beside this program)\n"
         "  --svg FILE       also write the timeline as an SVG chart\n"
         "  --html FILE      also write a page that plays the HUD back (open it in a browser)\n"
         "  --answer yes|no  how report boxes that ask whether to exit are answered\n"
         "                   (default: the scenario's \"answer\" line, else no)\n";
}

}  // namespace Orlendi::Play
