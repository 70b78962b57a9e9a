/*
 * Replays how the plugin loads its two ini files and records a finding where a value is refused,
 * is read otherwise than it looks, or changes nothing. JudgeFiles drives a Checker, whose methods
 * walk the settings table and take each accepted value into the report's records, so these hold
 * the values in effect at any moment; a map of origins beside them tells the messages which line
 * set what. The order is fixed: [Global] from both files, then the other sections from the default
 * and the custom file, then the list of settings, and last the sorting and folding of findings.
 * The functions after that name and grade findings, look for misnamed files and give the exit
 * code.
 */
#include "config_check.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>

#include "closest_name.h"
#include "config/element_motion.h"
#include "config/ini_values.h"
#include "config/menu_name_table.h"
#include "ini_scan.h"
#include "key_names.h"

namespace Orlendi::Check {
namespace {

using Scope = SettingScope;
using Kind = SettingKind;

// Every section and key named here comes from the plugin's settings table.
const std::string_view GlobalSection{ScopeSection(Scope::Global)};
const std::string_view SitWaitMenuSection{ScopeSection(Scope::SitWaitMenu)};
// Read like the element sections, but nothing of it decides an element: the
// sit-and-wait menu's two elements are shown by the keys of SitWaitMenuSection.
constexpr std::string_view UnusedElementSection = ElementSectionNames[SitWaitMenuSettingsRecord];
// The index of the sit-and-wait record doubles as the number of sections before it, so this holds
// only while that record comes after the sections that show an element.
constexpr std::size_t ShownElementSections = SitWaitMenuSettingsRecord;

// The two rows of a scope's opacity pair: the shown opacity, then the resting one.
std::pair<const SettingKey*, const SettingKey*> OpacityPairOf(Scope scope) {
  // Table order gives the roles: the first OpacityPair row of the scope is the shown opacity, the
  // next the resting one. A scope with no such row gives two nulls, and ReadRow tests for a
  // missing second row before it uses the pair.
  std::pair<const SettingKey*, const SettingKey*> pair{nullptr, nullptr};
  for (const SettingKey& row : SettingKeys()) {
    if (row.scope != scope || row.kind != Kind::OpacityPair) continue;
    (pair.first == nullptr ? pair.first : pair.second) = &row;
  }
  return pair;
}

// The order counts when two names are equally near a misspelt one: ClosestName keeps the first it
// meets, so [Global] wins over an element section, and that over the sit-and-wait menu's.
std::vector<std::string_view> KnownSectionNames() {
  std::vector<std::string_view> names{GlobalSection};
  for (const char* name : ElementSectionNames) names.emplace_back(name);
  names.push_back(SitWaitMenuSection);
  return names;
}

// Each key name once, [Global]'s first, then the element sections' and the
// sit-and-wait menu's.
std::vector<std::string_view> KnownKeyNames() {
  std::vector<std::string_view> names;
  for (const Scope scope : {Scope::Global, Scope::Element, Scope::SitWaitMenu}) {
    for (const SettingKey& row : SettingKeys()) {
      if (row.scope != scope) continue;
      if (std::none_of(names.begin(), names.end(), [&](std::string_view name) { return name == row.key; }))
        names.emplace_back(row.key);
    }
  }
  return names;
}

bool ReadIn(Scope scope, std::string_view key) { return FindSettingKey(scope, key) != nullptr; }
bool ReadAnywhere(std::string_view key) {
  return ReadIn(Scope::Global, key) || ReadIn(Scope::Element, key) || ReadIn(Scope::SitWaitMenu, key);
}

// "[Global]", "[SitWaitMenu]".
std::string Bracketed(std::string_view section) { return "[" + std::string(section) + "]"; }

// "a", "a and b", "a, b and c".
std::string Enumerated(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t at = 0; at < items.size(); ++at) {
    if (at > 0) text += at + 1 == items.size() ? " and " : ", ";
    text += items[at];
  }
  return text;
}

// The optional is opened at compile time, so a time kind without a range would stop the build here
// instead of giving a wrong limit at run time.
constexpr std::int32_t LongestTimeMs = AcceptedRange(Kind::Time)->highest;

// "1 to 255": the numbers a kind accepts.
std::string RangeText(Kind kind) {
  // A kind without a range reads "0 to 0" here, so callers pass only kinds that have one: KeyCode
  // and Percent.
  const SettingRange range = AcceptedRange(kind).value_or(SettingRange{0, 0});
  return std::to_string(range.lowest) + " to " + std::to_string(range.highest);
}

// The fields a row fills, in the records it is read into.
bool& FlagOf(const SettingKey& row, GlobalSettings& global, ElementSettings& element) {
  // A row points into one of the two records. The global pointer is tried first and the element
  // pointer is then used without a test, so a row must have one of the two for its kind. The
  // result is a reference into the caller's record: writing to it changes the value in effect.
  return row.globalFlag != nullptr ? global.*row.globalFlag : element.*row.flag;
}
std::int32_t& NumberOf(const SettingKey& row, GlobalSettings& global, ElementSettings& element) {
  return row.globalNumber != nullptr ? global.*row.globalNumber : element.*row.time;
}
float& PercentOf(const SettingKey& row, GlobalSettings& global, ElementSettings& element) {
  return row.globalPercent != nullptr ? global.*row.globalPercent : element.*row.percent;
}

// A value quoted in a message, cut to a readable length.
constexpr std::size_t LongestQuote = 60;
std::string Quoted(std::string_view text) {
  // A text of 60 bytes is shown whole. One of 100 bytes shows its first 40, then "..." and the
  // full count, so a value of thousands of characters still gives a short message.
  if (text.size() <= LongestQuote) return "\"" + std::string(text) + "\"";
  return "\"" + std::string(text.substr(0, LongestQuote - 20)) + "...\" (" + std::to_string(text.size()) +
         " characters)";
}

std::string Hex(std::uint32_t code) {
  char text[16];
  // At least two digits are written: 9 gives "0x09" and 45 gives "0x2D". KeyCodeHints cuts the
  // first two characters off to get the bare digits, so the prefix must stay two characters long.
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(code));
  return text;
}

std::string FormatPercent(float value) {
  char text[32];
  // %g drops zeros at the end: 50.0 reads "50" and 12.5 stays "12.5".
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

std::string ShowFlag(bool on) { return on ? "1 (on)" : "0 (off)"; }
std::string ShowTime(std::int32_t ms) { return ms == 0 ? "0 (at once)" : std::to_string(ms) + " ms"; }
std::string ShowKeyCode(std::int32_t code) {
  return code == 0 ? "0 (none)" : DescribeKeyCode(static_cast<std::uint32_t>(code));
}
template <class T, class Show>
std::string ShowList(const std::vector<T>& items, Show show) {
  if (items.empty()) return "(empty)";
  std::string text;
  for (const T& item : items) {
    // The comma depends on text already being there, so a first item shown as nothing would lose
    // the comma after it. ShowMenus writes an empty name as a pair of quotes, which keeps it
    // visible and the commas right.
    if (!text.empty()) text += ", ";
    text += show(item);
  }
  return text;
}
std::string ShowMenus(const std::vector<std::string>& menus) {
  return ShowList(menus, [](const std::string& name) { return name.empty() ? std::string("\"\"") : name; });
}
std::string ShowGunStates(const std::vector<std::int32_t>& states) {
  return ShowList(states, [](std::int32_t state) { return std::to_string(state); });
}
std::string ShowKeyCodes(const std::vector<std::uint32_t>& codes) {
  return ShowList(codes, [](std::uint32_t code) { return DescribeKeyCode(code); });
}

std::string LowerCase(std::string_view text) {
  std::string lowered(text);
  // The cast matters for bytes above 127: std::tolower is undefined for a negative char.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// The six blanks that isspace knows in the C locale, compared directly so that the result does not
// change with the locale in force.
bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Where the hexadecimal digits of a key code would begin: after blanks, a
// sign and a "0x" prefix. For the wording of findings only; the value itself
// always comes from ParseIniKeyCode.
std::string_view HexDigitsPart(std::string_view text) {
  while (!text.empty() && IsCSpace(text.front())) text.remove_prefix(1);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  // The prefix goes only when a hexadecimal digit follows it. "0x2D" leaves "2D", while "0xZZ"
  // stays whole, so its leading 0 still counts as a digit and the rest as a tail that is not read.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && IsHexDigit(text[2]))
    text.remove_prefix(2);
  return text;
}

bool HasComment(std::string_view text) {
  return text.find(';') != std::string_view::npos || text.find('#') != std::string_view::npos;
}

std::string CommentHint(std::string_view text) {
  // The result is empty when there is no comment sign, so callers append it to a message without
  // asking first.
  if (!HasComment(text)) return {};
  return " (comments must stand on their own line: after a value, all of it is the value)";
}

// "150ms", "150 ms", "3s" or "1.5 s": the time meant is there, with its unit.
// " (write 3000)", the same in the milliseconds the key takes, or nothing.
std::string MillisecondsMeant(std::string_view text) {
  std::int64_t factor = 0;
  // "ms" must be tried before "s": the other way round "150ms" would match "s" and leave "150m",
  // which is no number. A unit standing alone is not matched, as the text must be longer than the
  // unit.
  for (const auto& [unit, ms] :
       {std::pair<std::string_view, std::int64_t>{"ms", 1}, {"sec", 1000}, {"s", 1000}}) {
    if (text.size() > unit.size() && SameIniName(text.substr(text.size() - unit.size()), unit)) {
      text.remove_suffix(unit.size());
      factor = ms;
      break;
    }
  }
  if (factor == 0) return {};
  if (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Without a point, find gives npos; substr then takes the whole text as the whole part and the
  // fraction stays empty.
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), IsDecimalDigit);
  };
  // At most nine digits before the point and three after it keep the sums below well inside 64
  // bits: under 10^12 thousandths, times a factor of at most 1000. A lone point or a blank before
  // the unit leaves no digits and is refused, and so is a sign.
  if (whole.size() + fraction.size() == 0 || whole.size() > 9 || fraction.size() > 3 || !digits(whole) ||
      !digits(fraction))
    return {};
  // Whole milliseconds only: "1.2345s" names no time the key can take.
  std::int64_t thousandths = 0;
  // The number is built in thousandths to avoid floating point. For "1.5 s": 1, then 15 with scale
  // 100, then 1500 thousandths; times 1000 and divided by 1000 that is 1500 ms. For "150ms" it is
  // 150000 thousandths, times 1, which gives 150.
  for (const char c : whole) thousandths = thousandths * 10 + (c - '0');
  std::int64_t scale = 1000;
  for (const char c : fraction) {
    scale /= 10;
    thousandths = thousandths * 10 + (c - '0');
  }
  thousandths *= scale;  // the number times 1000
  // A remainder means part of a millisecond is left over: "1.5ms" is 1500 thousandths with factor
  // 1, and 1500 does not divide by 1000, so no hint is given.
  if ((thousandths * factor) % 1000 != 0) return {};
  const std::int64_t ms = thousandths * factor / 1000;
  // Advice to write a number that Time would refuse again would not help, so a time over the limit
  // is told as such.
  if (ms > LongestTimeMs)
    return " (that is " + std::to_string(ms) + " ms, over the longest time accepted, " +
           std::to_string(LongestTimeMs) + ")";
  return " (write " + std::to_string(ms) + ")";
}

