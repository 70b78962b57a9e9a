// What the HUD did during a play: per element, when it was shown and hidden and
// what the game's state was at that moment; the scenario's events; the report
// boxes the plugin showed and how they were answered; the UI sounds it played.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orlendi::Play {

inline constexpr int ElementCount = 11;
// In the plugin's element order; the sit-and-wait menu's two come last.
inline constexpr std::array<const char*, ElementCount> ElementNames = {
    "TopCenterGroup",      "BottomLeftGroup", "RightMeters",       "CenterGroup",
    "HitAndKillIndicator", "RolloverWidget",  "EnemyHealthHolder", "FloatingQuestMarkerBase",
    "SocialCommandIcons",  "ButtonBar",       "ButtonBackground"};

struct AlphaChange {
  std::int64_t time = 0;  // ns since the game's data was loaded
  float alpha = 0.0f;
  std::string state;  // the rules that show the element at that moment, or the game's state
  std::string cause;  // why it changed, e.g. "combat", "weapon-key window ended", "by hand (toggle key 0x24)"
};

struct ElementLane {
  float initialAlpha = 1.0f;
  std::vector<AlphaChange> changes;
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

struct GameEnd {
  std::int64_t time = 0;
  unsigned exitCode = 0;
};

struct Timeline {
  std::string title;                  // e.g. the scenario's file name
  std::string gameFolder;             // where the plugin and its ini files came from
  std::vector<std::string> iniFiles;  // the ini files found in its plugin folder
  std::array<ElementLane, ElementCount> lanes;
  std::vector<MarkedEvent> events;  // line 0: something the plugin did, e.g. a lookup of its game objects
  std::vector<ReportBox> boxes;
  std::vector<PlayedSound> sounds;
  std::optional<GameEnd> gameEnded;  // the plugin ended the game's process
  std::vector<std::string> notes;    // hints for the scenario's author
  std::int64_t end = 0;              // the time the play stopped
};

// Appends a change for every element whose alpha differs from its last one.
void RecordAlphas(Timeline& timeline, std::int64_t time, const std::array<float, ElementCount>& alphas,
                  const std::string& state);
float CurrentAlpha(const Timeline& timeline, int element);
// One element's change, with the rules showing it and the cause.
void RecordAlpha(Timeline& timeline, int element, std::int64_t time, float alpha, std::string state,
                 std::string cause);

// "shown", "hidden", or the alpha itself for any other value.
std::string AlphaWord(float alpha);

std::string RenderTimelineText(const Timeline& timeline);
std::string RenderTimelineSvg(const Timeline& timeline);

}  // namespace Orlendi::Play
