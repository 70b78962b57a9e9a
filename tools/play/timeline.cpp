/*
 * Keeps a lane of alpha changes for each HUD element and turns the record into text. The recording
 * functions append to a lane or extend its last written change, and they compare against the lane
 * itself: its last Set or Fade, or the initial level. Calls have to come in time order, since
 * nothing here sorts and AlphaAt stops at the first later change. JoinFadeStep and ContinueFade
 * return false with the lane untouched when a write is no step of a fade, which leaves the caller
 * to record it. RenderTimelineText lays the result out as plain text.
 */
#include "timeline.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "scenario.h"

namespace Orlendi::Play {
namespace {

// A text in a column of `width`: padded on the right (or, `right`, on the left).
std::string Column(std::string text, std::size_t width, bool right = false) {
  // A text longer than the column is kept whole, so a long word pushes the rest of its line to the
  // right. The width counts bytes, not characters.
  if (text.size() < width) text.insert(right ? 0 : text.size(), width - text.size(), ' ');
  return text;
}

void AppendLine(std::string& out, std::string_view line) {
  out += line;
  out += '\n';
}

// The box's text, one indented line per line of the report.
void AppendBoxText(std::string& out, const std::string& text) {
  std::size_t at = 0;
  // The `<=` lets an empty text through once, which gives one empty "|" line. For "a\nb\n" the
  // passes start at 0, 2 and 4; the third finds nothing after the final line feed and stops, so
  // two lines come out.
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
// frequent) into its time; its steps come at every accepted update, which a
// slow frame or two may hold back this long.
constexpr std::int64_t FirstStepNs = 25 * NsPerMs;
constexpr std::int64_t StepGapNs = 150 * NsPerMs;

// Linger and Still lines carry a level for display but move nothing, so every search for the
// current level has to pass over them.
bool Writes(ChangeKind kind) { return kind == ChangeKind::Set || kind == ChangeKind::Fade; }

// Searches from the newest change back. The pointer leads into the lane's vector, so it must not
// be used after another change is appended; null means the element has not moved since the start.
AlphaChange* LastMoveOf(ElementLane& lane) {
  for (auto change = lane.changes.rbegin(); change != lane.changes.rend(); ++change)
    if (Writes(change->kind)) return &*change;
  return nullptr;
}

}  // namespace

// Records just the elements whose alpha differs from the lane's current level, with one shared
// state and no cause. Calling it again with the same values adds nothing.
void RecordAlphas(Timeline& timeline, std::int64_t time, const std::array<float, ElementCount>& alphas,
                  const std::string& state) {
  for (int element = 0; element < ElementCount; ++element) {
    const float current = CurrentAlpha(timeline, element);
    // Compare bit for bit in spirit: a NaN never equals itself, so only record a real change.
    if (alphas[element] == current || (alphas[element] != alphas[element] && current != current)) continue;
    RecordAlpha(timeline, element, time, alphas[element], state, {});
  }
}

// Appends without comparing, so a repeated alpha gives a second line. It leaves `kind` and `from`
// at their defaults; RecordMove is the one that fills in `from`.
void RecordAlpha(Timeline& timeline, int element, std::int64_t time, float alpha, std::string state,
                 std::string cause) {
  AlphaChange change;
  change.time = time;
  change.alpha = alpha;
  change.state = std::move(state);
  change.cause = std::move(cause);
  timeline.lanes[element].changes.push_back(std::move(change));
}

// The const_cast lets both forms share one search. LastMoveOf itself changes nothing, and the
// result is handed out as const again.
const AlphaChange* LastMove(const ElementLane& lane) { return LastMoveOf(const_cast<ElementLane&>(lane)); }

float CurrentAlpha(const Timeline& timeline, int element) {
  const ElementLane& lane = timeline.lanes[element];
  const AlphaChange* last = LastMove(lane);
  return last == nullptr ? lane.initialAlpha : last->Written();
}

// The level at any moment, with a fade taken as a straight line from its start to its last
// recorded step. A fade from 0 that began at 100 ms and reached 0.8 at 300 ms gives 0.4 at 200 ms.
float AlphaAt(const ElementLane& lane, std::int64_t time) {
  float alpha = lane.initialAlpha;
  for (const AlphaChange& change : lane.changes) {
    if (change.time > time) break;
    if (!Writes(change.kind)) continue;
    alpha = change.Written();
    // From the last step on, the written level holds. The strict comparison also keeps a fade with
    // a single step, where lastStep equals time, from dividing by zero.
    if (change.kind == ChangeKind::Fade && time < change.lastStep) {
      const double part =
          static_cast<double>(time - change.time) / static_cast<double>(change.lastStep - change.time);
      alpha = static_cast<float>(change.from + (change.reached - change.from) * part);
    }
  }
  return alpha;
}

// Tells a fade from its writes alone, without being given a target or a duration: a write joins
// the last move if it goes the same way, comes soon enough after it and is not much faster than
// the fade so far.
bool JoinFadeStep(Timeline& timeline, int element, std::int64_t time, float written) {
  AlphaChange* last = LastMoveOf(timeline.lanes[element]);
  if (last == nullptr || !std::isfinite(written) || !std::isfinite(last->from)) return false;
  const float reached = last->Written();
  // Without a difference between `from` and the level reached there is no direction to continue,
  // and a repeated level is no step.
  if (!std::isfinite(reached) || written == reached || reached == last->from) return false;
  const bool up = reached > last->from;
  if (up != (written > reached)) return false;
  const std::int64_t sinceLast = time - (last->kind == ChangeKind::Fade ? last->lastStep : last->time);
  // A second write at the same time is refused too, which keeps the division for `step` below away
  // from zero.
  if (sinceLast <= 0 || sinceLast > StepGapNs) return false;
  // A fade's steps keep its speed; a write at once is a jump well beyond it.
  // Its first step counts as one update's worth.
  const double soFar = std::fabs(static_cast<double>(reached) - last->from) /
                       static_cast<double>(time - sinceLast - last->time + FirstStepNs);
  // Say a move from 0 wrote 0.1. It counts as 25 ms of fading, or 0.004 per ms. A write of 0.2
  // that comes 25 ms later has the same speed and joins; a write of 1 would need 0.036 per ms,
  // over the doubled limit of 0.008, and is refused.
  const double step = std::fabs(static_cast<double>(written) - reached) / static_cast<double>(sinceLast);
  if (step > 2.0 * soFar) return false;
  // The first joined step turns the earlier write into a fade that keeps its own start time. Its
  // duration is not known here, so it is set to 0.
  if (last->kind != ChangeKind::Fade) {
    last->kind = ChangeKind::Fade;
    last->durationNs = 0;
  }
  // The target is not known either, so the latest write stands for it and moves along with each
  // joined step.
  last->alpha = written;
  last->reached = written;
  last->lastStep = time;
  return true;
}

// Records a write whose target is known. If the write is already at the target it stays a single
// change; if it falls short, as 0.04 on the way to 1, it opens a fade whose later steps go to
// ContinueFade.
void RecordMove(Timeline& timeline, int element, std::int64_t time, float written, float target,
                std::int64_t durationNs, std::string state, std::string cause) {
  AlphaChange change;
  change.time = time;
  change.state = std::move(state);
  change.cause = std::move(cause);
  change.alpha = written;
  // Read before the append below, since afterwards the newest move would be this change itself.
  change.from = CurrentAlpha(timeline, element);
  // A NaN or infinite write opens no fade; it is kept as the plain alpha it was.
  if (std::isfinite(written) && written != target) {
    change.kind = ChangeKind::Fade;
    change.alpha = target;
    change.lastStep = time;
    change.reached = written;
    change.durationNs = durationNs;
  }
  timeline.lanes[element].changes.push_back(std::move(change));
}

namespace {
// A line that moves nothing: the element stays at its level.
void RecordUnmoved(Timeline& timeline, ChangeKind kind, int element, std::int64_t time, std::string state,
                   std::string cause) {
  AlphaChange change;
  change.kind = kind;
  change.time = time;
  // A copy of the level for the line's wording. As the search for the last move skips this change,
  // a fade under way can still be continued after it.
  change.alpha = CurrentAlpha(timeline, element);
  change.state = std::move(state);
  change.cause = std::move(cause);
  timeline.lanes[element].changes.push_back(std::move(change));
}
}  // namespace

void RecordLinger(Timeline& timeline, int element, std::int64_t time, std::string state, std::string cause) {
  RecordUnmoved(timeline, ChangeKind::Linger, element, time, std::move(state), std::move(cause));
}

void RecordStill(Timeline& timeline, int element, std::int64_t time, std::string state, std::string cause) {
  RecordUnmoved(timeline, ChangeKind::Still, element, time, std::move(state), std::move(cause));
}

// Extends a fade that RecordMove opened. With a fade from 0 to 1 that has reached 0.4, a write of
// 0.6 or 1 is taken, while 0.4, 0.3 and 1.2 return false.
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

namespace {
// The length of the UTF-8 character at `at`, or 0 where the bytes are none
// (an ANSI file's letter, a cut sequence, an overlong or surrogate form).
std::size_t Utf8CharacterAt(std::string_view text, std::size_t at) {
  // `at` must lie inside the text, as the lead byte is read unchecked. The cast matters where char
  // is signed: bytes from 0x80 up would otherwise compare as negative.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF, so neither
  // counts as a lead byte. A stray continuation byte also ends up at 0.
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  // The second byte decides these cases: after E0 or F0 a low one is an overlong form, after ED a
  // high one is a surrogate, and after F4 a high one lies beyond U+10FFFF.
  if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F) ||
      (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
    return 0;
  return length;
}
}  // namespace

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8CharacterAt(text, at);
    // Moves on by a single byte, so the next good character is not swallowed. A three-byte
    // sequence cut after two bytes becomes two replacement characters.
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++at;
    } else {
      out.append(text, at, length);
      at += length;
    }
  }
  return out;
}