// How a fraction of one percent reads: "a fifth", "three quarters", "half",
// or nothing when it has no short name.
std::string FractionOfOnePercentName(std::string_view fractionDigits) {
  // Six digits bound the numerator and denominator to a million. An empty fraction, as in "0.",
  // has no name.
  if (fractionDigits.empty() || fractionDigits.size() > 6) return {};
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;
  for (const char c : fractionDigits) {
    numerator = numerator * 10 + (c - '0');
    denominator *= 10;
  }
  // Reducing first lets one short table serve many spellings: "25" is 25/100, so 1/4, "a quarter";
  // "4" is 4/10, so 2/5, "two fifths"; "50" and "5" both give "half".
  const std::int64_t common = std::gcd(numerator, denominator);
  numerator /= common;
  denominator /= common;
  constexpr std::pair<std::int64_t, const char*> Names[] = {
      {2, "half"},      {4, "quarter"},    {5, "fifth"},      {8, "eighth"},
      {10, "tenth"},    {16, "sixteenth"}, {20, "twentieth"}, {25, "twenty-fifth"},
      {40, "fortieth"}, {50, "fiftieth"},  {100, "hundredth"}};
  constexpr const char* Words[] = {"", "a", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
  for (const auto& [which, name] : Names) {
    if (which != denominator) continue;
    if (denominator == 2) return "half";
    // The empty word at index 0 is not reached: a numerator of 0 reduces to 0/1, and the table has
    // no denominator of 1. From 10 on the count is written in digits.
    const std::string count = numerator < 10 ? Words[numerator] : std::to_string(numerator);
    return count + " " + name + (numerator > 1 ? "s" : "");
  }
  return {};
}

// A percentage written as a fraction of 1 ("0.2", ".2"): the player meant
// 100 times as much. The words for it, or nothing when it is not one.
std::string FractionHint(std::string_view text, float value) {
  // Written as a negated range, the test also turns away a value that is not a number. 0 and 1
  // themselves are plain percentages and give no hint.
  if (!(value > 0.0f && value < 1.0f)) return {};
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return {};
  const std::string_view fraction = text.substr(point + 1);
  // The number meant, in percent: the point moved two places.
  std::string digits(fraction);
  while (digits.size() < 2) digits += '0';
  // The first two digits become the whole percent and the others its fraction. "0.2" is padded to
  // "20" and gives 20; "0.05" gives "05", which loses its leading zero and reads 5; "0.3333" gives
  // 33.33. The digits before the point are ignored, as a value below 1 has only zeros there.
  std::string whole = digits.substr(0, 2);
  std::string rest = digits.substr(2);
  while (!rest.empty() && rest.back() == '0') rest.pop_back();
  while (whole.size() > 1 && whole.front() == '0') whole.erase(0, 1);
  const std::string meant = rest.empty() ? whole : whole + "." + rest;
  // The name is made from the digits as written, not from the moved ones: "0.2" is 2/10, so the
  // message says it is a fifth of one percent and then advises 20.
  const std::string name = FractionOfOnePercentName(fraction);
  return std::string(text) + " is " + (name.empty() ? "less than one percent" : name + " of one percent") +
         "; write " + meant + " (percentages go from 0 to 100, not from 0 to 1)";
}

// [Global]'s time of that name, which an element section that sets none takes.
std::int32_t GlobalTime(const GlobalSettings& global, std::string_view key) {
  const SettingKey* row = FindSettingKey(Scope::Global, key);
  // The kind is tested because key codes use globalNumber too; without the test the code of a key
  // could be shown as a time. A key that [Global] does not have as a time gives 0.
  return row != nullptr && row->kind == Kind::Time ? global.*row->globalNumber : 0;
}

// The same for a percentage (an opacity, the change that reveals).
float GlobalPercent(const GlobalSettings& global, std::string_view key) {
  const SettingKey* row = FindSettingKey(Scope::Global, key);
  // Here the field is tested and not the kind, since rows of two kinds, Percent and OpacityPair,
  // keep their value in it.
  return row != nullptr && row->globalPercent != nullptr ? global.*row->globalPercent : 0.0f;
}

// An element's time while its section sets none is [Global]'s.
std::string ShowSectionTime(const GlobalSettings& global, std::string_view key, std::int32_t field) {
  // UseGlobalTime is the mark a record holds while its section sets no time. It must not reach a
  // player as a number, so [Global]'s value is shown in its place, with a note of where it comes
  // from.
  if (field != UseGlobalTime) return ShowTime(field);
  return ShowTime(GlobalTime(global, key)) + " (from " + Bracketed(GlobalSection) + ")";
}

std::string ShowSectionPercent(const GlobalSettings& global, std::string_view key, float field) {
  if (field != UseGlobalPercent) return FormatPercent(field);
  return FormatPercent(GlobalPercent(global, key)) + " (from " + Bracketed(GlobalSection) + ")";
}

// Whether an element row's field is left to [Global]'s value of the same key.
bool LeftToGlobal(const SettingKey& row, const ElementSettings& element) {
  // Only times and percentages have a mark for "not set". Flags and lists end at the last return,
  // and a row whose key [Global] lacks is turned away before its field is looked at.
  if (GlobalFallbackOf(row) == nullptr) return false;
  if (row.time != nullptr) return element.*row.time == UseGlobalTime;
  if (row.percent != nullptr) return element.*row.percent == UseGlobalPercent;
  return false;
}

// A percentage that is a level (a threshold, an opacity) written below 1 is
// likely a fraction meant as a share of 100. A change in points is not a
// level: half a point is a sensible change to reveal on.
bool IsLevel(const SettingKey& row) {
  // The setting is told by its member pointer and not by its key, so the test works for a [Global]
  // row and for an element row alike.
  return row.percent != &ElementSettings::fRevealChangePercent &&
         row.globalPercent != &GlobalSettings::fRevealChangePercent;
}

bool IsOffWord(std::string_view text) {
  // These words turn a flag off just as 0 does and plainly mean it, so Flag says nothing about
  // them.
  return SameIniName(text, "false") || SameIniName(text, "no") || SameIniName(text, "off");
}

// One file as the checker works on it: the scan supplies line numbers and layout, the reader the
// values. The reader is borrowed from the caller's IniFileText and must outlive the view. It may
// be null, and then each key reads as empty.
struct FileView {
  IniFile file{};
  IniScan scan;
  bool text = true;                      // false: not an ini file at all, so its lines are not judged
  const IniValueReader* read = nullptr;  // the game's reader of this file
};

// What one key gives in one file. An empty text means the file sets nothing, and the readers of
// the kinds then leave the field alone. The line stays 0 when the scan has no line for the key.
struct ReadValue {
  std::string text;
  int line = 0;
};

// The state of one check. The report's records serve as both result and memory: a new value is
// compared with the one in effect before it replaces it. One Checker must therefore see both
// files, in load order, or repeats and origins would be told wrongly.
struct Checker {
  CheckReport& report;
  std::map<std::string, std::vector<SettingOrigin>> origins;  // by section and key
  bool defaultFileDelivered = false;                          // the reader gave some value from Orlendi.ini

  static std::string OriginKey(std::string_view section, std::string_view key) {
    // The line break keeps the names apart; without it section "A" with key "BC" would collide
    // with "AB" and "C". The text is compared exactly, so callers pass the names as the settings
    // table spells them, not as the file does.
    return std::string(section) + '\n' + std::string(key);
  }

  void Add(DiagnosticKind kind, const FileView& view, int line, std::string_view section,
           std::string_view key, std::string_view value, std::string message) {
    report.diagnostics.push_back(Diagnostic{kind, view.file, line, std::string(section), std::string(key),
                                            std::string(value), std::move(message)});
  }

  static SettingSource SourceOf(const FileView& view) {
    return view.file == IniFile::Custom ? SettingSource::CustomFile : SettingSource::DefaultFile;
  }

  void SetOrigin(const FileView& view, std::string_view section, std::string_view key, int line) {
    // A single value has one origin, so the list is replaced: once the custom file sets a key, the
    // line in the default file no longer counts.
    origins[OriginKey(section, key)] = {SettingOrigin{SourceOf(view), line}};
  }

  void AddOrigin(const FileView& view, std::string_view section, std::string_view key, int line) {
    std::vector<SettingOrigin>& list = origins[OriginKey(section, key)];
    // For lists that grow with each file. A file is entered once, and since the custom file is
    // read second, a list fed by both names the default file first and the custom file last.
    if (std::none_of(list.begin(), list.end(),
                     [&](const SettingOrigin& o) { return o.source == SourceOf(view); }))
      list.push_back(SettingOrigin{SourceOf(view), line});
  }

  // "from Orlendi.ini line 3", or "its built-in default".
  std::string FromWhere(std::string_view section, std::string_view key) {
    // Looking a key up with [] adds an empty list when there is none, which is why this method is
    // not const. An empty list and a missing one mean the same: no line has set the key.
    const std::vector<SettingOrigin>& list = origins[OriginKey(section, key)];
    if (list.empty()) return "its built-in default";
    // The last entry belongs to the file that set the value or added to the list most recently.
    const SettingOrigin& last = list.back();
    return std::string("from ") +
           (last.source == SettingSource::CustomFile ? "OrlendiCustom.ini" : "Orlendi.ini") + " line " +
           std::to_string(last.line);
  }

  std::string Keeps(std::string_view section, std::string_view key, const std::string& shown) {
    return "; " + std::string(key) + " keeps " + shown + " (" + FromWhere(section, key) + ")";
  }

  // "[CenterGroup] keeps [Global]'s tFadeIn, 200 ms (from Orlendi.ini line 2)".
  std::string KeepsGlobals(std::string_view section, std::string_view key, const std::string& shown) {
    return Bracketed(section) + " keeps " + Bracketed(GlobalSection) + "'s " + std::string(key) + ", " +
           shown + " (" + FromWhere(GlobalSection, key) + ")";
  }

  std::string TimeKeeps(std::string_view section, std::string_view key, std::int32_t field) {
    // The mark means the section has no time of its own to keep, so the message must name
    // [Global]'s value and the line that one came from.
    if (field != UseGlobalTime) return Keeps(section, key, ShowTime(field));
    return "; " + KeepsGlobals(section, key, ShowTime(GlobalTime(report.global, key)));
  }

  // What a percentage keeps, without the leading "; ".
  std::string PercentKept(std::string_view section, std::string_view key, float field) {
    if (field != UseGlobalPercent)
      return std::string(key) + " keeps " + FormatPercent(field) + " (" + FromWhere(section, key) + ")";
    return KeepsGlobals(section, key, FormatPercent(GlobalPercent(report.global, key)));
  }
  std::string PercentKeeps(std::string_view section, std::string_view key, float field) {
    return "; " + PercentKept(section, key, field);
  }

  // The value the plugin sees, by the plugin's own reader, and the line the
  // scan finds it on. A disagreement means the scan misjudges this file, so
  // it is reported rather than trusted.
  ReadValue Read(const FileView& view, std::string_view section, const char* key) {
    ReadValue read{view.read != nullptr ? (*view.read)(section, key) : std::string(), 0};
    // Noted for the end of the check: if no key at all gets a value from the default file,
    // JudgeFiles reports that file as empty. This stands before the return below, so a file that
    // is not text can still count as giving values.
    if (view.file == IniFile::Default && !read.text.empty()) defaultFileDelivered = true;
    // Without scanned lines there is nothing to compare the reader with, so no disagreement is
    // claimed.
    if (!view.text) return read;
    const ScannedEntry* entry = FindReaderEntry(view.scan, section, key);
    if (entry != nullptr) read.line = entry->line;
    const std::string scanned = entry != nullptr ? entry->value : std::string();
    // A long value that the reader cut just as expected is one finding; a text that differs from
    // what the scan expects is a disagreement. A key the scan does not find counts as an empty
    // text, so a value the reader gives for it is reported too.
    if (entry != nullptr && entry->length > ReaderValueLimit && read.text == entry->Delivered()) {
      Add(DiagnosticKind::ValueTooLong, view, read.line, section, key, read.text,
          "this value is " + std::to_string(entry->length) +
              " characters long; the game reads only its first " + "9,999 characters");
    } else if (read.text != (entry != nullptr ? entry->Delivered() : std::string())) {
      Add(DiagnosticKind::ReaderDisagrees, view, read.line, section, key, read.text,
          "the game's reader delivers " + Quoted(read.text) + " for this key, not " + Quoted(scanned) +
              " as its line reads here; the plugin uses " + Quoted(read.text));
    }
    return read;
  }

  void RepeatNote(const FileView& view, const ReadValue& read, std::string_view section, std::string_view key,
                  const std::string& shown) {
    // Only the custom file is told about repeats; the default file may well spell out the built-in
    // defaults. Callers must come here before they call SetOrigin, or FromWhere would name the
    // very line the finding is about.
    if (view.file != IniFile::Custom) return;
    Add(DiagnosticKind::CustomRepeatsDefault, view, read.line, section, key, read.text,
        "sets " + std::string(key) + " to " + shown + ", which it already is (" + FromWhere(section, key) +
            "): this line changes nothing");
  }

  void Flag(const FileView& view, std::string_view section, const char* key, bool& field) {
    const ReadValue read = Read(view, section, key);
    if (read.text.empty()) return;
    const bool on = ParseIniFlag(read.text);
    bool noted = false;
    // 0 and the off words do what they say. For other text the plugin's answer is off too, which
    // may surprise: "true" or "yes", if ParseIniFlag does not take it as on, is reported here.
    if (!on && read.text != "0" && !IsOffWord(read.text)) {
      Add(DiagnosticKind::FlagNotOne, view, read.line, section, key, read.text,
          "only 1 turns a flag on; " + Quoted(read.text) + " turns " + key + " off" + CommentHint(read.text));
      noted = true;
    }
    // A value reported as odd is not reported again as a repeat, even when it leaves the flag as
    // it was.
    if (!noted && on == field) RepeatNote(view, read, section, key, ShowFlag(on));
    // The folder is watched once a read finds the key on: a save of this
    // file alone cannot start it.
    if (&field == &report.global.bReloadOnFileChange && view.file == IniFile::Custom && on && !field) {
      Add(DiagnosticKind::WatchFromNextLoad, view, read.line, section, key, read.text,
          "turns " + std::string(key) +
              " on where Orlendi.ini leaves it off: the plugin starts watching its "
              "files when the next save or load reads this line, and takes each change saved from then on at "
              "once");
    }
    // Stored only now, because the tests above compare the new value with the one in effect before
    // this line.
    field = on;
    SetOrigin(view, section, key, read.line);
  }

  // Hints for a code the plugin accepts: a tail it drops, a decimal-looking
  // code, a code no key has.
  void KeyCodeHints(const FileView& view, int line, std::string_view section, std::string_view key,
                    std::string_view written, std::uint32_t code) {
    // The three checks that follow do not exclude each other, so one code can gather several
    // findings. None of them changes the code.
    const std::string_view digits = HexDigitsPart(written);
    if (!std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
      Add(DiagnosticKind::KeyCodePartlyRead, view, line, section, key, written,
          "only the hexadecimal digits at the start are read: " + Quoted(written) + " gives " +
              DescribeKeyCode(code) + CommentHint(written));
    }
    std::string_view trimmed = written;
    while (!trimmed.empty() && IsCSpace(trimmed.front())) trimmed.remove_prefix(1);
    // Three digits are enough for any code up to 255 and cannot overflow the number read below.
    // With more digits a decimal reading is not considered.
    if (!trimmed.empty() && trimmed.size() <= 3 &&
        std::all_of(trimmed.begin(), trimmed.end(), IsDecimalDigit)) {
      unsigned decimal = 0;
      std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), decimal);
      // "45" is read as 0x45, but in decimal it would be 0x2D; if a player would bind that key,
      // the finding offers "2D" for it and "0x45" to keep the present one. A single digit is the
      // same number in both readings, so it passes without a remark.
      if (decimal != code && decimal >= 1 && decimal <= 255 && KeyAPlayerBinds(decimal)) {
        Add(DiagnosticKind::DecimalKeyCode, view, line, section, key, written,
            "key codes are hexadecimal: " + Quoted(written) + " is " + DescribeKeyCode(code) + ", not " +
                DescribeKeyCode(decimal) + " as " + std::string(trimmed) + " in decimal would be; write " +
                Hex(decimal).substr(2) + " for that key, or " + Hex(code) + " to keep this one");
      } else if (decimal != code && decimal >= 1 && decimal <= 255 && !VirtualKeyName(decimal).empty() &&
                 KeyAPlayerBinds(code)) {
        // The decimal reading is a key nobody binds: the hexadecimal one is likely meant.
        Add(DiagnosticKind::DecimalKeyCode, view, line, section, key, written,
            "key codes are hexadecimal: " + Quoted(written) + " is " + DescribeKeyCode(code) + "; " +
                std::string(trimmed) + " in decimal would be " + DescribeKeyCode(decimal) +
                ", a key no player binds, so " + VirtualKeyName(code) + " is likely the key meant: write " +
                Hex(code) + " to say so");
      }
    }
    // Reached for a code with or without a hint above: one beyond a byte, or one without a name,
    // is accepted as a number but matches no key.
    if (code > 255 || VirtualKeyName(code).empty()) {
      Add(DiagnosticKind::NoSuchKey, view, line, section, key, written,
          "no key has the code " + Hex(code) + ", so it never counts as pressed");
    }
  }

  // A code written in decimal that names a key when read so: what to write for it.
  static std::string DecimalMeant(std::string_view written) {
    // Used when the hexadecimal reading is out of range. "112" is read as 0x112, which is 274; in
    // decimal it is 0x70, so if that key is one a player binds, the advice is to write 0x70. A
    // text that gives no such key adds nothing to the message.
    std::string_view trimmed = written;
    while (!trimmed.empty() && IsCSpace(trimmed.front())) trimmed.remove_prefix(1);
    while (!trimmed.empty() && IsCSpace(trimmed.back())) trimmed.remove_suffix(1);
    if (trimmed.empty() || trimmed.size() > 3 || !std::all_of(trimmed.begin(), trimmed.end(), IsDecimalDigit))
      return {};
    unsigned decimal = 0;
    // The result of from_chars needs no test: the text has been found to be one to three decimal
    // digits.
    std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), decimal);
    if (decimal < 1 || decimal > 255 || !KeyAPlayerBinds(decimal)) return {};
    return "; key codes are hexadecimal: " + std::string(trimmed) + " in decimal is " +
           DescribeKeyCode(decimal) + ", so write " + Hex(decimal) + " for that key";
  }

  // A key for the one that may not share another's, that neither the toggle,
  // the peek key nor the vehicle-aim key has.
  std::string FreeKeySuggestion() const {
    // Four candidates stand against three keys to avoid, so at least one of them is free and the
    // return after the loop is not reached. Adding a further key to the comparison would need a
    // further candidate.
    for (const std::int32_t code : {0x2E, 0x2D, 0x23, 0x22}) {
      const GlobalSettings& g = report.global;
      if (code != g.iHUDToggle && code != g.iHUDPeekKey && code != g.iVehicleAimKeyDown)
        return ShowKeyCode(code);
    }
    return ShowKeyCode(0x2D);
  }

  // The code of that key as a line writes it: "0x2D".
  std::string FreeKeyCode() const {
    // Relies on the shown form starting with the code and a blank. If there is no blank, the whole
    // text is returned.
    const std::string shown = FreeKeySuggestion();
    return shown.substr(0, shown.find(' '));
  }

  std::string NoCodeReason(std::string_view written) {
    const std::string_view digits = HexDigitsPart(written);
    // Called only for text that ParseIniKeyCode refuses. If such a text does begin with a digit,
    // its size is the reason left.
    if (!digits.empty() && IsHexDigit(digits.front()))
      return Quoted(written) + " is too large for a key code";
    return Quoted(written) + " has no hexadecimal digits (key codes are hexadecimal, e.g. 2D for Insert)";
  }

  // The [Global] row whose field is this one.
  static const SettingKey* GlobalRowOfField(std::int32_t GlobalSettings::*field) {
    // Gives null when no [Global] row has that field; callers test for this before they use the
    // row.
    for (const SettingKey& row : SettingKeys())
      if (row.scope == Scope::Global && row.globalNumber == field) return &row;
    return nullptr;
  }

  // The load's own parse decides (TakenKeyCode); what is not taken is explained here.
  void KeyCode(const FileView& view, std::string_view section, const SettingKey& row, std::int32_t& field) {
    const char* key = row.key;
    const ReadValue read = Read(view, section, key);
    if (read.text.empty()) return;
    // The global record is passed as it stands at this row, since whether a code may be taken can
    // depend on the key it must differ from. On success the hints come first, then the comparison
    // with the old value, and only then the change.
    if (const std::optional<std::int32_t> taken = TakenKeyCode(row, read.text, report.global)) {
      const auto code = static_cast<std::uint32_t>(*taken);
      KeyCodeHints(view, read.line, section, key, read.text, code);
      if (field == *taken) RepeatNote(view, read, section, key, ShowKeyCode(field));
      field = *taken;
      SetOrigin(view, section, key, read.line);
      return;
    }
    // From here the value has been refused and is parsed again only to say why: no code, zero,
    // above the range, or the code of another key. None of these branches touches the field, so
    // the value in effect and its origin stay.
    const std::optional<std::uint32_t> code = ParseIniKeyCode(read.text);
    if (!code) {
      const std::string_view digits = HexDigitsPart(read.text);
      // The same refusal gets two kinds of finding: text that starts with a digit is a number too
      // large, other text is no number at all.
      const bool hasDigits = !digits.empty() && IsHexDigit(digits.front());
      Add(hasDigits ? DiagnosticKind::KeyCodeOutOfRange : DiagnosticKind::KeyCodeNoDigits, view, read.line,
          section, key, read.text, NoCodeReason(read.text) + Keeps(section, key, ShowKeyCode(field)));
    } else if (*code == 0) {
      // Zero over a key that is already unset changes nothing and means what it says, so it passes
      // silently. Otherwise the old key stays in force, which the finding explains.
      if (field == 0) return;  // no key, as written
      Add(DiagnosticKind::CustomZeroKeyCode, view, read.line, section, key, read.text,
          "0 cannot remove the key: only " + RangeText(Kind::KeyCode) + " is accepted here" +
              Keeps(section, key, ShowKeyCode(field)) +
              "; to have no key, set it in OrlendiCustom.ini to a key you never press, such as 87 (F24)");
    } else if (*code > static_cast<std::uint32_t>(AcceptedRange(Kind::KeyCode)->highest)) {
      Add(DiagnosticKind::KeyCodeOutOfRange, view, read.line, section, key, read.text,
          Quoted(read.text) + " is read as " + Hex(*code) + ", outside " + RangeText(Kind::KeyCode) +
              Keeps(section, key, ShowKeyCode(field)) + DecimalMeant(read.text));
    } else if (const SettingKey* other =
                   row.differentFrom != nullptr ? GlobalRowOfField(row.differentFrom) : nullptr) {
      // The code of the key it may not be. The load drops a kept value equal
      // to the other key too, once the file is read.
      KeyCodeHints(view, read.line, section, key, read.text, *code);
      // The value this row would keep may itself equal the other key, when that key was changed
      // earlier in this file. DropKeysTaken then clears it after the section is read, so the
      // message must not promise that it stays.
      const bool keptGoesToo = field == report.global.*row.differentFrom;
      Add(DiagnosticKind::KeyCodeInUse, view, read.line, section, key, read.text,
          ShowKeyCode(static_cast<std::int32_t>(*code)) + " is the key of " + other->key + " (" +
              FromWhere(GlobalSection, other->key) + "), and one key cannot be both " + other->key + " and " +
              key + ": the plugin ignores it here" +
              (keptGoesToo ? "; the " + std::string(key) + " it had (" + FromWhere(section, key) +
                                 ") is the same key and is dropped too"
                           : Keeps(section, key, ShowKeyCode(field))) +
              "; write another key for " + key + ", such as " + FreeKeySuggestion() + ", or remove the line");
    }
  }

  // The load's own rule adds an item (AddListedKeyCode); a skipped one is explained here.
  void KeyCodeList(const FileView& view, std::string_view section, const char* key,
                   std::vector<std::uint32_t>& field) {
    const ReadValue read = Read(view, section, key);
    if (read.text.empty()) return;
    // Marks where this line's own additions begin. An item found at or after this index repeats
    // one from the same line; one found before it was there already, from the defaults or an
    // earlier file.
    const std::size_t before = field.size();
    for (const std::string& item : SplitIniList(read.text)) {
      if (const std::optional<std::uint32_t> added = AddListedKeyCode(field, item)) {
        // The hints are given for the single item, so the finding quotes the item and not the
        // whole list.
        KeyCodeHints(view, read.line, section, key, item, *added);
        continue;
      }
      const std::optional<std::uint32_t> code = ParseIniKeyCode(item);
      if (item.empty()) {
        Add(DiagnosticKind::EmptyListItem, view, read.line, section, key, item,
            "an empty item (a doubled, leading or trailing comma) adds nothing");
      } else if (!code) {
        Add(DiagnosticKind::ListItemSkipped, view, read.line, section, key, item,
            NoCodeReason(item) + "; the item is skipped");
      } else if (*code == 0) {
        Add(DiagnosticKind::ListItemSkipped, view, read.line, section, key, item,
            Quoted(item) + " is 0, which is never added to the list");
      } else if (static_cast<std::size_t>(std::find(field.begin(), field.end(), *code) - field.begin()) >=
                 before) {
        Add(DiagnosticKind::RepeatedListItem, view, read.line, section, key, item,
            Quoted(item) + " repeats " + DescribeKeyCode(*code) +
                " of this list; the repeat changes nothing");
      } else if (view.file == IniFile::Custom) {
        // Says that the custom file lists a key the list already had. For the default file the
        // same case passes without a finding.
        Add(DiagnosticKind::CustomRepeatsDefault, view, read.line, section, key, item,
            DescribeKeyCode(*code) + " is already in the list (" + FromWhere(section, key) + ")");
      }
    }
    // A line whose items were all skipped or already present has added nothing and must not be
    // named as an origin of the list.
    if (field.size() != before) AddOrigin(view, section, key, read.line);
  }

  void Time(const FileView& view, std::string_view section, const char* key, std::int32_t& field) {
    const ReadValue read = Read(view, section, key);
    if (read.text.empty()) return;
    const std::optional<std::int32_t> value = ParseIniTime(read.text);
    if (!value) {
      // A time is refused either for a character that is no digit or for its size. When the search
      // reaches the end, the text is all digits and only the size is left as the reason.
      const auto bad = std::find_if_not(read.text.begin(), read.text.end(), IsDecimalDigit);
      if (bad == read.text.end()) {
        Add(DiagnosticKind::TimeOutOfRange, view, read.line, section, key, read.text,
            Quoted(read.text) + " is over " + std::to_string(LongestTimeMs) + " ms (" +
                std::to_string(LongestTimeMs / 1000) + " seconds), the longest time accepted" +
                TimeKeeps(section, key, field));
        return;
      }
      // Only the first bad character is named. In "1.5 s" that is the point, and MillisecondsMeant
      // then adds the advice to write 1500, so the blank and the unit need no finding of their
      // own.
      const char c = *bad;
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      const std::string what = c == '-'   ? "a minus sign"
                               : c == '+' ? "a plus sign"
                               : c == '.' ? "a decimal point"
                               : c == ' ' ? "a blank"
                               : letter   ? "the letter " + Quoted(std::string(1, c))
                                          : "the character " + Quoted(std::string(1, c));
      Add(DiagnosticKind::TimeBadCharacter, view, read.line, section, key, read.text,
          "a time is written in milliseconds with digits only; " + what + " makes the whole value ignored" +
              MillisecondsMeant(read.text) + CommentHint(read.text) + TimeKeeps(section, key, field));
      return;
    }
    // Compared before the assignment. A section that leaves the time to [Global] holds the mark,
    // so writing [Global]'s own number there is not called a repeat: it fixes the time for that
    // section.
    if (*value == field) RepeatNote(view, read, section, key, ShowTime(field));
    field = *value;
    SetOrigin(view, section, key, read.line);
  }

  // The value of a percentage the plugin can use, or nothing with the
  // finding that says why. `partly`: a finding says it is read only in part.
  std::optional<float> UsablePercent(const FileView& view, const ReadValue& read, std::string_view section,
                                     const SettingKey& row, float field, bool& partly) {
    const char* key = row.key;
    partly = false;
    const std::optional<float> value = ParseIniPercent(read.text);
    if (!value) {
      // A percentage is refused for three reasons, tested in this order: a foreign character, text
      // that is no number, and a number out of range. Point and minus pass this first search
      // because they can be part of a number.
      const auto bad = std::find_if(read.text.begin(), read.text.end(),
                                    [](char c) { return c != '-' && c != '.' && !IsDecimalDigit(c); });
      if (bad != read.text.end()) {
        std::string what = *bad == '%'   ? "a percent sign"
                           : *bad == '+' ? "a plus sign"
                           : *bad == ' ' ? "a blank"
                                         : "the character " + Quoted(std::string(1, *bad));
        Add(DiagnosticKind::PercentBadCharacter, view, read.line, section, key, read.text,
            "a percentage is written with digits and a decimal point only; " + what +
                " makes the whole value ignored" + CommentHint(read.text) +
                PercentKeeps(section, key, field));
        return std::nullopt;
      }
      float number = 0.0f;
      const auto parsed = std::from_chars(read.text.data(), read.text.data() + read.text.size(), number,
                                          std::chars_format::fixed);
      // from_chars leaves the pointer at the start when it finds no number, as for "-" alone. For
      // "150" it moves on, so the text is a number and the range is the reason.
      if (parsed.ptr == read.text.data()) {
        Add(DiagnosticKind::PercentNotANumber, view, read.line, section, key, read.text,
            Quoted(read.text) + " is not a number" + PercentKeeps(section, key, field));
      } else {
        Add(DiagnosticKind::PercentOutOfRange, view, read.line, section, key, read.text,
            Quoted(read.text) + " is outside " + RangeText(Kind::Percent) +
                PercentKeeps(section, key, field));
      }
      return std::nullopt;
    }
    const std::size_t points = static_cast<std::size_t>(std::count(read.text.begin(), read.text.end(), '.'));
    // A minus in front is a sign, so the search for a second one starts at position 1. "50-60" and
    // "1.2.3" both hold a number with something after it: they are taken as 50 and 1.2, with this
    // finding.
    if (points > 1 || read.text.find('-', 1) != std::string::npos) {
      Add(DiagnosticKind::ValuePartlyRead, view, read.line, section, key, read.text,
          Quoted(read.text) + " is read only up to where it stops being a number: " + FormatPercent(*value));
      partly = true;
    } else if (const std::string hint = IsLevel(row) ? FractionHint(read.text, *value) : std::string();
               !hint.empty()) {
      Add(DiagnosticKind::PercentAsFraction, view, read.line, section, key, read.text, hint);
    }
    // The findings just above do not refuse the value. The caller takes it, as the plugin does,
    // even when it was read in part or looks like a fraction.
    return value;
  }

  void TakePercent(const FileView& view, const ReadValue& read, std::string_view section, const char* key,
                   float value, bool partly, float& field) {
    // A value read only in part already has its finding, so it is not called a repeat as well.
    if (!partly && value == field) RepeatNote(view, read, section, key, FormatPercent(field));
    field = value;
    SetOrigin(view, section, key, read.line);
  }

  void Percent(const FileView& view, std::string_view section, const SettingKey& row, float& field) {
    const ReadValue read = Read(view, section, row.key);
    if (read.text.empty()) return;
    bool partly = false;
    if (const std::optional<float> value = UsablePercent(view, read, section, row, field, partly))
      TakePercent(view, read, section, row.key, *value, partly, field);
  }

  // The plugin takes a file's two opacities together: a pair that would show
  // the element fainter than it rests is ignored whole, each value judged with
  // the one in effect where the file sets only one: the section's own, or
  // [Global]'s where the section sets none. [Global]'s pair is judged alike.
  void Opacities(const FileView& view, std::string_view section, const SettingKey& shownRow,
                 const SettingKey& restingRow, ElementSettings& record) {
    // One opacity of the pair with all that is known about it. The field is a reference into the
    // record, so storing to it at the end changes the value in effect. A value stays empty when
    // the file does not set the key or when its text is refused.
    struct Half {
      const SettingKey& row;
      float& field;
      ReadValue read;
      std::optional<float> value;
      bool partly = false;
    };
    Half halves[] = {
        {shownRow, PercentOf(shownRow, report.global, record), Read(view, section, shownRow.key), {}},
        {restingRow, PercentOf(restingRow, report.global, record), Read(view, section, restingRow.key), {}}};
    // Each text is first judged alone. A refused one counts as not set from here on, so the other
    // may still be taken against the value in effect.
    for (Half& half : halves) {
      if (!half.read.text.empty())
        half.value = UsablePercent(view, half.read, section, half.row, half.field, half.partly);
    }
    // Nothing is stored before this verdict. If the file sets only a shown opacity of 20 and the
    // resting one in effect is 30, the pair is refused, although 20 is a good percentage. The
    // judgement also returns both levels it compared, which the message quotes.
    const OpacityJudgement judged = JudgeOpacityPair(
        halves[0].value, halves[1].value, halves[0].field, halves[1].field,
        GlobalPercent(report.global, halves[0].row.key), GlobalPercent(report.global, halves[1].row.key));
    if (!judged.taken) {
      // The level each half would have: "50 ([Global]'s fShownOpacityPercent)" where it comes from there.
      const auto named = [&](const Half& half) {
        const std::string number = FormatPercent(&half == &halves[0] ? judged.shown : judged.resting);
        // A number set by this file or held by the section stands alone. Only one borrowed from
        // [Global] is labelled as such.
        if (half.value || half.field != UseGlobalPercent) return number;
        return number + " (" + Bracketed(GlobalSection) + "'s " + half.row.key + ")";
      };
      std::string second = PercentKept(section, halves[1].row.key, halves[1].field);
      // "[S] keeps [Global]'s a, 10 (...) and [Global]'s b, 0 (...)": the section named once.
      if (halves[0].field == UseGlobalPercent && halves[1].field == UseGlobalPercent)
        second.erase(0, Bracketed(section).size() + std::string_view(" keeps ").size());
      const std::string keeps =
          "; " + PercentKept(section, halves[0].row.key, halves[0].field) + " and " + second;
      // Only the lines this file wrote get a finding: two if it sets both opacities, one if the
      // other half was already in effect.
      for (const Half& half : halves) {
        if (!half.value) continue;
        Add(DiagnosticKind::ShownBelowResting, view, half.read.line, section, half.row.key, half.read.text,
            "with this value " + Bracketed(section) + " would show at " + named(halves[0]) + " but rest at " +
                named(halves[1]) + ", fainter shown than hidden, so the plugin ignores both opacities " +
                IniFileName(view.file) + " gives this section" + keeps);
      }
      return;
    }
    // The pair has been accepted as a whole, so each half the file sets is stored, and a half it
    // leaves out keeps both its value and its origin.
    for (Half& half : halves) {
      if (half.value)
        TakePercent(view, half.read, section, half.row.key, *half.value, half.partly, half.field);
    }
  }

  void MenuList(const FileView& view, std::string_view section, const char* key,
                std::vector<std::string>& field) {
    const ReadValue read = Read(view, section, key);
    if (read.text.empty()) return;
    std::vector<std::string> items = SplitIniList(read.text);
    // The text is not empty here, yet it splits into no items. Such a value does count as set: it
    // replaces the list with an empty one further down.
    if (items.empty()) {
      Add(DiagnosticKind::EmptiesMenuList, view, read.line, section, key, read.text,
          "a value of blanks only empties the menu list: no open menu shows " + std::string(section));
    }
    std::vector<std::string_view> menuNames;
    for (const auto& [name, index] : MenuNameTable) menuNames.emplace_back(name);
    // The findings in this loop leave the items as they are. Empty and unknown names are stored
    // with the others at the end.
    for (const std::string& item : items) {
      if (item.empty()) {
        Add(DiagnosticKind::EmptyListItem, view, read.line, section, key, item,
            "an empty menu name (a doubled, leading or trailing comma) never matches an open menu");
        continue;
      }
      // The game finds a menu by its name in any letter case, and so the
      // plugin's rule does.
      const auto known = std::find_if(MenuNameTable.begin(), MenuNameTable.end(),
                                      [&](const auto& entry) { return SameMenuName(entry.first, item); });
      if (known != MenuNameTable.end()) {
        const std::string& name = known->first;
        // This is tested before the letter case: when listing a menu has no effect, the way it is
        // spelt makes no difference, so one finding is enough.
        if (std::find(std::begin(SuspendingMenus), std::end(SuspendingMenus), name) !=
            std::end(SuspendingMenus)) {
          Add(DiagnosticKind::MenuHasNoEffect, view, read.line, section, key, item,
              "while " + name + " is open the plugin leaves the HUD as it is, so listing it does nothing");
        } else if (name != item) {
          Add(DiagnosticKind::MenuNameCase, view, read.line, section, key, item,
              Quoted(item) + " is written in another letter case than the game's " + name +
                  "; the plugin finds menus regardless of case, so it shows the element while " + name +
                  " is open");
        }
        continue;
      }
      // A comment after the list is glued to the last name (blanks are dropped
      // from lists): the name meant is the part before it.
      const std::size_t comment = item.find_first_of(";#");
      // For "Name;note" the part before the sign is "Name", and that is what is looked up. Without
      // a sign the whole item is used. An item that starts with the sign leaves nothing to
      // compare, so no name is suggested.
      const std::string meant = item.substr(0, comment);
      const std::optional<std::string> closest = meant.empty() ? std::nullopt : ClosestName(meant, menuNames);
      std::string message = Quoted(item) + " is not one of the game's menu names" + CommentHint(item);
      if (closest) message += "; did you mean " + Quoted(*closest) + "?";
      Add(DiagnosticKind::UnknownMenuName, view, read.line, section, key, item, std::move(message));
    }
    // A menu list replaces the earlier one whole, unlike the key-code and gun-state lists, which
    // grow. It counts as a repeat only if it has the same names in the same order and spelling,
    // and its origin is set, not added to.
    if (!items.empty() && items == field) RepeatNote(view, read, section, key, ShowMenus(field));
    field = std::move(items);
    SetOrigin(view, section, key, read.line);
  }

  // The load's own rule adds an item (AddListedGunState); a skipped one is explained here.
  void GunStateList(const FileView& view, std::string_view section, const char* key,
                    std::vector<std::int32_t>& field) {
    const ReadValue read = Read(view, section, key);
    if (read.text.empty()) return;
    // The same dividing line as in KeyCodeList: positions below it were filled before this line,
    // those from it on by this line.
    const std::size_t before = field.size();
    for (const std::string& item : SplitIniList(read.text)) {
      if (const std::optional<std::int32_t> added = AddListedGunState(field, item)) {
        // The number is written back as text and compared. If the two differ, the item held
        // something besides the plain number, and the player is told which state was understood.
        if (item != std::to_string(*added)) {
          Add(DiagnosticKind::ValuePartlyRead, view, read.line, section, key, item,
              Quoted(item) + " is read as gun state " + std::to_string(*added));
        }
        continue;
      }
      // The item was not added. It is parsed again only to tell the reasons apart: empty, no
      // number, -1, repeated in this line, or already there.
      const std::optional<std::int32_t> value = ParseIniDecimal(item);
      if (item.empty()) {
        Add(DiagnosticKind::EmptyListItem, view, read.line, section, key, item,
            "an empty item (a doubled, leading or trailing comma) adds nothing");
      } else if (!value) {
        Add(DiagnosticKind::ListItemSkipped, view, read.line, section, key, item,
            Quoted(item) + " is not a whole number; the item is skipped");
      } else if (*value == -1) {
        Add(DiagnosticKind::ListItemSkipped, view, read.line, section, key, item,
            "-1 is never added to a gun-state list");
      } else if (static_cast<std::size_t>(std::find(field.begin(), field.end(), *value) - field.begin()) >=
                 before) {
        Add(DiagnosticKind::RepeatedListItem, view, read.line, section, key, item,
            Quoted(item) + " repeats gun state " + std::to_string(*value) +
                " of this list; the repeat changes nothing");
      } else if (view.file == IniFile::Custom) {
        Add(DiagnosticKind::CustomRepeatsDefault, view, read.line, section, key, item,
            "gun state " + std::to_string(*value) + " is already in the list (" + FromWhere(section, key) +
                ")");
      }
    }
    // As with key codes, a line that added no state is not an origin of the list.
    if (field.size() != before) AddOrigin(view, section, key, read.line);
  }

  // Judges one row's value in one file and takes it into the records, as the
  // plugin's reading of the row does: by its kind.
  void ReadRow(const FileView& view, const SettingKey& row, std::string_view section,
               ElementSettings& element) {
    GlobalSettings& global = report.global;
    // The record passed as element is the section's own; for a [Global] row it is a spare one, and
    // the helpers pick the global field. Key-code lists exist only in the global record, menu and
    // gun-state lists only in an element's.
    switch (row.kind) {
      case Kind::Flag:
        Flag(view, section, row.key, FlagOf(row, global, element));
        return;
      case Kind::KeyCode:
        KeyCode(view, section, row, NumberOf(row, global, element));
        return;
      case Kind::KeyCodeList:
        KeyCodeList(view, section, row.key, global.*row.globalKeyList);
        return;
      case Kind::Percent:
        Percent(view, section, row, PercentOf(row, global, element));
        return;
      case Kind::Time:
        Time(view, section, row.key, NumberOf(row, global, element));
        return;
      case Kind::MenuList:
        MenuList(view, section, row.key, element.*row.menuList);
        return;
      case Kind::GunStateList:
        GunStateList(view, section, row.key, element.*row.gunStateList);
        return;
      case Kind::OpacityPair: {
        // The pair is one step, taken at its first row.
        const auto [shown, resting] = OpacityPairOf(row.scope);
        // The walk over the table reaches both rows of the pair; the second is not the shown one
        // and does nothing, so the pair is read once. The rows are told apart by address, which
        // requires SettingKeys to give the same row objects at each call.
        if (&row == shown && resting != nullptr) Opacities(view, section, *shown, *resting, element);
        return;
      }
    }
  }

  void ReadGlobal(const FileView& view) {
    ElementSettings none;  // [Global] fills no element record
    for (const SettingKey& row : SettingKeys())
      if (row.scope == Scope::Global) ReadRow(view, row, GlobalSection, none);
    // Done after the last row and not during the walk: a later row of the same file may still move
    // one of two equal keys away and so end the clash.
    DropKeysTaken(view);
  }

  // What the reader gives for a [Global] key of this file, already judged.
  static std::string Delivered(const FileView& view, std::string_view key) {
    // Asks the reader directly. Going through Read would compare with the scan again and could
    // report the same disagreement twice.
    return view.read != nullptr ? (*view.read)(GlobalSection, key) : std::string();
  }

  // The line of `key` in [Global] when this file set the value in effect, else 0.
  int LineSetHere(const FileView& view, std::string_view key) {
    // The last origin decides: if it belongs to the other file, this file did not set the value
    // now in effect, and the answer is 0.
    const std::vector<SettingOrigin>& list = origins[OriginKey(GlobalSection, key)];
    return !list.empty() && list.back().source == SourceOf(view) ? list.back().line : 0;
  }

  // After a file's [Global], the settings load drops a key that this file
  // made the same as the one it may not be (a toggle moved onto the peek key).
  void DropKeysTaken(const FileView& view) {
    // The call in the loop clears the fields in the global record, and the messages need the code
    // that was there, so a copy is taken first.
    const GlobalSettings before = report.global;
    for (const SettingKey* row : DropTakenKeyCodes(report.global)) {
      const SettingKey* other = GlobalRowOfField(row->differentFrom);
      if (other == nullptr) continue;
      const std::string shown = ShowKeyCode(before.*row->globalNumber);
      const std::string dropped = std::string(row->key) + " is dropped to " + ShowKeyCode(0);
      const std::string both = "one key cannot be both " + std::string(other->key) + " and " + row->key;
      // The finding goes to the line that caused the clash. If this file set the other key, that
      // line moved it onto this one. Otherwise the dropped key's own line is named, with 0 if this
      // file has none.
      if (const int line = LineSetHere(view, other->key); line > 0) {
        Add(DiagnosticKind::KeyCodeInUse, view, line, GlobalSection, other->key, Delivered(view, other->key),
            "this moves " + std::string(other->key) + " onto " + shown + ", the key of " + row->key + " (" +
                FromWhere(GlobalSection, row->key) + "): " + both + ", so " + other->key + " stays " + shown +
                " and " + dropped + "; to keep a " + row->key + ", write " + row->key + "=" + FreeKeyCode() +
                " in this file's [Global] too");
      } else {
        const int own = LineSetHere(view, row->key);
        Add(DiagnosticKind::KeyCodeInUse, view, own, GlobalSection, row->key, Delivered(view, row->key),
            shown + " is also the key of " + other->key + " (" + FromWhere(GlobalSection, other->key) +
                "): " + both + ", so " + dropped + "; write another key for " + row->key + ", such as " +
                FreeKeySuggestion());
      }
      // The cleared value comes from no line, so its origins are emptied. If they stayed, a later
      // message or the list of settings would name a line that no longer has a say.
      origins[OriginKey(GlobalSection, row->key)].clear();
    }
  }

  void ReadElement(const FileView& view, ElementSettings& record) {
    for (const SettingKey& row : SettingKeys())
      if (row.scope == Scope::Element) ReadRow(view, row, record.sectionName, record);
  }

  // Every record reads the same keys of the sit-and-wait menu's section; they
  // are read once here and copied, so each finding is reported once.
  void ReadButtons(const FileView& view) {
    ElementSettings& shared = report.elements[SitWaitMenuSettingsRecord];
    for (const SettingKey& row : SettingKeys()) {
      if (row.scope != Scope::SitWaitMenu) continue;
      ReadRow(view, row, SitWaitMenuSection, shared);
      // The loop also meets the shared record itself, where the copy changes nothing. Only the
      // field this row points to is copied; the others belong to the record's own section and must
      // stay.
      for (ElementSettings& record : report.elements) {
        if (row.flag != nullptr) record.*row.flag = shared.*row.flag;
        if (row.percent != nullptr) record.*row.percent = shared.*row.percent;
        if (row.time != nullptr) record.*row.time = shared.*row.time;
        if (row.menuList != nullptr) record.*row.menuList = shared.*row.menuList;
        if (row.gunStateList != nullptr) record.*row.gunStateList = shared.*row.gunStateList;
      }
    }
  }

  // Where a key the plugin reads belongs, for a key found in another section.
  static std::string WhereKeyBelongs(std::string_view key) {
    // For keys the plugin knows: with another key no place would be found and the sentence would
    // end in nothing. Callers make sure with ReadAnywhere or pass a name from KnownKeyNames.
    std::vector<std::string> places;
    if (ReadIn(Scope::Global, key)) places.push_back(Bracketed(GlobalSection));
    if (ReadIn(Scope::SitWaitMenu, key)) places.push_back(Bracketed(SitWaitMenuSection));
    if (const SettingKey* row = FindSettingKey(Scope::Element, key)) {
      places.push_back("the element sections (" + Bracketed(ElementSectionNames.front()) + " to " +
                       Bracketed(ElementSectionNames[ShownElementSections - 1]) + ")");
      // The section of the sit-and-wait elements takes part of the element keys only, so it is
      // named just for those that have an effect there.
      if (MovesTheElement(*row)) places.push_back(Bracketed(UnusedElementSection));
    }
    return "it is read only from " + Enumerated(places);
  }

  // Whether the plugin reads the key in that section, which is one it reads.
  static bool KeyBelongs(std::string_view section, std::string_view key) {
    Scope scope = Scope::Global;
    std::size_t record = 0;
    // FindSettingSection fills in the scope and must run first. For a section the plugin does not
    // know, the answer is no without a look at the key.
    return FindSettingSection(section, scope, record) && ReadIn(scope, key);
  }

  // What a section that decides nothing is read for, and where what it cannot
  // decide is set.
  static std::string UnusedSectionReads() {
    // Both lists are gathered from the settings table, so the sentence follows the table when a
    // key is added or changes its effect.
    std::vector<std::string> shownBy;
    for (const SettingKey* row : ListedSettingKeys(Scope::SitWaitMenu)) shownBy.emplace_back(row->key);
    std::vector<std::string> moves;
    for (const SettingKey* row : ListedSettingKeys(Scope::Element))
      if (MovesTheElement(*row)) moves.emplace_back(row->key);
    return "the sit-and-wait menu's button bar and background are shown or not by " + Enumerated(shownBy) +
           " in " + Bracketed(SitWaitMenuSection) + "; here only " + Enumerated(moves) +
           " are read, for how they move";
  }

  // The element a name such as "Healthbar" means: the one of whose words
  // (`calledBy`) the name holds one, in any letter case; the longest word
  // found decides, so "EnemyHealthBar" is the enemy's health bar, not the
  // player's. On a tie the first element in table order wins.
  static const HudElementInfo* ElementCalled(std::string_view name) {
    const std::string lowered = LowerCase(name);
    const HudElementInfo* best = nullptr;
    std::size_t longest = 0;
    for (const HudElementInfo& element : HudElements) {
      std::string_view words = element.calledBy;
      while (!words.empty()) {
        const std::size_t comma = words.find(',');
        const std::string word = LowerCase(words.substr(0, comma));
        words = comma == std::string_view::npos ? std::string_view() : words.substr(comma + 1);
        // Strictly longer is required, which lets the first element in the table win a tie. It
        // also shuts out an empty word, from a doubled comma or an empty list, which would
        // otherwise be found in any name.
        if (word.size() > longest && lowered.find(word) != std::string::npos) {
          best = &element;
          longest = word.size();
        }
      }
    }
    return best;
  }

  // "[BottomLeftGroup] is the section of the health bar and the oxygen
  // meter"; the sit-and-wait menu's elements are shown by the keys of that
  // menu's section.
  static std::string SectionOf(const HudElementInfo& element) {
    if (element.settingsRecord == SitWaitMenuSettingsRecord)
      return Bracketed(SitWaitMenuSection) + " is the section that shows " + element.shows + " (how " +
             "the sit-and-wait menu's elements move is set in " + Bracketed(UnusedElementSection) + ")";
    return Bracketed(ElementSectionNames[element.settingsRecord]) + " is the section of " + element.shows;
  }

  // Where a key that stands above every section belongs.
  static std::string SectionItBelongsTo(std::string_view key) {
    // [Global] is asked first, so a key that both it and the element sections have is sent to
    // [Global].
    if (FindSettingKey(Scope::Global, key) != nullptr)
      return "; " + std::string(key) + " is a key of [Global]: write the line [Global] above it";
    if (FindSettingKey(Scope::Element, key) != nullptr)
      return "; " + std::string(key) + " is a key of each element's section: write it under the section of " +
             "the element it is for, such as [" + HudElements[0].name + "]";
    return {};
  }

  // Judges where lines stand and what they are called; the values are left to the Read methods.
  // Each line gets at most one finding here, as the tests run from the broadest to the narrowest
  // and stop at the first that applies.
  void CheckLayout(const FileView& view) {
    const std::vector<std::string_view> sectionNames = KnownSectionNames();
    const std::vector<std::string_view> keyNames = KnownKeyNames();
    const IniScan& scan = view.scan;
    // Must come before the loops: for a file that is not text the scan was never filled, and the
    // loop below takes its first section for granted.
    if (!view.text) return;
    for (const ScannedEntry& entry : scan.sections.front().entries) {
      // A file read as 8-bit text and saved again as UTF-8 keeps its first mark as the text "ï»¿".
      const bool markAsText = entry.line == 1 && entry.key.rfind("\xEF\xBB\xBF", 0) == 0;
      Add(DiagnosticKind::LineBeforeSection, view, entry.line, "", entry.key, entry.value,
          markAsText
              ? "this line begins with the characters \"\xEF\xBB\xBF\" after the file's byte-order mark (a "
                "mark saved again as text), so the game's reader sees no section header here and reads none "
                "of the lines up to the next one; delete those three characters, or save the file again as "
                "plain text"
              : "this line stands above the first section header, so the plugin never reads it" +
                    SectionItBelongsTo(entry.key));
    }
    // Starts at 1, since the section at index 0 holds the lines above the first header, which have
    // just been dealt with.
    for (std::size_t index = 1; index < scan.sections.size(); ++index) {
      const ScannedSection& section = scan.sections[index];
      Scope scope = Scope::Global;
      std::size_t record = 0;
      if (!FindSettingSection(section.name, scope, record)) {
        std::string message = "the plugin reads no section [" + section.name + "]";
        // A slip in a real section's name wins over a word of what a section
        // shows: the player wrote that very name.
        if (section.name.empty())
          message =
              "this section header has no name between its brackets, so the plugin reads none of the "
              "lines below it";
        else if (const auto closest = ClosestName(section.name, sectionNames))
          message += "; did you mean [" + *closest + "]?";
        else if (const HudElementInfo* meant = ElementCalled(section.name))
          message += "; " + SectionOf(*meant);
        Add(DiagnosticKind::UnknownSection, view, section.line, section.name, "", "", std::move(message));
        // The lines of an unknown section are not judged one by one. The finding for its header
        // covers them.
        continue;
      }
      // The lookup gives the section the game's reader would use for this name. If that is another
      // object than this one, this header is a later repeat, and its keys are passed over.
      const ScannedSection* first = FindReaderSection(scan, section.name);
      if (first != &section) {
        Add(DiagnosticKind::DuplicateSection, view, section.line, section.name, "", "",
            "[" + section.name + "] appears again; the game's reader uses only the first one (line " +
                std::to_string(first->line) + "), so the keys below this header are never read");
        continue;
      }
      const bool unused = scope == Scope::Element && record == SitWaitMenuSettingsRecord;
      for (std::size_t at = 0; at < section.entries.size(); ++at) {
        const ScannedEntry& entry = section.entries[at];
        if (entry.key.empty() && entry.hasEquals) {
          Add(DiagnosticKind::KeyNameMissing, view, entry.line, section.name, "", entry.value,
              "this line has no key before its \"=\", so the plugin reads nothing from it" +
                  (entry.value.empty() ? std::string()
                                       : " (the value " + Quoted(entry.value) + " belongs to no key)"));
          continue;
        }
        // firstEntry leads from a name, in the form IniNameKey gives it, to the index of its first
        // line, so an entry at another address is a repeat. at() throws for a name that is not
        // there: the scan must have entered the name of each line that gets this far.
        const ScannedEntry* earlier = &section.entries[section.firstEntry.at(IniNameKey(entry.key))];
        if (earlier != &entry) {
          Add(DiagnosticKind::DuplicateKey, view, entry.line, section.name, entry.key, entry.value,
              entry.key + " is written again in [" + section.name +
                  "]; the game's reader uses the first, line " + std::to_string(earlier->line) + " (" +
                  Quoted(earlier->value) + "), and never reads this one");
          continue;
        }
        if (!entry.hasEquals) {
          Add(DiagnosticKind::LineWithoutEquals, view, entry.line, section.name, entry.key, "",
              "this line has no \"=\": it is neither a section header nor a setting, and is ignored");
          continue;
        }
        // From here the key has a name and a value and stands first of its name. It is judged by
        // how near it is to working: read in this section, read in another one, or read nowhere.
        if (KeyBelongs(section.name, entry.key)) {
          const SettingKey* row = FindSettingKey(Scope::Element, entry.key);
          // Only the section of the sit-and-wait elements gets this extra test: an element key
          // counts as known there, but has no effect unless it changes how the element moves.
          if (unused && row != nullptr && !MovesTheElement(*row)) {
            Add(DiagnosticKind::WrongSection, view, entry.line, section.name, entry.key, entry.value,
                entry.key + " has no effect in " + Bracketed(section.name) + ": " + UnusedSectionReads());
          }
          continue;
        }
        if (ReadAnywhere(entry.key)) {
          Add(DiagnosticKind::WrongSection, view, entry.line, section.name, entry.key, entry.value,
              entry.key + " has no effect in " + Bracketed(section.name) + ": " + WhereKeyBelongs(entry.key));
          continue;
        }
        std::string message = "the plugin reads no key " + entry.key;
        if (const auto closest = ClosestName(entry.key, keyNames)) {
          message += "; did you mean " + *closest + "?";
          // The suggested key may itself be read only elsewhere. Correcting the spelling alone
          // would then earn the player a second finding, so the right section is named at once.
          if (!KeyBelongs(section.name, *closest)) message += " (" + WhereKeyBelongs(*closest) + ")";
        }
        Add(DiagnosticKind::UnknownKey, view, entry.line, section.name, entry.key, entry.value,
            std::move(message));
      }
    }
  }

  void AddSetting(std::string_view section, std::string_view key, std::string shown) {
    // The origins are copied as they stand now, so the settings may be listed only after both
    // files have been read.
    report.settings.push_back(EffectiveSetting{std::string(section), std::string(key), std::move(shown),
                                               origins[OriginKey(section, key)]});
  }

  // A time or percentage the section does not set comes from [Global], and says so.
  void AddRowSetting(std::string_view section, const SettingKey& row, const ElementSettings& element) {
    AddSetting(section, row.key, SettingValueShown(row, report.global, element));
    // The section has no origin of its own for such a value, so the entry just added gets the
    // lines that set [Global]'s key.
    if (LeftToGlobal(row, element))
      report.settings.back().origins = origins[OriginKey(GlobalSection, row.key)];
  }

  // [Global], the element sections, the sit-and-wait menu's, and the motion
  // of its buttons, each in the order the player sees the keys.
  void ListSettings() {
    // [Global]'s rows take their values from the global record; this empty one only fills the
    // parameter.
    const ElementSettings none;
    for (const SettingKey* row : ListedSettingKeys(Scope::Global)) AddRowSetting(GlobalSection, *row, none);
    for (std::size_t index = 0; index < ShownElementSections; ++index) {
      const ElementSettings& record = report.elements[index];
      for (const SettingKey* row : ListedSettingKeys(Scope::Element))
        AddRowSetting(record.sectionName, *row, record);
    }
    const ElementSettings& buttons = report.elements[SitWaitMenuSettingsRecord];
    for (const SettingKey* row : ListedSettingKeys(Scope::SitWaitMenu))
      AddRowSetting(SitWaitMenuSection, *row, buttons);
    for (const SettingKey* row : ListedSettingKeys(Scope::Element))
      if (MovesTheElement(*row)) AddRowSetting(buttons.sectionName, *row, buttons);
  }
};

