#include "visibility/evaluation.h"

#include <cfloat>
#include <cstring>
#include <mutex>

#include "config/element_settings.h"
#include "config/global_settings.h"
#include "config/settings_reload.h"
#include "host/clock.h"
#include "host/game_functions.h"
#include "host/game_layout.h"
#include "host/host_module.h"
#include "hud/element_alpha.h"
#include "hud/key_poll.h"
#include "hud/movie_access.h"
#include "state/evaluation_state.h"
#include "state/locks.h"
#include "visibility/linger.h"
#include "visibility/manual_toggle.h"
#include "visibility/plugin_forms.h"

namespace Orlendi {
namespace {

constexpr std::int64_t GracePeriodMs = 500;
constexpr std::int64_t HoldOffMs = 10000;
constexpr std::int32_t OverrideFormNumber = 2000;
constexpr std::int32_t ReadinessFormNumber = 0;

// Asked in this order in step 10; the first open one suspends the evaluation.
constexpr const char* SuspendingMenus[] = {"PhotoModeMenu", "TakeoffMenu", "PlayBinkMenu",
                                           "EndGameCreditsMenu"};

struct KeySnapshot {
  bool toggleKeyDown = false;
  bool vehicleAimKeyDown = false;
  bool weaponUsageRecent = false;
  std::int32_t vehicleAimKey = 0;
};

// The value of an actor-value form for the player, or 0 when the form is absent.
float ActorValuePercent(void* player, void* form) {
  if (form == nullptr) return 0.0f;
  float value = 0.0f;
  Game::ActorValuePercentQuery(player, form, &value);
  return value;
}

const ElementSettings& SettingsOf(std::size_t element) { return elementSettings[element]; }

bool ConditionListPresent(const void* form) {
  return form != nullptr && ReadField<std::uintptr_t>(form, ConditionFormField::Head) != 0;
}

// Truncates the gun state toward zero; a value outside 32 bits (or NaN) matches no entry.
bool GunStateInteger(float value, std::int32_t* result) {
  const double wide = value;
  if (!(wide > -2147483649.0 && wide < 2147483648.0)) return false;
  *result = static_cast<std::int32_t>(wide);
  return true;
}

void ShowWhere(Decisions& decisions, bool condition, bool ElementSettings::*flag) {
  if (!condition) return;
  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    if (SettingsOf(element).*flag) decisions[element] = VisibilityState::Show;
  }
}

// Rules 9 to 11: a threshold t in use when t >= 0, met when v <= t.
void ShowBelow(Decisions& decisions, float value, float ElementSettings::*threshold) {
  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    const float limit = SettingsOf(element).*threshold;
    if (limit >= 0.0f && value <= limit) decisions[element] = VisibilityState::Show;
  }
}

