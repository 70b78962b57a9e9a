// The game's state as the scenario has set it so far, and its short description.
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
  // The values of host/game_values.h, by GameValue: a flag is 1 or 0, each
  // from its start. `none`: the game gives none (its none word), the number
  // staying where it was; `moves`: a number on its way.
  std::array<float, GameValueCount> values = [] {
    std::array<float, GameValueCount> start{};
    for (const GameValueInfo& value : GameValues) start[IndexOf(value.value)] = value.start;
    return start;
  }();
  std::array<bool, GameValueCount> none{};
  std::array<NumberMove, GameValueCount> moves{};
  bool hudBlocked = false;
  bool hudSuspended = false;
  bool hudReady = true;
  std::vector<std::string> openMenus;                      // in the order they opened
  std::vector<int> keysDown;                               // in the order they went down
  std::array<bool, GameObjectCount> objectMissing{};       // by GameObject
  std::array<bool, HudMenuElementCount> conditionHolds{};  // by element of the HUD

  float Value(GameValue value) const { return values[IndexOf(value)]; }
  bool On(GameValue value) const { return values[IndexOf(value)] != 0.0f; }
  // What the game gives: the value, or the one that stands for none.
  float Given(GameValue value) const {
    return none[IndexOf(value)] ? InfoOf(value).noneValue : values[IndexOf(value)];
  }
  bool MenuOpen(const std::string& name) const;
};

// At the start of play: every value at its start (in the world, every meter
// full), the HUD menu open.
GameState InitialGameState();

// The action of a line at `now` (ns since the game's data was loaded).
void ApplyAction(GameState& state, const Action& action, std::int64_t now);
// Every number on its way to where it is at `now`; one that arrived stays.
void MoveNumbers(GameState& state, std::int64_t now);

// What differs from a quiet moment, e.g. "combat, health 30%, InventoryMenu open":
// each value of the game that differs from its start, in its words, then the
// HUD's flags, the menus, the forms, the conditions and the keys; "quiet" when
// nothing does.
std::string DescribeState(const GameState& state);

}  // namespace Orlendi::Play