// A bloated file repeats one line or list item thousands of times: the same
// finding again and again becomes one finding with a count.
void FoldRepeats(std::vector<Diagnostic>& diagnostics) {
  std::vector<Diagnostic> folded;
  for (Diagnostic& d : diagnostics) {
    if (!folded.empty()) {
      Diagnostic& last = folded.back();
      // Only neighbours are compared, so equal findings must already stand next to each other,
      // which the sort by file and line provides when the repeats follow one another. The message
      // is not compared: it may differ by a line number, and the first one is kept.
      if (last.kind == d.kind && last.file == d.file && last.section == d.section && last.key == d.key &&
          last.value == d.value) {
        ++last.count;
        last.lastLine = d.line;
        continue;
      }
    }
    folded.push_back(std::move(d));
  }
  for (Diagnostic& d : folded) {
    if (d.count == 1) continue;
    d.message +=
        " (" + std::to_string(d.count - 1) + " more like it" +
        (d.lastLine > d.line ? ", up to line " + std::to_string(d.lastLine) : std::string(" on this line")) +
        ")";
  }
  diagnostics = std::move(folded);
}

void JudgeFiles(CheckReport& report, const std::optional<IniFileText>& defaultFile,
                const std::optional<IniFileText>& customFile) {
  // The names must be in place before the first read, as ReadElement asks the reader for the
  // section named in the record.
  for (std::size_t index = 0; index < ElementSettingsCount; ++index)
    report.elements[index].sectionName = ElementSectionNames[index];
  report.defaultFilePresent = defaultFile.has_value();
  report.customFilePresent = customFile.has_value();

  // Holds only files that exist, the default one first. The loops below rely on that order to let
  // the custom file override it.
  std::vector<FileView> views;
  for (const IniFile file : {IniFile::Default, IniFile::Custom}) {
    const std::optional<IniFileText>& given = file == IniFile::Custom ? customFile : defaultFile;
    if (!given) continue;
    const DecodedIni& decoded = given->decoded;
    (file == IniFile::Custom ? report.customFileEncoding : report.defaultFileEncoding) = decoded.encoding;
    // The view keeps a pointer to the reader inside the caller's optional, which lives longer than
    // the views do. A file that is not text gets an empty scan but keeps its reader.
    views.push_back(FileView{file, decoded.binary ? IniScan{} : ScanIniText(decoded.text), !decoded.binary,
                             &given->read});
  }

  Checker checker{report, {}};
  // Stands in for the default file in findings about that file as a whole, since a missing file
  // has no view. It has no reader and is never read.
  const FileView defaultView{IniFile::Default, {}, false, nullptr};
  if (!report.defaultFilePresent) {
    checker.Add(DiagnosticKind::DefaultFileMissing, defaultView, 0, "", "", "",
                "Orlendi.ini is missing: only OrlendiCustom.ini is read, and every setting it leaves out is "
                "the built-in default; reinstall Orlendi.ini");
  }
  // Only the lines of such a file go unchecked; its values are still read below, through the
  // game's reader.
  for (const FileView& view : views) {
    if (view.text) continue;
    checker.Add(DiagnosticKind::NotText, view, 0, "", "", "",
                std::string(IniFileName(view.file)) +
                    " is not a text file (it holds NUL or other control bytes); its lines are not checked");
  }
  // The plugin's order: the global section from both files, then the element
  // sections from the default file, then from the custom file.
  for (const FileView& view : views) checker.ReadGlobal(view);
  // [Global] is final by now, so messages that say what a section takes from it quote the value
  // that will be in force, even if the custom file changed it.
  for (const FileView& view : views) {
    checker.CheckLayout(view);
    for (std::size_t index = 0; index < ElementSettingsCount; ++index)
      checker.ReadElement(view, report.elements[index]);
    checker.ReadButtons(view);
  }
  // Can be told only after all reads, since Read sets the mark. A missing default file has its own
  // finding and is not called empty too.
  if (report.defaultFilePresent && !checker.defaultFileDelivered) {
    checker.Add(
        DiagnosticKind::DefaultFileEmpty, defaultView, 0, "", "", "",
        "Orlendi.ini gives the plugin no setting (it is empty, or holds none of its keys with a value): "
        "every setting OrlendiCustom.ini leaves out is the built-in default; reinstall Orlendi.ini");
  }
  checker.ListSettings();
  // Findings in file order, so a player can walk the file from the top.
  std::stable_sort(report.diagnostics.begin(), report.diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) {
                     if (a.file != b.file) return a.file < b.file;
                     return a.line < b.line;
                   });
  // Has to follow the sort, which brings equal findings together. The sort is stable, so findings
  // on the same line keep the order in which they were made.
  FoldRepeats(report.diagnostics);
}

}  // namespace

