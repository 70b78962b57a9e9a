// The config doctor's findings as text for a player, or as JSON for mod
// managers and scripts.
#pragma once

#include <string>

#include "config_check.h"

namespace Orlendi::Check {

// quiet: only the findings that make the exit code 1, and the summary.
std::string FormatTextReport(const CheckReport& report, bool quiet);
std::string FormatJsonReport(const CheckReport& report);
std::string SummaryLine(const CheckReport& report);

}  // namespace Orlendi::Check
