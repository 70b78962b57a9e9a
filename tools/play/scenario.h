// A scenario of play, written by hand: one timed event a line. The format, as a
// player writes it:
//
//   # low health in combat
//   load                  # the game loads a save: the plugin reads its ini files
//   at 11s   combat on
//   wait 2s
//   health 30
//   menu open InventoryMenu
//   key down 0x2D         # toggle key held
//
// Times count from the moment the game's data is loaded. "at T" moves to a time
// (never backwards) and may carry a command on the same line; "wait T" moves on
// by T. A time is a number with its unit: 250ms, 2s, 12.5s, 1.5m.
//
// The game's values the rules read are set by their words (host/game_values.h):
// a flag on or off ("combat on", "weapon drawn"), a number to what it holds
// ("health 30", "gunstate 2", "vehicle boost none"). A number may also move on
// by itself, as a real game's regeneration and drain do, sampled at every
// frame:
//
//   health 30 to 100 over 20s   # from 30 now to 100 in 20 s
//   oxygen to 0 over 1m         # from where it is now
//   health +0.25/s              # from where it is, a quarter point a second, up to 100
//   boostpack 80 -2/s           # from 80, two points a second, down to 0
//
// A later line that sets the number ends its move. Lines that shape the whole
// play rather than a moment, each given once:
//
//   frames 8ms to 50ms          # each frame's length drawn between the two (16ms: every frame the same)
//   order mixed                 # menu tracking before or after the update, or during it from another thread
//   seed 42                     # what draws the frames' lengths and orders
//
// And what a real game does that the plugin must live with: the HUD's own
// flags (hud blocked|suspended|ready on|off), an alpha the game or another
// mod sets (hud alpha ELEMENT N, also nan, inf, -1), and a menu the game
// opens and closes within one frame (menu flash NAME).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/game_values.h"

