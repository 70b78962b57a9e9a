#include "visibility/rules.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace Orlendi {
namespace {

struct RuleWords {
  const char* holds;
  const char* ended;
};

// In Rule order. The thresholds and the menus fill in their own words.
constexpr std::array<RuleWords, RuleCount> Words{{
    {"always", "always off"},
    {"", ""},  // MenuOpen: "<menu> open", "<menu> closed"
    {"", ""},  // GunState: "gun state N"
    {"sneaking", "sneaking ended"},
    {"weapon drawn", "weapon sheathed"},
    {"combat", "combat ended"},
    {"in a land vehicle", "out of the land vehicle"},
    {"vehicle boost", ""},  // and its threshold
    {"vehicle-aim key held", "vehicle-aim key released"},
    {"weapon-key window", "weapon-key window ended"},
    {"health", ""},
    {"oxygen", ""},
    {"boostpack", ""},
    {"over-encumbered", "no longer over-encumbered"},
    {"jumping", "jump ended"},
    {"hostiles near", "no hostiles near"},
    {"damaging effect", "damaging effect ended"},
    {"HUD watch shows an effect", "HUD watch effect ended"},
    {"activate mode", "activate mode ended"},
    {"condition list holds", "condition list no longer holds"},
    {"health", ""},  // the reveals: "health changed: 80% → 72%", "health steady at 72%"
    {"oxygen", ""},
    {"boostpack", ""},
    {"vehicle boost", ""},
}};

constexpr Rule RevealRule(WatchedValue value) {
  return static_cast<Rule>(static_cast<std::size_t>(Rule::HealthChanged) + static_cast<std::size_t>(value));
}
constexpr bool IsReveal(Rule rule) {
  return rule >= Rule::HealthChanged && rule <= Rule::VehicleBoostChanged;
}
constexpr WatchedValue RevealValue(Rule rule) {
  return static_cast<WatchedValue>(static_cast<std::size_t>(rule) -
                                   static_cast<std::size_t>(Rule::HealthChanged));
}

bool Watches(const ElementSettings& e, WatchedValue value) {
  switch (value) {
    case WatchedValue::Health:
      return e.bRevealOnHealthChange;
    case WatchedValue::Oxygen:
      return e.bRevealOnOxygenChange;
    case WatchedValue::BoostPack:
      return e.bRevealOnBoostPackChange;
    case WatchedValue::VehicleBoost:
      return e.bRevealOnVehicleBoostChange;
  }
  return false;
}

// The value as this pass read it, when the game gave one.
bool Reading(const RuleSnapshot& s, WatchedValue value, float& reading) {
  bool read = false;
  switch (value) {
    case WatchedValue::Health:
      read = s.healthRead, reading = s.healthPercent;
      break;
    case WatchedValue::Oxygen:
      read = s.oxygenRead, reading = s.oxygenPercent;
      break;
    case WatchedValue::BoostPack:
      read = s.boostPackRead, reading = s.boostPackPercent;
      break;
    case WatchedValue::VehicleBoost:
      // Kept from the last vehicle the game reported: only in one is it this one's.
      read = s.inLandVehicle && s.vehicleBoost != FLT_MIN, reading = s.vehicleBoost;
      break;
  }
  return read && std::isfinite(reading);
}

void StartWindow(RevealTrack& track, float value, std::int64_t at) {
  track.since = at;
  track.high = track.low = value;
}

// One watched value of one element: a fall (or, unless `dropOnly`, a rise) of
// at least `points` within the last `revealMs` reveals the element for
// `revealMs`. A value the game did not give, or none for longer than the
// reveal time, makes the next one the new start, revealing nothing.
bool Reveals(RevealTrack& track, bool read, float reading, float points, bool dropOnly, std::int32_t revealMs,
             std::int64_t now) {
  const auto olderThanTheRevealTime = [&](std::int64_t at) { return (now - at) / 1'000'000 >= revealMs; };
  if (!read) {
    track.known = false;
  } else if (!track.known || olderThanTheRevealTime(track.lastAt)) {
    StartWindow(track, reading, now);
  } else {
    // The window moves on to the last value read: what came before it is too old to count.
    if (olderThanTheRevealTime(track.since)) StartWindow(track, track.last, track.lastAt);
    // Within a window the values spread less than `points` (any more has
    // revealed and started a new one), so at most one of these counts.
    const float fall = track.high - reading;
    const float rise = reading - track.low;
    const bool fell = fall > 0.0f && fall >= points;
    const bool rose = !dropOnly && rise > 0.0f && rise >= points;
    if (fell || rose) {
      track.changed = true;
      track.changedAt = now;
      track.from = fell ? track.high : track.low;
      track.to = reading;
      StartWindow(track, reading, now);
    } else {
      track.high = std::max(track.high, reading);
      track.low = std::min(track.low, reading);
    }
  }
  if (read) {
    track.known = true;
    track.last = reading;
    track.lastAt = now;
  }
  return track.changed && (now - track.changedAt) / 1'000'000 < revealMs;
}

// Truncates the gun state toward zero; a value outside 32 bits (or NaN) matches no entry.
bool GunStateInteger(float value, std::int32_t* result) {
  const double wide = value;
  if (!(wide > -2147483649.0 && wide < 2147483648.0)) return false;
  *result = static_cast<std::int32_t>(wide);
  return true;
}

// Rules 9 to 11: a threshold t in use when t >= 0, met when v <= t (false with a NaN).
bool AtOrBelow(float value, float threshold) { return threshold >= 0.0f && value <= threshold; }

bool WeaponDrawn(const RuleSnapshot& s) {
  return s.weaponStateBits >= 1 && s.weaponStateBits <= 3 && !s.weaponDrawnExcluded;
}

std::string Percent(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g%%", static_cast<double>(value));
  return text;
}

std::int32_t GunStateOf(const RuleSnapshot& snapshot) {
  std::int32_t gun = 0;
  return GunStateInteger(snapshot.gunState, &gun) ? gun : 0;
}

float ThresholdOf(Rule rule, const ElementSettings& settings) {
  switch (rule) {
    case Rule::VehicleBoostLow:
      return settings.fShowBelowVehicleBoostPackPercent;
    case Rule::HealthLow:
      return settings.fShowBelowHealthPercent;
    case Rule::OxygenLow:
      return settings.fShowBelowOxygenPercent;
    case Rule::BoostPackLow:
      return settings.fShowBelowBoostPackPercent;
    default:
      return 0.0f;
  }
}

std::string MenuName(HudElement element, const ElementSettings& settings, const RuleSnapshot& snapshot) {
  const auto index = static_cast<std::size_t>(element);
  if (index >= HudMenuElementCount) return "a menu";
  const std::int32_t at = snapshot.openMenuAt[index];
  return at >= 0 && static_cast<std::size_t>(at) < settings.sShowWhileMenuOpen.size()
             ? settings.sShowWhileMenuOpen[static_cast<std::size_t>(at)]
             : "a menu";
}

const RevealTrack& RevealTrackOf(const RuleOutcome& outcome, HudElement element, Rule rule) {
  static const RevealTrack none;
  const auto index = static_cast<std::size_t>(element);
  return index < HudMenuElementCount
             ? outcome.reveals.tracks[index][static_cast<std::size_t>(RevealValue(rule))]
             : none;
}

}  // namespace

