// The whole check on two whole files, natively: the judging as the program
// runs it, over the files' text and a model of the game's reader in place of
// the platform's (reader_model.h), and the plugin's own settings load on the
// same files through the same model. What must hold:
// - the scan agrees with the reader on every value (no "reader-disagrees");
// - every finding's line is a line of its file and holds its key (or its
//   section's header, or the "=" of a line without a key);
// - the exit code and the summary follow the findings, in the text and the JSON;
// - the JSON is well formed and ASCII, the text report holds no control byte;
// - the settings the check reports are those the plugin's own load produces.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "check_report.h"
#include "code_page.h"
#include "config/element_settings.h"
#include "config_check.h"
#include "ini_scan.h"
#include "native_ini_file.h"
#include "record_fields.h"

namespace {

using namespace Orlendi::Check;

// The message goes to stderr before abort() ends the process, so libFuzzer reports a crash and
// keeps the input that caused it. Because it never returns, callers may use a pointer right after
// testing it, as CheckLines does with its file.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "check: %s\n", what.c_str());
  std::abort();
}

// A JSON value, by the grammar; false at the first byte that breaks it.
class Json {
 public:
  // Only a view is kept, so the text must outlive the object.
  explicit Json(std::string_view text) : text_(text) {}
  bool WholeDocument() {
    Blanks();
    if (!Value(0)) return false;
    Blanks();
    // A valid value followed by more bytes is refused: "{} x" stops at the x, short of the end.
    return at_ == text_.size();
  }

 private:
  bool Value(int depth) {
    // Each container passes depth + 1 down, so the limit bounds the recursion; a value at depth 65
    // counts as malformed. The end test also makes the read of text_[at_] below valid.
    if (depth > 64 || at_ >= text_.size()) return false;
    switch (text_[at_]) {
      case '{':
        return Container(depth, '}', true);
      case '[':
        return Container(depth, ']', false);
      case '"':
        return String();
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      default:
        return Number();
    }
  }
  bool Container(int depth, char close, bool object) {
    ++at_;
    Blanks();
    // An empty container is accepted only here, before the loop. After a comma the loop insists on
    // another member, so "[1,]" fails: Value meets the "]" and Number finds no digit.
    if (Peek(close)) return ++at_, true;
    for (;;) {
      Blanks();
      if (object) {
        if (!String()) return false;
        Blanks();
        if (!Peek(':')) return false;
        ++at_;
        Blanks();
      }
      if (!Value(depth + 1)) return false;
      Blanks();
      if (Peek(close)) return ++at_, true;
      if (!Peek(',')) return false;
      ++at_;
    }
  }
  bool String() {
    if (!Peek('"')) return false;
    for (++at_; at_ < text_.size(); ++at_) {
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') return ++at_, true;
      // JSON allows these bytes in a string only in escaped form. Bytes from 0x80 up pass here,
      // which is why the caller tests for ASCII separately.
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (++at_ >= text_.size()) return false;
      const char e = text_[at_];
      if (e == 'u') {
        for (int i = 0; i < 4; ++i)
          if (++at_ >= text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[at_]))) return false;
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }
  // Takes whole numbers only. In "1.5" it stops at the point, and the caller then fails because it
  // finds neither a comma nor a closing bracket.
  bool Number() {
    const std::size_t start = at_;
    if (Peek('-')) ++at_;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
    // The last byte taken must be a digit, which refuses a lone "-"; at_ > start refuses an empty
    // match and keeps the index at_ - 1 in range.
    return at_ > start && std::isdigit(static_cast<unsigned char>(text_[at_ - 1]));
  }
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool Peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
  void Blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

// Both sides are lowered, so a difference in case is no mismatch. An empty name is found in every
// line.
bool ContainsName(std::string_view line, std::string_view name) {
  const std::string lowered = OrlendiFuzz::LowerName(line);
  return lowered.find(OrlendiFuzz::LowerName(name)) != std::string::npos;
}

// Tests one finding against the reader's copy of the file it names. The key decides if there is
// one; only without it do the "=" or the section header count.
void CheckLines(const Diagnostic& d, const OrlendiFuzz::IniFiles& files) {
  const OrlendiFuzz::ReaderFile* file = d.file == IniFile::Custom
                                            ? (files.customFile ? &*files.customFile : nullptr)
                                            : (files.defaultFile ? &*files.defaultFile : nullptr);
  const std::string where = std::string(DiagnosticKindName(d.kind)) + " at " + IniFileName(d.file) + ":" +
                            std::to_string(d.line) + " (" + d.key + ")";
  if (d.line == 0) return;
  if (file == nullptr) Fail(where + ": a line of a file that is not there");
  for (const int line : {d.line, d.count > 1 ? d.lastLine : d.line})
    if (line < 1 || line > file->EditorLines()) Fail(where + ": no such line");
  const std::string text = AnsiFromUtf16(file->EditorLine(d.line));
  if (!d.key.empty()) {
    if (!ContainsName(text, d.key)) Fail(where + ": the line does not hold the key");
  } else if (d.kind == DiagnosticKind::KeyNameMissing) {
    if (text.find('=') == std::string::npos) Fail(where + ": the line holds no \"=\"");
  } else if (!d.section.empty() || d.kind == DiagnosticKind::UnknownSection ||
             d.kind == DiagnosticKind::DuplicateSection) {
    // For the two section kinds the name may be empty; the "[" is then the only real demand, since
    // ContainsName accepts an empty name.
    if (text.find('[') == std::string::npos || !ContainsName(text, d.section))
      Fail(where + ": the line does not hold the section's header");
  }
}

void CheckPrintable(const std::string& text, const char* which) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0u;
    // The line feed is the one control byte allowed, so a tab fails too. The pair 0xC2 with 0x80
    // to 0x9F is the UTF-8 form of U+0080 to U+009F, control characters that a test of single
    // bytes would miss.
    if ((c < 0x20 && c != '\n') || c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F))
      Fail(std::string("a control byte in the ") + which + " at " + std::to_string(at));
  }
}

