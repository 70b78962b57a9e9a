/*
 * Turns the result of a settings check into text for people, into JSON for programs, or into a
 * one-line summary. All three work on a const CheckReport and return a string, so nothing is
 * printed here and no state is kept between calls. A report whose status is not Checked takes a
 * short way out with its problem text. Otherwise the text report ends with the summary line, and
 * both longer forms take their totals from the same count by severity. Text from the ini files
 * arrives in the ANSI code page and is converted to UTF-8 before it is escaped for a terminal or
 * for JSON.
 */
#include "check_report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "visibility/plugin_forms.h"

namespace Orlendi::Check {
namespace {

const char* SourceName(SettingSource source) {
  switch (source) {
    case SettingSource::BuiltIn:
      return "built-in";
    case SettingSource::DefaultFile:
      return "Orlendi.ini";
    case SettingSource::CustomFile:
      return "OrlendiCustom.ini";
  }
  // Reached only by a value that no case names. The switch has no default, so a compiler that
  // warns about unhandled enumerators can point out a newly added one.
  return "built-in";
}

// Lists the origins in their stored order, for example "Orlendi.ini:12 + OrlendiCustom.ini:3". A
// setting with no origin was set by no file line and counts as built in.
std::string OriginText(const EffectiveSetting& setting) {
  if (setting.origins.empty()) return "built-in default";
  std::string text;
  for (const SettingOrigin& origin : setting.origins) {
    if (!text.empty()) text += " + ";
    text += std::string(SourceName(origin.source)) + ":" + std::to_string(origin.line);
  }
  return text;
}

// Pads on the right with spaces. The width counts bytes, and longer text is returned whole, so a
// long key pushes its row to the right instead of losing its end.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::size_t Count(const CheckReport& report, Severity severity) {
  return static_cast<std::size_t>(
      std::count_if(report.diagnostics.begin(), report.diagnostics.end(),
                    [&](const Diagnostic& d) { return SeverityOf(d.kind) == severity; }));
}

// Only exactly 1 takes the singular, so zero reads "0 notes".
std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Where(const Diagnostic& d) {
  std::string text = IniFileName(d.file);
  if (d.line > 0) text += ":" + std::to_string(d.line);
  if (!d.section.empty()) text += " [" + d.section + "]";
  if (!d.key.empty()) text += " " + d.key;
  return text;
}

// Control characters of a broken file would move the terminal's cursor or
// ring its bell: they are shown as "\xNN", those of UTF-8 (U+0080 to U+009F,
// which some terminals obey too) as "\u0085".
std::string Printable(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    // Plain char may be signed. Without the cast, bytes from 0x80 up could turn negative and pass
    // the test for being below 0x20.
    const auto byte = static_cast<unsigned char>(utf8[at]);
    // Past the end the next byte counts as 0, which fails the range test, so a final 0xC2 is
    // copied as it is.
    const auto next = at + 1 < utf8.size() ? static_cast<unsigned char>(utf8[at + 1]) : 0u;
    char escaped[8];
    if (byte < 0x20 || byte == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
      out += escaped;
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      // For this range the second UTF-8 byte equals the code point: C2 85 is 0x80 + 0x05 = U+0085.
      // It can therefore be printed without decoding.
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(next));
      out += escaped;
      // Skips the second byte, which the escape already covers.
      ++at;
    } else {
      out += utf8[at];
    }
  }
  return out;
}

// So many findings of one kind in one file come from a bloated file; the
// first ones show what is wrong, --json has them all.
constexpr std::size_t ShownPerKind = 20;

// Writes nothing, not even the heading, when no finding has this severity. The number in the
// heading is the full total, including findings held back by the limit.
void AppendGroup(std::string& out, const CheckReport& report, Severity severity, const char* heading) {
  const std::size_t count = Count(report, severity);
  if (count == 0) return;
  out += "\n" + std::string(heading) + " (" + std::to_string(count) + ")\n";
  std::map<std::pair<IniFile, DiagnosticKind>, std::size_t> shown;
  for (const Diagnostic& d : report.diagnostics) {
    if (SeverityOf(d.kind) != severity) continue;
    // A new key starts at 0, and counting goes on past the limit so that the loop below knows how
    // many were held back. With 23 findings of one kind in one file, 20 are printed and the last
    // line reports 3 more.
    const std::size_t already = shown[{d.file, d.kind}]++;
    // Conversion comes first because Printable looks for UTF-8 sequences. The line break is added
    // outside it, otherwise it would be escaped too.
    if (already < ShownPerKind) out += "  " + Printable(Utf8FromAnsi(Where(d) + ": " + d.message)) + "\n";
  }
  for (const auto& [which, number] : shown) {
    if (number <= ShownPerKind) continue;
    out += "  " + std::string(IniFileName(which.first)) + ": " + std::to_string(number - ShownPerKind) +
           " more findings of this kind (" + DiagnosticKindName(which.second) + "); --json lists them all\n";
  }
}

