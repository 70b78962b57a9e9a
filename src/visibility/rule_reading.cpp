/*
 * Answers the rules' calls from the running game, so that the shared reading order in
 * ReadRuleSnapshotFrom works on live state.
 */
#include "visibility/rule_reading.h"

#include "host/game_functions.h"
#include "hud/movie_access.h"

namespace Orlendi {

bool LiveRuleGame::IsMenuOpen(const std::string& name) { return IsMenuOpenByName(name.c_str()); }
float LiveRuleGame::Ask(const GameValueInfo& value, void* object, void* form) {
  return Game::AskGameValue(value, object, form);
}
// Any nonzero answer makes ReadRuleSnapshotFrom count the weapon as not drawn.
std::uint32_t LiveRuleGame::WeaponDrawnExclusion(void* player) {
  return Game::WeaponDrawnExclusionQuery(player);
}
bool LiveRuleGame::FormNumberCheck(void* form, std::int32_t number) {
  return Game::FormNumberCheck(form, number);
}
// Expects a block of ConditionParamsSize bytes, zeroed and aligned to 16, which
// EvaluateConditionList then takes for each list.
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