const char* IniFileName(IniFile file) {
  return file == IniFile::Custom ? "OrlendiCustom.ini" : "Orlendi.ini";
}

const char* DiagnosticKindName(DiagnosticKind kind) {
  // The names are spelt out and not derived from the enumerators, so renaming one in the code does
  // not change the text. A value outside the list gives "unknown".
  switch (kind) {
    case DiagnosticKind::FlagNotOne:
      return "flag-not-one";
    case DiagnosticKind::KeyCodeNoDigits:
      return "key-code-no-digits";
    case DiagnosticKind::KeyCodeOutOfRange:
      return "key-code-out-of-range";
    case DiagnosticKind::CustomZeroKeyCode:
      return "custom-zero-key-code";
    case DiagnosticKind::PercentBadCharacter:
      return "percent-bad-character";
    case DiagnosticKind::PercentNotANumber:
      return "percent-not-a-number";
    case DiagnosticKind::PercentOutOfRange:
      return "percent-out-of-range";
    case DiagnosticKind::TimeBadCharacter:
      return "time-bad-character";
    case DiagnosticKind::TimeOutOfRange:
      return "time-out-of-range";
    case DiagnosticKind::ShownBelowResting:
      return "shown-below-resting";
    case DiagnosticKind::KeyCodeInUse:
      return "key-code-in-use";
    case DiagnosticKind::ListItemSkipped:
      return "list-item-skipped";
    case DiagnosticKind::KeyCodePartlyRead:
      return "key-code-partly-read";
    case DiagnosticKind::DecimalKeyCode:
      return "decimal-key-code";
    case DiagnosticKind::NoSuchKey:
      return "no-such-key";
    case DiagnosticKind::ValuePartlyRead:
      return "value-partly-read";
    case DiagnosticKind::PercentAsFraction:
      return "percent-as-fraction";
    case DiagnosticKind::UnknownMenuName:
      return "unknown-menu-name";
    case DiagnosticKind::MenuHasNoEffect:
      return "menu-has-no-effect";
    case DiagnosticKind::UnknownSection:
      return "unknown-section";
    case DiagnosticKind::UnknownKey:
      return "unknown-key";
    case DiagnosticKind::KeyNameMissing:
      return "key-name-missing";
    case DiagnosticKind::WrongSection:
      return "wrong-section";
    case DiagnosticKind::DuplicateKey:
      return "duplicate-key";
    case DiagnosticKind::DuplicateSection:
      return "duplicate-section";
    case DiagnosticKind::LineBeforeSection:
      return "line-before-section";
    case DiagnosticKind::LineWithoutEquals:
      return "line-without-equals";
    case DiagnosticKind::DefaultFileMissing:
      return "default-file-missing";
    case DiagnosticKind::DefaultFileEmpty:
      return "default-file-empty";
    case DiagnosticKind::NotText:
      return "not-text";
    case DiagnosticKind::ValueTooLong:
      return "value-too-long";
    case DiagnosticKind::ReaderDisagrees:
      return "reader-disagrees";
    case DiagnosticKind::NearMissFile:
      return "near-miss-file";
    case DiagnosticKind::CustomRepeatsDefault:
      return "custom-repeats-default";
    case DiagnosticKind::EmptyListItem:
      return "empty-list-item";
    case DiagnosticKind::EmptiesMenuList:
      return "empties-menu-list";
    case DiagnosticKind::RepeatedListItem:
      return "repeated-list-item";
    case DiagnosticKind::MenuNameCase:
      return "menu-name-case";
    case DiagnosticKind::WatchFromNextLoad:
      return "watch-from-next-load";
  }
  return "unknown";
}

