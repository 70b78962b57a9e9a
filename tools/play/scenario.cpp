/*
 * Turns a scenario's text, one command to a line, into events ordered by time and the settings of
 * the whole play, or into one error that names the line, what was expected and what was found.
 * ParseScenario decodes the bytes, cuts off comments and splits the line into words for a
 * LineReader. It handles times and play settings itself and gives other lines to ReadCommand,
 * which tries the game's values before its own commands. A clock, `now`, carries over from line to
 * line and dates the events. Parsing stops at the first error, and the scenario then comes back
 * without events.
 */
#include "scenario.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "closest_name.h"
#include "config/menu_name_table.h"
#include "state/hud_element.h"

namespace Orlendi::Play {
namespace {

// Read in both directions: from the scenario's word to the flag in ReadCommand, and back in
// HudFlagWord. The words must be in lower case, since they are compared with a lowered word.
constexpr std::array<std::pair<std::string_view, HudFlag>, 3> HudFlags{{
    {"blocked", HudFlag::Blocked},
    {"suspended", HudFlag::Suspended},
    {"ready", HudFlag::Ready},
}};

// An entry too few still compiles and leaves an empty word at the end. The words are also written
// out in the error message of "form" in ReadCommand, so a new object needs both places.
constexpr std::array<std::pair<std::string_view, GameObject>, GameObjectCount> Objects{{
    {"override", GameObject::Override},
    {"readiness", GameObject::Readiness},
    {"health", GameObject::Health},
    {"oxygen", GameObject::Oxygen},
    {"boostpack", GameObject::BoostPack},
    {"activation", GameObject::Activation},
    {"hudwatch", GameObject::HudWatch},
    {"presence", GameObject::Presence},
}};

// The elements with a condition form of their own: the HUD's.
constexpr std::array<std::string_view, HudMenuElementCount> ConditionElements = [] {
  // Takes the first HudMenuElementCount entries of HudElements in their order, so an index here is
  // also the element's index there. The names keep their letter case, which is why ReadCommand
  // lowers them to compare.
  std::array<std::string_view, HudMenuElementCount> names{};
  for (std::size_t element = 0; element < HudMenuElementCount; ++element)
    names[element] = HudElements[element].name;
  return names;
}();

// The commands beside the game's values, whose words come from their declaration.
constexpr std::string_view OtherCommands =
    "menu, key, save, load, reset, form, condition, hud, edit, at, wait, answer, frames, order, seed";
// The two files the plugin reads, as a scenario names them.
constexpr std::array<std::string_view, 2> IniFiles{"Orlendi", "OrlendiCustom"};
// These phrases end up between "expected" and "found" in ScenarioError::Message, so they start in
// lower case and have no full stop. The limits they spell out are checked elsewhere, against
// LongestScenario, for example: change text and check together.
constexpr std::string_view TimeExpected = "a time with its unit, such as 250ms, 2s, 12.5s or 1.5m";
constexpr std::string_view TimeTooLong = "a time up to 60m: times go up to 60 min";
constexpr std::string_view TimeNegative = "a time of 0 or more: times count on from the game's data load";
constexpr std::string_view PercentExpected = "a percentage from 0 to 100";
constexpr std::string_view KeyExpected =
    "a key code in hexadecimal from 1 to FF, as in the ini files (e.g. 0x2D)";
constexpr std::string_view MenuExpected = "a menu name as the game spells it (e.g. InventoryMenu)";
constexpr std::string_view NumberExpected = "a number the game's float holds (e.g. 2 or -2.5)";
constexpr std::string_view RateExpected = "a rate in points a second, such as +0.25/s or -2/s";
constexpr std::string_view FrameExpected = "a frame's length from 1ms to 1s";
// Faster than this is a jump, not a drift.
constexpr double FastestRate = 1000.0;
// FrameExpected names this limit in words.
constexpr std::int64_t LongestFrame = NsPerSecond;

// Changes only the ASCII letters, whatever the locale, so the bytes of other UTF-8 characters stay
// as they are.
std::string Lower(std::string_view word) {
  std::string lowered(word);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

// The words are views into `line`, whose text must outlive them. A carriage return counts as a
// blank, so files with Windows line ends read the same.
std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// The whole word as a finite number, or nothing.
std::optional<double> ReadNumber(std::string_view word) {
  // from_chars ignores the locale, so the decimal sign is a point on every system. It accepts
  // "inf" and "nan", which the last test refuses, and it stops at the first character that does
  // not fit, so "12abc" is caught by comparing the end.
  if (word.empty() || word.front() == '+') return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A time word's value, or what was expected in its place.
struct TimeRead {
  // `expected` matters only while this is empty; it then says whether the word was no time, a
  // negative one or one too long.
  std::optional<std::int64_t> ns;
  std::string_view expected = TimeExpected;
};

// Splits the word into digits and unit: "1.5m" becomes 1.5 and "m", times 60 seconds, so 90 s. An
// exponent does not count as digits, so "1e3s" has the unit "e3s" and is refused.
TimeRead ReadTimeWord(std::string_view word) {
  const bool negative = !word.empty() && word.front() == '-';
  if (negative) word.remove_prefix(1);
  std::size_t digits = 0;
  while (digits < word.size() && ((word[digits] >= '0' && word[digits] <= '9') || word[digits] == '.'))
    ++digits;
  const std::optional<double> number = ReadNumber(word.substr(0, digits));
  if (!number) return {};
  const std::string unit = Lower(word.substr(digits));
  double factor = 0;
  if (unit == "ms")
    factor = static_cast<double>(NsPerMs);
  else if (unit == "s")
    factor = static_cast<double>(NsPerSecond);
  else if (unit == "m" || unit == "min")
    factor = 60.0 * static_cast<double>(NsPerSecond);
  else
    return {};
  // Refused only after the number and unit have proved readable, so "-2s" is told that times count
  // on from the data load, while "-x" gets the general message. "-0s" is refused as well.
  if (negative) return {std::nullopt, TimeNegative};
  // Rounding can give 0 for a tiny time: 0.4 ns becomes 0, so callers that need a real length test
  // for it. The limit is compared as a double, before the cast, because a huge number would not
  // fit the integer.
  const double ns = std::round(*number * factor);
  if (ns > static_cast<double>(LongestScenario)) return {std::nullopt, TimeTooLong};
  return {static_cast<std::int64_t>(ns)};
}

// The sign is optional: "30" and "30%" both give 30, on the scale from 0 to 100 and not as a
// fraction.
std::optional<float> ReadPercent(std::string_view word) {
  if (!word.empty() && word.back() == '%') word.remove_suffix(1);
  const std::optional<double> number = ReadNumber(word);
  if (!number || *number < 0.0 || *number > 100.0) return std::nullopt;
  return static_cast<float>(*number);
}

// A number the game's float can hold: "1e300" is as unusable as "inf".
std::optional<float> ReadGameNumber(std::string_view word) {
  // Compared as a double first, since converting a value beyond the float's range is undefined. A
  // number too small for a float passes and becomes 0.
  const std::optional<double> number = ReadNumber(word);
  if (!number || std::fabs(*number) > static_cast<double>(std::numeric_limits<float>::max()))
    return std::nullopt;
  return static_cast<float>(*number);
}

std::optional<int> ReadKey(std::string_view word) {
  // The digits are hexadecimal with or without the prefix: "0x2D" and "2D" are both 45, and "45"
  // is 69. The prefix is removed here because from_chars does not know it.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) word.remove_prefix(2);
  if (word.empty() || word.size() > 2) return std::nullopt;
  int value = 0;
  // The two characters left could still be "-1", which from_chars reads as a negative number; the
  // lower bound refuses it, along with 0.
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
  if (error != std::errc() || end != word.data() + word.size() || value < 1 || value > 0xFF)
    return std::nullopt;
  return value;
}

// "+0.25/s", "-2%/s", "0.5/s": points a second, either way.
bool LooksLikeRate(std::string_view word) { return word.find('/') != std::string_view::npos; }

std::optional<float> ReadRate(std::string_view word) {
  // Takes the word apart from the end: "-2%/s" loses "/s", then "%", then its sign, and 2 comes
  // back as -2. The length test refuses a bare "/s".
  if (word.size() < 3 || Lower(word.substr(word.size() - 2)) != "/s") return std::nullopt;
  word.remove_suffix(2);
  if (!word.empty() && word.back() == '%') word.remove_suffix(1);
  const bool negative = !word.empty() && word.front() == '-';
  if (!word.empty() && (word.front() == '+' || word.front() == '-')) word.remove_prefix(1);
  // ReadNumber accepts a minus of its own, so without this line "--2/s" would read as a rate.
  if (!word.empty() && word.front() == '-') return std::nullopt;
  const std::optional<double> number = ReadNumber(word);
  // The sign is already off, so one comparison limits the speed both ways.
  if (!number || *number > FastestRate) return std::nullopt;
  return static_cast<float>(negative ? -*number : *number);
}

// An alpha the game may leave in a movie: any number its float holds, also
// nan and inf.
std::optional<float> ReadAlpha(std::string_view word) {
  // The words for nan and infinity are tested here because ReadNumber refuses what is not finite.
  // A minus counts for infinity; "-nan" gives the same value as "nan".
  const std::string lowered = Lower(word);
  const std::string_view text = lowered;
  const bool negative = !text.empty() && text.front() == '-';
  const std::string_view body = negative ? text.substr(1) : text;
  if (body == "nan") return std::numeric_limits<float>::quiet_NaN();
  if (body == "inf" || body == "infinity")
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  const std::optional<double> number = ReadNumber(word);
  if (!number || std::fabs(*number) > static_cast<double>(std::numeric_limits<float>::max()))
    return std::nullopt;
  return static_cast<float>(*number);
}

// Tests only the shape of the word. Whether the game has such a menu is asked of GameMenuName, so
// the two mistakes get different messages.
bool IsMenuName(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The value a number becomes in the game's float, in the fewest digits that
// give it back: what the event acts on, not the word written ("1e-300" is 0).
std::string FloatText(float value) {
  char text[32];
  // to_chars writes no NUL, so the text ends at the pointer it returns.
  const auto written = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, written.ptr);
}

// A value of the kind as the timeline shows it: "30%", "2".
std::string ValueText(ValueKind kind, float value) {
  return FloatText(value) + (kind == ValueKind::Percent ? "%" : "");
}

// The way by the float's sign, so "-0/s" shows as it reads back.
std::string RateText(ValueKind kind, float perSecond) {
  return (std::signbit(perSecond) ? "-" : "+") + ValueText(kind, std::fabs(perSecond)) + "/s";
}

std::string KeyText(int key) {
  char text[8];
  std::snprintf(text, sizeof(text), "0x%02X", key);
  return text;
}

// Reads one line's words left to right; the first mismatch becomes the error.
class LineReader {
 public:
  // The words and the file name are views, so their text must outlive the reader. The error holds
  // copies and may outlive both.
  LineReader(std::vector<std::string_view> words, std::string_view file, int line)
      : words_(std::move(words)), file_(file), line_(line) {}

  bool AtEnd() const { return next_ >= words_.size(); }
  std::string_view Peek() const { return AtEnd() ? std::string_view() : words_[next_]; }
  // The word `ahead` words after the next one, lowered; "" past the end.
  std::string PeekLowerAt(std::size_t ahead) const {
    // Looks ahead without taking anything, so WordsMatched can try several values on the same
    // words.
    return next_ + ahead < words_.size() ? Lower(words_[next_ + ahead]) : std::string();
  }
  std::string PeekLower() const { return Lower(Peek()); }
  std::string_view Take() { return AtEnd() ? std::string_view() : words_[next_++]; }

  // Records the error at the current word and answers nothing.
  template <class T = bool>
  std::optional<T> Fail(std::string_view expected) {
    // The word found is the next one not yet taken, so a caller that wants to name a bad word has
    // to fail before taking it. The empty answer lets it return the result of Fail directly.
    if (!error_)
      error_ = ScenarioError{std::string(file_), line_, std::string(expected), std::string(Peek())};
    return std::nullopt;
  }

  template <class Read>
  auto Expect(Read read, std::string_view expected) -> decltype(read(std::string_view())) {
    // At the end of the line `read` gets an empty word and must refuse it. The word is taken only
    // when it was read, so on a failure the error still names it.
    auto value = read(Peek());
    if (!value) return Fail<typename decltype(value)::value_type>(expected);
    Take();
    return value;
  }

  // Answers true for the first word and false for the second; an empty optional means neither.
  // Callers therefore test the optional before its value. Given the same word twice, it simply
  // demands that word.
  std::optional<bool> ExpectWord(std::string_view first, std::string_view second, std::string_view expected) {
    const std::string word = PeekLower();
    if (word == first || word == second) {
      Take();
      return word == first;
    }
    return Fail(expected);
  }

  bool ExpectEnd() {
    // Called by ParseScenario after a line's command, so leftover words are an error instead of
    // being dropped: "wait 2s 3s" fails and names "3s".
    if (AtEnd()) return true;
    Fail("the end of the line (a \"#\" starts a comment)");
    return false;
  }

  // `before` says what the time is for and stands in front of the reason ReadTimeWord gave, such
  // as "how long the key is held: " and then the reason.
  std::optional<std::int64_t> ExpectTime(std::string_view before = {}) {
    const TimeRead read = ReadTimeWord(Peek());
    if (!read.ns) return Fail<std::int64_t>(std::string(before) + std::string(read.expected));
    Take();
    return read.ns;
  }

  const std::optional<ScenarioError>& Error() const { return error_; }

 private:
  std::vector<std::string_view> words_;
  std::size_t next_ = 0;
  std::string_view file_;
  int line_;
  std::optional<ScenarioError> error_;
};

struct Command {
  // What happened, worded for display. It is built from the value read, so a key written as "2d"
  // shows as 0x2D.
  std::string text;
  Action action;
  std::optional<std::int64_t> pressTime;  // key press K [T]: the release follows after this
};

// After a number's word(s): [N] [to M over T | RATE], N and M of its kind.
// `name` starts the text.
bool ReadNumberMotion(LineReader& reader, Command& command, const std::string& name, ValueKind kind) {
  // Three shapes come through here. "30" sets a value, "30 to 80 over 2s" sets 30 and ramps to 80,
  // and "30 -2/s" sets 30 and lets it fall. Without the first number, as in "to 80 over 2s", the
  // change starts from the value at that time.
  Action& action = command.action;
  const auto read = kind == ValueKind::Percent ? ReadPercent : ReadGameNumber;
  const std::string_view expected = kind == ValueKind::Percent ? PercentExpected : NumberExpected;
  command.text = name;
  const std::string next = reader.PeekLower();
  // Asked before a number is read, because "0.5/s" also starts with one; ReadNumber would refuse
  // the whole word.
  action.fromCurrent = next == "to" || LooksLikeRate(next);
  if (!action.fromCurrent) {
    const std::optional<float> number = reader.Expect(read, expected);
    if (!number) return false;
    action.number = *number;
    command.text += " " + ValueText(kind, action.number);
  }
  if (reader.PeekLower() == "to") {
    reader.Take();
    const std::optional<float> target = reader.Expect(read, expected);
    if (!target) return false;
    if (!reader.ExpectWord("over", "over", "\"over\" and how long the change takes")) return false;
    // Read ahead of ExpectTime only to refuse a length of 0, which is a valid time elsewhere. An
    // unreadable word is left to ExpectTime for its own message. Once that has passed, `over`
    // holds a value, since both read the same word.
    const std::optional<std::int64_t> over = ReadTimeWord(reader.Peek()).ns;
    if (over && *over <= 0) {
      reader.Fail("a change that takes longer than 0ms");
      return false;
    }
    if (!reader.ExpectTime("how long the change takes: ")) return false;
    action.motion = NumberMotion::Ramp;
    action.target = *target;
    action.over = *over;
    command.text += " to " + ValueText(kind, action.target) + " over " + FormatTime(action.over);
  } else if (LooksLikeRate(reader.Peek())) {
    // A slash is enough to get here, so "5/x" is told what a rate looks like instead of being
    // called a leftover word.
    const std::optional<float> rate = reader.Expect(ReadRate, RateExpected);
    if (!rate) return false;
    action.motion = NumberMotion::Rate;
    action.perSecond = *rate;
    command.text += " " + RateText(kind, action.perSecond);
  }
  return true;
}

// How many words of `word` (a value's, "vehicle boost") the line holds next; 0: not all.
std::size_t WordsMatched(const LineReader& reader, std::string_view word) {
  // Compares the value's words one after the other: "vehicle boost" matches 2 words of "vehicle
  // boost 50" and none of "vehicle 50". Past the end of the line the reader answers "", which
  // equals no word.
  std::size_t words = 0;
  while (!word.empty()) {
    const std::size_t blank = word.find(' ');
    if (reader.PeekLowerAt(words) != word.substr(0, blank)) return 0;
    ++words;
    word = blank == std::string_view::npos ? std::string_view() : word.substr(blank + 1);
  }
  return words;
}

// A value of the game the line sets: the one whose words it holds, the most of them.
const GameValueInfo* ValueNamed(const LineReader& reader, std::size_t& words) {
  const GameValueInfo* named = nullptr;
  words = 0;
  for (const GameValueInfo& value : GameValues) {
    // The longest match wins, so a value called by one word cannot take a line meant for another
    // that adds a second word to it. The order of GameValues decides only between equal lengths,
    // where the first stays.
    const std::size_t matched = WordsMatched(reader, value.word);
    if (matched > words) {
      named = &value;
      words = matched;
    }
  }
  return named;
}

// After a value's words: on or off for a flag, a number of its kind (or its
// none word) for the others.
std::optional<Command> ReadValue(LineReader& reader, const GameValueInfo& value, std::size_t words) {
  Command command;
  Action& action = command.action;
  // ValueNamed only looked ahead; the value's own words are taken here, so the reader stands at
  // what follows them.
  for (std::size_t word = 0; word < words; ++word) reader.Take();
  action.kind = ActionKind::SetValue;
  action.value = value.value;
  const std::string name = value.word;
  if (value.kind == ValueKind::Flag) {
    const std::optional<bool> on = reader.ExpectWord(
        value.onWord, value.offWord,
        "\"" + std::string(value.onWord) + "\" or \"" + value.offWord + "\" after \"" + name + "\"");
    if (!on) return std::nullopt;
    action.on = *on;
    // A flag is stored both ways, as `on` and as 1 or 0 in `number`.
    action.number = *on ? 1.0f : 0.0f;
    command.text = name + " " + (*on ? value.onWord : value.offWord);
    return command;
  }
  // The none word is tried before the numbers, as ReadNumberMotion knows nothing of it. `number`
  // keeps its default then, and noValue tells the two apart.
  if (value.noneWord != nullptr && reader.PeekLower() == value.noneWord) {
    reader.Take();
    action.noValue = true;
    command.text = name + " " + value.noneWord;
    return command;
  }
  if (value.noneWord != nullptr) {
    // The number or the word for none, named together when neither is there.
    const std::string next = reader.PeekLower();
    // A trial read that takes no word. It lets the error offer both choices; whatever could start
    // a number, a ramp or a rate is left for ReadNumberMotion to read properly.
    const bool number = value.kind == ValueKind::Percent ? ReadPercent(reader.Peek()).has_value()
                                                         : ReadGameNumber(reader.Peek()).has_value();
    if (next != "to" && !LooksLikeRate(next) && !number)
      return reader.Fail<Command>(
          std::string(value.kind == ValueKind::Percent ? PercentExpected : NumberExpected) + " or \"" +
          value.noneWord + "\"");
  }
  if (!ReadNumberMotion(reader, command, name, value.kind)) return std::nullopt;
  return command;
}

// "a command (gunstate, sneaking, ..., seed)": the values' first words in
// their order, then the others.
std::string CommandsExpected() {
  std::string list;
  for (const GameValueInfo& value : GameValues) {
    const std::string_view word =
        std::string_view(value.word).substr(0, std::string_view(value.word).find(' '));
    // A first word shared by several values is listed once. The comma is part of the search so
    // that a word is not taken as listed because a longer one starts with it, as "gun" would be by
    // "gunstate,".
    if (list.find(std::string(word) + ",") == std::string::npos) list += std::string(word) + ", ";
  }
  return "a command (" + list + std::string(OtherCommands) + ")";
}

// The game's spelling of a menu named in any letter case, as the game finds it.
const std::string* GameMenuName(std::string_view name) {
  // The answer points into MenuNameTable itself, so it stays valid after the call; nullptr means
  // the game has no such menu.
  for (const auto& [known, index] : MenuNameTable)
    if (SameMenuName(known, name)) return &known;
  return nullptr;
}

std::optional<Command> ReadCommand(LineReader& reader) {
  const std::string word = Lower(reader.Peek());
  Command command;
  Action& action = command.action;
  // Finishes a command that ends in on or off. It returns a copy of `command`, so the caller has
  // to set the action's kind and its object or element before calling it.
  auto onOff = [&](const std::string& name) -> std::optional<Command> {
    const std::string expected = std::string("\"on\" or \"off\" after \"") + std::string(name) + "\"";
    const std::optional<bool> on = reader.ExpectWord("on", "off", expected);
    if (!on) return std::nullopt;
    action.on = *on;
    command.text = std::string(name) + (*on ? " on" : " off");
    return command;
  };

  // Values are tried first, so the commands below see only lines that do not begin with a value's
  // words.
  std::size_t words = 0;
  if (const GameValueInfo* value = ValueNamed(reader, words)) return ReadValue(reader, *value, words);
  if (word == "menu") {
    reader.Take();
    const std::string how = reader.PeekLower();
    if (how != "open" && how != "close" && how != "flash")
      return reader.Fail<Command>("\"open\", \"close\" or \"flash\" after \"menu\"");
    reader.Take();
    const std::string_view written = reader.Peek();
    // Checked before the table is searched: a word that cannot be a menu name gets an example, and
    // only a plausible one gets a suggestion.
    if (!IsMenuName(written)) return reader.Fail<Command>(MenuExpected);
    const std::string* known = GameMenuName(written);
    if (known == nullptr) {
      // The name meant: the menu of this name with "Menu" after it, or the closest one.
      std::vector<std::string_view> names;
      for (const auto& [name, index] : MenuNameTable) names.emplace_back(name);
      const std::string* withMenu = GameMenuName(std::string(written) + "Menu");
      const std::optional<std::string> closest =
          withMenu != nullptr ? std::optional<std::string>(*withMenu) : Check::ClosestName(written, names);
      return reader.Fail<Command>(
          "one of the game's menu names" +
          (closest ? " (did you mean \"" + *closest + "\"?)" : std::string(" (e.g. InventoryMenu)")));
    }
    reader.Take();
    // From here on the table's spelling is used, so the event and its text carry the game's own
    // letter case however the scenario wrote it.
    const std::string& name = *known;
    action.kind = how == "open"    ? ActionKind::OpenMenu
                  : how == "close" ? ActionKind::CloseMenu
                                   : ActionKind::FlashMenu;
    action.menu = std::string(name);
    command.text = std::string(name) + (how == "open"    ? " opens"
                                        : how == "close" ? " closes"
                                                         : " opens and closes within a frame");
    return command;
  }
  if (word == "key") {
    reader.Take();
    const std::string how = reader.PeekLower();
    if (how != "down" && how != "up" && how != "press")
      return reader.Fail<Command>("\"down\", \"up\" or \"press\" after \"key\"");
    reader.Take();
    const std::optional<int> key = reader.Expect(ReadKey, KeyExpected);
    if (!key) return std::nullopt;
    action.key = *key;
    // A press is stored as a key going down. Its release is not part of this command:
    // ParseScenario adds it as a second event after pressTime.
    action.kind = how == "up" ? ActionKind::KeyUp : ActionKind::KeyDown;
    command.text = "key " + KeyText(*key) + (how == "up" ? " up" : " down");
    if (how == "press") {
      // Holds unless the line goes on. Whatever follows the key must then be a time, so a stray
      // word is an error about the time.
      command.pressTime = DefaultPressTime;
      if (!reader.AtEnd()) {
        const std::optional<std::int64_t> held = ReadTimeWord(reader.Peek()).ns;
        // Named with the word found: "0.0000004ms" reads, but as no time at all.
        if (held && *held <= 0) return reader.Fail<Command>("a press that lasts longer than 0ms");
        if (!reader.ExpectTime("how long the key is held: ")) return std::nullopt;
        command.pressTime = held;
      }
    }
    return command;
  }
  // Both words give the same action; only the text tells them apart.
  if (word == "save" || word == "load") {
    reader.Take();
    action.kind = ActionKind::SaveLoad;
    command.text = word == "save" ? "game saved" : "game loaded";
    return command;
  }
  if (word == "reset") {
    reader.Take();
    action.kind = ActionKind::GameReset;
    command.text = "game reset";
    return command;
  }
  if (word == "form") {
    reader.Take();
    const std::string name = reader.PeekLower();
    const auto object =
        std::find_if(Objects.begin(), Objects.end(), [&](const auto& entry) { return entry.first == name; });
    if (object == Objects.end())
      return reader.Fail<Command>(
          "a game object (override, readiness, health, oxygen, boostpack, activation, hudwatch, presence)");
    reader.Take();
    // "present" is the first word, so it answers true, although the message names "missing" first.
    const std::optional<bool> present =
        reader.ExpectWord("present", "missing", "\"missing\" or \"present\" after the game object");
    if (!present) return std::nullopt;
    action.kind = ActionKind::SetFormPresent;
    action.object = object->second;
    action.on = *present;
    command.text = "form " + std::string(object->first) + (*present ? " present" : " missing");
    return command;
  }
  if (word == "condition") {
    reader.Take();
    const std::string name = reader.PeekLower();
    const auto element = std::find_if(ConditionElements.begin(), ConditionElements.end(),
                                      [&](std::string_view entry) { return Lower(entry) == name; });
    if (element == ConditionElements.end())
      return reader.Fail<Command>("an element with a condition form (" +
                                  std::string(ConditionElements.front()) + " to " +
                                  std::string(ConditionElements.back()) + ")");
    reader.Take();
    action.kind = ActionKind::SetCondition;
    // The position in the table serves as the element's number and is what ConditionElementName
    // turns back into a name. It must be set before onOff copies the command.
    action.element = static_cast<int>(element - ConditionElements.begin());
    return onOff("condition " + std::string(*element));
  }
  if (word == "hud") {
    reader.Take();
    const std::string what = reader.PeekLower();
    // Handled apart from the flags because it takes an element and a number instead of on or off.
    if (what == "alpha") {
      reader.Take();
      const std::string name = reader.PeekLower();
      // Searches the whole of HudElements, not only the elements with a condition form, so the
      // index can lie beyond ConditionElements.
      const auto element =
          std::find_if(std::begin(HudElements), std::end(HudElements),
                       [&](const HudElementInfo& entry) { return Lower(entry.name) == name; });
      if (element == std::end(HudElements))
        return reader.Fail<Command>("an element (" + std::string(HudElements[0].name) + " to " +
                                    std::string(HudElements[HudElementCount - 1].name) + ")");
      reader.Take();
      const std::optional<float> alpha =
          reader.Expect(ReadAlpha, "an alpha the game's number holds (e.g. 0.5, -1, nan or inf)");
      if (!alpha) return std::nullopt;
      action.kind = ActionKind::SetAlpha;
      action.element = static_cast<int>(element - std::begin(HudElements));
      action.number = *alpha;
      command.text = "the game sets " + std::string(element->name) + "'s alpha to " + FloatText(*alpha);
      return command;
    }
    const auto flag = std::find_if(HudFlags.begin(), HudFlags.end(),
                                   [&](const auto& entry) { return entry.first == what; });
    if (flag == HudFlags.end())
      return reader.Fail<Command>("\"blocked\", \"suspended\", \"ready\" or \"alpha\" after \"hud\"");
    reader.Take();
    action.kind = ActionKind::SetHudFlag;
    action.hudFlag = flag->second;
    return onOff("hud " + std::string(flag->first));
  }
  if (word == "edit") {
    reader.Take();
    const std::string file = reader.PeekLower();
    const auto named = std::find_if(IniFiles.begin(), IniFiles.end(),
                                    [&](std::string_view base) { return Lower(base) + ".ini" == file; });
    if (named == IniFiles.end())
      return reader.Fail<Command>("Orlendi.ini or OrlendiCustom.ini after \"edit\"");
    reader.Take();
    const std::string_view section = reader.Peek();
    // Needs at least one character between the brackets and no further bracket inside, so "[]" and
    // "[a]b]" are refused. As the line is split at blanks, a section name with a blank in it is
    // refused too.
    if (section.size() < 3 || section.front() != '[' || section.back() != ']' ||
        section.find_first_of("[]", 1) != section.size() - 1)
      return reader.Fail<Command>("a section in brackets, such as [TopCenterGroup]");
    reader.Take();
    // The first "=" divides key from value, so "a=b=c" sets a to "b=c", and "a=" sets an empty
    // value. The key must touch the sign. The position stays right below because the words that
    // follow are only appended.
    const std::size_t equals = reader.Peek().find('=');
    if (equals == std::string_view::npos || equals == 0)
      return reader.Fail<Command>("KEY=VALUE, the key and the value it gets (e.g. bShowAlways=1)");
    // The value is the rest of the line, its words one blank apart.
    std::string setting(reader.Take());
    while (!reader.AtEnd()) setting.append(" ").append(reader.Take());
    action.kind = ActionKind::EditIni;
    // Stored without ".ini" and in the spelling of IniFiles, whatever case the scenario used.
    action.iniFile = std::string(*named);
    action.iniSection = std::string(section.substr(1, section.size() - 2));
    action.iniKey = setting.substr(0, equals);
    action.iniValue = setting.substr(equals + 1);
    command.text = action.iniFile + ".ini saved: " + std::string(section) + " " + setting;
    return command;
  }
  // No known word starts the line, and nothing has been taken, so the error names that first word.
  return reader.Fail<Command>(CommandsExpected());
}

// "frames 16ms", "frames 8ms to 50ms".
std::optional<std::int64_t> ReadFrameLength(LineReader& reader) {
  // Both limits are allowed themselves. A length out of range gets the same message as a word that
  // is no time, since that message gives the range.
  const std::optional<std::int64_t> length = ReadTimeWord(reader.Peek()).ns;
  if (!length || *length < NsPerMs || *length > LongestFrame) return reader.Fail<std::int64_t>(FrameExpected);
  reader.Take();
  return length;
}

}  // namespace

std::string ScenarioError::Message() const {
  // Gives, for example, play.txt:3: expected "on" or "off" after "hud ready", found "yes". An
  // empty `found` means the line ended too early.
  std::string text = file + ":" + std::to_string(line) + ": expected " + expected + ", found ";
  text += found.empty() ? std::string("nothing") : "\"" + found + "\"";
  return text;
}

std::string FormatTime(std::int64_t ns) {
  char text[32];
  // Cuts off what is below a millisecond, so 12.5 s shows as "12.500s". The sign comes from `ns`,
  // because a time just below zero has 0 whole milliseconds and would lose it.
  const std::int64_t ms = ns / NsPerMs;
  std::snprintf(text, sizeof(text), "%s%lld.%03llds", ns < 0 ? "-" : "", std::llabs(ms) / 1000LL,
                std::llabs(ms) % 1000LL);
  return text;
}

std::string_view ObjectWord(GameObject object) {
  // A value that is not in the table answers "?", so callers need no test of their own.
  for (const auto& [name, entry] : Objects)
    if (entry == object) return name;
  return "?";
}

std::string_view ConditionElementName(int element) {
  // The element is a plain int, so it is checked at both ends before it is used as an index.
  return element >= 0 && element < static_cast<int>(ConditionElements.size()) ? ConditionElements[element]
                                                                              : "?";
}

std::string_view HudFlagWord(HudFlag flag) {
  for (const auto& [name, entry] : HudFlags)
    if (entry == flag) return name;
  return "?";
}

std::string DecodeScenarioText(std::string_view bytes) {
  // The mark is removed because it would otherwise stick to the first word and make it unknown.
  // Bytes without a mark are returned unchanged, and substr copes with a text shorter than the
  // mark.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  const bool little = bytes.substr(0, 2) == "\xFF\xFE";
  const bool big = bytes.substr(0, 2) == "\xFE\xFF";
  if (!little && !big) return std::string(bytes);
  // UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
  std::string text;
  // Joins two bytes in the order the mark gave: after FF FE, the bytes 41 00 are U+0041. It does
  // not check the range, so the caller makes sure that `at` + 1 is inside the text.
  auto unit = [&](std::size_t at) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(bytes[at]);
    const auto b = static_cast<unsigned char>(bytes[at + 1]);
    return little ? (b << 8) | a : (a << 8) | b;
  };
  auto put = [&](std::uint32_t c) {
    // Writes one to four bytes by the size of the code point: U+20AC takes the third case and
    // becomes E2 82 AC.
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (c >> 18));
      text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  // Starts behind the mark; an odd byte at the end is no whole unit and is left out.
  for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
    std::uint32_t c = unit(at);
    if (c >= 0xD800 && c < 0xDC00 && at + 3 < bytes.size() && unit(at + 2) >= 0xDC00 &&
        unit(at + 2) < 0xE000) {
      // Joins a surrogate pair: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The
      // second unit is used up here, hence the extra step of two.
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
      at += 2;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    put(c);
  }
  return text;
}

ParseResult ParseScenario(std::string_view bytes, std::string_view fileName) {
  // The lines and words below are views into this string, so it has to live until the function
  // returns.
  const std::string decoded = DecodeScenarioText(bytes);
  const std::string_view text = decoded;
  ParseResult result;
  Scenario& scenario = result.scenario;
  scenario.file = std::string(fileName);
  // The time the lines so far have reached. "wait" adds to it and "at" moves it on; a command
  // leaves it alone, so commands on successive lines happen at the same moment.
  std::int64_t now = 0;
  // For these four, 0 means not given yet; otherwise it is the line that gave it, which the
  // message about a second one names.
  int answerLine = 0;
  int framesLine = 0;
  int orderLine = 0;
  int seedLine = 0;
  int lineNumber = 0;
  std::size_t at = 0;
  // With `<=` an empty text still gets its one line. After the last line, `at` is one past the
  // size, which ends the loop.
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    // The sign starts a comment even in the middle of a word, so a value in an "edit" line cannot
    // contain it.
    if (const std::size_t comment = line.find('#'); comment != std::string_view::npos)
      line = line.substr(0, comment);

    LineReader reader(SplitWords(line), fileName, lineNumber);
    // To be called only once the reader holds an error, since a result without one would pass as
    // an empty scenario. It throws away the events read so far, so no half-read scenario gets out.
    auto fail = [&]() {
      result.error = reader.Error();
      result.scenario = Scenario{std::string(fileName), {}, std::nullopt, 0, {}};
      return result;
    };
    if (reader.AtEnd()) continue;

    const std::string first = reader.PeekLower();
    if (first == "wait") {
      reader.Take();
      const std::optional<std::int64_t> pause = reader.ExpectTime();
      if (!pause) return fail();
      if (now + *pause > LongestScenario) {
        reader.Fail(TimeTooLong);
        return fail();
      }
      if (!reader.ExpectEnd()) return fail();
      now += *pause;
      // Takes the larger one because a held key or a ramp from an earlier line may already reach
      // beyond `now`.
      scenario.end = std::max(scenario.end, now);
      continue;
    }
    if (first == "answer") {
      reader.Take();
      if (answerLine != 0) {
        reader.Fail("the end of the line: the answer is given once, on line " + std::to_string(answerLine));
        return fail();
      }
      const std::optional<bool> yes = reader.ExpectWord("yes", "no", "\"yes\" or \"no\" after \"answer\"");
      if (!yes || !reader.ExpectEnd()) return fail();
      scenario.answer = *yes ? BoxAnswer::Yes : BoxAnswer::No;
      answerLine = lineNumber;
      continue;
    }
    // Given once each, like the answer: they shape the whole play.
    auto once = [&](int& seen, const char* what) {
      // Takes the command's word and notes its line. On a repeat it records the error and answers
      // false, and the caller then returns fail().
      reader.Take();
      if (seen != 0) {
        reader.Fail(std::string("the end of the line: the ") + what + " is given once, on line " +
                    std::to_string(seen));
        return false;
      }
      seen = lineNumber;
      return true;
    };
    if (first == "frames") {
      if (!once(framesLine, "frames' length")) return fail();
      const std::optional<std::int64_t> shortest = ReadFrameLength(reader);
      if (!shortest) return fail();
      // One length alone makes both limits equal; "frames 8ms to 50ms" gives a range from 8 to 50
      // ms.
      std::int64_t longest = *shortest;
      if (reader.PeekLower() == "to") {
        reader.Take();
        const std::optional<std::int64_t> upTo = ReadFrameLength(reader);
        if (!upTo) return fail();
        if (*upTo < *shortest) {
          // The reader has already taken the second length, so it could no longer name it. A fresh
          // one skips "frames", the first length and "to", and stands at the word to blame.
          LineReader again(SplitWords(line), fileName, lineNumber);
          for (int word = 0; word < 3; ++word) again.Take();
          again.Fail("a length at or above the first one");
          result.error = again.Error();
          result.scenario = Scenario{std::string(fileName), {}, std::nullopt, 0, {}};
          return result;
        }
        longest = *upTo;
      }
      if (!reader.ExpectEnd()) return fail();
      scenario.cadence.shortestFrame = *shortest;
      scenario.cadence.longestFrame = longest;
      continue;
    }
    if (first == "order") {
      if (!once(orderLine, "order")) return fail();
      const std::string how = reader.PeekLower();
      const std::string expected = "\"tracking first\", \"update first\" or \"mixed\" after \"order\"";
      // "mixed" stands alone, while "tracking" and "update" need "first" after them.
      if (how == "mixed") {
        reader.Take();
        scenario.cadence.order = FrameOrder::Mixed;
      } else if (how == "tracking" || how == "update") {
        reader.Take();
        if (reader.PeekLower() != "first") {
          reader.Fail(expected);
          return fail();
        }
        reader.Take();
        scenario.cadence.order = how == "tracking" ? FrameOrder::TrackingFirst : FrameOrder::UpdateFirst;
      } else {
        reader.Fail(expected);
        return fail();
      }
      if (!reader.ExpectEnd()) return fail();
      continue;
    }
    if (first == "seed") {
      if (!once(seedLine, "seed")) return fail();
      const std::string_view word = reader.Peek();
      std::uint64_t seed = 0;
      // Reading into an unsigned type refuses a minus, and a number above 64 bits comes back as an
      // error instead of wrapping round. "0x10" stops at the x and is refused as well.
      const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), seed);
      if (word.empty() || error != std::errc() || end != word.data() + word.size()) {
        reader.Fail("a seed: a whole number from 0 to 18446744073709551615");
        return fail();
      }
      reader.Take();
      if (!reader.ExpectEnd()) return fail();
      scenario.cadence.seed = seed;
      continue;
    }
    if (first == "at") {
      reader.Take();
      const std::optional<std::int64_t> time = reader.ExpectTime();
      if (!time) return fail();
      // Time in a scenario only moves forward; the same time again is allowed.
      if (*time < now) {
        // Point back at the time word itself.
        LineReader again(SplitWords(line), fileName, lineNumber);
        again.Take();
        again.Fail("a time at or after " + FormatTime(now) + ", the time the lines above reach");
        result.error = again.Error();
        result.scenario = Scenario{std::string(fileName), {}, std::nullopt, 0, {}};
        return result;
      }
      now = *time;
      scenario.end = std::max(scenario.end, now);
      // "at 2s" alone just moves the clock. With more words on the line, the same reader goes on
      // to the command; waits and play settings are not read there, they have to start a line.
      if (reader.AtEnd()) continue;
    }

