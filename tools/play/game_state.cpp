#include "game_state.h"

#include <algorithm>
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

void ApplyAction(GameState& state, const Action& action) {
  switch (action.kind) {
    case ActionKind::SetFlag:
      state.flags[static_cast<int>(action.flag)] = action.on;
      break;
    case ActionKind::SetMeter:
      state.meters[static_cast<int>(action.meter)] = action.number;
      break;
    case ActionKind::SetGunState:
      state.gunState = action.number;
      break;
    case ActionKind::SetVehicleBoost:
      state.vehicleBoostNone = action.noValue;
      if (!action.noValue) state.vehicleBoost = action.number;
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
                   (state.vehicleBoostNone ? std::string("none") : Percent(state.vehicleBoost)) + ")");
  for (int meter = 0; meter < PlayerMeterCount; ++meter)
    if (state.meters[meter] != 100.0f)
      Join(text,
           std::string(MeterWord(static_cast<PlayerMeter>(meter))) + " " + Percent(state.meters[meter]));
  if (state.gunState != 0.0f) {
    char gun[32];
    std::snprintf(gun, sizeof(gun), "gun state %g", static_cast<double>(state.gunState));
    Join(text, gun);
  }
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