std::size_t CountOf(const CheckReport& report, Severity severity) {
  return static_cast<std::size_t>(
      std::count_if(report.diagnostics.begin(), report.diagnostics.end(),
                    [&](const Diagnostic& d) { return SeverityOf(d.kind) == severity; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const OrlendiFuzz::IniFiles files = OrlendiFuzz::SplitIniFiles(data, size);
  if (!files.defaultFile && !files.customFile) return 0;  // the program stops before judging
  std::optional<IniFileText> texts[2];
  const OrlendiFuzz::ReaderFile* readers[2] = {files.defaultFile ? &*files.defaultFile : nullptr,
                                               files.customFile ? &*files.customFile : nullptr};
  const std::string* bytes[2] = {&files.defaultBytes, &files.customBytes};
  for (int at = 0; at < 2; ++at) {
    if (readers[at] == nullptr) continue;
    const OrlendiFuzz::ReaderFile* reader = readers[at];
    // The lambda copies the pointer, since the loop variable is gone after this pass; what it
    // points to lives in files until the function returns. A missing file leaves its entry empty.
    texts[at] = IniFileText{
        DecodeIniBytes(*bytes[at]),
        [reader](std::string_view section, std::string_view key) { return reader->Deliver(section, key); }};
  }
  CheckReport report;
  report.pluginFolder = "C:\\Games\\Tavorin\\Data\\Kelvar\\Plugins\\";
  CheckIniTexts(report, texts[0], texts[1]);

  for (const Diagnostic& d : report.diagnostics) {
    if (d.kind == DiagnosticKind::ReaderDisagrees) Fail("the scan and the reader disagree: " + d.message);
    CheckLines(d, files);
  }

  const bool problem = std::any_of(report.diagnostics.begin(), report.diagnostics.end(),
                                   [](const Diagnostic& d) { return SeverityOf(d.kind) != Severity::Info; });
  const int exitCode = ExitCodeOf(report);
  // Info findings alone give 0; a single finding of any other severity gives 1.
  if (exitCode != (problem ? 1 : 0)) Fail("an exit code the findings do not give");

  const std::string json = FormatJsonReport(report);
  if (!Json(json).WholeDocument()) Fail("JSON that is not well formed:\n" + json.substr(0, 2000));
  if (std::any_of(json.begin(), json.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    Fail("JSON that is not ASCII");
  // The comma closes the number, so an expected 1 does not match a 10.
  if (json.find("\"exitCode\": " + std::to_string(exitCode) + ",") == std::string::npos)
    Fail("a JSON exit code other than the program's");
  // The text is matched whole, so order and spacing count too. Two ignored values and one info
  // must read {"ignored": 2, "readAsOff": 0, "suspicious": 0, "info": 1}.
  const std::string summary =
      "\"summary\": {\"ignored\": " + std::to_string(CountOf(report, Severity::Ignored)) +
      ", \"readAsOff\": " + std::to_string(CountOf(report, Severity::ReadAsOff)) +
      ", \"suspicious\": " + std::to_string(CountOf(report, Severity::Suspicious)) +
      ", \"info\": " + std::to_string(CountOf(report, Severity::Info)) + "}";
  if (json.find(summary) == std::string::npos) Fail("a JSON summary other than the findings'");

  const std::string summaryLine = SummaryLine(report);
  const std::string counts = "Summary: " + std::to_string(CountOf(report, Severity::Ignored)) + " value";
  // The line must begin with the count; "value" is left open at its end, so "values" matches as
  // well. The closing sentence must appear exactly when there is no problem, hence the comparison
  // with problem.
  if (summaryLine.rfind(counts, 0) != 0 ||
      (summaryLine.find("The plugin uses every setting as written.") != std::string::npos) == problem)
    Fail("a summary that says otherwise than the findings: " + summaryLine);
  for (const bool quiet : {false, true}) {
    const std::string text = FormatTextReport(report, quiet);
    CheckPrintable(text, quiet ? "quiet text report" : "text report");
    // The 2 stands for the line feeds before and after the summary. The size test comes first
    // because the subtraction below would wrap around on a shorter text.
    if (text.size() < summaryLine.size() + 2 ||
        text.compare(text.size() - summaryLine.size() - 2, std::string::npos, "\n" + summaryLine + "\n") != 0)
      Fail("a text report that does not end in its summary");
  }

  // The plugin's own load, on the same files through the same reader.
  OrlendiFuzz::UseIniFiles(files);
  // BuildSettings is handed no files, only the records to fill, so UseIniFiles has to come before
  // it.
  Orlendi::SettingsRecords loaded;
  Orlendi::BuildSettings(loaded);
  // Records are compared through their Fields text, which also lets a failure print both sides.
  if (OrlendiFuzz::Fields(report.global) != OrlendiFuzz::Fields(loaded.global))
    Fail("[Global] differs from the plugin's load:\n" + OrlendiFuzz::Fields(report.global) + "---\n" +
         OrlendiFuzz::Fields(loaded.global));
  for (std::size_t index = 0; index < Orlendi::ElementSettingsCount; ++index) {
    if (OrlendiFuzz::Fields(report.elements[index]) != OrlendiFuzz::Fields(loaded.elements[index]))
      Fail("a section differs from the plugin's load:\n" + OrlendiFuzz::Fields(report.elements[index]) +
           "---\n" + OrlendiFuzz::Fields(loaded.elements[index]));
  }
  return 0;
}
