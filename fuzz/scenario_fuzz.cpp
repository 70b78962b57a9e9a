// The scenario parser on any bytes: a rejected scenario names a line the
// file has and what was expected there; an accepted one keeps its events in
// time order, within the hour, each on a line of the file, each showing the
// value it acts on.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "scenario.h"

namespace {

[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "scenario parser: %s (line %d)\n", what, line);
  std::abort();
}

// A word of an event's text as the float it shows: `suffix` ("%", "%/s") cut
// off, a leading "+" allowed only where a rate shows its way.
bool ShownFloat(std::string_view word, std::string_view suffix, float* shown) {
  if (word.size() < suffix.size() || word.substr(word.size() - suffix.size()) != suffix) return false;
  word.remove_suffix(suffix.size());
  if (suffix.ends_with("/s") && !word.empty() && word.front() == '+') word.remove_prefix(1);
  const auto read = std::from_chars(word.data(), word.data() + word.size(), *shown);
  // A number the float cannot hold ("1e-300") is not the one it holds.
  return read.ec == std::errc() && read.ptr == word.data() + word.size();
}

void CheckWord(const std::vector<std::string_view>& words, std::size_t fromEnd, std::string_view suffix,
               float value, int line) {
  if (words.size() < fromEnd) Fail("an event's text without its value", line);
  float shown = 0;
  if (!ShownFloat(words[words.size() - fromEnd], suffix, &shown))
    Fail("an event's value that is no number, or without its unit", line);
  const bool same = std::isnan(value) ? std::isnan(shown) : std::memcmp(&shown, &value, sizeof shown) == 0;
  if (!same) Fail("an event shows another value than the one it sets", line);
}

// An event that sets a number shows the number the game's float takes
// ("health 30%", "gunstate 0" for "gunstate 1e-300"), and that word reads
// back as exactly that float; so do a move's target and rate, and a ramp
// ends within the play.
void CheckShownValue(const Orlendi::Play::ScenarioEvent& event, const Orlendi::Play::Scenario& scenario) {
  using Orlendi::Play::ActionKind;
  using Orlendi::Play::NumberMotion;
  const Orlendi::Play::Action& action = event.action;
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at <= event.text.size();) {
    const std::size_t space = std::min(event.text.find(' ', at), event.text.size());
    words.push_back(std::string_view(event.text).substr(at, space - at));
    at = space + 1;
  }
  if (action.kind == ActionKind::SetAlpha) return CheckWord(words, 1, "", action.number, event.line);
  if (action.kind != ActionKind::SetValue || action.noValue) return;
  const Orlendi::ValueKind kind = Orlendi::InfoOf(action.value).kind;
  if (kind == Orlendi::ValueKind::Flag) return;
  const std::string unit = kind == Orlendi::ValueKind::Percent ? "%" : "";
  const std::string rateUnit = unit + "/s";
  switch (action.motion) {
    case NumberMotion::Stays:
      return CheckWord(words, 1, unit, action.number, event.line);
    case NumberMotion::Ramp:
      CheckWord(words, 3, unit, action.target, event.line);
      if (!action.fromCurrent) CheckWord(words, 5, unit, action.number, event.line);
      if (action.over <= 0 || event.time + action.over > scenario.end)
        Fail("a ramp beyond the play", event.line);
      return;
    case NumberMotion::Rate:
      CheckWord(words, 1, rateUnit, action.perSecond, event.line);
      if (!action.fromCurrent) CheckWord(words, 2, unit, action.number, event.line);
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = Orlendi::Play::DecodeScenarioText(bytes);
  int lines = 1;
  for (const char c : text) lines += c == '\n';
  const Orlendi::Play::ParseResult result = Orlendi::Play::ParseScenario(bytes, "fuzz.scenario");
  if (result.error) {
    if (result.error->line < 1 || result.error->line > lines)
      Fail("an error on no line of the file", result.error->line);
    if (result.error->expected.empty()) Fail("an error that expects nothing", result.error->line);
    if (!result.scenario.events.empty()) Fail("events kept from a rejected scenario", result.error->line);
    if (result.error->Message().find("fuzz.scenario:" + std::to_string(result.error->line) + ": expected ") !=
        0)
      Fail("a message without file and line", result.error->line);
    return 0;
  }
  std::int64_t previous = 0;
  for (const Orlendi::Play::ScenarioEvent& event : result.scenario.events) {
    if (event.line < 1 || event.line > lines) Fail("an event on no line of the file", event.line);
    if (event.time < previous) Fail("events out of time order", event.line);
    if (event.time > Orlendi::Play::LongestScenario) Fail("an event past the hour", event.line);
    if (event.time > result.scenario.end) Fail("an event after the scenario's end", event.line);
    previous = event.time;
    CheckShownValue(event, result.scenario);
  }
  if (result.scenario.end > Orlendi::Play::LongestScenario) Fail("an end past the hour", 0);
  return 0;
}
