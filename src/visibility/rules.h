// The rules, as a pure function: one snapshot of what a pass read from the
// game, the settings and the time go in; for each element the set of rules
// that hold comes out, a bit per rule. The evaluation reads the snapshot
// (visibility/rule_reading) and decides from this; the desk player calls the
// same function on the same snapshots to name what the plugin decided. Free
// of platform headers, so it also builds natively and is fuzzed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/element_settings.h"
#include "config/global_settings.h"
#include "state/hud_element.h"

namespace Orlendi {

// In the order the rules are judged; each names what it watches.
enum class Rule : std::uint8_t {
  Always,               // bShowAlways (the buttons: bShowButtonBar, bShowButtonBackground)
  MenuOpen,             // sShowWhileMenuOpen
  GunState,             // eShowInGunState
  Sneaking,             // bShowWhileSneaking
  WeaponDrawn,          // bShowWhileWeaponDrawn
  Combat,               // bShowInCombat
  LandVehicle,          // bShowInLandVehicle
  VehicleBoostLow,      // fShowBelowVehicleBoostPackPercent
  VehicleAim,           // bShowWhileVehicleAim with the vehicle-aim key
  WeaponUsage,          // bShowOnWeaponUsageEvents
  HealthLow,            // fShowBelowHealthPercent
  OxygenLow,            // fShowBelowOxygenPercent
  BoostPackLow,         // fShowBelowBoostPackPercent
  Overencumbered,       // bShowIfOverencumbered
  Jumping,              // bShowIfJumping
  HostilesNear,         // bShowWhenHostilesAreNearby
  DamagingEffect,       // bShowIfTakingHealthDamageFromActiveEffect
  HudWatch,             // bShowIfHUDWatchShowsEnvironmentEffect
  ActivateMode,         // bShowInActivateMode
  ConditionList,        // the element's condition form from the plugin's data file
  HealthChanged,        // bRevealOnHealthChange
  OxygenChanged,        // bRevealOnOxygenChange
  BoostPackChanged,     // bRevealOnBoostPackChange
  VehicleBoostChanged,  // bRevealOnVehicleBoostChange
};
inline constexpr std::size_t RuleCount = 24;

using RuleSet = std::uint32_t;  // bit n: Rule n holds
static_assert(RuleCount <= 32);
inline constexpr RuleSet Bit(Rule rule) { return RuleSet{1} << static_cast<unsigned>(rule); }
inline constexpr bool Holds(RuleSet set, Rule rule) { return (set & Bit(rule)) != 0; }

// What shows every element whatever the rules say.
enum class AllShownReason : std::uint8_t {
  None,
  NotInWorld,        // the player's world field is zero (a guard before the rules)
  GameShowsAll,      // the override form's check says the game shows everything
  ReadinessMissing,  // no readiness form
  NotReady,          // the readiness form's check fails
  NoActivation,      // no activation holder, or it holds nothing
};

// What one pass read from the game, in the order it reads it. A read the
// pass leaves out (its rule does not need it) keeps its value here.
struct RuleSnapshot {
  // The menus: per element, where in its list the first menu found open
  // stands; -1 when none is (the names after it are not asked). A list has
  // no length limit.
  std::array<std::int32_t, HudMenuElementCount> openMenuAt{-1, -1, -1, -1, -1, -1, -1, -1, -1};
  float gunState = 0.0f;
  bool sneaking = false;
  std::uint32_t weaponStateBits = 0;  // the low 3 bits of the player's weapon state
  bool weaponDrawnExcluded = false;   // asked only when the bits say drawn
  bool inCombat = false;
  bool inLandVehicle = false;
  float vehicleBoost = 0.0f;  // FLT_MIN: the game gives none
  bool vehicleAimKeyDown = false;
  std::int64_t lastWeaponUsageTime = 0;  // ns; 0: never
  float healthPercent = 0.0f;            // 0 when its form is absent
  float oxygenPercent = 0.0f;
  float boostPackPercent = 0.0f;
  bool healthRead = true;  // its form is present: the value is the game's
  bool oxygenRead = true;
  bool boostPackRead = true;
  bool overencumbered = false;
  bool jumping = false;
  bool hostilesNear = false;
  bool damagingEffect = false;
  bool hudWatchRead = false;  // its form is present
  float hudWatch = 0.0f;
  // The overrides of rule 17, each read only while the ones before let the rules go on.
  bool overrideShowsAll = false;
  bool readinessPresent = true;
  bool readinessPasses = true;
  bool activationPresent = true;
  bool activationActive = false;
  // Per element: -1 no condition list to judge, else whether it holds.
  std::array<std::int8_t, HudMenuElementCount> conditionHolds{-1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// The reason rule 17 shows everything in `snapshot`, or None. The reading
// stops where this says so: the rules after it are not read.
AllShownReason OverridesShowAll(const RuleSnapshot& snapshot);

// The values a change of which can reveal an element, in Rule order.
enum class WatchedValue : std::uint8_t { Health, Oxygen, BoostPack, VehicleBoost };
inline constexpr std::size_t WatchedValueCount = 4;

// What the reveals remember of a watched value, per element: the last value
// read, the highest and lowest since the count's window began, and the last
// change that revealed the element. A change counts when it reaches the
// threshold within the reveal time: the window is never older than that, so a
// slow drift never adds up to a reveal.
struct RevealTrack {
  bool known = false;  // `last` is a value the game gave, at `lastAt`
  float last = 0.0f;
  std::int64_t lastAt = 0;
  std::int64_t since = 0;  // ns: when the window of `high` and `low` began
  float high = 0.0f;
  float low = 0.0f;
  bool changed = false;  // a change revealed the element at `changedAt`
  std::int64_t changedAt = 0;
  float from = 0.0f;
  float to = 0.0f;
};
// The rules' only memory from one pass to the next. Forgotten (every value
// unknown) after a load, a reset and the start-up wait, so that the next pass
// takes the values as they are and reveals nothing; a value last read longer
// ago than the reveal time is as good as unknown.
struct RevealMemory {
  std::array<std::array<RevealTrack, WatchedValueCount>, HudMenuElementCount> tracks{};
};

struct RuleOutcome {
  AllShownReason allShown = AllShownReason::None;
  std::array<RuleSet, HudElementCount> holding{};
  RevealMemory reveals;  // as the judging left it: the next pass starts from it
};

// The milliseconds for which a weapon-usage key press counts.
inline constexpr std::int64_t WeaponUsageWindowMs = 3000;

// Which rules hold for each element, given what the reveals remembered after
// the pass before. Pure: no game call, no shared state.
RuleOutcome JudgeRules(const GlobalSettings& global,
                       const std::array<ElementSettings, ElementSettingsCount>& elements,
                       const RuleSnapshot& snapshot, std::int64_t now, const RevealMemory& reveals);

// The position of the first name in `names` that `isOpen` says is open,
// skipping empty names, asking in list order and no further than that; -1
// when none is. The reading asks the game; the desk player asks what the
// game answered.
template <class IsOpen>
std::int32_t FirstOpenMenu(const std::vector<std::string>& names, IsOpen isOpen) {
  for (std::size_t at = 0; at < names.size(); ++at) {
    if (!names[at].empty() && isOpen(names[at])) return static_cast<std::int32_t>(at);
  }
  return -1;
}

// The words for a rule, for whoever explains the plugin: while it holds
// ("combat", "health at or below 30%") and when it stops ("combat ended").
// `settings` is the element's own record (for its thresholds and menus),
// `outcome` the judging that found it holds (for the changes that revealed).
std::string RuleHoldsText(Rule rule, HudElement element, const ElementSettings& settings,
                          const RuleSnapshot& snapshot, const RuleOutcome& outcome);
std::string RuleEndedText(Rule rule, HudElement element, const ElementSettings& settings,
                          const RuleSnapshot& snapshot, const RuleOutcome& outcome);
// "not in the world: all shown", and what ends it ("back in the world").
std::string AllShownText(AllShownReason reason);
std::string AllShownEndedText(AllShownReason reason);

}  // namespace Orlendi