// Step 13. Returns false when rule 17 ends the evaluation all Show.
bool RunRules(Decisions& decisions, void* player, float vehicleBoost, const KeySnapshot& keys) {
  // 1. Always.
  ShowWhere(decisions, true, &ElementSettings::bShowAlways);
  const ElementSettings& sitWait = elementSettings[SitWaitMenuSettingsRecord];
  if (sitWait.bShowButtonBar)
    decisions[static_cast<std::size_t>(HudElement::ButtonBar)] = VisibilityState::Show;
  if (sitWait.bShowButtonBackground) {
    decisions[static_cast<std::size_t>(HudElement::ButtonBackground)] = VisibilityState::Show;
  }

  // 2. Menus.
  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    for (const std::string& name : SettingsOf(element).sShowWhileMenuOpen) {
      if (name.empty()) continue;
      if (IsMenuOpenByName(name.c_str())) {
        decisions[element] = VisibilityState::Show;
        break;
      }
    }
  }

  // 3. Gun state, asked once.
  float gunStateValue = 0.0f;
  Game::GunStateQuery(player, &gunStateValue);
  std::int32_t gunState = 0;
  if (GunStateInteger(gunStateValue, &gunState)) {
    for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
      for (std::int32_t entry : SettingsOf(element).eShowInGunState) {
        if (entry == gunState) {
          decisions[element] = VisibilityState::Show;
          break;
        }
      }
    }
  }

  // 4. Sneaking.
  ShowWhere(decisions, Game::IsSneaking(player), &ElementSettings::bShowWhileSneaking);

  // 5. Weapon drawn: the state bits first, the exclusion asked only when they say drawn.
  const std::uint32_t weaponBits = ReadField<std::uint32_t>(player, PlayerField::WeaponStateBits) & 7u;
  bool weaponDrawn = false;
  if (weaponBits >= 1 && weaponBits <= 3) {
    weaponDrawn = Game::WeaponDrawnExclusionQuery(player) == 0;
  }
  ShowWhere(decisions, weaponDrawn, &ElementSettings::bShowWhileWeaponDrawn);

  // 6. Combat, asked of the player as the singleton holds it now.
  void* combatPlayer = ReadHostData<void*>(HostOffset::PlayerSingleton);
  const bool inCombat = combatPlayer != nullptr && Game::IsInCombat(combatPlayer);
  ShowWhere(decisions, inCombat, &ElementSettings::bShowInCombat);

  // 7. Land vehicle, its boost and the vehicle-aim key.
  const bool inLandVehicle = Game::IsInLandVehicle(player);
  if (inLandVehicle) {
    for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
      const ElementSettings& settings = SettingsOf(element);
      if (settings.bShowInLandVehicle ||
          (settings.fShowBelowVehicleBoostPackPercent > 0.0f &&
           VehicleBoostBelow(vehicleBoost, static_cast<HudElement>(element)))) {
        decisions[element] = VisibilityState::Show;
      }
    }
    ShowWhere(decisions, keys.vehicleAimKey > 0 && keys.vehicleAimKeyDown,
              &ElementSettings::bShowWhileVehicleAim);
  }

  // 8. Weapon usage.
  ShowWhere(decisions, (weaponDrawn || inLandVehicle) && keys.weaponUsageRecent,
            &ElementSettings::bShowOnWeaponUsageEvents);

  // 9 to 11. Health, oxygen, boost pack.
  ShowBelow(decisions, ActorValuePercent(player, pluginForms.healthValueForm),
            &ElementSettings::fShowBelowHealthPercent);
  ShowBelow(decisions, ActorValuePercent(player, pluginForms.oxygenValueForm),
            &ElementSettings::fShowBelowOxygenPercent);
  ShowBelow(decisions, ActorValuePercent(player, pluginForms.boostPackValueForm),
            &ElementSettings::fShowBelowBoostPackPercent);

  // 12 to 15.
  ShowWhere(decisions, Game::IsOverencumbered(player), &ElementSettings::bShowIfOverencumbered);
  ShowWhere(decisions, Game::IsJumping(player), &ElementSettings::bShowIfJumping);
  void* hostileQuery = ReadHostData<void*>(HostOffset::HostileQuerySingleton);
  const bool hostiles = hostileQuery != nullptr && Game::AreHostilesNearby(hostileQuery);
  ShowWhere(decisions, hostiles, &ElementSettings::bShowWhenHostilesAreNearby);
  void* activeEffectPart = static_cast<unsigned char*>(player) + PlayerField::ActiveEffectPart;
  ShowWhere(decisions, Game::HasDamagingActiveEffect(activeEffectPart),
            &ElementSettings::bShowIfTakingHealthDamageFromActiveEffect);

  // 16. HUD watch: exactly 1.0.
  if (pluginForms.hudWatchValueForm != nullptr) {
    float watch = 0.0f;
    Game::ActorValueQuery(player, pluginForms.hudWatchValueForm, &watch);
    ShowWhere(decisions, watch == 1.0f, &ElementSettings::bShowIfHUDWatchShowsEnvironmentEffect);
  }

  // 17. Global overrides: the game shows everything.
  if (pluginForms.overrideForm != nullptr &&
      Game::FormNumberCheck(pluginForms.overrideForm, OverrideFormNumber)) {
    return false;
  }
  if (pluginForms.readinessForm == nullptr ||
      !Game::FormNumberCheck(pluginForms.readinessForm, ReadinessFormNumber)) {
    return false;
  }
  if (pluginForms.activationHolder == nullptr || *pluginForms.activationHolder == nullptr) return false;

  // 18. Activate mode.
  const void* activation = *pluginForms.activationHolder;
  ShowWhere(decisions, ReadField<std::uintptr_t>(activation, ActivationField::Active) != 0 && !inLandVehicle,
            &ElementSettings::bShowInActivateMode);

  // 19. Condition forms, with the parameters built once.
  if (AnyConditionFormPresent()) {
    alignas(16) unsigned char params[Game::ConditionParamsSize];
    std::memset(params, 0, sizeof(params));
    Game::BuildConditionParams(params, player);
    for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
      void* form = SettingsOf(element).conditionForm;
      if (!ConditionListPresent(form)) continue;
      void* list = static_cast<unsigned char*>(form) + ConditionFormField::List;
      if (Game::EvaluateConditionList(list, params)) decisions[element] = VisibilityState::Show;
    }
  }
  return true;
}