// JSON text of UTF-8 in ASCII: every other character as its \u escape.
std::string Json(std::string_view utf8) {
  std::string out = "\"";
  const std::u16string wide = Utf16FromUtf8(utf8);
  for (const char16_t c : wide) {
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}
// The same for ini text, which is in the ANSI code page.
std::string JsonAnsi(std::string_view text) { return Json(Utf8FromAnsi(text)); }

// The plugin the game would load from this folder, and whether this check
// knows its settings.
std::string PluginDllLine(const CheckReport& report) {
  if (!report.pluginDllPresent) return "not there: the game loads no Orlendi from this folder";
  if (report.pluginDllVersion.empty())
    return "found, but it has no version resource: it is no build of Orlendi, or a damaged one";
  std::string line = "found, version " + report.pluginDllVersion + ", " +
                     (report.pluginDllBuild.empty() ? std::string("no build named") : report.pluginDllBuild);
  if (!report.checkVersion.empty() && report.pluginDllVersion != report.checkVersion + ".0")
    line += "; this check is of version " + report.checkVersion + " and judges its settings by that version";
  return line;
}

// What the plugin does without the game object of a report box's code.
std::string MissingValueText(std::uint8_t code) {
  // The first entry with this code wins. A code that is not in the table still gets a sentence, so
  // the caller never has to test for it.
  for (const GameObjectCode& object : GameObjectCodes::All)
    if (object.code == code)
      return std::string(object.what) + " could not be read (code " + std::to_string(code) +
             "): " + object.whenMissing;
  return "code " + std::to_string(code) + " names no game object of the plugin";
}

// These words are the "status" values of the JSON report, so programs that read it depend on their
// spelling.
const char* StatusName(CheckStatus status) {
  switch (status) {
    case CheckStatus::Checked:
      return "checked";
    case CheckStatus::FolderMissing:
      return "folder-missing";
    case CheckStatus::PluginFolderMissing:
      return "plugin-folder-missing";
    case CheckStatus::NoIniFile:
      return "no-ini-file";
    case CheckStatus::FileUnreadable:
      return "file-unreadable";
    case CheckStatus::BadCommandLine:
      return "bad-command-line";
  }
  return "checked";
}

}  // namespace

std::string SummaryLine(const CheckReport& report) {
  if (report.status != CheckStatus::Checked) return "orlendi-check: " + report.problem;
  const std::size_t ignored = Count(report, Severity::Ignored);
  const std::size_t readAsOff = Count(report, Severity::ReadAsOff);
  const std::size_t suspicious = Count(report, Severity::Suspicious);
  const std::size_t notes = Count(report, Severity::Info);
  std::string line = "Summary: " + Counted(ignored, "value ignored", "values ignored") + ", " +
                     Counted(readAsOff, "flag read as off", "flags read as off") + ", " +
                     Counted(suspicious, "likely mistake", "likely mistakes") + ", " +
                     Counted(notes, "note", "notes") + ".";
  // Notes do not count here: a report with 0 ignored, 0 read as off, 0 suspicious and 3 notes
  // still gets this sentence.
  if (ignored + readAsOff + suspicious == 0) line += " The plugin uses every setting as written.";
  return line;
}

// Quiet drops the header, the settings table and the notes, but the summary still counts the
// notes. A check that could not run gives the same single line either way.
std::string FormatTextReport(const CheckReport& report, bool quiet) {
  if (report.status != CheckStatus::Checked) return SummaryLine(report) + "\n";
  std::string out;
  if (!quiet) {
    if (!report.checkVersion.empty())
      out += "orlendi-check " + report.checkVersion +
             (report.checkBuild.empty() ? std::string() : ", " + report.checkBuild) + "\n";
    out += "Orlendi settings in " + report.pluginFolder + "\n";
    out += "  Orlendi.dll        " + PluginDllLine(report) + "\n";
    for (const std::uint8_t code : report.missingCodes)
      out += "  Missing value      " + MissingValueText(code) + "\n";
    out +=
        std::string("  Orlendi.ini        ") +
        (report.defaultFilePresent ? "found, " + std::string(EncodingDescription(report.defaultFileEncoding))
                                   : std::string("missing")) +
        "\n";
    out += std::string("  OrlendiCustom.ini  ") +
           (report.customFilePresent ? "found, " + std::string(EncodingDescription(report.customFileEncoding))
                                     : std::string("not present")) +
           "\n";
    out += "\nEffective settings\n";
    std::string section;
    for (const EffectiveSetting& setting : report.settings) {
      if (setting.section != section) {
        // A heading is written whenever the section changes, so settings must arrive grouped by
        // section or a heading would appear twice.
        section = setting.section;
        out += "[" + section + "]\n";
      }
      // The value is padded after escaping, so the column width applies to what is really shown.
      out += "  " + Padded(setting.key, 42) + " = " + Padded(Printable(Utf8FromAnsi(setting.value)), 22) +
             "  " + OriginText(setting) + "\n";
    }
  }
  AppendGroup(out, report, Severity::Ignored, "Ignored values");
  AppendGroup(out, report, Severity::ReadAsOff, "Flags read as off");
  AppendGroup(out, report, Severity::Suspicious, "Likely mistakes");
  if (!quiet) AppendGroup(out, report, Severity::Info, "Notes");
  out += "\n" + SummaryLine(report) + "\n";
  return out;
}