AllShownReason OverridesShowAll(const RuleSnapshot& snapshot) {
  if (snapshot.overrideShowsAll) return AllShownReason::GameShowsAll;
  if (!snapshot.readinessPresent) return AllShownReason::ReadinessMissing;
  if (!snapshot.readinessPasses) return AllShownReason::NotReady;
  if (!snapshot.activationPresent) return AllShownReason::NoActivation;
  return AllShownReason::None;
}

RuleOutcome JudgeRules(const GlobalSettings& global,
                       const std::array<ElementSettings, ElementSettingsCount>& elements,
                       const RuleSnapshot& s, std::int64_t now, const RevealMemory& reveals) {
  RuleOutcome outcome;
  outcome.reveals = reveals;
  auto& holding = outcome.holding;

  // 1. Always; the buttons by their two flags of the sit-and-wait record.
  const ElementSettings& buttons = elements[SitWaitMenuSettingsRecord];
  if (buttons.bShowButtonBar) holding[static_cast<std::size_t>(HudElement::ButtonBar)] |= Bit(Rule::Always);
  if (buttons.bShowButtonBackground) {
    holding[static_cast<std::size_t>(HudElement::ButtonBackground)] |= Bit(Rule::Always);
  }

  const bool weaponDrawn = WeaponDrawn(s);
  std::int32_t gunState = 0;
  const bool gunStateKnown = GunStateInteger(s.gunState, &gunState);
  const bool weaponUsageRecent =
      s.lastWeaponUsageTime != 0 && (now - s.lastWeaponUsageTime) / 1'000'000 < WeaponUsageWindowMs;
  const bool aimKeyHeld = global.iVehicleAimKeyDown > 0 && s.vehicleAimKeyDown;
  const bool rulesGoOn = OverridesShowAll(s) == AllShownReason::None;
  const bool activateMode = rulesGoOn && s.activationActive && !s.inLandVehicle;

  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    const ElementSettings& e = elements[HudElements[element].settingsRecord];
    RuleSet set = 0;
    const auto hold = [&set](bool condition, Rule rule) {
      if (condition) set |= Bit(rule);
    };
    hold(e.bShowAlways, Rule::Always);
    hold(s.openMenuAt[element] >= 0, Rule::MenuOpen);
    hold(gunStateKnown && std::find(e.eShowInGunState.begin(), e.eShowInGunState.end(), gunState) !=
                              e.eShowInGunState.end(),
         Rule::GunState);
    hold(s.sneaking && e.bShowWhileSneaking, Rule::Sneaking);
    hold(weaponDrawn && e.bShowWhileWeaponDrawn, Rule::WeaponDrawn);
    hold(s.inCombat && e.bShowInCombat, Rule::Combat);
    if (s.inLandVehicle) {
      hold(e.bShowInLandVehicle, Rule::LandVehicle);
      // A threshold of 0 switches this one off; FLT_MIN means the game gave no value.
      hold(e.fShowBelowVehicleBoostPackPercent > 0.0f && s.vehicleBoost != FLT_MIN &&
               e.fShowBelowVehicleBoostPackPercent >= s.vehicleBoost,
           Rule::VehicleBoostLow);
      hold(aimKeyHeld && e.bShowWhileVehicleAim, Rule::VehicleAim);
    }
    hold((weaponDrawn || s.inLandVehicle) && weaponUsageRecent && e.bShowOnWeaponUsageEvents,
         Rule::WeaponUsage);
    hold(AtOrBelow(s.healthPercent, e.fShowBelowHealthPercent), Rule::HealthLow);
    hold(AtOrBelow(s.oxygenPercent, e.fShowBelowOxygenPercent), Rule::OxygenLow);
    hold(AtOrBelow(s.boostPackPercent, e.fShowBelowBoostPackPercent), Rule::BoostPackLow);
    hold(s.overencumbered && e.bShowIfOverencumbered, Rule::Overencumbered);
    hold(s.jumping && e.bShowIfJumping, Rule::Jumping);
    hold(s.hostilesNear && e.bShowWhenHostilesAreNearby, Rule::HostilesNear);
    hold(s.damagingEffect && e.bShowIfTakingHealthDamageFromActiveEffect, Rule::DamagingEffect);
    hold(s.hudWatchRead && s.hudWatch == 1.0f && e.bShowIfHUDWatchShowsEnvironmentEffect, Rule::HudWatch);
    hold(activateMode && e.bShowInActivateMode, Rule::ActivateMode);
    hold(rulesGoOn && s.conditionHolds[element] == 1, Rule::ConditionList);
    const float points =
        e.fRevealChangePercent == UseGlobalPercent ? global.fRevealChangePercent : e.fRevealChangePercent;
    const std::int32_t revealMs = e.tRevealTime == UseGlobalTime ? global.tRevealTime : e.tRevealTime;
    for (std::size_t index = 0; index < WatchedValueCount; ++index) {
      const auto value = static_cast<WatchedValue>(index);
      RevealTrack& track = outcome.reveals.tracks[element][index];
      // An unwatched value keeps nothing: watched again, it starts afresh.
      if (!Watches(e, value)) {
        track = RevealTrack{};
        continue;
      }
      float reading = 0.0f;
      const bool read = Reading(s, value, reading);
      hold(Reveals(track, read, reading, points, e.bRevealOnDropOnly, revealMs, now), RevealRule(value));
    }
    holding[element] = set;
  }
  outcome.allShown = OverridesShowAll(s);
  return outcome;
}

