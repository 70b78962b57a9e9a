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
#include "host/game_values.h"
#include "host/host_module.h"
#include "visibility/plugin_forms.h"
#include "visibility/rules.h"

namespace Orlendi {

// What the pass took from the key thread's published state.
struct RuleKeys {
  bool vehicleAimKeyDown = false;
  std::int64_t lastWeaponUsageTime = 0;  // ns; 0: never
};

// The game's answers to the rules' calls, by the game itself. A reader of
// answers given before has the same calls (tools/play/recorded_rules.cpp).
struct LiveRuleGame {
  bool IsMenuOpen(const std::string& name);
  // A value of host/game_values.h asked of `object`, and of `form` for a form's value.
  float Ask(const GameValueInfo& value, void* object, void* form);
  std::uint32_t WeaponDrawnExclusion(void* player);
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

// The form whose value a GameRead::FormNumber value is, as the pass holds it.
inline void* ValueFormOf(const PluginForms& forms, std::uint32_t formId) {
  switch (formId) {
    case HostFormId::Health:
      return forms.healthValueForm;
    case HostFormId::Oxygen:
      return forms.oxygenValueForm;
    case HostFormId::BoostPack:
      return forms.boostPackValueForm;
    case HostFormId::HudWatch:
      return forms.hudWatchValueForm;
    default:
      return nullptr;
  }
}

// Reads every rule's game state for `player` (not null), with `elements` and
// `forms` as the pass holds them. The menus of each element are asked in list
// order up to the first open one; then each value of host/game_values.h in
// its order: the weapon's exclusion only when its bits say drawn, a form's
// value only with its form, activate mode and the condition lists only while
// the overrides let the rules go on, and nothing after an override that shows
// everything.
template <class Calls>
RuleSnapshot ReadRuleSnapshotFrom(Calls& game, void* player, const RuleKeys& keys, float vehicleBoost,
                                  const std::array<ElementSettings, ElementSettingsCount>& elements,
                                  const PluginForms& forms) {
  RuleSnapshot s;
  const auto recordOf = [&elements](std::size_t element) -> const ElementSettings& {
    return elements[HudElements[element].settingsRecord];
  };
  // 2. Menus.
  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    s.openMenuAt[element] = FirstOpenMenu(recordOf(element).sShowWhileMenuOpen,
                                          [&](const std::string& name) { return game.IsMenuOpen(name); });
  }
  // 3 to 16: the values, in their order.
  for (const GameValueInfo& info : GameValues) {
    float& value = s.values[IndexOf(info.value)];
    switch (info.read) {
      case GameRead::PlayerFlag:
      case GameRead::PlayerNumber:
        value = game.Ask(info, player, nullptr);
        break;
      case GameRead::CurrentPlayerFlag: {
        // Asked of the player as the singleton holds it now.
        void* current = ReadHostData<void*>(HostOffset::PlayerSingleton);
        value = current != nullptr && game.Ask(info, current, nullptr) != 0.0f ? 1.0f : 0.0f;
        break;
      }
      case GameRead::HostileFlag: {
        void* query = ReadHostData<void*>(HostOffset::HostileQuerySingleton);
        value = query != nullptr && game.Ask(info, query, nullptr) != 0.0f ? 1.0f : 0.0f;
        break;
      }
      case GameRead::ActiveEffectFlag:
        value = game.Ask(info, static_cast<unsigned char*>(player) + PlayerField::ActiveEffectPart, nullptr);
        break;
      case GameRead::FormNumber: {
        void* form = ValueFormOf(forms, info.formId);
        s.given[IndexOf(info.value)] = form != nullptr;
        value = form != nullptr ? game.Ask(info, player, form) : 0.0f;
        break;
      }
      case GameRead::ByHand:
        switch (info.value) {
          case GameValue::WeaponDrawn: {
            // The state bits first, the exclusion asked only when they say drawn.
            const std::uint32_t bits = ReadField<std::uint32_t>(player, PlayerField::WeaponStateBits) & 7u;
            value = bits >= 1 && bits <= 3 && game.WeaponDrawnExclusion(player) == 0 ? 1.0f : 0.0f;
            break;
          }
          case GameValue::VehicleBoost:
            value = vehicleBoost;
            break;
          case GameValue::InWorld:
            value = PlayerInWorld(player) ? 1.0f : 0.0f;
            break;
          default:
            break;  // activate mode: after the overrides
        }
        break;
    }
  }
  // The boost is kept from the last vehicle the game reported: only in one is it this one's.
  s.given[IndexOf(GameValue::VehicleBoost)] =
      vehicleBoost != NoVehicleBoost && s.On(GameValue::InLandVehicle);
  s.vehicleAimKeyDown = keys.vehicleAimKeyDown;
  s.lastWeaponUsageTime = keys.lastWeaponUsageTime;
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
  s.Set(GameValue::ActivateMode,
        ReadField<std::uintptr_t>(*forms.activationHolder, ActivationField::Active) != 0 ? 1.0f : 0.0f);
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
