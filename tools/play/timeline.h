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
  std::string state;  // the game's state at that moment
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
  std::vector<MarkedEvent> events;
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

// "shown", "hidden", or the alpha itself for any other value.
std::string AlphaWord(float alpha);

std::string RenderTimelineText(const Timeline& timeline);
std::string RenderTimelineSvg(const Timeline& timeline);

}  // namespace Orlendi::Play
