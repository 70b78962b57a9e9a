// The desk player's timeline against the plugin's own judging, pass by pass:
// after every pass of the plugin's rules (judged again with its own code from
// the game's answers), each element's line in force until the next pass says
// what that pass found: the rules that hold, a linger, or no rule, and which
// way the element goes; never a line left over from before.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scenario_player.h"
#include "timeline.h"

namespace Orlendi::Play {

// The element's line in force at `time`: its last change at or before it.
inline const AlphaChange* LineAt(const ElementLane& lane, std::int64_t time) {
  const AlphaChange* found = nullptr;
  for (const AlphaChange& change : lane.changes)
    if (change.time <= time) found = &change;
  return found;
}

// A line's words with each reveal's numbers left out: a reveal names the
// change that revealed it, and a later change that keeps it revealed is the
// same rule holding ("health changed: 80% \u2192 72%" is "health changed").
inline std::string RulesNamed(const std::string& words) {
  std::string named;
  std::size_t at = 0;
  for (;;) {
    const std::size_t reveal = words.find(" changed: ", at);
    if (reveal == std::string::npos) return named + words.substr(at);
    named += words.substr(at, reveal - at) + " changed";
    const std::size_t next = words.find(", ", reveal);
    if (next == std::string::npos) return named;
    at = next;
  }
}

struct MisstatedLine {
  enum class Kind { NoLine, NoCause, Rules, Linger, Way };
  std::int64_t time = 0;  // the pass's
  int element = 0;
  Kind kind = Kind::Rules;
  bool shown = false;  // the pass decided the element shown
  std::string text;
};

// Every line that misstates the pass before it (needs PlayOptions::keepPasses).
// `broughtByNoPass` names a line that came between two passes from elsewhere
// (a hide at once, a write of the game's own): the line before it is judged.
inline std::vector<MisstatedLine> LinesThatMisstateTheirPass(
    const PlayResult& result, const std::function<bool(int, const AlphaChange&)>& broughtByNoPass = {}) {
  std::vector<MisstatedLine> found;
  const std::vector<DecidedPass>& passes = result.passes;
  for (std::size_t at = 0; at < passes.size(); ++at) {
    const DecidedPass& pass = passes[at];
    if (!pass.rulesRead || !pass.stored) continue;
    std::size_t next = at + 1;
    while (next < passes.size() && !passes[next].stored) ++next;
    const std::int64_t before = next < passes.size() ? passes[next].time - 1 : result.timeline.end;
    for (int element = 0; element < ElementCount; ++element) {
      const bool shown = pass.decisions[element] == VisibilityState::Show;
      const auto add = [&](MisstatedLine::Kind kind, std::string text) {
        found.push_back({pass.time, element, kind, shown, std::move(text)});
      };
      const ElementLane& lane = result.timeline.lanes[element];
      const AlphaChange* line = LineAt(lane, before);
      // A write of this pass's set in the very frame the next set was decided in (a hide at once,
      // come after the update) is this pass's, once the writes no pass brings can be told apart.
      if (broughtByNoPass && next < passes.size())
        for (const AlphaChange& change : lane.changes)
          if (change.time == passes[next].time && change.kind != ChangeKind::Still &&
              change.kind != ChangeKind::Linger && !broughtByNoPass(element, change))
            line = &change;
      while (line != nullptr && line->time > pass.time && broughtByNoPass && broughtByNoPass(element, *line))
        line = LineAt(lane, line->time - 1);
      if (line == nullptr) {
        add(MisstatedLine::Kind::NoLine, "no line");
        continue;
      }
      if (line->cause.empty()) add(MisstatedLine::Kind::NoCause, "a line without its cause");
      std::string expected = pass.rules[element].empty() ? "no rule" : pass.rules[element];
      if (pass.allShown != AllShownReason::None) expected = AllShownText(pass.allShown);
      if (RulesNamed(line->state) != RulesNamed(expected))
        add(MisstatedLine::Kind::Rules,
            "the line says \"" + line->state + "\" where the pass found \"" + expected + "\"");
      // A line that writes nothing says whether it lingers; a move the linger brings (back from a
      // value the game set) is a move.
      const bool unmoved = line->kind == ChangeKind::Linger || line->kind == ChangeKind::Still;
      if (unmoved && (line->kind == ChangeKind::Linger) != (shown && pass.holding[element] == 0))
        add(MisstatedLine::Kind::Linger,
            line->kind == ChangeKind::Linger
                ? "the line says it lingers, which the pass does not"
                : "the pass keeps it shown with no rule, and the line says no linger");
      if (line->towardsShown != shown)
        add(MisstatedLine::Kind::Way, shown ? "the line takes it towards hidden where the pass shows it"
                                            : "the line takes it towards shown where the pass hides it");
    }
  }
  return found;
}

}  // namespace Orlendi::Play
