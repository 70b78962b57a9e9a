#include "timeline.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "scenario.h"

namespace Orlendi::Play {
namespace {

// The box's text, one indented line per line of the report.
void AppendBoxText(std::string& out, const std::string& text) {
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end == text.size() && at == end && at != 0) break;  // the report's final line feed
    out += "      | ";
    out.append(text, at, end - at);
    out += '\n';
    at = end + 1;
  }
}

// A fade's first step is written one player update (25 ms at the most
// frequent) into its time; its last lands within a frame of the time's end.
constexpr std::int64_t FirstStepNs = 25 * NsPerMs;
constexpr std::int64_t StepSlackNs = 20 * NsPerMs;

// The nearer of the two levels at or beyond `value` going up (or down), if any.
std::optional<float> LevelAhead(float value, bool up, ElementLevels levels) {
  std::optional<float> nearest;
  for (const float level : {levels.shown, levels.resting}) {
    if (up ? level < value : level > value) continue;
    if (!nearest || (up ? level < *nearest : level > *nearest)) nearest = level;
  }
  return nearest;
}

bool Writes(ChangeKind kind) { return kind == ChangeKind::Set || kind == ChangeKind::Fade; }

AlphaChange* LastMoveOf(ElementLane& lane) {
  for (auto change = lane.changes.rbegin(); change != lane.changes.rend(); ++change)
    if (Writes(change->kind)) return &*change;
  return nullptr;
}

}  // namespace

void RecordAlphas(Timeline& timeline, std::int64_t time, const std::array<float, ElementCount>& alphas,
                  const std::string& state) {
  for (int element = 0; element < ElementCount; ++element) {
    const float current = CurrentAlpha(timeline, element);
    // Compare bit for bit in spirit: a NaN never equals itself, so only record a real change.
    if (alphas[element] == current || (alphas[element] != alphas[element] && current != current)) continue;
    RecordAlpha(timeline, element, time, alphas[element], state, {});
  }
}

void RecordAlpha(Timeline& timeline, int element, std::int64_t time, float alpha, std::string state,
                 std::string cause) {
  AlphaChange change;
  change.time = time;
  change.alpha = alpha;
  change.state = std::move(state);
  change.cause = std::move(cause);
  timeline.lanes[element].changes.push_back(std::move(change));
}

const AlphaChange* LastMove(const ElementLane& lane) { return LastMoveOf(const_cast<ElementLane&>(lane)); }

float CurrentAlpha(const Timeline& timeline, int element) {
  const ElementLane& lane = timeline.lanes[element];
  const AlphaChange* last = LastMove(lane);
  return last == nullptr ? lane.initialAlpha : last->Written();
}

float AlphaAt(const ElementLane& lane, std::int64_t time) {
  float alpha = lane.initialAlpha;
  for (const AlphaChange& change : lane.changes) {
    if (change.time > time) break;
    if (!Writes(change.kind)) continue;
    alpha = change.Written();
    if (change.kind == ChangeKind::Fade && time < change.lastStep) {
      const double part =
          static_cast<double>(time - change.time) / static_cast<double>(change.lastStep - change.time);
      alpha = static_cast<float>(change.from + (change.reached - change.from) * part);
    }
  }
  return alpha;
}

float MoveTarget(float from, float written, ElementLevels levels) {
  if (!std::isfinite(from) || !std::isfinite(written) || written == from) return written;
  return LevelAhead(written, written > from, levels).value_or(written);
}

bool ExtendFade(Timeline& timeline, int element, std::int64_t time, float written, ElementLevels levels) {
  AlphaChange* fade = LastMoveOf(timeline.lanes[element]);
  if (fade == nullptr || fade->kind != ChangeKind::Fade || fade->Arrived() || !std::isfinite(written))
    return false;
  const bool up = fade->alpha > fade->from;
  if (up ? written <= fade->reached : written >= fade->reached) return false;
  float target = fade->alpha;
  if (up ? written > target : written < target) {
    const std::optional<float> ahead = LevelAhead(written, up, levels);
    if (!ahead) return false;
    target = *ahead;
  }
  if (written == target && fade->durationNs > 0 &&
      time - fade->time + FirstStepNs + StepSlackNs < fade->durationNs)
    return false;
  fade->alpha = target;
  fade->lastStep = time;
  fade->reached = written;
  return true;
}

void RecordMove(Timeline& timeline, int element, std::int64_t time, float written, float target,
                std::int64_t durationNs, std::string state, std::string cause) {
  AlphaChange change;
  change.time = time;
  change.state = std::move(state);
  change.cause = std::move(cause);
  change.alpha = written;
  if (std::isfinite(written) && written != target) {
    change.kind = ChangeKind::Fade;
    change.from = CurrentAlpha(timeline, element);
    change.alpha = target;
    change.lastStep = time;
    change.reached = written;
    change.durationNs = durationNs;
  }
  timeline.lanes[element].changes.push_back(std::move(change));
}

namespace {
// A line that moves nothing: the element stays at its level.
void RecordStill(Timeline& timeline, ChangeKind kind, int element, std::int64_t time, std::string state,
                 std::string cause) {
  AlphaChange change;
  change.kind = kind;
  change.time = time;
  change.alpha = CurrentAlpha(timeline, element);
  change.state = std::move(state);
  change.cause = std::move(cause);
  timeline.lanes[element].changes.push_back(std::move(change));
}
}  // namespace

void RecordLinger(Timeline& timeline, int element, std::int64_t time, std::string state, std::string cause) {
  RecordStill(timeline, ChangeKind::Linger, element, time, std::move(state), std::move(cause));
}