std::string RuleHoldsText(Rule rule, HudElement element, const ElementSettings& settings,
                          const RuleSnapshot& snapshot, const RuleOutcome& outcome) {
  if (IsReveal(rule)) {
    const RevealTrack& track = RevealTrackOf(outcome, element, rule);
    return std::string(Words[static_cast<std::size_t>(rule)].holds) + " changed: " + Percent(track.from) +
           " \u2192 " + Percent(track.to);
  }
  switch (rule) {
    case Rule::MenuOpen:
      return MenuName(element, settings, snapshot) + " open";
    case Rule::GunState:
      return "gun state " + std::to_string(GunStateOf(snapshot));
    case Rule::VehicleBoostLow:
    case Rule::HealthLow:
    case Rule::OxygenLow:
    case Rule::BoostPackLow:
      return std::string(Words[static_cast<std::size_t>(rule)].holds) + " at or below " +
             Percent(ThresholdOf(rule, settings));
    default:
      return Words[static_cast<std::size_t>(rule)].holds;
  }
}

std::string RuleEndedText(Rule rule, HudElement element, const ElementSettings& settings,
                          const RuleSnapshot& snapshot, const RuleOutcome& outcome) {
  if (IsReveal(rule)) {
    return std::string(Words[static_cast<std::size_t>(rule)].holds) + " steady at " +
           Percent(RevealTrackOf(outcome, element, rule).to);
  }
  switch (rule) {
    case Rule::MenuOpen:
      return MenuName(element, settings, snapshot) + " closed";
    case Rule::GunState:
      return "gun state no longer " + std::to_string(GunStateOf(snapshot));
    case Rule::VehicleBoostLow:
    case Rule::HealthLow:
    case Rule::OxygenLow:
    case Rule::BoostPackLow:
      return std::string(Words[static_cast<std::size_t>(rule)].holds) + " above " +
             Percent(ThresholdOf(rule, settings));
    default:
      return Words[static_cast<std::size_t>(rule)].ended;
  }
}

std::string AllShownText(AllShownReason reason) {
  switch (reason) {
    case AllShownReason::None:
      return {};
    case AllShownReason::NotInWorld:
      return "not in the world: all shown";
    case AllShownReason::GameShowsAll:
      return "the game shows everything: all shown";
    case AllShownReason::ReadinessMissing:
      return "form readiness missing: all shown";
    case AllShownReason::NotReady:
      return "the game is not ready: all shown";
    case AllShownReason::NoActivation:
      return "no activation holder: all shown";
  }
  return {};
}

std::string AllShownEndedText(AllShownReason reason) {
  switch (reason) {
    case AllShownReason::None:
      return {};
    case AllShownReason::NotInWorld:
      return "back in the world";
    case AllShownReason::GameShowsAll:
      return "the game no longer shows everything";
    case AllShownReason::ReadinessMissing:
      return "form readiness back";
    case AllShownReason::NotReady:
      return "the game is ready";
    case AllShownReason::NoActivation:
      return "activation holder back";
  }
  return {};
}

}  // namespace Orlendi