std::string MarkupEscape(std::string_view text) {
  std::string out;
  // Going byte by byte is enough: in valid UTF-8 the bytes of a longer character are all 0x80 or
  // above and match none of the cases. Apostrophes pass unchanged, so an attribute holding this
  // text needs double quotes.
  for (const char c : ValidUtf8(text)) {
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
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == '\x7F')
          out += "\xEF\xBF\xBD";  // U+FFFD
        else
          out += c;
    }
  }
  return out;
}

std::string FadeText(const AlphaChange& change) {
  std::string text = "fade " + AlphaNumber(change.from) + " to " + AlphaNumber(change.alpha);
  if (!change.levelsKnown)
    return text + ", " + FormatTime(change.time) + " to " + FormatTime(change.lastStep);
  // A fade that stopped before its target names both the target and the level it got to, as in
  // "fade 0 to 1, cut short at ... at 0.4".
  if (change.Arrived()) return text + ", arrived " + FormatTime(change.lastStep);
  return text + ", cut short at " + FormatTime(change.lastStep) + " at " + AlphaNumber(change.reached);
}

// Three significant digits without trailing zeros: 1 prints as "1" and 0.12345 as "0.123". Levels
// that differ less than that look the same in the text.
std::string AlphaNumber(float alpha) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.3g", static_cast<double>(alpha));
  return text;
}