namespace Orlendi::Play {

inline constexpr std::int64_t NsPerMs = 1'000'000;
inline constexpr std::int64_t NsPerSecond = 1'000'000'000;
// The game's frame when the scenario names none: the tidy game's cadence.
inline constexpr std::int64_t FrameInterval = 16 * NsPerMs;
// A scenario longer than this is a typo, not a play session.
inline constexpr std::int64_t LongestScenario = 60 * 60 * NsPerSecond;
// How long "key press K" holds the key when no time is given.
inline constexpr std::int64_t DefaultPressTime = 100 * NsPerMs;

// How a number goes on after its line: it stays, or the game moves it on by
// itself, linearly to a value over a time, or at a rate until it reaches the
// end of its scale (a percentage's 0 or 100).
enum class NumberMotion { Stays, Ramp, Rate };

// The HUD's own flags, as the game sets them: hud blocked|suspended|ready on|off.
enum class HudFlag { Blocked, Suspended, Ready };

enum class ActionKind {
  SetValue,        // value, number (a flag: 1 or 0) and its motion, or noValue: a value of the game
  OpenMenu,        // menu: menu open NAME
  CloseMenu,       // menu: menu close NAME
  FlashMenu,       // menu: menu flash NAME, open and closed again within one frame
  SetHudFlag,      // hudFlag, on: hud blocked|suspended|ready on|off
  SetAlpha,        // element (any), number: hud alpha ELEMENT N, written by the game
  KeyDown,         // key: key down K, and the start of key press K [T]
  KeyUp,           // key: key up K, and the end of key press K [T]
  SaveLoad,        // save, load
  GameReset,       // reset
  SetFormPresent,  // form, on: form NAME missing|present (a game object the plugin looks up)
  SetCondition,    // element, on: condition ELEMENT on|off (its condition form's list holds)
  EditIni,         // ini...: edit FILE [SECTION] KEY=VALUE, saved as an editor saves it
};

// The game objects the plugin looks up, by their scenario words.
enum class GameObject {
  Override,    // form override
  Readiness,   // form readiness
  Health,      // form health
  Oxygen,      // form oxygen
  BoostPack,   // form boostpack
  Activation,  // form activation: the activation holder the game keeps
  HudWatch,    // form hudwatch
  Presence,    // form presence
};
inline constexpr int GameObjectCount = 8;

struct Action {
  ActionKind kind = ActionKind::SaveLoad;
  GameValue value = GameValue::InCombat;
  bool on = false;
  bool noValue = false;  // the value's none word ("vehicle boost none"): the game gives none
  float number = 0.0f;
  // A number's move after the line. `fromCurrent`: the line names no value
  // ("health to 100 over 20s", "health +0.25/s"), the move starts from the
  // value it has then.
  NumberMotion motion = NumberMotion::Stays;
  bool fromCurrent = false;
  float target = 0.0f;     // Ramp: where it arrives
  std::int64_t over = 0;   // Ramp: after this long, ns
  float perSecond = 0.0f;  // Rate: points a second, up or down
  HudFlag hudFlag = HudFlag::Blocked;
  std::string menu;
  int key = 0;
  GameObject object = GameObject::Override;
  int element = 0;  // an element with a condition form (one of the HUD's); SetAlpha: any
  // EditIni: the file's base name ("Orlendi" or "OrlendiCustom"), and the key
  // it gets, with its value (the rest of the line; empty leaves the key empty).
  std::string iniFile;
  std::string iniSection;
  std::string iniKey;
  std::string iniValue;
};

struct ScenarioEvent {
  std::int64_t time = 0;  // ns since the game's data was loaded
  int line = 0;
  std::string text;  // the command as the timeline shows it
  Action action;
};

enum class BoxAnswer { No, Yes };

// Where the game's menu-tracking call (with the vehicle-boost calls and the
// game's own changes of the moment) comes in a frame, relative to its player
// update: order tracking first|update first|mixed.
enum class FrameOrder {
  TrackingFirst,  // the tidy game: tracking, vehicle boost, then the update
  UpdateFirst,    // the update, then the rest
  // Per frame, drawn by the seed: before the update, after it, or from another
  // game thread while the update waits inside one of its game calls; what the
  // game's other threads do at the moment (menus, the HUD's flags and alphas,
  // saves, loads, resets) comes with the tracking call.
  Mixed,
};

// How the game runs its frames over the whole play.
struct Cadence {
  std::int64_t shortestFrame = FrameInterval;  // frames SHORTEST [to LONGEST]
  std::int64_t longestFrame = FrameInterval;
  FrameOrder order = FrameOrder::TrackingFirst;
  std::uint64_t seed = 1;  // seed N: draws the lengths and orders, the same for the same seed
};

struct Scenario {
  std::string file;
  std::vector<ScenarioEvent> events;  // in time order; lines of one time in file order
  std::optional<BoxAnswer> answer;    // "answer yes|no": how every yes/no report box is answered
  std::int64_t end = 0;               // the latest time the scenario names
  Cadence cadence;
};

struct ScenarioError {
  std::string file;
  int line = 0;
  std::string expected;  // what the line should have held at that point
  std::string found;     // the word found there; empty at the end of the line
  // "<file>:<line>: expected <expected>, found "<found>"" (or "found nothing").
  std::string Message() const;
};

struct ParseResult {
  Scenario scenario;
  std::optional<ScenarioError> error;  // the first malformed line; the scenario is then empty
};

// The file's bytes: UTF-8, with or without its byte-order mark, or UTF-16
// with its mark as Notepad writes it.
ParseResult ParseScenario(std::string_view bytes, std::string_view fileName);
// The text of such a file as UTF-8, without its mark.
std::string DecodeScenarioText(std::string_view bytes);

// 12.5 s as "12.500s".
std::string FormatTime(std::int64_t ns);
std::string_view ObjectWord(GameObject object);
// The nine elements that can carry a condition form, in the plugin's order.
std::string_view ConditionElementName(int element);
std::string_view HudFlagWord(HudFlag flag);

}  // namespace Orlendi::Play
