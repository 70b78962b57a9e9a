#include "visibility/rule_reading.h"

#include <cstring>

#include "config/element_settings.h"
#include "host/addresses.h"
#include "host/game_functions.h"
#include "host/game_layout.h"
#include "host/host_module.h"
#include "hud/movie_access.h"
#include "visibility/plugin_forms.h"

namespace Orlendi {
namespace {

constexpr std::int32_t OverrideFormNumber = 2000;
constexpr std::int32_t ReadinessFormNumber = 0;

// The value of an actor-value form for the player, or 0 when the form is absent.
float ActorValuePercent(void* player, void* form) {
  if (form == nullptr) return 0.0f;
  float value = 0.0f;
  Game::ActorValuePercentQuery(player, form, &value);
  return value;
}

bool ConditionListPresent(const void* form) {
  return form != nullptr && ReadField<std::uintptr_t>(form, ConditionFormField::Head) != 0;
}

bool AnyConditionList() {
  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    if (ConditionListPresent(elementSettings[HudElements[element].settingsRecord].conditionForm)) return true;
  }
  return false;
}

// Rule 17, read in its order: each check only while the ones before let the
// rules go on.
void ReadOverrides(RuleSnapshot& s) {
  s.overrideShowsAll = pluginForms.overrideForm != nullptr &&
                       Game::FormNumberCheck(pluginForms.overrideForm, OverrideFormNumber);
  if (s.overrideShowsAll) return;
  s.readinessPresent = pluginForms.readinessForm != nullptr;
  if (!s.readinessPresent) return;
  s.readinessPasses = Game::FormNumberCheck(pluginForms.readinessForm, ReadinessFormNumber);
  if (!s.readinessPasses) return;
  s.activationPresent = pluginForms.activationHolder != nullptr && *pluginForms.activationHolder != nullptr;
}

}  // namespace

bool PlayerInWorld(const void* player) {
  return ReadField<std::uintptr_t>(player, PlayerField::WorldField) != 0;
}

RuleSnapshot ReadRuleSnapshot(void* player, const RuleKeys& keys, float vehicleBoost) {
  RuleSnapshot s;
  // 2. Menus.
  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    s.openMenuAt[element] =
        FirstOpenMenu(elementSettings[HudElements[element].settingsRecord].sShowWhileMenuOpen,
                      [](const std::string& name) { return IsMenuOpenByName(name.c_str()); });
  }
  // 3. Gun state, asked once.
  Game::GunStateQuery(player, &s.gunState);
  // 4.
  s.sneaking = Game::IsSneaking(player);
  // 5. The state bits first, the exclusion asked only when they say drawn.
  s.weaponStateBits = ReadField<std::uint32_t>(player, PlayerField::WeaponStateBits) & 7u;
  if (s.weaponStateBits >= 1 && s.weaponStateBits <= 3) {
    s.weaponDrawnExcluded = Game::WeaponDrawnExclusionQuery(player) != 0;
  }
  // 6. Combat, asked of the player as the singleton holds it now.
  void* combatPlayer = ReadHostData<void*>(HostOffset::PlayerSingleton);
  s.inCombat = combatPlayer != nullptr && Game::IsInCombat(combatPlayer);
  // 7 and 8: the vehicle and the keys.
  s.inLandVehicle = Game::IsInLandVehicle(player);
  s.vehicleBoost = vehicleBoost;
  s.vehicleAimKeyDown = keys.vehicleAimKeyDown;
  s.lastWeaponUsageTime = keys.lastWeaponUsageTime;
  // 9 to 11.
  s.healthPercent = ActorValuePercent(player, pluginForms.healthValueForm);
  s.oxygenPercent = ActorValuePercent(player, pluginForms.oxygenValueForm);
  s.boostPackPercent = ActorValuePercent(player, pluginForms.boostPackValueForm);
  // 12 to 15.
  s.overencumbered = Game::IsOverencumbered(player);
  s.jumping = Game::IsJumping(player);
  void* hostileQuery = ReadHostData<void*>(HostOffset::HostileQuerySingleton);
  s.hostilesNear = hostileQuery != nullptr && Game::AreHostilesNearby(hostileQuery);
  void* activeEffectPart = static_cast<unsigned char*>(player) + PlayerField::ActiveEffectPart;
  s.damagingEffect = Game::HasDamagingActiveEffect(activeEffectPart);
  // 16.
  s.hudWatchRead = pluginForms.hudWatchValueForm != nullptr;
  if (s.hudWatchRead) Game::ActorValueQuery(player, pluginForms.hudWatchValueForm, &s.hudWatch);
  // 17.
  ReadOverrides(s);
  if (OverridesShowAll(s) != AllShownReason::None) return s;
  // 18.
  s.activationActive = ReadField<std::uintptr_t>(*pluginForms.activationHolder, ActivationField::Active) != 0;
  // 19. The parameters built once.
  if (AnyConditionList()) {
    alignas(16) unsigned char params[Game::ConditionParamsSize];
    std::memset(params, 0, sizeof(params));
    Game::BuildConditionParams(params, player);
    for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
      void* form = elementSettings[HudElements[element].settingsRecord].conditionForm;
      if (!ConditionListPresent(form)) continue;
      void* list = static_cast<unsigned char*>(form) + ConditionFormField::List;
      s.conditionHolds[element] = Game::EvaluateConditionList(list, params) ? 1 : 0;
    }
  }
  return s;
}

}  // namespace Orlendi
