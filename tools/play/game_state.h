// The game's state as the scenario has set it so far, and its short description
// beside each change of the timeline.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "scenario.h"
#include "state/hud_element.h"

namespace Orlendi::Play {

struct GameState {
  std::array<bool, PlayerFlagCount> flags{};                  // by PlayerFlag
  std::array<float, PlayerMeterCount> meters{100, 100, 100};  // by PlayerMeter, percent
  float gunState = 0.0f;
  float vehicleBoost = 100.0f;
  bool vehicleBoostNone = false;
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

void ApplyAction(GameState& state, const Action& action);

// What differs from a quiet moment, e.g. "combat, health 30%, InventoryMenu open";
// "quiet" when nothing does.
std::string DescribeState(const GameState& state);

}  // namespace Orlendi::Play