// Grades a finding by what happens to the value: read as off, ignored, or used but doubtful. Info
// is for what does no harm, and is the one grade that leaves the exit code at 0.
Severity SeverityOf(DiagnosticKind kind) {
  switch (kind) {
    case DiagnosticKind::FlagNotOne:
      return Severity::ReadAsOff;
    case DiagnosticKind::KeyCodeNoDigits:
    case DiagnosticKind::KeyCodeOutOfRange:
    case DiagnosticKind::CustomZeroKeyCode:
    case DiagnosticKind::PercentBadCharacter:
    case DiagnosticKind::PercentNotANumber:
    case DiagnosticKind::PercentOutOfRange:
    case DiagnosticKind::TimeBadCharacter:
    case DiagnosticKind::TimeOutOfRange:
    case DiagnosticKind::ShownBelowResting:
    case DiagnosticKind::KeyCodeInUse:
    case DiagnosticKind::ListItemSkipped:
      return Severity::Ignored;
    case DiagnosticKind::CustomRepeatsDefault:
    case DiagnosticKind::EmptyListItem:
    case DiagnosticKind::EmptiesMenuList:
    case DiagnosticKind::RepeatedListItem:
    case DiagnosticKind::MenuNameCase:
    case DiagnosticKind::WatchFromNextLoad:
      return Severity::Info;
    // A kind not listed above counts as suspicious, so a new one makes the exit code 1 until it is
    // given a place here.
    default:
      return Severity::Suspicious;
  }
}

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Ignored:
      return "ignored";
    case Severity::ReadAsOff:
      return "read-as-off";
    case Severity::Suspicious:
      return "suspicious";
    case Severity::Info:
      return "info";
  }
  return "info";
}

