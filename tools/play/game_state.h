// The game's state as the scenario has set it so far, and its short description
// beside each change of the timeline.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scenario.h"
#include "state/hud_element.h"

namespace Orlendi::Play {

// A number on its way, as the game moves it: linearly from `from` at `start`
// to `to` at `end` (ns since the game's data was loaded).
struct NumberMove {
  bool active = false;
  std::int64_t start = 0;
  std::int64_t end = 0;
  float from = 0.0f;
  float to = 0.0f;
};

struct GameState {
  std::array<bool, PlayerFlagCount> flags{};                       // by PlayerFlag
  std::array<float, PlayerMeterCount> meters{100, 100, 100, 100};  // by PlayerMeter, percent
  std::array<NumberMove, PlayerMeterCount> moves{};                // by PlayerMeter
  float gunState = 0.0f;
  bool vehicleBoostNone = false;
  bool hudBlocked = false;
  bool hudSuspended = false;
  bool hudReady = true;
  std::vector<std::string> openMenus;                      // in the order they opened
  std::vector<int> keysDown;                               // in the order they went down
  std::array<bool, GameObjectCount> objectMissing{};       // by GameObject
  std::array<bool, HudMenuElementCount> conditionHolds{};  // by element of the HUD

  bool Flag(PlayerFlag flag) const { return flags[static_cast<int>(flag)]; }
  float Meter(PlayerMeter meter) const { return meters[static_cast<int>(meter)]; }
  bool MenuOpen(const std::string& name) const;
};

// At the start of play: in the world, every meter full, the HUD menu open.
GameState InitialGameState();

// The action of a line at `now` (ns since the game's data was loaded).
void ApplyAction(GameState& state, const Action& action, std::int64_t now);
// Every number on its way to where it is at `now`; one that arrived stays.
void MoveNumbers(GameState& state, std::int64_t now);

// What differs from a quiet moment, e.g. "combat, health 30%, InventoryMenu open";
// "quiet" when nothing does.
std::string DescribeState(const GameState& state);

}  // namespace Orlendi::Play
