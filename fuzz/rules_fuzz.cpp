// The rules' judge on any settings and any snapshot: it never reads out of
// bounds or overflows, says the same twice, and a rule holds only for an
// element whose settings ask for it, the buttons only by their two flags;
// what shows everything comes from rule 17 alone, and the rules after it hold
// nothing then. A reveal holds only on a second pass, for an element that
// watches the value. Every rule that holds has its words.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

#include "config/ini_values.h"
#include "visibility/rules.h"

namespace {

using namespace Orlendi;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

float AnyFloat(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return data.ConsumeFloatingPoint<float>();
    case 1:
      return static_cast<float>(data.ConsumeIntegralInRange<int>(-2, 102));
    default:
      return data.ConsumeFloatingPointInRange<float>(0.0f, 100.0f);
  }
}

void FillRecord(FuzzedDataProvider& data, ElementSettings& e) {
  for (bool ElementSettings::*flag : {&ElementSettings::bShowAlways,
                                      &ElementSettings::bShowInCombat,
                                      &ElementSettings::bShowWhileSneaking,
                                      &ElementSettings::bShowWhileWeaponDrawn,
                                      &ElementSettings::bShowWhenHostilesAreNearby,
                                      &ElementSettings::bShowIfOverencumbered,
                                      &ElementSettings::bShowIfJumping,
                                      &ElementSettings::bShowInLandVehicle,
                                      &ElementSettings::bShowInActivateMode,
                                      &ElementSettings::bShowWhileVehicleAim,
                                      &ElementSettings::bShowOnWeaponUsageEvents,
                                      &ElementSettings::bShowButtonBar,
                                      &ElementSettings::bShowButtonBackground,
                                      &ElementSettings::bShowIfTakingHealthDamageFromActiveEffect,
                                      &ElementSettings::bShowIfHUDWatchShowsEnvironmentEffect,
                                      &ElementSettings::bRevealOnHealthChange,
                                      &ElementSettings::bRevealOnOxygenChange,
                                      &ElementSettings::bRevealOnBoostPackChange,
                                      &ElementSettings::bRevealOnVehicleBoostChange,
                                      &ElementSettings::bRevealOnDropOnly}) {
    e.*flag = data.ConsumeBool();
  }
  e.fRevealChangePercent = data.ConsumeBool() ? UseGlobalPercent : AnyFloat(data);
  e.tRevealTime =
      data.ConsumeBool() ? UseGlobalTime : data.ConsumeIntegralInRange<std::int32_t>(0, MaxIniTimeMs);
  for (float ElementSettings::*percent :
       {&ElementSettings::fShowBelowHealthPercent, &ElementSettings::fShowBelowOxygenPercent,
        &ElementSettings::fShowBelowBoostPackPercent, &ElementSettings::fShowBelowVehicleBoostPackPercent}) {
    e.*percent = data.ConsumeIntegralInRange<int>(0, 100);
  }
  const int menus = data.ConsumeIntegralInRange<int>(0, 3);
  for (int menu = 0; menu < menus; ++menu) e.sShowWhileMenuOpen.push_back(data.ConsumeRandomLengthString(12));
  const int states = data.ConsumeIntegralInRange<int>(0, 3);
  for (int state = 0; state < states; ++state)
    e.eShowInGunState.push_back(data.ConsumeIntegral<std::int32_t>());
}

// Whether the element's own settings and the game ask for `rule`, as far as a
// rule can hold at all without them.
bool Enabled(Rule rule, const ElementSettings& e) {
  switch (rule) {
    case Rule::Always:
      return e.bShowAlways;
    case Rule::MenuOpen:
      return !e.sShowWhileMenuOpen.empty();
    case Rule::GunState:
      return !e.eShowInGunState.empty();
    case Rule::Sneaking:
      return e.bShowWhileSneaking;
    case Rule::WeaponDrawn:
      return e.bShowWhileWeaponDrawn;
    case Rule::Combat:
      return e.bShowInCombat;
    case Rule::LandVehicle:
      return e.bShowInLandVehicle;
    case Rule::VehicleBoostLow:
      return e.fShowBelowVehicleBoostPackPercent > 0.0f;
    case Rule::VehicleAim:
      return e.bShowWhileVehicleAim;
    case Rule::WeaponUsage:
      return e.bShowOnWeaponUsageEvents;
    case Rule::HealthLow:
    case Rule::OxygenLow:
    case Rule::BoostPackLow:
      return true;  // a threshold of 0 still holds at 0
    case Rule::Overencumbered:
      return e.bShowIfOverencumbered;
    case Rule::Jumping:
      return e.bShowIfJumping;
    case Rule::HostilesNear:
      return e.bShowWhenHostilesAreNearby;
    case Rule::DamagingEffect:
      return e.bShowIfTakingHealthDamageFromActiveEffect;
    case Rule::HudWatch:
      return e.bShowIfHUDWatchShowsEnvironmentEffect;
    case Rule::ActivateMode:
      return e.bShowInActivateMode;
    case Rule::ConditionList:
      return true;  // the condition form, not a key, asks for it
    case Rule::HealthChanged:
      return e.bRevealOnHealthChange;
    case Rule::OxygenChanged:
      return e.bRevealOnOxygenChange;
    case Rule::BoostPackChanged:
      return e.bRevealOnBoostPackChange;
    case Rule::VehicleBoostChanged:
      return e.bRevealOnVehicleBoostChange;
  }
  return false;
}