namespace {

// Why a file of this name is taken for one the plugin reads, or nothing.
// `base` is "Orlendi" or "OrlendiCustom".
std::string NearMissReason(const std::string& name, const std::string& base, bool present, bool realListed) {
  const std::string real = base + ".ini";
  const auto is = [&](const std::string& pattern) { return SameIniName(name, pattern); };
  // Called last, after the fixed names have been tried. It refuses a name with anything but one
  // blank and a number in brackets between the base and ".ini".
  const auto copyNumber = [&] {
    // "OrlendiCustom (1).ini", "OrlendiCustom(2).ini": a second download or copy.
    if (name.size() <= real.size() + 2 || !SameIniName(std::string_view(name).substr(0, base.size()), base) ||
        !SameIniName(std::string_view(name).substr(name.size() - 4), ".ini"))
      return false;
    // For "OrlendiCustom (1).ini" this is " (1)", then "(1)" without the blank, then "1", which is
    // all digits. With the base "Orlendi" the same name leaves "Custom (1)", which does not start
    // with a bracket, so the file is reported for one base only.
    std::string_view middle = std::string_view(name).substr(base.size(), name.size() - base.size() - 4);
    if (!middle.empty() && middle.front() == ' ') middle.remove_prefix(1);
    // The three characters are the brackets and at least one digit, so "()" is no copy number.
    if (middle.size() < 3 || middle.front() != '(' || middle.back() != ')') return false;
    middle = middle.substr(1, middle.size() - 2);
    return std::all_of(middle.begin(), middle.end(), IsDecimalDigit);
  };
  // The exact name is the real file and no near miss. The next test ignores case, so this one has
  // to come first.
  if (name == real) return {};
  if (is(real)) {
    // Where names match in any case, the plugin has found this very file.
    if (present && !realListed) return {};
    return "this file system tells letter case apart, and the plugin opens " + real + " only as written";
  }
  if (is(base + ".ini.txt")) return "its name ends in .txt, which Notepad adds and Windows may hide";
  if (is(base + ".txt")) return "its extension is .txt, not .ini";
  if (copyNumber()) return "it has the name of a copy (a second download or a copy is named so)";
  return {};
}

}  // namespace

