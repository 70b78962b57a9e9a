/*
 * Works out which show rules hold for one element at one moment by testing its settings against
 * the game's state. Guards that show everything come first and end the search, then the two button
 * elements with one switch each, then the full set of rules. Each rule brings its wording for both
 * its start and its end, so lists from two moments can be compared to name what changed. Nothing
 * is remembered between calls: the time and the last weapon key press come from the caller.
 */
#include "hud_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Orlendi::Play {
namespace {

std::string Percent(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g%%", static_cast<double>(value));
  return text;
}

void Add(std::vector<HoldingRule>& rules, std::string name, std::string ended) {
  rules.push_back({std::move(name), std::move(ended)});
}

// A threshold rule holds at or below its value; a missing meter form reads as 0.
void Meter(std::vector<HoldingRule>& rules, const GameState& state, PlayerMeter meter, GameObject form,
           float threshold) {
  // With the form missing, a threshold of 0 or more holds whatever the scenario set the meter to.
  const float value = state.objectMissing[static_cast<int>(form)] ? 0.0f : state.Meter(meter);
  // A negative threshold switches the rule off. At 30 the rule holds for 30 and not for 30.5; at 0
  // it holds only for an empty meter. Written as a negation, the test also drops a threshold that
  // is not a number.
  if (!(threshold >= 0.0f && value <= threshold)) return;
  const std::string word(MeterWord(meter));
  Add(rules, word + " at or below " + Percent(threshold), word + " above " + Percent(threshold));
}

}  // namespace