    std::optional<Command> command = ReadCommand(reader);
    if (!command || !reader.ExpectEnd()) return fail();
    // A ramp or a held key does not hold up the lines after it: they keep the same `now` and run
    // alongside.
    scenario.events.push_back({now, lineNumber, command->text, command->action});
    if (command->action.motion == NumberMotion::Ramp) {
      // The play lasts until the change has arrived.
      if (now + command->action.over > LongestScenario) {
        // The line's words are used up by now, so a fresh reader is needed for the error to name
        // one; it stands at the first.
        LineReader again(SplitWords(line), fileName, lineNumber);
        again.Fail(TimeTooLong);
        result.error = again.Error();
        result.scenario = Scenario{std::string(fileName), {}, std::nullopt, 0, {}};
        return result;
      }
      scenario.end = std::max(scenario.end, now + command->action.over);
    }
    if (command->pressTime) {
      // A press of 2s at 1 s goes down at 1 s and comes up at 3 s, with `now` still at 1 s.
      const std::int64_t release = now + *command->pressTime;
      if (release > LongestScenario) {
        LineReader again(SplitWords(line), fileName, lineNumber);
        again.Fail(TimeTooLong);
        result.error = again.Error();
        result.scenario = Scenario{std::string(fileName), {}, std::nullopt, 0, {}};
        return result;
      }
      // A copy of the press with only its kind changed, so the release is sure to name the same
      // key.
      Action up = command->action;
      up.kind = ActionKind::KeyUp;
      scenario.events.push_back({release, lineNumber, "key " + KeyText(up.key) + " up", up});
      scenario.end = std::max(scenario.end, release);
    }
  }
  // Releases were added ahead of lines that come earlier in time, so the list needs sorting. It
  // has to be a stable sort: events of the same moment keep the order in which they were added,
  // which a scenario relies on when several commands share a time.
  std::stable_sort(scenario.events.begin(), scenario.events.end(),
                   [](const ScenarioEvent& a, const ScenarioEvent& b) { return a.time < b.time; });
  return result;
}

}  // namespace Orlendi::Play