// Builds the JSON by hand. Each optional member brings its own trailing comma, which is valid only
// because members that are always written follow it. A check that could not run yields just the
// status, exit code and problem.
std::string FormatJsonReport(const CheckReport& report) {
  std::string out = "{\n";
  out += "  \"status\": " + Json(StatusName(report.status)) + ",\n";
  out += "  \"exitCode\": " + std::to_string(ExitCodeOf(report)) + ",\n";
  if (report.status != CheckStatus::Checked) {
    out += "  \"problem\": " + Json(report.problem) + "\n}\n";
    return out;
  }
  out += "  \"pluginFolder\": " + Json(report.pluginFolder) + ",\n";
  if (!report.checkVersion.empty()) out += "  \"checkVersion\": " + Json(report.checkVersion) + ",\n";
  if (!report.checkBuild.empty()) out += "  \"checkBuild\": " + Json(report.checkBuild) + ",\n";
  // An empty version or build becomes a bare null, so a reader can tell "not known" from a text.
  out += "  \"pluginDll\": {\"found\": " + std::string(report.pluginDllPresent ? "true" : "false") +
         ", \"version\": " + (report.pluginDllVersion.empty() ? "null" : Json(report.pluginDllVersion)) +
         ", \"build\": " + (report.pluginDllBuild.empty() ? "null" : Json(report.pluginDllBuild)) + "},\n";
  if (!report.missingCodes.empty()) {
    out += "  \"missingValues\": [";
    for (std::size_t at = 0; at < report.missingCodes.size(); ++at)
      out += std::string(at == 0 ? "" : ", ") + "{\"code\": " + std::to_string(report.missingCodes[at]) +
             ", \"effect\": " + Json(MissingValueText(report.missingCodes[at])) + "}";
    out += "],\n";
  }
  out += "  \"files\": {\"Orlendi.ini\": " + std::string(report.defaultFilePresent ? "true" : "false") +
         ", \"OrlendiCustom.ini\": " + (report.customFilePresent ? "true" : "false") + "},\n";
  out += "  \"encodings\": {";
  if (report.defaultFilePresent) out += "\"Orlendi.ini\": " + Json(EncodingName(report.defaultFileEncoding));
  // The comma belongs between two entries only; with one file or none the object stays valid, down
  // to "{}".
  if (report.defaultFilePresent && report.customFilePresent) out += ", ";
  if (report.customFilePresent)
    out += "\"OrlendiCustom.ini\": " + Json(EncodingName(report.customFileEncoding));
  out += "},\n";
  out += "  \"settings\": [";
  for (std::size_t i = 0; i < report.settings.size(); ++i) {
    const EffectiveSetting& s = report.settings[i];
    out += i == 0 ? "\n" : ",\n";
    // The source is the last origin in the list, so it relies on their order. With origins in
    // Orlendi.ini and then OrlendiCustom.ini it names the latter, while "origins" keeps both.
    out += "    {\"section\": " + JsonAnsi(s.section) + ", \"key\": " + JsonAnsi(s.key) +
           ", \"value\": " + JsonAnsi(s.value) +
           ", \"source\": " + Json(s.origins.empty() ? "built-in" : SourceName(s.origins.back().source)) +
           ", \"origins\": [";
    for (std::size_t j = 0; j < s.origins.size(); ++j) {
      if (j > 0) out += ", ";
      out += "{\"file\": " + Json(SourceName(s.origins[j].source)) +
             ", \"line\": " + std::to_string(s.origins[j].line) + "}";
    }
    out += "]}";
  }
  out += "\n  ],\n  \"diagnostics\": [";
  // Every finding is written here; the limit per kind applies to the text report alone.
  for (std::size_t i = 0; i < report.diagnostics.size(); ++i) {
    const Diagnostic& d = report.diagnostics[i];
    out += i == 0 ? "\n" : ",\n";
    out += "    {\"kind\": " + Json(DiagnosticKindName(d.kind)) +
           ", \"severity\": " + Json(SeverityName(SeverityOf(d.kind))) +
           ", \"file\": " + Json(IniFileName(d.file)) + ", \"line\": " + std::to_string(d.line) +
           ", \"section\": " + JsonAnsi(d.section) + ", \"key\": " + JsonAnsi(d.key) +
           ", \"value\": " + JsonAnsi(d.value) + ", \"message\": " + JsonAnsi(d.message);
    // Only a finding that stands for several occurrences carries the count and last line, so
    // readers must treat both as optional.
    if (d.count > 1)
      out += ", \"count\": " + std::to_string(d.count) + ", \"lastLine\": " + std::to_string(d.lastLine);
    out += "}";
  }
  out += "\n  ],\n";
  out += "  \"summary\": {\"ignored\": " + std::to_string(Count(report, Severity::Ignored)) +
         ", \"readAsOff\": " + std::to_string(Count(report, Severity::ReadAsOff)) +
         ", \"suspicious\": " + std::to_string(Count(report, Severity::Suspicious)) +
         ", \"info\": " + std::to_string(Count(report, Severity::Info)) + "}\n}\n";
  return out;
}

}  // namespace Orlendi::Check
