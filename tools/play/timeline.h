// What the HUD did during a play: per element, when it was shown and hidden and
// what the game's state was at that moment; the scenario's events; the report
// boxes the plugin showed and how they were answered; the UI sounds it played.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/hud_element.h"

namespace Orlendi::Play {

inline constexpr int ElementCount = static_cast<int>(HudElementCount);
// In the plugin's element order; the sit-and-wait menu's two come last.
inline constexpr std::array<const char*, ElementCount> ElementNames = [] {
  std::array<const char*, ElementCount> names{};
  for (int element = 0; element < ElementCount; ++element) names[element] = HudElements[element].name;
  return names;
}();

// The two levels an element moves between (its shown and resting opacity).
struct ElementLevels {
  float shown = 1.0f;
  float resting = 0.0f;
};

enum class ChangeKind {
  Set,     // the alpha written at once
  Fade,    // alpha steps from `from` towards `alpha`, one write per accepted player update
  Linger,  // no write: the rules stopped showing the element, which stays shown a while
  Still,   // no write: what decides the element changed (a rule took over from another, the toggle
           // or the peek key began or ended, ...) and it stays where it is
};

struct AlphaChange {
  std::int64_t time = 0;  // ns since the game's data was loaded; a fade's first step
  float alpha = 0.0f;     // the value written; a fade's target; a still line's unchanged alpha
  std::string state;      // what shows the element from then on (the rules, the hand, ...), or "no rule"
  std::string cause;  // why it changed, e.g. "combat", "weapon-key window ended", "by hand (toggle key 0x24)"
  ChangeKind kind = ChangeKind::Set;
  bool byHand = false;       // the manual setting of the toggle key decided it
  bool towardsShown = true;  // heading to the element's shown level, not its resting one
  // The element's levels as the plugin held them then; unknown without its records.
  ElementLevels levels;
  bool levelsKnown = true;
  // A fade: the alpha before its first step, and its last step so far: the
  // target once it arrived, or where the next change cut it short. A write
  // at once keeps the alpha before it in `from` too.
  float from = 0.0f;
  std::int64_t lastStep = 0;
  float reached = 0.0f;
  std::int64_t durationNs = 0;  // a fade: its time as the settings give it (0: not known)
  bool Arrived() const { return kind != ChangeKind::Fade || reached == alpha; }
  // The alpha the movie holds after this change.
  float Written() const { return kind == ChangeKind::Fade ? reached : alpha; }
};

// A value the DLL wrote to an element's alpha, as the game held it after the call.
struct AlphaWrite {
  std::int64_t time = 0;
  float alpha = 0.0f;
};

// Whether the element's menu is open from `time` on: the game shows an
// element only while its menu is.
struct MenuOpen {
  std::int64_t time = 0;
  bool open = true;
};

struct ElementLane {
  float initialAlpha = 1.0f;
  bool menuOpenAtStart = true;
  std::vector<MenuOpen> menu;   // each change of its menu's state
  ElementLevels initialLevels;  // the levels at the start, as the first line names them
  bool levelsKnown = true;
  std::vector<AlphaChange> changes;
  // Every new value written, in time order: the game shows the last write at
  // or before a time. A fade's change keeps only its first and last step.
  std::vector<AlphaWrite> writes;
};

struct MarkedEvent {
  std::int64_t time = 0;
  int line = 0;
  std::string text;
};

struct ReportBox {
  std::int64_t time = 0;
  std::string caption;
  std::string text;
  bool yesNo = false;  // a question; otherwise an OK box
  bool answeredYes = false;
};

struct PlayedSound {
  std::int64_t time = 0;
  std::string name;
  std::string why;  // e.g. "toggle key 0x24 held: the HUD goes back to the rules"
};

// The player's meters as the game holds them from `time` on, in percent; the
// vehicle's boost negative when the game gives none, or out of a vehicle.
struct MeterReading {
  std::int64_t time = 0;
  float health = 100.0f;
  float oxygen = 100.0f;
  float boostPack = 100.0f;
  float vehicleBoost = -1.0f;
  bool operator==(const MeterReading& other) const {
    return health == other.health && oxygen == other.oxygen && boostPack == other.boostPack &&
           vehicleBoost == other.vehicleBoost;
  }
};

struct GameEnd {
  std::int64_t time = 0;
  unsigned exitCode = 0;
};

struct Timeline {
  std::string title;                  // e.g. the scenario's file name
  std::string plugin;                 // the DLL played, with its version and build
  std::string recordsProblem;         // why the plugin's records could not be read, and what to do
  std::string gameFolder;             // where the plugin and its ini files came from
  std::vector<std::string> iniFiles;  // the ini files found in its plugin folder
  std::array<ElementLane, ElementCount> lanes;
  std::vector<MarkedEvent> events;  // line 0: something the plugin did, e.g. a lookup of its game objects
  std::vector<ReportBox> boxes;
  std::vector<PlayedSound> sounds;
  std::vector<MeterReading> meters;  // the first at 0, then each change
  std::optional<GameEnd> gameEnded;  // the plugin ended the game's process
  std::vector<std::string> notes;    // hints for the scenario's author
  std::int64_t end = 0;              // the time the play stopped
};

// Appends a change for every element whose alpha differs from its last one.
void RecordAlphas(Timeline& timeline, std::int64_t time, const std::array<float, ElementCount>& alphas,
                  const std::string& state);
// The alpha last written to the element.
float CurrentAlpha(const Timeline& timeline, int element);
// The alpha the element had at `time`: a fade's steps lie on its line from
// the first step's `from` to its last step.
float AlphaAt(const ElementLane& lane, std::int64_t time);
// One element's change, with the rules showing it and the cause.
void RecordAlpha(Timeline& timeline, int element, std::int64_t time, float alpha, std::string state,
                 std::string cause);

// A write that goes on the element's last change as the next step of one fade
// (the same way, soon after the last step, at no more than twice its speed so
// far) becomes that step: true. For a play without the plugin's records, where
// the fades' targets are not known. Otherwise nothing.
bool JoinFadeStep(Timeline& timeline, int element, std::int64_t time, float written);
// A new change from the element's current alpha: at once when `written` is
// `target`, else a fade of `durationNs` towards it with `written` as its first step.
void RecordMove(Timeline& timeline, int element, std::int64_t time, float written, float target,
                std::int64_t durationNs, std::string state, std::string cause);
// The rules stopped showing the element at `time`; it stays shown for its linger.
void RecordLinger(Timeline& timeline, int element, std::int64_t time, std::string state, std::string cause);
// What decides the element changed at `time`; it keeps its alpha.
void RecordStill(Timeline& timeline, int element, std::int64_t time, std::string state, std::string cause);
// The next step of the element's running fade: true when its last change is
// that fade and `written` goes on its way (the last step: its target).
bool ContinueFade(Timeline& timeline, int element, std::int64_t time, float written);
// The element's last change that wrote an alpha, or null.
const AlphaChange* LastMove(const ElementLane& lane);

// A fade's levels and how it ended: "fade 1 to 0, arrived 10.624s", or
// "fade 1 to 0, cut short at 14.048s at 0.905"; without the plugin's records
// its levels and times only: "fade 1 to 0, 10.048s to 10.624s".
std::string FadeText(const AlphaChange& change);

// Text for inside an element or an attribute of the page or the chart: the
// markup characters escaped, a control character and bytes that are no UTF-8
// replaced.
std::string MarkupEscape(std::string_view text);
// A JSON string that can stand inside a <script> element: no "<" (so no
// "</script>" ends it early), no control character.
void AddJsonString(std::string& out, std::string_view text);
// A change as the pages show it, one JSON object: its time, kind, word,
// state, cause, note, whether by hand, and a fade's last step.
void AddChangeJson(std::string& out, const AlphaChange& change);
// The text with each byte that is no part of a UTF-8 character replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// The word for an element at `alpha`: "shown (0.9)" and "hidden (0.2)" at its
// shown and resting levels, whatever they are, else "at 0.5".
std::string LevelWord(float alpha, const ElementLevels& levels, bool levelsKnown);
// A change's word: the level it goes to, or "lingers (1)", "stays (1)" for a
// line that writes nothing.
std::string ChangeWord(const AlphaChange& change);
// The line's word at the start.
std::string InitialWord(const ElementLane& lane);
// The cause as a line prints it: nothing when it says what the state says.
std::string ShownCause(const AlphaChange& change);
// An alpha with up to three digits: 0.852, not 0.851667.
std::string AlphaNumber(float alpha);

std::string RenderTimelineText(const Timeline& timeline);
std::string RenderTimelineSvg(const Timeline& timeline);
// One self-contained page that plays the HUD back: the elements where they
// stand on the game's screen at the alpha last written, the events on a
// scrubber, the causes beside it. No file or address outside the page.
std::string RenderTimelineHtml(const Timeline& timeline);

}  // namespace Orlendi::Play
