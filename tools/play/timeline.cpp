#include "timeline.h"

#include <cstdio>

#include "scenario.h"

namespace Orlendi::Play {
namespace {

void AppendLine(std::string& out, const char* format, auto... arguments) {
  char line[1024];
  std::snprintf(line, sizeof(line), format, arguments...);
  out += line;
  out += '\n';
}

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

}  // namespace

void RecordAlphas(Timeline& timeline, std::int64_t time, const std::array<float, ElementCount>& alphas,
                  const std::string& state) {
  for (int element = 0; element < ElementCount; ++element) {
    const float current = CurrentAlpha(timeline, element);
    // Compare bit for bit in spirit: a NaN never equals itself, so only record a real change.
    if (alphas[element] == current || (alphas[element] != alphas[element] && current != current)) continue;
    timeline.lanes[element].changes.push_back({time, alphas[element], state, {}});
  }
}

void RecordAlpha(Timeline& timeline, int element, std::int64_t time, float alpha, std::string state,
                 std::string cause) {
  timeline.lanes[element].changes.push_back({time, alpha, std::move(state), std::move(cause)});
}

float CurrentAlpha(const Timeline& timeline, int element) {
  const ElementLane& lane = timeline.lanes[element];
  return lane.changes.empty() ? lane.initialAlpha : lane.changes.back().alpha;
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
      out, "HUD elements (when each was shown or hidden, the rules that showed it then, and why it changed)");
  for (int element = 0; element < ElementCount; ++element) {
    const ElementLane& lane = timeline.lanes[element];
    AppendLine(out, "  %s", ElementNames[element]);
    AppendLine(out, "    %10s  %-7s %s", FormatTime(0).c_str(), AlphaWord(lane.initialAlpha).c_str(),
               lane.changes.empty() ? "at the start, and never changed" : "at the start");
    for (const AlphaChange& change : lane.changes) {
      const std::string cause = change.cause.empty() ? std::string() : "  (" + change.cause + ")";
      AppendLine(out, "    %10s  %-7s %s%s", FormatTime(change.time).c_str(), AlphaWord(change.alpha).c_str(),
                 change.state.c_str(), cause.c_str());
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