std::string LevelWord(float alpha, const ElementLevels& levels, bool levelsKnown) {
  // The comparison is exact, so a level just beside the shown one reads "at". Where both levels
  // are equal, "shown" wins by being tested first.
  if (levelsKnown && alpha == levels.shown) return "shown (" + AlphaNumber(alpha) + ")";
  if (levelsKnown && alpha == levels.resting) return "hidden (" + AlphaNumber(alpha) + ")";
  return "at " + AlphaNumber(alpha);
}

std::string ChangeWord(const AlphaChange& change) {
  if (change.kind == ChangeKind::Linger) return "lingers (" + AlphaNumber(change.alpha) + ")";
  if (change.kind == ChangeKind::Still) return "stays (" + AlphaNumber(change.alpha) + ")";
  // For a fade `alpha` is the target, so the word tells where it was heading even when it was cut
  // short; FadeText gives the level reached.
  return LevelWord(change.alpha, change.levels, change.levelsKnown);
}

std::string InitialWord(const ElementLane& lane) {
  return LevelWord(lane.initialAlpha, lane.initialLevels, lane.levelsKnown);
}

// Empty when the cause merely repeats the state, so that the line does not say the same thing
// twice.
std::string ShownCause(const AlphaChange& change) { return change.cause == change.state ? "" : change.cause; }