std::vector<Diagnostic> NearMissFiles(const FolderListing& listing, bool defaultPresent, bool customPresent) {
  std::vector<Diagnostic> found;
  for (const IniFile file : {IniFile::Default, IniFile::Custom}) {
    const std::string base(file == IniFile::Custom ? "OrlendiCustom" : "Orlendi");
    const std::string real = base + ".ini";
    const bool present = file == IniFile::Custom ? customPresent : defaultPresent;
    // Compared exactly, case included: this tells whether the folder holds the name just as the
    // plugin writes it, while `present` tells whether the file was found. The two differ where the
    // file system ignores case.
    const bool realListed = std::find(listing.pluginFolder.begin(), listing.pluginFolder.end(), real) !=
                            listing.pluginFolder.end();
    // The advice depends on whether the real file exists: with it in place a rename would collide,
    // so the player is told to delete the stray one.
    const std::string fix = present ? "; the plugin reads the " + real +
                                          " beside it: keep your settings there and delete this file"
                                    : "; the plugin reads only " + real + ": rename the file to that";
    for (const std::string& name : listing.pluginFolder) {
      const std::string reason = NearMissReason(name, base, present, realListed);
      if (reason.empty()) continue;
      // The finding has no line, section or key; the file's own name is stored as its value.
      found.push_back(Diagnostic{DiagnosticKind::NearMissFile, file, 0, "", "", name,
                                 name + " is never read: " + reason + fix});
    }
    for (const std::string& name : listing.gameFolder) {
      // In this folder even the right name is wrong, so it is accepted here along with the near
      // misses. Only whether there is a reason counts, not its words, and both flags are false
      // because they speak of the plugin folder.
      if (!SameIniName(name, real) && NearMissReason(name, base, false, false).empty()) continue;
      found.push_back(
          Diagnostic{DiagnosticKind::NearMissFile, file, 0, "", "", name,
                     name +
                         " lies in the game folder, where the plugin never looks: it reads only "
                         "Data\\Kelvar\\Plugins\\" +
                         real +
                         (present ? ", which is there; keep your settings in it and delete this file"
                                  : "; move it there, named " + real)});
    }
  }
  return found;
}

