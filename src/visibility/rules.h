// The rules, as a pure function: one snapshot of what a pass read from the
// game, the settings and the time go in; for each element the set of rules
// that hold comes out, a bit per rule. The evaluation reads the snapshot
// (visibility/rule_reading) and decides from this; the desk player calls the
// same function on the same snapshots to name what the plugin decided. Free
// of platform headers, so it also builds natively and is fuzzed.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/element_settings.h"
#include "config/global_settings.h"
#include "host/game_values.h"
#include "state/hud_element.h"

namespace Orlendi {

// What shows every element whatever the rules say.
enum class AllShownReason : std::uint8_t {
  None,
  NotInWorld,        // the player's world field is zero (a guard before the rules)
  GameShowsAll,      // the override form's check says the game shows everything
  ReadinessMissing,  // no readiness form
  NotReady,          // the readiness form's check fails
  NoActivation,      // no activation holder, or it holds nothing
};

// The same value for each element of the HUD's menu.
template <class T>
constexpr std::array<T, HudMenuElementCount> EachHudElement(T value) {
  std::array<T, HudMenuElementCount> all{};
  all.fill(value);
  return all;
}

// What one pass read from the game, in the order it reads it. A read the
// pass leaves out (its rule does not need it) keeps its value here.
struct RuleSnapshot {
  // The menus: per element, where in its list the first menu found open
  // stands; -1 when none is (the names after it are not asked). A list has
  // no length limit.
  std::array<std::int32_t, HudMenuElementCount> openMenuAt = EachHudElement<std::int32_t>(-1);
  // The values of host/game_values.h, by GameValue: a flag is 1 or 0.
  std::array<float, GameValueCount> values{};
  // Whether the game gave the value: not a form's value without its form, nor
  // a vehicle's boost the game has none of, or kept from a vehicle left.
  std::array<bool, GameValueCount> given = [] {
    std::array<bool, GameValueCount> all{};
    all.fill(true);
    return all;
  }();
  bool vehicleAimKeyDown = false;
  std::int64_t lastWeaponUsageTime = 0;  // ns; 0: never
  // The overrides of rule 17, each read only while the ones before let the rules go on.
  bool overrideShowsAll = false;
  bool readinessPresent = true;
  bool readinessPasses = true;
  bool activationPresent = true;
  // Per element: -1 no condition list to judge, else whether it holds.
  std::array<std::int8_t, HudMenuElementCount> conditionHolds = EachHudElement<std::int8_t>(-1);

