#include "visibility/rule_reading.h"

#include "host/game_functions.h"
#include "hud/movie_access.h"

namespace Orlendi {

bool LiveRuleGame::IsMenuOpen(const std::string& name) { return IsMenuOpenByName(name.c_str()); }
float LiveRuleGame::GunState(void* player) {
  float value = 0.0f;  // the game writes it as a float over this
  Game::GunStateQuery(player, &value);
  return value;
}
bool LiveRuleGame::IsSneaking(void* player) { return Game::IsSneaking(player); }
std::uint32_t LiveRuleGame::WeaponDrawnExclusion(void* player) {
  return Game::WeaponDrawnExclusionQuery(player);
}
bool LiveRuleGame::IsInCombat(void* player) { return Game::IsInCombat(player); }
bool LiveRuleGame::IsInLandVehicle(void* player) { return Game::IsInLandVehicle(player); }
float LiveRuleGame::ActorValuePercent(void* player, void* form) {
  float value = 0.0f;
  Game::ActorValuePercentQuery(player, form, &value);
  return value;
}
bool LiveRuleGame::IsOverencumbered(void* player) { return Game::IsOverencumbered(player); }
bool LiveRuleGame::IsJumping(void* player) { return Game::IsJumping(player); }
bool LiveRuleGame::AreHostilesNearby(void* hostileQuery) { return Game::AreHostilesNearby(hostileQuery); }
bool LiveRuleGame::HasDamagingActiveEffect(void* part) { return Game::HasDamagingActiveEffect(part); }
float LiveRuleGame::ActorValue(void* player, void* form) {
  float value = 0.0f;
  Game::ActorValueQuery(player, form, &value);
  return value;
}
bool LiveRuleGame::FormNumberCheck(void* form, std::int32_t number) {
  return Game::FormNumberCheck(form, number);
}
void LiveRuleGame::BuildConditionParams(void* block, void* player) {
  Game::BuildConditionParams(block, player);
}
bool LiveRuleGame::EvaluateConditionList(void* list, void* block) {
  return Game::EvaluateConditionList(list, block);
}

RuleSnapshot ReadRuleSnapshot(void* player, const RuleKeys& keys, float vehicleBoost) {
  LiveRuleGame game;
  return ReadRuleSnapshotFrom(game, player, keys, vehicleBoost, elementSettings, pluginForms);
}

}  // namespace Orlendi
