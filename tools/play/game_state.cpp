#include "game_state.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace Orlendi::Play {
namespace {

std::string Percent(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g%%", static_cast<double>(value));
  return text;
}

void Join(std::string& text, const std::string& part) {
  if (!text.empty()) text += ", ";
  text += part;
}

}  // namespace

bool GameState::MenuOpen(const std::string& name) const {
  return std::find(openMenus.begin(), openMenus.end(), name) != openMenus.end();
}

GameState InitialGameState() {
  GameState state;
  state.flags[static_cast<int>(PlayerFlag::InWorld)] = true;
  state.openMenus.push_back("HUDMenu");
  return state;
}

namespace {

// A number set by a line, and where the game moves it from there.
void SetNumber(GameState& state, const Action& action, std::int64_t now) {
  const auto meter = static_cast<std::size_t>(action.meter);
  MoveNumbers(state, now);
  float& value = state.meters[meter];
  if (!action.fromCurrent) value = action.number;
  NumberMove& move = state.moves[meter];
  move = NumberMove{};
  if (action.motion == NumberMotion::Ramp) {
    move = NumberMove{true, now, now + action.over, value, action.target};
  } else if (action.motion == NumberMotion::Rate && action.perSecond != 0.0f) {
    // At its rate until it meets the end of the scale, or for the longest play.
    const double rate = action.perSecond;
    const float to = rate > 0 ? 100.0f : 0.0f;
    const double seconds = std::min((static_cast<double>(to) - value) / rate,
                                    static_cast<double>(LongestScenario) / NsPerSecond);
    const auto lasts = static_cast<std::int64_t>(seconds * NsPerSecond);
    if (lasts > 0)
      move = NumberMove{true, now, now + lasts, value, static_cast<float>(value + rate * seconds)};
  }
}

}  // namespace

void MoveNumbers(GameState& state, std::int64_t now) {
  for (std::size_t meter = 0; meter < state.moves.size(); ++meter) {
    NumberMove& move = state.moves[meter];
    if (!move.active) continue;
    if (now >= move.end) {
      state.meters[meter] = move.to;
      move.active = false;
    } else if (now > move.start) {
      const double share = static_cast<double>(now - move.start) / static_cast<double>(move.end - move.start);
      state.meters[meter] =
          static_cast<float>(move.from + (static_cast<double>(move.to) - move.from) * share);
    }
  }
}

void ApplyAction(GameState& state, const Action& action, std::int64_t now) {
  switch (action.kind) {
    case ActionKind::SetFlag:
      state.flags[static_cast<int>(action.flag)] = action.on;
      break;
    case ActionKind::SetMeter:
      SetNumber(state, action, now);
      break;
    case ActionKind::SetGunState:
      state.gunState = action.number;
      break;
    case ActionKind::SetVehicleBoost:
      state.vehicleBoostNone = action.noValue;
      if (action.noValue) {
        MoveNumbers(state, now);  // the number stays where the game had it
        state.moves[static_cast<std::size_t>(PlayerMeter::VehicleBoost)] = NumberMove{};
      } else {
        SetNumber(state, action, now);
      }
      break;
    case ActionKind::SetHudFlag:
      (action.hudFlag == HudFlag::Blocked     ? state.hudBlocked
       : action.hudFlag == HudFlag::Suspended ? state.hudSuspended
                                              : state.hudReady) = action.on;
      break;
    case ActionKind::FlashMenu:  // open for one frame only: closed again at any moment between them
    case ActionKind::SetAlpha:   // the movie's, not the game's state
      break;
    case ActionKind::OpenMenu:
      if (!state.MenuOpen(action.menu)) state.openMenus.push_back(action.menu);
      break;
    case ActionKind::CloseMenu:
      std::erase(state.openMenus, action.menu);
      break;
    case ActionKind::KeyDown:
      if (std::find(state.keysDown.begin(), state.keysDown.end(), action.key) == state.keysDown.end())
        state.keysDown.push_back(action.key);
      break;
    case ActionKind::KeyUp:
      std::erase(state.keysDown, action.key);
      break;
    case ActionKind::SetFormPresent:
      state.objectMissing[static_cast<int>(action.object)] = !action.on;
      break;
    case ActionKind::SetCondition:
      state.conditionHolds[action.element] = action.on;
      break;
    case ActionKind::SaveLoad:
    case ActionKind::GameReset:
    case ActionKind::EditIni:  // the game folder's, not the game's state
      break;
  }
}

std::string DescribeState(const GameState& state) {
  std::string text;
  if (!state.Flag(PlayerFlag::InWorld)) Join(text, "not in the world");
  static constexpr std::pair<PlayerFlag, const char*> Words[] = {
      {PlayerFlag::Combat, "combat"},
      {PlayerFlag::WeaponDrawn, "weapon drawn"},
      {PlayerFlag::Sneaking, "sneaking"},
      {PlayerFlag::Jumping, "jumping"},
      {PlayerFlag::Overencumbered, "over-encumbered"},
      {PlayerFlag::HostilesNear, "hostiles near"},
      {PlayerFlag::DamagingEffect, "damaging effect"},
      {PlayerFlag::HudWatch, "HUD watch shows an effect"},
      {PlayerFlag::ActivateMode, "activate mode"},
  };
  for (const auto& [flag, word] : Words)
    if (state.Flag(flag)) Join(text, word);
  if (state.Flag(PlayerFlag::LandVehicle))
    Join(text, "in a land vehicle (boost " +
                   (state.vehicleBoostNone ? std::string("none")
                                           : Percent(state.Meter(PlayerMeter::VehicleBoost))) +
                   ")");
  for (int meter = 0; meter < PlayerMeterCount; ++meter)
    if (meter != static_cast<int>(PlayerMeter::VehicleBoost) && state.meters[meter] != 100.0f)
      Join(text,
           std::string(MeterWord(static_cast<PlayerMeter>(meter))) + " " + Percent(state.meters[meter]));
  if (state.gunState != 0.0f) {
    char gun[32];
    std::snprintf(gun, sizeof(gun), "gun state %g", static_cast<double>(state.gunState));
    Join(text, gun);
  }
  if (state.hudBlocked) Join(text, "HUD blocked");
  if (state.hudSuspended) Join(text, "HUD suspended");
  if (!state.hudReady) Join(text, "HUD not ready");
  if (!state.MenuOpen("HUDMenu")) Join(text, "HUDMenu closed");
  for (const std::string& menu : state.openMenus)
    if (menu != "HUDMenu") Join(text, menu + " open");
  for (int object = 0; object < GameObjectCount; ++object)
    if (state.objectMissing[object])
      Join(text, "form " + std::string(ObjectWord(static_cast<GameObject>(object))) + " missing");
  for (std::size_t element = 0; element < state.conditionHolds.size(); ++element)
    if (state.conditionHolds[element])
      Join(text, "condition " + std::string(ConditionElementName(static_cast<int>(element))) + " holds");
  for (int key : state.keysDown) {
    char held[32];
    std::snprintf(held, sizeof(held), "key 0x%02X down", key);
    Join(text, held);
  }
  return text.empty() ? std::string("quiet") : text;
}

}  // namespace Orlendi::Play
