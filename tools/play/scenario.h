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
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orlendi::Play {

inline constexpr std::int64_t NsPerMs = 1'000'000;
inline constexpr std::int64_t NsPerSecond = 1'000'000'000;
// A scenario longer than this is a typo, not a play session.
inline constexpr std::int64_t LongestScenario = 60 * 60 * NsPerSecond;
// How long "key press K" holds the key when no time is given.
inline constexpr std::int64_t DefaultPressTime = 100 * NsPerMs;

// The on/off parts of the player's state, with their scenario words.
enum class PlayerFlag {
  Combat,          // combat on|off
  Sneaking,        // sneaking on|off
  WeaponDrawn,     // weapon drawn|sheathed
  Jumping,         // jumping on|off
  Overencumbered,  // overencumbered on|off
  HostilesNear,    // hostiles on|off
  DamagingEffect,  // damage on|off: an active effect takes health
  HudWatch,        // hudwatch on|off: the HUD watch shows an environment effect
  ActivateMode,    // activate on|off
  InWorld,         // world on|off
  LandVehicle,     // vehicle on|off
};
inline constexpr int PlayerFlagCount = 11;

// The percentages of the player's state: health|oxygen|boostpack N.
enum class PlayerMeter { Health, Oxygen, BoostPack };
inline constexpr int PlayerMeterCount = 3;

enum class ActionKind {
  SetFlag,          // flag, on
  SetMeter,         // meter, number
  SetGunState,      // number: gunstate N
  SetVehicleBoost,  // number, or noValue: vehicle boost N|none
  OpenMenu,         // menu: menu open NAME
  CloseMenu,        // menu: menu close NAME
  KeyDown,          // key: key down K, and the start of key press K [T]
  KeyUp,            // key: key up K, and the end of key press K [T]
  SaveLoad,         // save, load
  GameReset,        // reset
  SetFormPresent,   // form, on: form NAME missing|present (a game object the plugin looks up)
  SetCondition,     // element, on: condition ELEMENT on|off (its condition form's list holds)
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
  PlayerFlag flag = PlayerFlag::Combat;
  PlayerMeter meter = PlayerMeter::Health;
  bool on = false;
  bool noValue = false;  // vehicle boost none: the game provides no boost value
  float number = 0.0f;
  std::string menu;
  int key = 0;
  GameObject object = GameObject::Override;
  int element = 0;  // 0 to 8, the elements with a condition form
};

struct ScenarioEvent {
  std::int64_t time = 0;  // ns since the game's data was loaded
  int line = 0;
  std::string text;  // the command as the timeline shows it
  Action action;
};

enum class BoxAnswer { No, Yes };

struct Scenario {
  std::string file;
  std::vector<ScenarioEvent> events;  // in time order; lines of one time in file order
  std::optional<BoxAnswer> answer;    // "answer yes|no": how every yes/no report box is answered
  std::int64_t end = 0;               // the latest time the scenario names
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
// The scenario word of a flag or meter ("combat", "boostpack").
std::string_view FlagWord(PlayerFlag flag);
std::string_view MeterWord(PlayerMeter meter);
std::string_view ObjectWord(GameObject object);
// The nine elements that can carry a condition form, in the plugin's order.
std::string_view ConditionElementName(int element);

}  // namespace Orlendi::Play