bool MovesTheElement(const SettingKey& row) {
  if (row.scope != Scope::Element) return false;
  // Asked of the plugin's own motion: a row moves the element when a value
  // in it changes what the element's alpha does.
  ElementSettings probe;
  // The probe values only have to differ from what a fresh record gives. If one matched the
  // default, the two motions would be equal and the row would seem to have no effect.
  if (row.time != nullptr) {
    probe.*row.time = 1234;
  } else if (row.percent != nullptr) {
    probe.*row.percent = 37.0f;
  } else {
    // Flags and lists are not probed and count as not moving the element.
    return false;
  }
  // The built-in defaults are used and not the report's values, so the answer depends on the row
  // alone and is the same whatever the files say.
  const GlobalSettings global;
  const ElementMotion plain = MotionOf(ElementSettings{}, global);
  const ElementMotion moved = MotionOf(probe, global);
  // One difference in any of the five values is enough.
  return plain.shownAlpha != moved.shownAlpha || plain.restingAlpha != moved.restingAlpha ||
         plain.fadeInMs != moved.fadeInMs || plain.fadeOutMs != moved.fadeOutMs ||
         plain.lingerMs != moved.lingerMs;
}

const SettingKey* GlobalFallbackOf(const SettingKey& row) {
  if (row.scope != Scope::Element) return nullptr;
  const SettingKey* global = FindSettingKey(Scope::Global, row.key);
  // The same key is not enough: [Global]'s row must also be of the same kind, or its value could
  // not stand in for the section's.
  return global != nullptr && global->kind == row.kind ? global : nullptr;
}

std::string SettingValueShown(const SettingKey& row, const GlobalSettings& global,
                              const ElementSettings& element) {
  switch (row.kind) {
    case Kind::Flag:
      return ShowFlag(row.globalFlag != nullptr ? global.*row.globalFlag : element.*row.flag);
    case Kind::KeyCode:
      return ShowKeyCode(global.*row.globalNumber);
    case Kind::KeyCodeList:
      return ShowKeyCodes(global.*row.globalKeyList);
    case Kind::Percent:
    case Kind::OpacityPair:
      // A row of [Global] has the global field and is shown as it is. An element or sit-and-wait
      // row goes on to the next line, where the mark for "not set" is replaced by [Global]'s
      // value.
      if (row.globalPercent != nullptr) return FormatPercent(global.*row.globalPercent);
      return ShowSectionPercent(global, row.key, element.*row.percent);
    case Kind::Time:
      if (row.globalNumber != nullptr) return ShowTime(global.*row.globalNumber);
      return ShowSectionTime(global, row.key, element.*row.time);
    case Kind::MenuList:
      return ShowMenus(element.*row.menuList);
    case Kind::GunStateList:
      return ShowGunStates(element.*row.gunStateList);
  }
  return {};
}

// Findings and settings are added to the report, and its records serve as the starting values, so
// it should arrive fresh. Its status is left as the caller set it.
void CheckIniTexts(CheckReport& report, const std::optional<IniFileText>& defaultFile,
                   const std::optional<IniFileText>& customFile) {
  JudgeFiles(report, defaultFile, customFile);
}

int ExitCodeOf(const CheckReport& report) {
  // A check that did not take place gives 2, whatever findings the report holds. After a completed
  // one, a single finding above Info gives 1, and notes alone give 0.
  if (report.status != CheckStatus::Checked) return 2;
  const bool problem = std::any_of(report.diagnostics.begin(), report.diagnostics.end(),
                                   [](const Diagnostic& d) { return SeverityOf(d.kind) != Severity::Info; });
  return problem ? 1 : 0;
}

}  // namespace Orlendi::Check
