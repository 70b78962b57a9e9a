// The message boxes through which the plugin tells the player of a failure.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "report/report_sites.h"

namespace Orlendi {

enum class ReportKind { Fatal, NonFatal };

std::string ComposeErrorReport(ReportKind kind, std::string_view functionName, std::int32_t reportLine,
                               std::string_view errorText);
// The report of a site, with `detail` (codes) after its error text.
std::string ComposeErrorReport(ReportKind kind, const ReportSite& site, std::string_view detail = {});
std::string ReportCaption();
// Shows the box, then ends the game process. Callers return right after it.
void ShowFatalReport(const std::string& text);
// Ends the game process when the player answers yes; returns otherwise.
void AskExitOnReport(const std::string& text);
std::string FormatErrorCodes(std::span<const std::uint8_t> codes);

}  // namespace Orlendi
