// The message boxes through which the plugin tells the player of a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "report/report_sites.h"

namespace Orlendi {

enum class ReportKind { Fatal, NonFatal };

// Room for every report of report_sites.h with its codes, and for the caption
// of any version record, composed without the heap.
inline constexpr std::size_t FixedReportTextSize = 1024;
inline constexpr std::size_t FixedReportCaptionSize = 272;

// The report text into `buffer`, without allocating, as snprintf writes: as
// much as fits, NUL-terminated when the buffer has a byte; the result is the
// report's whole length. `detail` (codes) follows the error text.
std::size_t ComposeErrorReportInto(std::span<char> buffer, ReportKind kind, std::string_view functionName,
                                   std::int32_t reportLine, std::string_view errorText,
                                   std::string_view detail = {});
// The caption into `buffer`, likewise.
std::size_t ReportCaptionInto(std::span<char> buffer);

// The same texts on the heap; empty when memory is exhausted.
std::string ComposeErrorReport(ReportKind kind, std::string_view functionName, std::int32_t reportLine,
                               std::string_view errorText);
// The report of a site, with `detail` (codes) after its error text.
std::string ComposeErrorReport(ReportKind kind, const ReportSite& site, std::string_view detail = {});
std::string ReportCaption();

// Shows the box, then ends the game process. Callers return right after it.
void ShowFatalReport(const std::string& text);
// The fatal report of a site, composed as usual, or into a fixed buffer when
// memory is exhausted: the box is shown either way, then the process ends.
void ShowFatalReport(const ReportSite& site, std::string_view detail = {});
// Ends the game process when the player answers yes; returns otherwise.
void AskExitOnReport(const std::string& text);
std::string FormatErrorCodes(std::span<const std::uint8_t> codes);

}  // namespace Orlendi