// The order of the tests below is the order of the names in RuleList.
std::vector<HoldingRule> HoldingRules(const RuleSettings& settings, int element, const GameState& state,
                                      std::int64_t now, std::int64_t lastWeaponKeyDown) {
  std::vector<HoldingRule> rules;
  // The guards and overrides that show everything, whatever the rules say.
  if (!state.Flag(PlayerFlag::InWorld)) {
    // A guard returns a list of exactly one rule, so the element's own rules are not named while
    // it holds, and the first guard that applies hides the later ones.
    Add(rules, "not in the world: all shown", "back in the world");
    rules.back().allShown = true;
    return rules;
  }
  if (state.objectMissing[static_cast<int>(GameObject::Readiness)]) {
    Add(rules, "form readiness missing: all shown", "form readiness back");
    rules.back().allShown = true;
    return rules;
  }
  if (state.objectMissing[static_cast<int>(GameObject::Activation)]) {
    Add(rules, "no activation holder: all shown", "activation holder back");
    rules.back().allShown = true;
    return rules;
  }
  // Elements 9 and 10 have their switches in this shared record, not in records of their own.
  const ElementSettings& buttons = settings.elements[SitWaitMenuSettingsRecord];
  // The return matters even with the switch off: the rules further down index conditionHolds,
  // which has room for elements 0 to 8 only.
  if (element == 9) {
    if (buttons.bShowButtonBar) Add(rules, "bShowButtonBar", "bShowButtonBar off");
    return rules;
  }
  if (element == 10) {
    if (buttons.bShowButtonBackground) Add(rules, "bShowButtonBackground", "bShowButtonBackground off");
    return rules;
  }
  // From here on the element must be 0 to 8.
  const ElementSettings& s = settings.elements[static_cast<std::size_t>(element)];
  if (s.bShowAlways) Add(rules, "always", "always off");
  // Only the first open menu in the order of the setting is named. When it closes while another
  // listed one stays open, the rule's name changes, though the element still has a menu rule.
  for (const std::string& menu : s.sShowWhileMenuOpen) {
    if (!menu.empty() && state.MenuOpen(menu)) {
      Add(rules, menu + " open", menu + " closed");
      break;
    }
  }
  // Truncated toward zero before the comparison: 2.9 counts as state 2 and -2.5 as state -2.
  const auto gun = static_cast<std::int32_t>(std::trunc(state.gunState));
  if (std::find(s.eShowInGunState.begin(), s.eShowInGunState.end(), gun) != s.eShowInGunState.end())
    Add(rules, "gun state " + std::to_string(gun), "gun state no longer " + std::to_string(gun));
  if (state.Flag(PlayerFlag::Sneaking) && s.bShowWhileSneaking) Add(rules, "sneaking", "sneaking ended");
  const bool drawn = state.Flag(PlayerFlag::WeaponDrawn);
  if (drawn && s.bShowWhileWeaponDrawn) Add(rules, "weapon drawn", "weapon sheathed");
  if (state.Flag(PlayerFlag::Combat) && s.bShowInCombat) Add(rules, "combat", "combat ended");
  const bool vehicle = state.Flag(PlayerFlag::LandVehicle);
  if (vehicle) {
    if (s.bShowInLandVehicle) Add(rules, "in a land vehicle", "out of the land vehicle");
    // The threshold must be above 0 here, whereas the meters below accept 0 as a threshold too. A
    // vehicle without a boost value never meets this rule.
    if (s.fShowBelowVehicleBoostPackPercent > 0.0f && !state.vehicleBoostNone &&
        s.fShowBelowVehicleBoostPackPercent >= state.vehicleBoost)
      Add(rules, "vehicle boost at or below " + Percent(s.fShowBelowVehicleBoostPackPercent),
          "vehicle boost above " + Percent(s.fShowBelowVehicleBoostPackPercent));
    // A key code of 0 or less stands for no key, so the rule is then off.
    const int aim = settings.global.iVehicleAimKeyDown;
    if (aim > 0 && s.bShowWhileVehicleAim &&
        std::find(state.keysDown.begin(), state.keysDown.end(), aim) != state.keysDown.end())
      Add(rules, "vehicle-aim key held", "vehicle-aim key released");
  }
  // The window excludes its end: a key seen down at 10 s keeps the rule until just before 13 s. A
  // negative time must be caught first, as the subtraction would otherwise treat "never" as a
  // moment near the start. Sheathing the weapon outside a vehicle ends the rule early.
  if ((drawn || vehicle) && s.bShowOnWeaponUsageEvents && lastWeaponKeyDown >= 0 &&
      now - lastWeaponKeyDown < WeaponUsageWindow)
    Add(rules, "weapon-key window", "weapon-key window ended");
  Meter(rules, state, PlayerMeter::Health, GameObject::Health, s.fShowBelowHealthPercent);
  Meter(rules, state, PlayerMeter::Oxygen, GameObject::Oxygen, s.fShowBelowOxygenPercent);
  Meter(rules, state, PlayerMeter::BoostPack, GameObject::BoostPack, s.fShowBelowBoostPackPercent);
  if (state.Flag(PlayerFlag::Overencumbered) && s.bShowIfOverencumbered)
    Add(rules, "over-encumbered", "no longer over-encumbered");
  if (state.Flag(PlayerFlag::Jumping) && s.bShowIfJumping) Add(rules, "jumping", "jump ended");
  if (state.Flag(PlayerFlag::HostilesNear) && s.bShowWhenHostilesAreNearby)
    Add(rules, "hostiles near", "no hostiles near");
  if (state.Flag(PlayerFlag::DamagingEffect) && s.bShowIfTakingHealthDamageFromActiveEffect)
    Add(rules, "damaging effect", "damaging effect ended");
  // A missing watch form silences this rule, unlike a missing meter form, which makes its rule
  // hold.
  if (state.Flag(PlayerFlag::HudWatch) && !state.objectMissing[static_cast<int>(GameObject::HudWatch)] &&
      s.bShowIfHUDWatchShowsEnvironmentEffect)
    Add(rules, "HUD watch shows an effect", "HUD watch effect ended");
  // Entering a land vehicle ends this rule even while activate mode stays on.
  if (state.Flag(PlayerFlag::ActivateMode) && !vehicle && s.bShowInActivateMode)
    Add(rules, "activate mode", "activate mode ended");
  if (state.conditionHolds[static_cast<std::size_t>(element)])
    Add(rules, "condition list holds", "condition list no longer holds");
  return rules;
}

ElementMotion MotionIn(const RuleSettings& settings, int element) {
  // An index past the HUD elements falls back to the shared record, as elements 9 and 10 do in
  // HoldingRules. A negative element turns into a huge unsigned index and lands there too.
  const auto index = static_cast<std::size_t>(element);
  return MotionOf(settings.elements[index < HudMenuElementCount ? index : SitWaitMenuSettingsRecord],
                  settings.global);
}

std::string RuleList(const std::vector<HoldingRule>& rules) {
  if (rules.empty()) return "no rule";
  std::string text;
  for (const HoldingRule& rule : rules) text += (text.empty() ? "" : ", ") + rule.name;
  return text;
}

}  // namespace Orlendi::Play