// One pass's reads.
RuleSnapshot AnySnapshot(FuzzedDataProvider& data,
                         const std::array<ElementSettings, ElementSettingsCount>& elements,
                         std::int64_t now) {
  RuleSnapshot s;
  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    const auto listed = static_cast<int>(elements[element].sShowWhileMenuOpen.size());
    s.openMenuAt[element] = data.ConsumeIntegralInRange<std::int32_t>(-1, listed - 1);
    s.conditionHolds[element] = static_cast<std::int8_t>(data.ConsumeIntegralInRange<int>(-1, 1));
  }
  s.gunState = AnyFloat(data);
  s.weaponStateBits = data.ConsumeIntegralInRange<std::uint32_t>(0, 7);
  for (bool RuleSnapshot::*flag :
       {&RuleSnapshot::sneaking, &RuleSnapshot::weaponDrawnExcluded, &RuleSnapshot::inCombat,
        &RuleSnapshot::inLandVehicle, &RuleSnapshot::vehicleAimKeyDown, &RuleSnapshot::overencumbered,
        &RuleSnapshot::jumping, &RuleSnapshot::hostilesNear, &RuleSnapshot::damagingEffect,
        &RuleSnapshot::hudWatchRead, &RuleSnapshot::overrideShowsAll, &RuleSnapshot::readinessPresent,
        &RuleSnapshot::readinessPasses, &RuleSnapshot::activationPresent, &RuleSnapshot::activationActive,
        &RuleSnapshot::healthRead, &RuleSnapshot::oxygenRead, &RuleSnapshot::boostPackRead}) {
    s.*flag = data.ConsumeBool();
  }
  for (float RuleSnapshot::*value :
       {&RuleSnapshot::vehicleBoost, &RuleSnapshot::healthPercent, &RuleSnapshot::oxygenPercent,
        &RuleSnapshot::boostPackPercent, &RuleSnapshot::hudWatch}) {
    s.*value = AnyFloat(data);
  }
  s.lastWeaponUsageTime =
      data.ConsumeBool() ? 0 : now - data.ConsumeIntegralInRange<std::int64_t>(0, 1LL << 40);
  return s;
}

// The invariants of one pass's outcome.
void CheckPass(const std::array<ElementSettings, ElementSettingsCount>& elements, const RuleSnapshot& s,
               const RuleOutcome& outcome, bool firstPass) {
  if (outcome.allShown != OverridesShowAll(s)) Fail("everything is shown by something other than rule 17");
  for (std::size_t element = 0; element < HudElementCount; ++element) {
    const RuleSet set = outcome.holding[element];
    const ElementSettings& own = elements[HudElements[element].settingsRecord];
    if (element >= HudMenuElementCount) {
      const bool flag = element == static_cast<std::size_t>(HudElement::ButtonBar)
                            ? own.bShowButtonBar
                            : own.bShowButtonBackground;
      if (set != (flag ? Bit(Rule::Always) : 0)) Fail("a button holds a rule beside its flag");
      continue;
    }
    if (Holds(set, Rule::MenuOpen) != (s.openMenuAt[element] >= 0))
      Fail("the menu rule disagrees with the read");
    if (outcome.allShown != AllShownReason::None &&
        (Holds(set, Rule::ActivateMode) || Holds(set, Rule::ConditionList))) {
      Fail("a rule after rule 17 holds although it shows everything");
    }
    for (std::size_t rule = 0; rule < RuleCount; ++rule) {
      if (!Holds(set, static_cast<Rule>(rule))) continue;
      if (!Enabled(static_cast<Rule>(rule), own))
        Fail("a rule holds that the element's settings do not ask for");
      if (firstPass && rule >= static_cast<std::size_t>(Rule::HealthChanged))
        Fail("a reveal holds on the first pass, which only takes the values");
      const auto id = static_cast<HudElement>(element);
      if (RuleHoldsText(static_cast<Rule>(rule), id, own, s, outcome).empty() ||
          RuleEndedText(static_cast<Rule>(rule), id, own, s, outcome).empty()) {
        Fail("a rule that holds has no words");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  GlobalSettings global;
  global.iVehicleAimKeyDown = data.ConsumeIntegralInRange<int>(0, 255);
  global.fRevealChangePercent = AnyFloat(data);
  global.tRevealTime = data.ConsumeIntegralInRange<std::int32_t>(0, MaxIniTimeMs);
  std::array<ElementSettings, ElementSettingsCount> elements;
  for (ElementSettings& record : elements) FillRecord(data, record);

  // Two passes, the second from what the first remembered, some time later.
  const std::int64_t now = data.ConsumeIntegral<std::int64_t>() / 4;
  const RuleSnapshot first = AnySnapshot(data, elements, now);
  const RuleOutcome outcome = JudgeRules(global, elements, first, now, {});
  const RuleOutcome again = JudgeRules(global, elements, first, now, {});
  if (outcome.holding != again.holding || outcome.allShown != again.allShown)
    Fail("the judge says two things");
  CheckPass(elements, first, outcome, true);

  const std::int64_t later = now + data.ConsumeIntegralInRange<std::int64_t>(0, 1LL << 40);
  const RuleSnapshot second = AnySnapshot(data, elements, later);
  CheckPass(elements, second, JudgeRules(global, elements, second, later, outcome.reveals), false);
  return 0;
}