void RecordRules(Timeline& timeline, int element, std::int64_t time, std::string state, std::string cause) {
  RecordStill(timeline, ChangeKind::Rules, element, time, std::move(state), std::move(cause));
}

bool ContinueFade(Timeline& timeline, int element, std::int64_t time, float written) {
  AlphaChange* fade = LastMoveOf(timeline.lanes[element]);
  if (fade == nullptr || fade->kind != ChangeKind::Fade || fade->Arrived() || !std::isfinite(written))
    return false;
  const bool up = fade->alpha > fade->from;
  // On its way: past the last step, not past the target.
  if (up ? (written <= fade->reached || written > fade->alpha)
         : (written >= fade->reached || written < fade->alpha))
    return false;
  fade->lastStep = time;
  fade->reached = written;
  return true;
}

std::string MarkupEscape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // A control character has no place in markup text; a line feed or tab reads as a space.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t')
          out += "\xEF\xBF\xBD";  // U+FFFD
        else
          out += c;
    }
  }
  return out;
}

std::string FadeText(const AlphaChange& change) {
  std::string text = "fade " + AlphaNumber(change.from) + " to " + AlphaNumber(change.alpha);
  if (change.Arrived()) return text + ", arrived " + FormatTime(change.lastStep);
  return text + ", cut short at " + FormatTime(change.lastStep) + " at " + AlphaNumber(change.reached);
}

std::string AlphaNumber(float alpha) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.3g", static_cast<double>(alpha));
  return text;
}

std::string AlphaWord(float alpha) {
  if (alpha == 1.0f) return "shown";
  if (alpha == 0.0f) return "hidden";
  char text[32];
  std::snprintf(text, sizeof(text), "alpha %g", static_cast<double>(alpha));
  return text;
}

std::string RenderTimelineText(const Timeline& timeline) {
  std::string out;
  AppendLine(out, "Orlendi play: %s, %s to %s", timeline.title.c_str(), FormatTime(0).c_str(),
             FormatTime(timeline.end).c_str());
  if (!timeline.gameFolder.empty()) {
    std::string files;
    for (const std::string& file : timeline.iniFiles) files += (files.empty() ? "" : ", ") + file;
    AppendLine(out, "Game folder: %s (settings: %s)", timeline.gameFolder.c_str(),
               files.empty() ? "none, the built-in defaults" : files.c_str());
  }
  out += '\n';
  AppendLine(
      out,
      "HUD elements (when each was shown, hidden or began to fade, the rules that showed it then, and why "
      "it changed)");
  for (int element = 0; element < ElementCount; ++element) {
    const ElementLane& lane = timeline.lanes[element];
    AppendLine(out, "  %s", ElementNames[element]);
    AppendLine(out, "    %10s  %-7s %s", FormatTime(0).c_str(), AlphaWord(lane.initialAlpha).c_str(),
               lane.changes.empty() ? "at the start, and never changed" : "at the start");
    for (const AlphaChange& change : lane.changes) {
      const std::string cause = change.cause.empty() ? std::string() : "  (" + change.cause + ")";
      const std::string word = change.kind == ChangeKind::Linger  ? "lingers"
                               : change.kind == ChangeKind::Rules ? "rules"
                                                                  : AlphaWord(change.alpha);
      const std::string fade =
          change.kind == ChangeKind::Fade ? "  [" + FadeText(change) + "]" : std::string();
      AppendLine(out, "    %10s  %-7s %s%s%s", FormatTime(change.time).c_str(), word.c_str(),
                 change.state.c_str(), cause.c_str(), fade.c_str());
    }
  }
  out += '\n';
  AppendLine(out, "Scenario events");
  if (timeline.events.empty()) AppendLine(out, "  none");
  for (const MarkedEvent& event : timeline.events) {
    if (event.line > 0)
      AppendLine(out, "    %10s  line %-4d %s", FormatTime(event.time).c_str(), event.line,
                 event.text.c_str());
    else
      AppendLine(out, "    %10s  %-9s %s", FormatTime(event.time).c_str(), "", event.text.c_str());
  }
  out += '\n';
  AppendLine(out, "Report boxes");
  if (timeline.boxes.empty()) AppendLine(out, "  none");
  for (const ReportBox& box : timeline.boxes) {
    AppendLine(out, "    %10s  \"%s\", %s", FormatTime(box.time).c_str(), box.caption.c_str(),
               box.yesNo ? (box.answeredYes ? "asked whether to exit, answered yes"
                                            : "asked whether to exit, answered no")
                         : "closed with OK");
    AppendBoxText(out, box.text);
  }
  out += '\n';
  AppendLine(out, "UI sounds");
  if (timeline.sounds.empty()) AppendLine(out, "  none");
  for (const PlayedSound& sound : timeline.sounds) {
    const std::string why = sound.why.empty() ? std::string() : "  (" + sound.why + ")";
    AppendLine(out, "    %10s  %s%s", FormatTime(sound.time).c_str(), sound.name.c_str(), why.c_str());
  }
  if (timeline.gameEnded) {
    out += '\n';
    AppendLine(out, "The plugin ended the game at %s (exit code %u); the play stopped there.",
               FormatTime(timeline.gameEnded->time).c_str(), timeline.gameEnded->exitCode);
  }
  if (!timeline.notes.empty()) {
    out += '\n';
    for (const std::string& note : timeline.notes) AppendLine(out, "Note: %s", note.c_str());
  }
  return out;
}

}  // namespace Orlendi::Play
