// The timeline as an SVG chart: one lane per element, time across, the events
// marked and listed below. Plain SVG 1.1 with no script, so any browser and the
// README can show it; the same timeline always gives the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "scenario.h"
#include "timeline.h"

namespace Orlendi::Play {
namespace {

constexpr double LabelWidth = 190;  // element names
constexpr double ChartWidth = 900;  // time across
constexpr double Right = 30;
// A double because it enters the layout sums; it is cast where the rows are counted.
constexpr double NumberRows = 4;  // event numbers close in time go to the next row up
constexpr double NumberRowHeight = 10;
// Comes to 104: 64 for the title and legend, then four rows of 10. Changing the number of rows
// moves the lanes down with it.
constexpr double Top = 64 + NumberRows * NumberRowHeight;  // title, legend and the rows of event numbers
constexpr double LaneHeight = 22;
constexpr double LaneGap = 6;
constexpr double LegendLine = 16;
constexpr const char* ShownColour = "#2e8b57";
constexpr const char* HiddenColour = "#e4e4e4";
constexpr const char* EventColour = "#1f4e9c";
constexpr const char* BoxColour = "#c0392b";
constexpr const char* SoundColour = "#8e44ad";
// Set by hand with the toggle key: the same meaning, another colour.
constexpr const char* ShownByHandColour = "#d68910";
constexpr const char* HiddenByHandColour = "#b8b8b8";
// Still shown after its rules let it go.
constexpr const char* LingerColour = "#82c99f";
// A chart taller than this is hard to open; the text timeline lists everything.
constexpr std::size_t LongestLegend = 300;

// One line of the chart, however long its text (a scenario's path may be).
void Add(std::string& out, const char* format, auto... arguments) {
  const int length = std::snprintf(nullptr, 0, format, arguments...);
  if (length <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(length) + 1);
  std::snprintf(out.data() + at, static_cast<std::size_t>(length) + 1, format, arguments...);
  out.back() = '\n';
}

// A step between time ticks from 1, 2, 5 times a power of ten, about ten ticks across.
std::int64_t TickStep(std::int64_t end) {
  // Takes the first step that divides the time at most 12 times. For 10 s, the steps 100, 200 and
  // 500 ms give 100, 50 and 20, so 1 s is chosen; for 60 s it is 5 s. No step is shorter than 100
  // ms.
  std::int64_t step = 100 * NsPerMs;
  for (;;) {
    for (std::int64_t factor : {1, 2, 5})
      if (end / (step * factor) <= 12) return step * factor;
    step *= 10;
  }
}

// One numbered mark, whatever list it came from. The label is held unescaped, and the colour
// points to one of the constants above.
struct Marker {
  std::int64_t time;
  const char* colour;
  std::string label;  // the legend's text
};

}  // namespace

std::string RenderTimelineSvg(const Timeline& timeline) {
  const std::int64_t end = std::max<std::int64_t>(timeline.end, NsPerSecond);
  auto x = [&](std::int64_t time) {
    return LabelWidth + ChartWidth * static_cast<double>(std::clamp<std::int64_t>(time, 0, end)) /
                            static_cast<double>(end);
  };

  std::vector<Marker> markers;
  for (const MarkedEvent& event : timeline.events)
    markers.push_back(
        {event.time, EventColour,
         FormatTime(event.time) + "  " + event.text + " (line " + std::to_string(event.line) + ")"});
  for (const ReportBox& box : timeline.boxes)
    markers.push_back({box.time, BoxColour,
                       FormatTime(box.time) + "  report box" +
                           (box.yesNo ? (box.answeredYes ? ", answered yes" : ", answered no") : ", OK")});
  for (const PlayedSound& sound : timeline.sounds)
    markers.push_back({sound.time, SoundColour, FormatTime(sound.time) + "  sound " + sound.name});
  if (timeline.gameEnded)
    markers.push_back({timeline.gameEnded->time, BoxColour,
                       FormatTime(timeline.gameEnded->time) + "  the plugin ended the game"});
  std::stable_sort(markers.begin(), markers.end(),
                   [](const Marker& a, const Marker& b) { return a.time < b.time; });

  const double lanesBottom = Top + ElementCount * (LaneHeight + LaneGap);
  const double axisBottom = lanesBottom + 24;
  const double legendTop = axisBottom + 24;
  const std::size_t listed = std::min(markers.size(), LongestLegend);
  const double height =
      legendTop + LegendLine * (static_cast<double>(listed) + (listed < markers.size() ? 3 : 2)) + 10;
  const double width = LabelWidth + ChartWidth + Right;

  std::string out;
  Add(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  Add(out,
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
      "font-family=\"sans-serif\" font-size=\"12\">",
      width, height, width, height);
  Add(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>");
  Add(out, "<text x=\"10\" y=\"20\" font-size=\"15\" font-weight=\"bold\">%s</text>",
      MarkupEscape("Orlendi play: " + timeline.title).c_str());
  // Two lines, so the legend fits the chart's width.
  Add(out,
      "<text x=\"10\" y=\"36\" fill=\"#555555\">the height of the green is the alpha (full: shown, a slope: "
      "a "
      "fade, a low band: a resting opacity), light green: lingering, light grey: hidden;</text>");
  Add(out,
      "<text x=\"10\" y=\"50\" fill=\"#555555\">orange and darker grey: shown and hidden by hand; numbered "
      "marks: the events listed below</text>");

  for (int element = 0; element < ElementCount; ++element) {
    const double top = Top + element * (LaneHeight + LaneGap);
    Add(out, "<text x=\"10\" y=\"%.1f\">%s</text>", top + LaneHeight * 0.7, ElementNames[element]);
    const ElementLane& lane = timeline.lanes[element];
    const double bottom = top + LaneHeight;
    auto level = [&](float alpha) {
      return bottom -
             LaneHeight * std::clamp(std::isfinite(alpha) ? static_cast<double>(alpha) : 0.0, 0.0, 1.0);
    };
    Add(out, "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\"/>", x(0), top,
        x(end) - x(0), LaneHeight, HiddenColour);
    const std::string name = ElementNames[element];
    std::int64_t from = 0;
    float alpha = lane.initialAlpha;
    bool byHand = false;
    bool lingering = false;
    ElementLevels levels = lane.initialLevels;
    bool levelsKnown = lane.levelsKnown;
    // A stretch at one level: as high as its alpha; hidden, the lane's whole height in grey.
    // By hand, the colour says which level the hand chose: a resting opacity is hidden.
    bool shownLevel = true;
    auto stretch = [&](std::int64_t to) {
      if (to <= from) return;
      const bool shown = std::isfinite(alpha) && alpha > 0.0f;
      const char* colour = byHand      ? (shownLevel ? ShownByHandColour : HiddenByHandColour)
                           : !shown    ? HiddenColour
                           : lingering ? LingerColour
                                       : ShownColour;
      const double y = shown ? level(alpha) : top;
      Add(out,
          "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\">"
          "<title>%s from %s</title></rect>",
          x(from), y, std::max(0.0, x(to) - x(from)), bottom - y, colour,
          MarkupEscape(name + " " +
                       (lingering && shown ? std::string("lingers") : LevelWord(alpha, levels, levelsKnown)) +
                       (byHand ? " by hand" : ""))
              .c_str(),
          FormatTime(from).c_str());
    };
    for (const AlphaChange& change : lane.changes) {
      stretch(change.time);
      from = change.time;
      levels = change.levels;
      levelsKnown = change.levelsKnown;
      if (change.kind == ChangeKind::Linger) {
        lingering = true;
        continue;
      }
      lingering = false;
      byHand = change.byHand;
      if (change.kind == ChangeKind::Still) continue;
      shownLevel = change.towardsShown;
      if (change.kind == ChangeKind::Fade) {
        // A ramp from the alpha before the first step to the last step.
        Add(out,
            "<polygon points=\"%.2f,%.1f %.2f,%.2f %.2f,%.2f %.2f,%.1f\" fill=\"%s\">"
            "<title>%s fades %s from %s to %s</title></polygon>",
            x(change.time), bottom, x(change.time), level(change.from), x(change.lastStep),
            level(change.reached), x(change.lastStep), bottom,
            byHand ? (shownLevel ? ShownByHandColour : HiddenByHandColour) : ShownColour,
            MarkupEscape(name + (byHand ? " by hand" : "")).c_str(),
            (AlphaNumber(change.from) + " to " + AlphaNumber(change.reached)).c_str(),
            FormatTime(change.time).c_str(), FormatTime(change.lastStep).c_str());
        from = change.lastStep;
      }
      alpha = change.Written();
    }
    stretch(end);
  }

  // The time axis.
  Add(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#333333\"/>", LabelWidth,
      lanesBottom, LabelWidth + ChartWidth, lanesBottom);
  const std::int64_t step = TickStep(end);
  for (std::int64_t tick = 0; tick <= end; tick += step) {
    Add(out, "<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"#333333\"/>", x(tick),
        lanesBottom, x(tick), lanesBottom + 5);
    char label[32];
    if (step % NsPerSecond == 0)
      std::snprintf(label, sizeof(label), "%llds", static_cast<long long>(tick / NsPerSecond));
    else
      std::snprintf(label, sizeof(label), "%.1fs", static_cast<double>(tick) / NsPerSecond);
    Add(out, "<text x=\"%.2f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>", x(tick), lanesBottom + 18,
        label);
  }

  // The marks across the lanes, numbered as in the legend. A number goes to
  // the lowest row where it clears the numbers before it.
  std::vector<double> rowEnds(static_cast<std::size_t>(NumberRows), -1e9);
  for (std::size_t index = 0; index < markers.size(); ++index) {
    const Marker& marker = markers[index];
    const double halfWidth = 3.5 * static_cast<double>(std::to_string(index + 1).size()) + 2;
    std::size_t row = 0;
    while (row < rowEnds.size() && rowEnds[row] > x(marker.time) - halfWidth) ++row;
    if (row == rowEnds.size()) row = index % rowEnds.size();
    rowEnds[row] = x(marker.time) + halfWidth;
    Add(out,
        "<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1\" "
        "stroke-dasharray=\"3,3\"/>",
        x(marker.time), Top - 4, x(marker.time), lanesBottom, marker.colour);
    Add(out, "<text x=\"%.2f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"10\" fill=\"%s\">%zu</text>",
        x(marker.time), Top - 6 - static_cast<double>(row) * NumberRowHeight, marker.colour, index + 1);
  }

  Add(out, "<text x=\"10\" y=\"%.1f\" font-weight=\"bold\">Events</text>", legendTop);
  if (markers.empty()) Add(out, "<text x=\"10\" y=\"%.1f\">none</text>", legendTop + LegendLine);
  for (std::size_t index = 0; index < listed; ++index)
    Add(out, "<text x=\"10\" y=\"%.1f\" fill=\"%s\">%zu  %s</text>",
        legendTop + LegendLine * static_cast<double>(index + 1), markers[index].colour, index + 1,
        MarkupEscape(markers[index].label).c_str());
  if (listed < markers.size())
    Add(out,
        "<text x=\"10\" y=\"%.1f\" fill=\"#555555\">%zu more, from %s to %s: the text timeline lists them "
        "all</text>",
        legendTop + LegendLine * static_cast<double>(listed + 1), markers.size() - listed,
        FormatTime(markers[listed].time).c_str(), FormatTime(markers.back().time).c_str());
  Add(out, "</svg>");
  return out;
}

}  // namespace Orlendi::Play
