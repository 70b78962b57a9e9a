#include "report/error_report.h"

#include <windows.h>

#include <cstring>

#include "report/version_record.h"

namespace Orlendi {
namespace {

// No icon: the boxes carry only their buttons and come to the foreground over
// the game's full-screen window.
constexpr UINT FatalReportStyle = MB_OK | MB_SETFOREGROUND;        // 0x00010000
constexpr UINT QuestionReportStyle = MB_YESNO | MB_SETFOREGROUND;  // 0x00010004

// The game's own shutdown must not run: it would touch the state the report
// is about.
void EndGameProcess() { TerminateProcess(GetCurrentProcess(), 0); }

}  // namespace

std::string ComposeErrorReport(ReportKind kind, std::string_view functionName, std::int32_t reportLine,
                               std::string_view errorText) {
  // A report is the last thing the plugin does before the process ends; an
  // allocation failure here must not throw into the game.
  try {
    std::string text = kind == ReportKind::Fatal ? "Fatal error has occured in function "
                                                 : "An error has occured in function ";
    text.append(functionName);
    text.append(" at line ");
    text.append(std::to_string(reportLine));
    text.append("\n\n\nError text: \n -> ");
    text.append(errorText);
    text.append(kind == ReportKind::Fatal ? "\n" : "\n\n\nWould you like to exit?");
    return text;
  } catch (...) {
    return {};
  }
}

std::string ComposeErrorReport(ReportKind kind, const ReportSite& site, std::string_view detail) {
  try {
    std::string errorText = site.errorText;
    errorText.append(detail);
    return ComposeErrorReport(kind, site.function, site.line, errorText);
  } catch (...) {
    return {};
  }
}

std::string ReportCaption() {
  try {
    const char* name = KelvarPlugin_Version.displayName;
    const void* end = std::memchr(name, '\0', sizeof(KelvarPlugin_Version.displayName));
    const std::size_t length =
        end ? static_cast<const char*>(end) - name : sizeof(KelvarPlugin_Version.displayName);
    const std::uint32_t version = KelvarPlugin_Version.pluginVersion;
    std::string caption(name, length);
    caption.append(" v");
    caption.append(std::to_string((version >> 24) & 0xFF));
    caption.append(".");
    caption.append(std::to_string((version >> 16) & 0xFF));
    return caption;
  } catch (...) {
    return {};
  }
}

void ShowFatalReport(const std::string& text) {
  const std::string caption = ReportCaption();
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), FatalReportStyle);
  EndGameProcess();
}

void AskExitOnReport(const std::string& text) {
  const std::string caption = ReportCaption();
  if (MessageBoxA(nullptr, text.c_str(), caption.c_str(), QuestionReportStyle) == IDYES) EndGameProcess();
}

std::string FormatErrorCodes(std::span<const std::uint8_t> codes) {
  try {
    if (codes.empty()) return "!!!ERROR!!!";
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t index = 0; index < codes.size(); ++index) {
      if (index != 0) text.append(", ");
      const std::uint8_t code = codes[index];
      if (code >= 0x10) text.push_back(Digits[code >> 4]);
      text.push_back(Digits[code & 0xF]);
    }
    return text;
  } catch (...) {
    return {};
  }
}

}  // namespace Orlendi
