// Every value of the game the rules read, declared once: what it is called,
// how the game answers it (its function, where that function lies, how it is
// called), and how a player sets it in a scenario of the desk player. The
// plugin's reading (visibility/rule_reading.h), the desk player's recorded
// answers, its scenario words and its state, and the stand-in game's state and
// fake functions all come from this table; nothing else names a value.
//
// A new value of a kind the table knows is one enum entry and one row: a flag
// the game answers about the player is
//   {GameValue::Swimming, GameRead::PlayerFlag, "IsSwimming", 0x1876A10, 0,
//    ValueKind::Flag, "swimming"},
// and its rule reads it as `in.s.On(GameValue::Swimming)` (visibility/rules.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "host/addresses.h"

namespace Orlendi {

// In the order a rules pass reads them (after the menus).
enum class GameValue : std::uint8_t {
  GunState,
  Sneaking,
  WeaponDrawn,
  InCombat,
  InLandVehicle,
  VehicleBoost,
  Health,
  Oxygen,
  BoostPack,
  Overencumbered,
  Jumping,
  HostilesNear,
  DamagingEffect,
  HudWatch,
  ActivateMode,
  InWorld,
};

// How the game gives a value. The game is built with MSVC: a bool comes back
// in AL alone (host/game_functions.h reads each at its real width).
enum class GameRead : std::uint8_t {
  PlayerFlag,         // bool f(player)
  CurrentPlayerFlag,  // bool f(player), asked of the player PlayerSingleton holds at the call; none: off
  HostileFlag,        // bool f(the object HostileQuerySingleton holds, 0); none: off
  ActiveEffectFlag,   // bool f(the player's embedded active-effect part, PlayerField::ActiveEffectPart)
  PlayerNumber,       // f(&player, 0, 0, float*): the game writes the value over a 0
  FormNumber,         // f(&player, form, 0, float*): the value of a form the plugin looks up, asked
                      // only with that form; without it the value is 0 and not the game's
  ByHand,             // no call of its own: read where the rules need it (visibility/rule_reading.h)
};

// What a value holds, as a scenario sets it: on or off (1 or 0), a
// percentage from 0 to 100, or any number the game's float holds.
enum class ValueKind : std::uint8_t { Flag, Percent, Number };

struct GameValueInfo {
  GameValue value;
  GameRead read;
  const char* function;   // the game function that answers it, by the name the records give it
  std::uintptr_t offset;  // that function's place in the game's image (0: ByHand)
  std::uint32_t formId;   // FormNumber: the game's form whose value it is (HostFormId)
  ValueKind kind;
  // The scenario's word ("combat" in "combat on", "health" in "health 30"),
  // also how the timeline names its events.
  const char* word;
  // How the game's state is told while the value differs from its start: a
  // flag's words then ("over-encumbered", "not in the world"), a number's
  // before the number ("gun state 2"); null: its word.
  const char* stateWords = nullptr;
  float start = 0.0f;  // at the start of a play: what the stand-in's game answers until a scenario changes it
  // A flag's two words after its word.
  const char* onWord = "on";
  const char* offWord = "off";
  // A number the game may not give at all: the word for that, and the value
  // that stands for it.
  const char* noneWord = nullptr;
  float noneValue = 0.0f;
};

// The land vehicle's boost the game gives when it has none (FLT_MIN).
inline constexpr float NoVehicleBoost = std::numeric_limits<float>::min();

inline constexpr GameValueInfo GameValues[] = {
    {GameValue::GunState, GameRead::PlayerNumber, "GunStateQuery", 0xBEFA90, 0, ValueKind::Number, "gunstate",
     "gun state"},
    {GameValue::Sneaking, GameRead::PlayerFlag, "IsSneaking", 0x1876250, 0, ValueKind::Flag, "sneaking"},
    // The state bits of the player, and the exclusion asked only when they say drawn.
    {GameValue::WeaponDrawn, GameRead::ByHand, "", 0, 0, ValueKind::Flag, "weapon", "weapon drawn", 0.0f,
     "drawn", "sheathed"},
    {GameValue::InCombat, GameRead::CurrentPlayerFlag, "IsInCombat", 0x1A04B80, 0, ValueKind::Flag, "combat"},
    {GameValue::InLandVehicle, GameRead::PlayerFlag, "IsInLandVehicle", 0x2123D60, 0, ValueKind::Flag,
     "vehicle", "in a land vehicle"},
    // What the game hands over at its boost calls (hooks/vehicle_boost).
    {GameValue::VehicleBoost, GameRead::ByHand, "", 0, 0, ValueKind::Percent, "vehicle boost", nullptr,
     100.0f, "on", "off", "none", NoVehicleBoost},
    {GameValue::Health, GameRead::FormNumber, "ActorValuePercentQuery", 0xBD1590, HostFormId::Health,
     ValueKind::Percent, "health", nullptr, 100.0f},
    {GameValue::Oxygen, GameRead::FormNumber, "ActorValuePercentQuery", 0xBD1590, HostFormId::Oxygen,
     ValueKind::Percent, "oxygen", nullptr, 100.0f},
    {GameValue::BoostPack, GameRead::FormNumber, "ActorValuePercentQuery", 0xBD1590, HostFormId::BoostPack,
     ValueKind::Percent, "boostpack", nullptr, 100.0f},
    {GameValue::Overencumbered, GameRead::PlayerFlag, "IsOverencumbered", 0x18E7960, 0, ValueKind::Flag,
     "overencumbered", "over-encumbered"},
    {GameValue::Jumping, GameRead::PlayerFlag, "IsJumping", 0x18735C0, 0, ValueKind::Flag, "jumping"},
    {GameValue::HostilesNear, GameRead::HostileFlag, "AreHostilesNearby", 0x1A20F70, 0, ValueKind::Flag,
     "hostiles", "hostiles near"},
    // An active effect takes health.
    {GameValue::DamagingEffect, GameRead::ActiveEffectFlag, "HasDamagingActiveEffect", 0x1703570, 0,
     ValueKind::Flag, "damage", "damaging effect"},
    // The HUD watch shows an environment effect: its value is exactly 1.
    {GameValue::HudWatch, GameRead::FormNumber, "ActorValueQuery", 0xBE0A40, HostFormId::HudWatch,
     ValueKind::Flag, "hudwatch", "HUD watch shows an effect"},
    // The activation object's field, read only while the overrides let the rules go on.
    {GameValue::ActivateMode, GameRead::ByHand, "", 0, 0, ValueKind::Flag, "activate", "activate mode"},
    // The player's world field; zero shows every element (a guard before the rules).
    {GameValue::InWorld, GameRead::ByHand, "", 0, 0, ValueKind::Flag, "world", "not in the world", 1.0f},
};
inline constexpr std::size_t GameValueCount = std::size(GameValues);
static_assert(
    [] {
      for (std::size_t at = 0; at < GameValueCount; ++at) {
        if (static_cast<std::size_t>(GameValues[at].value) != at) return false;
        if ((GameValues[at].read == GameRead::ByHand) != (GameValues[at].offset == 0)) return false;
      }
      return true;
    }(),
    "GameValues: one row per GameValue, in enum order; a row with a game call has its offset");

inline constexpr const GameValueInfo& InfoOf(GameValue value) {
  return GameValues[static_cast<std::size_t>(value)];
}
inline constexpr std::size_t IndexOf(GameValue value) { return static_cast<std::size_t>(value); }

// The value with that scenario word, or null.
inline constexpr const GameValueInfo* FindGameValue(std::string_view word) {
  for (const GameValueInfo& info : GameValues) {
    if (word == info.word) return &info;
  }
  return nullptr;
}

}  // namespace Orlendi
