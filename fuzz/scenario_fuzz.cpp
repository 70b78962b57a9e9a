// The scenario parser on any bytes: a rejected scenario names a line the
// file has and what was expected there; an accepted one keeps its events in
// time order, within the hour, each on a line of the file, each showing the
// value it acts on.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scenario.h"

namespace {

[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "scenario parser: %s (line %d)\n", what, line);
  std::abort();
}

// An event that sets a number shows the number the game's float takes, in
// its last word ("health 30%", "gunstate 0" for "gunstate 1e-300"), and that
// word reads back as exactly that float.
void CheckShownValue(const Orlendi::Play::ScenarioEvent& event) {
  using Orlendi::Play::ActionKind;
  const Orlendi::Play::Action& action = event.action;
  const bool percent = action.kind == ActionKind::SetMeter || action.kind == ActionKind::SetVehicleBoost;
  if (!percent && action.kind != ActionKind::SetGunState) return;
  if (action.kind == ActionKind::SetVehicleBoost && action.noValue) return;
  std::string_view word = std::string_view(event.text).substr(event.text.rfind(' ') + 1);
  if (percent) {
    if (word.empty() || word.back() != '%') Fail("a percentage shown without its sign", event.line);
    word.remove_suffix(1);
  }
  float shown = 0;
  const auto read = std::from_chars(word.data(), word.data() + word.size(), shown);
  if ((read.ec != std::errc() && read.ec != std::errc::result_out_of_range) ||
      read.ptr != word.data() + word.size())
    Fail("an event's value that is no number", event.line);
  // A number the float cannot hold ("1e-300") is not the one it holds.
  if (read.ec != std::errc() || std::memcmp(&shown, &action.number, sizeof shown) != 0)
    Fail("an event shows another value than the one it sets", event.line);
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
    CheckShownValue(event);
  }
  if (result.scenario.end > Orlendi::Play::LongestScenario) Fail("an end past the hour", 0);
  return 0;
}
