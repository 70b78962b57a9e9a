#include "report/error_report.h"

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "report/version_record.h"

namespace Orlendi {
namespace {

// No icon: the boxes carry only their buttons and come to the foreground over
// the game's full-screen window.
constexpr UINT FatalReportStyle = MB_OK | MB_SETFOREGROUND;        // 0x00010000
constexpr UINT QuestionReportStyle = MB_YESNO | MB_SETFOREGROUND;  // 0x00010004

static_assert(FixedReportCaptionSize > sizeof(PluginVersionRecord::displayName) + sizeof(" v255.255"));

// Appends to a caller's buffer without allocating: keeps what fits, counts
// everything, so the heap and the fixed composition are one and the same.
class TextWriter {
 public:
  explicit TextWriter(std::span<char> buffer) : buffer_(buffer) {}

  void Append(std::string_view text) {
    const std::size_t room = buffer_.empty() ? 0 : buffer_.size() - 1;
    if (length_ < room) {
      const std::size_t kept = std::min(text.size(), room - length_);
      std::memcpy(buffer_.data() + length_, text.data(), kept);
    }
    length_ += text.size();
  }

  void AppendDecimal(std::int32_t number) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof(digits), number);
    Append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
  }

  // NUL-terminates what was kept; the whole length, as snprintf counts it.
  std::size_t Finish() {
    if (!buffer_.empty()) buffer_[std::min(length_, buffer_.size() - 1)] = '\0';
    return length_;
  }

 private:
  std::span<char> buffer_;
  std::size_t length_ = 0;
};

// The game's own shutdown must not run: it would touch the state the report
// is about.
void EndGameProcess() { TerminateProcess(GetCurrentProcess(), 0); }

// The caption is composed on the stack: a box must open even when the heap
// cannot give a byte.
int ShowReportBox(const char* text, UINT style) {
  char caption[FixedReportCaptionSize];
  ReportCaptionInto(caption);
  return MessageBoxA(nullptr, text, caption, style);
}

void ShowFatalBox(const char* text) {
  ShowReportBox(text, FatalReportStyle);
  EndGameProcess();
}

std::string ComposeOnHeap(ReportKind kind, std::string_view functionName, std::int32_t reportLine,
                          std::string_view errorText, std::string_view detail) {
  // A report is the last thing the plugin does before the process ends; an
  // allocation failure here must not throw into the game.
  try {
    const std::size_t length = ComposeErrorReportInto({}, kind, functionName, reportLine, errorText, detail);
    std::string text(length, '\0');
    // A string's buffer has room for its terminating NUL.
    ComposeErrorReportInto(std::span<char>(text.data(), length + 1), kind, functionName, reportLine,
                           errorText, detail);
    return text;
  } catch (...) {
    return {};
  }
}

}  // namespace

std::size_t ComposeErrorReportInto(std::span<char> buffer, ReportKind kind, std::string_view functionName,
                                   std::int32_t reportLine, std::string_view errorText,
                                   std::string_view detail) {
  TextWriter text(buffer);
  text.Append(kind == ReportKind::Fatal ? "Fatal error has occured in function "
                                        : "An error has occured in function ");
  text.Append(functionName);
  text.Append(" at line ");
  text.AppendDecimal(reportLine);
  text.Append("\n\n\nError text: \n -> ");
  text.Append(errorText);
  text.Append(detail);
  text.Append(kind == ReportKind::Fatal ? "\n" : "\n\n\nWould you like to exit?");
  return text.Finish();
}

std::size_t ReportCaptionInto(std::span<char> buffer) {
  const char* name = KelvarPlugin_Version.displayName;
  const void* end = std::memchr(name, '\0', sizeof(KelvarPlugin_Version.displayName));
  const std::size_t length =
      end ? static_cast<const char*>(end) - name : sizeof(KelvarPlugin_Version.displayName);
  const std::uint32_t version = KelvarPlugin_Version.pluginVersion;
  TextWriter caption(buffer);
  caption.Append(std::string_view(name, length));
  caption.Append(" v");
  caption.AppendDecimal(static_cast<std::int32_t>((version >> 24) & 0xFF));
  caption.Append(".");
  caption.AppendDecimal(static_cast<std::int32_t>((version >> 16) & 0xFF));
  return caption.Finish();
}

std::string ComposeErrorReport(ReportKind kind, std::string_view functionName, std::int32_t reportLine,
                               std::string_view errorText) {
  return ComposeOnHeap(kind, functionName, reportLine, errorText, {});
}

std::string ComposeErrorReport(ReportKind kind, const ReportSite& site, std::string_view detail) {
  return ComposeOnHeap(kind, site.function, site.line, site.errorText, detail);
}

std::string ReportCaption() {
  char caption[FixedReportCaptionSize];
  const std::size_t length = ReportCaptionInto(caption);
  try {
    return std::string(caption, length);
  } catch (...) {
    return {};
  }
}

void ShowFatalReport(const std::string& text) { ShowFatalBox(text.c_str()); }

void ShowFatalReport(const ReportSite& site, std::string_view detail) {
  const std::string text = ComposeErrorReport(ReportKind::Fatal, site, detail);
  if (!text.empty()) {
    ShowFatalBox(text.c_str());
    return;
  }
  // The heap is exhausted: the same text, composed on the stack.
  char fixed[FixedReportTextSize];
  ComposeErrorReportInto(fixed, ReportKind::Fatal, site.function, site.line, site.errorText, detail);
  ShowFatalBox(fixed);
}

void AskExitOnReport(const std::string& text) {
  if (ShowReportBox(text.c_str(), QuestionReportStyle) == IDYES) EndGameProcess();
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