  float Value(GameValue value) const { return values[IndexOf(value)]; }
  bool On(GameValue value) const { return values[IndexOf(value)] != 0.0f; }
  bool Given(GameValue value) const { return given[IndexOf(value)]; }
  void Set(GameValue value, float to) { values[IndexOf(value)] = to; }
};

// The reason rule 17 shows everything in `snapshot`, or None. The reading
// stops where this says so: the rules after it are not read.
AllShownReason OverridesShowAll(const RuleSnapshot& snapshot);

// The milliseconds for which a weapon-usage key press counts.
inline constexpr std::int64_t WeaponUsageWindowMs = 3000;

// Truncates the gun state toward zero; a value outside 32 bits (or NaN) matches no entry.
inline bool GunStateInteger(float value, std::int32_t* result) {
  const double wide = value;
  if (!(wide > -2147483649.0 && wide < 2147483648.0)) return false;
  *result = static_cast<std::int32_t>(wide);
  return true;
}

// Rules 9 to 11: a threshold t in use when t >= 0, met when v <= t (false with a NaN).
inline bool AtOrBelow(float value, float threshold) { return threshold >= 0.0f && value <= threshold; }

// What a rule's judging line sees, for one element in one pass.
struct RuleInputs {
  const GlobalSettings& global;
  const ElementSettings& e;  // the element's own record
  const RuleSnapshot& s;     // what the pass read
  std::size_t element;       // 0 to 8
  std::int64_t now;
  // Worked out once a pass.
  bool gunStateKnown;
  std::int32_t gunState;
  bool rulesGoOn;  // rule 17 shows nothing
};

// How a rule's words are made.
enum class RuleWords : std::uint8_t {
  Plain,      // its own two
  Menu,       // "<menu> open", "<menu> closed"
  GunState,   // "gun state N", "gun state no longer N"
  Threshold,  // "<holds> at or below N%", "<holds> above N%"
  Reveal,     // "<holds> changed: 80% \u2192 72%", "<holds> steady at 72%"
};

// In the order the rules are judged, one row each below.
enum class Rule : std::uint8_t {
  Always,
  MenuOpen,
  GunState,
  Sneaking,
  WeaponDrawn,
  Combat,
  LandVehicle,
  VehicleBoostLow,
  VehicleAim,
  WeaponUsage,
  HealthLow,
  OxygenLow,
  BoostPackLow,
  Overencumbered,
  Jumping,
  HostilesNear,
  DamagingEffect,
  HudWatch,
  ActivateMode,
  ConditionList,
  HealthChanged,
  OxygenChanged,
  BoostPackChanged,
  VehicleBoostChanged,
};

// A rule: its judging line and its words. It holds for an element when the
// flag that asks for it is set in the element's record (none: the line alone
// decides) and its line says so. A reveal has no line: it holds while its
// watched value changed lately, by what the judging remembers of the passes
// before.
struct RuleRow {
  Rule rule;
  bool ElementSettings::*askedBy;
  bool (*holdsNow)(const RuleInputs&);
  const char* holds;  // while it holds: "combat"; a threshold's and a reveal's: the value, "health"
  const char* ended;  // when it stops: "combat ended"
  RuleWords words = RuleWords::Plain;
  float ElementSettings::*threshold = nullptr;  // RuleWords::Threshold
  GameValue watched = GameValue::Health;        // RuleWords::Reveal and Threshold: the value it reads
};

inline constexpr auto RuleRows = [] {
  using E = ElementSettings;
  using V = GameValue;
  return std::to_array<RuleRow>({
      // The buttons hold it by their two flags of the sit-and-wait record (JudgeRules).
      {Rule::Always, &E::bShowAlways, [](const RuleInputs&) { return true; }, "always", "always off"},
      {Rule::MenuOpen, nullptr, [](const RuleInputs& in) { return in.s.openMenuAt[in.element] >= 0; }, "", "",
       RuleWords::Menu},
      {Rule::GunState, nullptr,
       [](const RuleInputs& in) {
         const std::vector<std::int32_t>& states = in.e.eShowInGunState;
         return in.gunStateKnown && std::find(states.begin(), states.end(), in.gunState) != states.end();
       },
       "", "", RuleWords::GunState},
      {Rule::Sneaking, &E::bShowWhileSneaking, [](const RuleInputs& in) { return in.s.On(V::Sneaking); },
       "sneaking", "sneaking ended"},
      {Rule::WeaponDrawn, &E::bShowWhileWeaponDrawn,
       [](const RuleInputs& in) { return in.s.On(V::WeaponDrawn); }, "weapon drawn", "weapon sheathed"},
      {Rule::Combat, &E::bShowInCombat, [](const RuleInputs& in) { return in.s.On(V::InCombat); }, "combat",
       "combat ended"},
      {Rule::LandVehicle, &E::bShowInLandVehicle,
       [](const RuleInputs& in) { return in.s.On(V::InLandVehicle); }, "in a land vehicle",
       "out of the land vehicle"},
      // A threshold of 0 switches this one off.
      {Rule::VehicleBoostLow, nullptr,
       [](const RuleInputs& in) {
         const float threshold = in.e.fShowBelowVehicleBoostPackPercent;
         return in.s.On(V::InLandVehicle) && threshold > 0.0f && in.s.Given(V::VehicleBoost) &&
                threshold >= in.s.Value(V::VehicleBoost);
       },
       "vehicle boost", "", RuleWords::Threshold, &E::fShowBelowVehicleBoostPackPercent, V::VehicleBoost},
      {Rule::VehicleAim, &E::bShowWhileVehicleAim,
       [](const RuleInputs& in) {
         return in.s.On(V::InLandVehicle) && in.global.iVehicleAimKeyDown > 0 && in.s.vehicleAimKeyDown;
       },
       "vehicle-aim key held", "vehicle-aim key released"},
      {Rule::WeaponUsage, &E::bShowOnWeaponUsageEvents,
       [](const RuleInputs& in) {
         return (in.s.On(V::WeaponDrawn) || in.s.On(V::InLandVehicle)) && in.s.lastWeaponUsageTime != 0 &&
                (in.now - in.s.lastWeaponUsageTime) / 1'000'000 < WeaponUsageWindowMs;
       },
       "weapon-key window", "weapon-key window ended"},
      {Rule::HealthLow, nullptr,
       [](const RuleInputs& in) { return AtOrBelow(in.s.Value(V::Health), in.e.fShowBelowHealthPercent); },
       "health", "", RuleWords::Threshold, &E::fShowBelowHealthPercent, V::Health},
      {Rule::OxygenLow, nullptr,
       [](const RuleInputs& in) { return AtOrBelow(in.s.Value(V::Oxygen), in.e.fShowBelowOxygenPercent); },
       "oxygen", "", RuleWords::Threshold, &E::fShowBelowOxygenPercent, V::Oxygen},
      {Rule::BoostPackLow, nullptr,
       [](const RuleInputs& in) {
         return AtOrBelow(in.s.Value(V::BoostPack), in.e.fShowBelowBoostPackPercent);
       },
       "boostpack", "", RuleWords::Threshold, &E::fShowBelowBoostPackPercent, V::BoostPack},
      {Rule::Overencumbered, &E::bShowIfOverencumbered,
       [](const RuleInputs& in) { return in.s.On(V::Overencumbered); }, "over-encumbered",
       "no longer over-encumbered"},
      {Rule::Jumping, &E::bShowIfJumping, [](const RuleInputs& in) { return in.s.On(V::Jumping); }, "jumping",
       "jump ended"},
      {Rule::HostilesNear, &E::bShowWhenHostilesAreNearby,
       [](const RuleInputs& in) { return in.s.On(V::HostilesNear); }, "hostiles near", "no hostiles near"},
      {Rule::DamagingEffect, &E::bShowIfTakingHealthDamageFromActiveEffect,
       [](const RuleInputs& in) { return in.s.On(V::DamagingEffect); }, "damaging effect",
       "damaging effect ended"},
      {Rule::HudWatch, &E::bShowIfHUDWatchShowsEnvironmentEffect,
       [](const RuleInputs& in) { return in.s.Given(V::HudWatch) && in.s.Value(V::HudWatch) == 1.0f; },
       "HUD watch shows an effect", "HUD watch effect ended"},
      {Rule::ActivateMode, &E::bShowInActivateMode,
       [](const RuleInputs& in) {
         return in.rulesGoOn && in.s.On(V::ActivateMode) && !in.s.On(V::InLandVehicle);
       },
       "activate mode", "activate mode ended"},
      // The element's condition form from the plugin's data file.
      {Rule::ConditionList, nullptr,
       [](const RuleInputs& in) { return in.rulesGoOn && in.s.conditionHolds[in.element] == 1; },
       "condition list holds", "condition list no longer holds"},
      {Rule::HealthChanged, &E::bRevealOnHealthChange, nullptr, "health", "", RuleWords::Reveal, nullptr,
       V::Health},
      {Rule::OxygenChanged, &E::bRevealOnOxygenChange, nullptr, "oxygen", "", RuleWords::Reveal, nullptr,
       V::Oxygen},
      {Rule::BoostPackChanged, &E::bRevealOnBoostPackChange, nullptr, "boostpack", "", RuleWords::Reveal,
       nullptr, V::BoostPack},
      {Rule::VehicleBoostChanged, &E::bRevealOnVehicleBoostChange, nullptr, "vehicle boost", "",
       RuleWords::Reveal, nullptr, V::VehicleBoost},
  });
}();
inline constexpr std::size_t RuleCount = RuleRows.size();
static_assert(
    [] {
      for (std::size_t at = 0; at < RuleCount; ++at) {
        if (static_cast<std::size_t>(RuleRows[at].rule) != at) return false;
        if ((RuleRows[at].holdsNow == nullptr) != (RuleRows[at].words == RuleWords::Reveal)) return false;
      }
      return true;
    }(),
    "RuleRows: one row per Rule, in enum order; the reveals alone have no judging line");

using RuleSet = std::uint32_t;  // bit n: Rule n holds
static_assert(RuleCount <= 32);
inline constexpr RuleSet Bit(Rule rule) { return RuleSet{1} << static_cast<unsigned>(rule); }
inline constexpr bool Holds(RuleSet set, Rule rule) { return (set & Bit(rule)) != 0; }
inline constexpr const RuleRow& RowOf(Rule rule) { return RuleRows[static_cast<std::size_t>(rule)]; }

// The reveals, in Rule order: a reveal's place among them is its slot in the memory.
inline constexpr std::size_t RevealCount = [] {
  std::size_t count = 0;
  for (const RuleRow& row : RuleRows) count += row.words == RuleWords::Reveal ? 1 : 0;
  return count;
}();
inline constexpr std::array<std::int8_t, RuleCount> RevealSlots = [] {
  std::array<std::int8_t, RuleCount> slots{};
  std::int8_t next = 0;
  for (std::size_t at = 0; at < RuleCount; ++at)
    slots[at] = RuleRows[at].words == RuleWords::Reveal ? next++ : -1;
  return slots;
}();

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
  std::array<std::array<RevealTrack, RevealCount>, HudMenuElementCount> tracks{};
};

struct RuleOutcome {
  AllShownReason allShown = AllShownReason::None;
  std::array<RuleSet, HudElementCount> holding{};
  RevealMemory reveals;  // as the judging left it: the next pass starts from it
};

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
// ("combat", "health at or below 30%") and when it stops ("combat ended")
// (rule_texts.cpp, which only the tools link).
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
