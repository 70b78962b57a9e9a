// The scenario parser on any bytes: a rejected scenario names a line the
// file has and what was expected there; an accepted one keeps its events in
// time order, within the hour, each on a line of the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scenario.h"

namespace {

[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "scenario parser: %s (line %d)\n", what, line);
  std::abort();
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
  }
  if (result.scenario.end > Orlendi::Play::LongestScenario) Fail("an end past the hour", 0);
  return 0;
}
