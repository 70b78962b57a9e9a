// The reading half of the rules: the game calls a pass makes for them, in the
// order the rules need them and no more, into a RuleSnapshot (visibility/rules).
// The order and the laziness live here once, in ReadRuleSnapshotFrom, over
// whatever answers the calls: the game itself for the plugin, or the answers
// the game gave, for a tool that explains a pass afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/element_settings.h"
#include "host/addresses.h"
#include "host/game_functions.h"
#include "host/game_layout.h"
#include "host/host_module.h"
#include "visibility/plugin_forms.h"
#include "visibility/rules.h"

namespace Orlendi {

// What the pass took from the key thread's published state.
struct RuleKeys {
  bool vehicleAimKeyDown = false;
  std::int64_t lastWeaponUsageTime = 0;  // ns; 0: never
};

// The game's answers to the rules' calls, by the game itself.
struct LiveRuleGame {
  bool IsMenuOpen(const std::string& name);
  float GunState(void* player);
  bool IsSneaking(void* player);
  std::uint32_t WeaponDrawnExclusion(void* player);
  bool IsInCombat(void* player);
  bool IsInLandVehicle(void* player);
  float ActorValuePercent(void* player, void* form);
  bool IsOverencumbered(void* player);
  bool IsJumping(void* player);
  bool AreHostilesNearby(void* hostileQuery);
  bool HasDamagingActiveEffect(void* activeEffectPart);
  float ActorValue(void* player, void* form);
  bool FormNumberCheck(void* form, std::int32_t number);
  void BuildConditionParams(void* block, void* player);
  bool EvaluateConditionList(void* list, void* block);
};

inline constexpr std::int32_t OverrideFormNumber = 2000;
inline constexpr std::int32_t ReadinessFormNumber = 0;

inline bool ConditionListPresent(const void* form) {
  return form != nullptr && ReadField<std::uintptr_t>(form, ConditionFormField::Head) != 0;
}

// The player's world field: zero means every element is to be shown.
inline bool PlayerInWorld(const void* player) {
  return ReadField<std::uintptr_t>(player, PlayerField::WorldField) != 0;
}

// Reads every rule's game state for `player` (not null), with `elements` and
// `forms` as the pass holds them. The menus of each element are asked in list
// order up to the first open one; the weapon's exclusion only when its bits
// say drawn; the HUD watch and the meters only with their forms; and nothing
// after an override that shows everything.
template <class Calls>
RuleSnapshot ReadRuleSnapshotFrom(Calls& game, void* player, const RuleKeys& keys, float vehicleBoost,
                                  const std::array<ElementSettings, ElementSettingsCount>& elements,
                                  const PluginForms& forms) {
  RuleSnapshot s;
  const auto recordOf = [&elements](std::size_t element) -> const ElementSettings& {
    return elements[HudElements[element].settingsRecord];
  };
  // The value of an actor-value form for the player, or 0 when the form is absent.
  const auto percent = [&](void* form) {
    return form == nullptr ? 0.0f : game.ActorValuePercent(player, form);
  };
  // 2. Menus.
  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    s.openMenuAt[element] = FirstOpenMenu(recordOf(element).sShowWhileMenuOpen,
                                          [&](const std::string& name) { return game.IsMenuOpen(name); });
  }
  // 3. Gun state, asked once.
  s.gunState = game.GunState(player);
  // 4.
  s.sneaking = game.IsSneaking(player);
  // 5. The state bits first, the exclusion asked only when they say drawn.
  s.weaponStateBits = ReadField<std::uint32_t>(player, PlayerField::WeaponStateBits) & 7u;
  if (s.weaponStateBits >= 1 && s.weaponStateBits <= 3)
    s.weaponDrawnExcluded = game.WeaponDrawnExclusion(player) != 0;
  // 6. Combat, asked of the player as the singleton holds it now.
  void* combatPlayer = ReadHostData<void*>(HostOffset::PlayerSingleton);
  s.inCombat = combatPlayer != nullptr && game.IsInCombat(combatPlayer);
  // 7 and 8: the vehicle and the keys.
  s.inLandVehicle = game.IsInLandVehicle(player);
  s.vehicleBoost = vehicleBoost;
  s.vehicleAimKeyDown = keys.vehicleAimKeyDown;
  s.lastWeaponUsageTime = keys.lastWeaponUsageTime;
  // 9 to 11.
  s.healthPercent = percent(forms.healthValueForm);
  s.oxygenPercent = percent(forms.oxygenValueForm);
  s.boostPackPercent = percent(forms.boostPackValueForm);
  s.healthRead = forms.healthValueForm != nullptr;
  s.oxygenRead = forms.oxygenValueForm != nullptr;
  s.boostPackRead = forms.boostPackValueForm != nullptr;
  // 12 to 15.
  s.overencumbered = game.IsOverencumbered(player);
  s.jumping = game.IsJumping(player);
  void* hostileQuery = ReadHostData<void*>(HostOffset::HostileQuerySingleton);
  s.hostilesNear = hostileQuery != nullptr && game.AreHostilesNearby(hostileQuery);
  s.damagingEffect =
      game.HasDamagingActiveEffect(static_cast<unsigned char*>(player) + PlayerField::ActiveEffectPart);
  // 16.
  s.hudWatchRead = forms.hudWatchValueForm != nullptr;
  if (s.hudWatchRead) s.hudWatch = game.ActorValue(player, forms.hudWatchValueForm);
  // 17, each check only while the ones before let the rules go on.
  s.overrideShowsAll =
      forms.overrideForm != nullptr && game.FormNumberCheck(forms.overrideForm, OverrideFormNumber);
  if (s.overrideShowsAll) return s;
  s.readinessPresent = forms.readinessForm != nullptr;
  if (!s.readinessPresent) return s;
  s.readinessPasses = game.FormNumberCheck(forms.readinessForm, ReadinessFormNumber);
  if (!s.readinessPasses) return s;
  s.activationPresent = forms.activationHolder != nullptr && *forms.activationHolder != nullptr;
  if (!s.activationPresent) return s;
  // 18.
  s.activationActive = ReadField<std::uintptr_t>(*forms.activationHolder, ActivationField::Active) != 0;
  // 19. The parameters built once, when any element has a list to judge.
  bool anyList = false;
  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    anyList = anyList || ConditionListPresent(recordOf(element).conditionForm);
  }
  if (!anyList) return s;
  alignas(16) unsigned char params[Orlendi::Game::ConditionParamsSize];
  std::memset(params, 0, sizeof(params));
  game.BuildConditionParams(params, player);
  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    void* form = recordOf(element).conditionForm;
    if (!ConditionListPresent(form)) continue;
    void* list = static_cast<unsigned char*>(form) + ConditionFormField::List;
    s.conditionHolds[element] = game.EvaluateConditionList(list, params) ? 1 : 0;
  }
  return s;
}

// The plugin's read: the game answers, with the settings and forms the pass
// holds (the caller holds PassLock).
RuleSnapshot ReadRuleSnapshot(void* player, const RuleKeys& keys, float vehicleBoost);

}  // namespace Orlendi