// What the pass copied under StateLock at its start.
struct PassStart {
  bool obtained = false;
  bool inGrace = false;
  bool resetPending = false;
  float vehicleBoost = 0.0f;
  // The set's generation: a writer that came during the pass (a save/load, a
  // hide-all menu) came after it, as if the pass had ended before.
  std::uint64_t generation = 0;
};

// Stores the pass's outcome, unless StateLock is busy (its holder owns the
// decisions meanwhile) or the set was written since the pass began.
template <class Write>
void StoreOutcome(const PassStart& start, Write write) {
  std::unique_lock guard(StateLock, std::try_to_lock);
  if (!guard.owns_lock()) return;
  if (evaluationState.decisionGeneration.load(std::memory_order_relaxed) != start.generation) return;
  write();
}

void EndAll(const PassStart& start, VisibilityState state) {
  StoreOutcome(start, [state] { MarkAllDecisions(state); });
}

// Every decision that is not Show becomes Hide.
void Normalize(Decisions& decisions) {
  for (VisibilityState& decision : decisions) {
    if (decision != VisibilityState::Show) decision = VisibilityState::Hide;
  }
}

PassStart BeginPass(std::int64_t now) {
  PassStart start;
  std::unique_lock guard(StateLock, std::try_to_lock);
  if (!guard.owns_lock()) return start;
  start.obtained = true;
  // A reload not yet in holds the rules as the grace does, however long it reads.
  const bool reloading = SettingsReloadOutstanding();
  if (evaluationState.graceActive || reloading) {
    if (reloading || ElapsedMs(now, evaluationState.graceStart) < GracePeriodMs) {
      start.inGrace = true;
      MarkAllDecisions(VisibilityState::Undecided);
      return start;
    }
    evaluationState.graceActive = false;
  }
  start.vehicleBoost = evaluationState.vehicleBoostValue;
  start.resetPending = evaluationState.resetPending;
  start.generation = evaluationState.decisionGeneration.load(std::memory_order_relaxed);
  return start;
}

// A game reset: the settings are read on the reader thread (the passes after
// this one hold the rules until they are in); the forms are looked up here,
// while this pass holds PassLock, and adopted before it ends. The report of
// missing forms waits until every lock is released.
void ServeReset(FormsLookup& report) {
  {
    std::unique_lock guard(StateLock, std::try_to_lock);
    if (!guard.owns_lock()) return;  // served by a later pass
    MarkAllDecisions(VisibilityState::Undecided);
    evaluationState.resetPending = false;
  }
  RequestSettingsReload(false);
  report = LookUpPluginForms();
  // The clock is read again: like the save/load's, the debounce runs from the
  // end of the forms' lookup, which may have taken a while.
  PublishForms(report, true, MonotonicNow());
  AdoptStagedReloads();
}

