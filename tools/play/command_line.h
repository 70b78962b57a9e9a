// orlendi-play [--game DIR] [--svg FILE] [--html FILE] [--answer yes|no] SCENARIO, or --version
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scenario.h"

namespace Orlendi::Play {

struct CommandLine {
  std::string gameFolder;           // empty: the example folder beside the tool
  std::string svgFile;              // empty: no chart
  std::string htmlFile;             // empty: no preview page
  std::optional<BoxAnswer> answer;  // wins over the scenario's "answer" line
  std::string scenarioFile;
  bool help = false;
  bool version = false;  // --version: the program's name and version, nothing played
};

struct CommandLineResult {
  CommandLine commandLine;
  std::optional<std::string> error;  // one line saying what is wrong
};

// The arguments after the program's name.
CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText();

}  // namespace Orlendi::Play