std::string RenderTimelineText(const Timeline& timeline) {
  std::string out;
  AppendLine(out, "Orlendi play: " + timeline.title + ", " + FormatTime(0) + " to " +
                      FormatTime(timeline.end) + (timeline.plugin.empty() ? "" : ", " + timeline.plugin));
  if (!timeline.recordsProblem.empty()) AppendLine(out, "Causes not shown: " + timeline.recordsProblem + ".");
  if (!timeline.gameFolder.empty()) {
    std::string files;
    for (const std::string& file : timeline.iniFiles) files += (files.empty() ? "" : ", ") + file;
    AppendLine(out, "Game folder: " + timeline.gameFolder +
                        " (settings: " + (files.empty() ? "none, the built-in defaults" : files) + ")");
  }
  out += '\n';
  AppendLine(
      out,
      "HUD elements (when each was shown, hidden or began to fade, what showed it then, and why it changed)");
  // The time is right-aligned in ten places, so the entries of all sections line up under each
  // other.
  const auto time = [](std::int64_t ns) { return "    " + Column(FormatTime(ns), 10, true) + "  "; };
  for (int element = 0; element < ElementCount; ++element) {
    const ElementLane& lane = timeline.lanes[element];
    AppendLine(out, std::string("  ") + ElementNames[element]);
    AppendLine(out, time(0) + Column(InitialWord(lane), 12) + " " +
                        (lane.changes.empty() ? "at the start, and never changed" : "at the start"));
    for (const AlphaChange& change : lane.changes) {
      const std::string cause = ShownCause(change);
      // Without the plugin's records a line has no state or cause: only its word and its fade.
      std::string line =
          time(change.time) +
          (change.state.empty() ? ChangeWord(change) : Column(ChangeWord(change), 12) + " " + change.state);
      if (!cause.empty()) line += "  (" + cause + ")";
      if (change.kind == ChangeKind::Fade) line += "  [" + FadeText(change) + "]";
      AppendLine(out, line);
    }
  }
  out += '\n';
  AppendLine(out, "Scenario events");
  if (timeline.events.empty()) AppendLine(out, "  none");
  for (const MarkedEvent& event : timeline.events) {
    // An event without a scenario line gets blanks of the same width, which keeps the event texts
    // in one column.
    const std::string where =
        event.line > 0 ? Column("line " + std::to_string(event.line), 9) : Column("", 9);
    AppendLine(out, time(event.time) + where + " " + event.text);
  }
  out += '\n';
  AppendLine(out, "Report boxes");
  if (timeline.boxes.empty()) AppendLine(out, "  none");
  for (const ReportBox& box : timeline.boxes) {
    AppendLine(out, time(box.time) + "\"" + box.caption + "\", " +
                        (box.yesNo ? (box.answeredYes ? "asked whether to exit, answered yes"
                                                      : "asked whether to exit, answered no")
                                   : "closed with OK"));
    AppendBoxText(out, box.text);
  }
  out += '\n';
  AppendLine(out, "UI sounds");
  if (timeline.sounds.empty()) AppendLine(out, "  none");
  for (const PlayedSound& sound : timeline.sounds)
    AppendLine(out, time(sound.time) + sound.name + (sound.why.empty() ? "" : "  (" + sound.why + ")"));
  if (timeline.gameEnded) {
    out += '\n';
    AppendLine(out, "The plugin ended the game at " + FormatTime(timeline.gameEnded->time) + " (exit code " +
                        std::to_string(timeline.gameEnded->exitCode) + "); the play stopped there.");
  }
  if (!timeline.notes.empty()) {
    out += '\n';
    for (const std::string& note : timeline.notes) AppendLine(out, "Note: " + note);
  }
  return out;
}

}  // namespace Orlendi::Play