// Steps 1 to 14, with PassLock held. Game calls are made only while no short
// lock is held: each copy in or out of the shared state is a try of StateLock
// of its own.
void RunPass(std::int64_t now, void* player, FormsLookup& report) {
  // 2 to 4.
  const PassStart start = BeginPass(now);
  if (!start.obtained || start.inGrace) return;

  // 5.
  KeySnapshot keys;
  {
    std::unique_lock keyGuard(KeyPollLock, std::try_to_lock);
    if (!keyGuard.owns_lock()) return EndAll(start, VisibilityState::Undecided);
    keys.toggleKeyDown = keyPollState.toggleKeyDown;
    keys.vehicleAimKeyDown = keyPollState.vehicleAimKeyDown;
    keys.weaponUsageRecent = keyPollState.lastWeaponUsageTime != 0 &&
                             ElapsedMs(now, keyPollState.lastWeaponUsageTime) < WeaponUsageWindowMs;
    keys.vehicleAimKey = globalSettings.iVehicleAimKeyDown;
  }

  // 6.
  if (Game::HudBlockingQuery() || ReadHostData<std::uint8_t>(HostOffset::HudSuspendFlag) != 0 ||
      ReadHostData<std::uint8_t>(HostOffset::HudReadyFlag) == 0) {
    return EndAll(start, VisibilityState::Undecided);
  }

  // 7.
  if (ElapsedMs(now, evaluationState.holdOffStart.load(std::memory_order_relaxed)) < HoldOffMs) {
    return EndAll(start, VisibilityState::Undecided);
  }

  // 8.
  if (start.resetPending) return ServeReset(report);

  // No player object to ask: nothing can be decided.
  if (player == nullptr) return EndAll(start, VisibilityState::Undecided);

  // 9.
  if (ReadField<std::uintptr_t>(player, PlayerField::WorldField) == 0) return EndAll(start, VisibilityState::Show);

  // 10.
  for (const char* menu : SuspendingMenus) {
    if (IsMenuOpenByName(menu)) return EndAll(start, VisibilityState::Undecided);
  }

  // Fades move on every update that may drive the HUD, between the phases too.
  StepElementFades();

  // 11. The apply phase: the pending set is taken (all Undecided again) and
  // applied with the lock released; a set written meanwhile makes it stale.
  Decisions pending;
  std::uint64_t generation = 0;
  bool applyPhase = false;
  bool atOnce = false;
  {
    std::unique_lock guard(StateLock, std::try_to_lock);
    if (!guard.owns_lock()) return;
    applyPhase = AnyDecided();
    if (applyPhase) {
      pending = PendingDecisions();
      atOnce = evaluationState.decisionsAtOnce.load(std::memory_order_relaxed);
      MarkAllDecisions(VisibilityState::Undecided);
      generation = evaluationState.decisionGeneration.load(std::memory_order_relaxed);
    }
  }
  if (applyPhase) {
    ApplyDecisions(pending, generation, atOnce);
    return;
  }

  // 12.
  switch (ApplyManualToggle(keys.toggleKeyDown, now)) {
    case ToggleOutcome::EndUndecided:
      return EndAll(start, VisibilityState::Undecided);
    case ToggleOutcome::EndAllShow:
      return EndAll(start, VisibilityState::Show);
    case ToggleOutcome::EndAllHide:
      return EndAll(start, VisibilityState::Hide);
    case ToggleOutcome::Continue:
      break;
  }

  // 13.
  Decisions decisions;
  decisions.fill(VisibilityState::Undecided);
  if (!RunRules(decisions, player, start.vehicleBoost, keys)) return EndAll(start, VisibilityState::Show);
  HoldLingering(decisions, now);

  // 14.
  Normalize(decisions);
  StoreOutcome(start, [&decisions] { StoreDecisions(decisions); });
}

}  // namespace

bool AnyDecided() {
  for (const auto& decision : evaluationState.decisions) {
    if (decision.load(std::memory_order_relaxed) != VisibilityState::Undecided) return true;
  }
  return false;
}

void NormalizeDecisions() {
  for (auto& decision : evaluationState.decisions) {
    if (decision.load(std::memory_order_relaxed) != VisibilityState::Show) {
      decision.store(VisibilityState::Hide, std::memory_order_relaxed);
    }
  }
}

bool VehicleBoostBelow(float value, HudElement element) {
  const auto index = static_cast<std::size_t>(element);
  // The sit-and-wait elements have no boost threshold of their own.
  if (index >= HudMenuElementCount) return false;
  if (value == FLT_MIN) return false;
  return elementSettings[index].fShowBelowVehicleBoostPackPercent >= value;
}

bool AnyConditionFormPresent() {
  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    if (ConditionListPresent(elementSettings[element].conditionForm)) return true;
  }
  return false;
}

void AdoptStagedReloads() {
  AdoptStagedSettings();
  AdoptStagedForms();
}

// The pass holds PassLock, which nobody waits for: the settings, the forms
// and the manual toggle cannot change under it (a reload that comes meanwhile
// is staged and adopted by the next pass). The short locks are only tried,
// each for one copy.
void EvaluateVisibility(std::int64_t now) {
  // 1.
  void* player = ReadHostData<void*>(HostOffset::PlayerSingleton);
  if (!TryLockUnlessHeld(PassLock)) return;  // another pass runs: it owns this update's work
  FormsLookup report;
  try {
    AdoptStagedReloads();
    RunPass(now, player, report);
  } catch (...) {
    PassLock.unlock();
    throw;
  }
  PassLock.unlock();
  ReportMissingForms(report);
}

}  // namespace Orlendi
