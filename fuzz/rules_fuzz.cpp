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
#include "config/settings_table.h"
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

// Every flag of the settings table, and the numbers the rules compare with.
void FillRecord(FuzzedDataProvider& data, ElementSettings& e) {
  for (const SettingKey& row : SettingKeys()) {
    if (row.flag != nullptr) e.*row.flag = data.ConsumeBool();
  }
  e.fRevealChangePercent = data.ConsumeBool() ? UseGlobalPercent : AnyFloat(data);
  e.tRevealTime =
      data.ConsumeBool() ? UseGlobalTime : data.ConsumeIntegralInRange<std::int32_t>(0, MaxIniTimeMs);
  for (const RuleRow& row : RuleRows) {
    if (row.threshold != nullptr) e.*row.threshold = data.ConsumeIntegralInRange<int>(0, 100);
  }
  const int menus = data.ConsumeIntegralInRange<int>(0, 3);
  for (int menu = 0; menu < menus; ++menu) e.sShowWhileMenuOpen.push_back(data.ConsumeRandomLengthString(12));
  const int states = data.ConsumeIntegralInRange<int>(0, 3);
  for (int state = 0; state < states; ++state)
    e.eShowInGunState.push_back(data.ConsumeIntegral<std::int32_t>());
}

// Whether the element's own settings ask for `rule`, as far as a rule can
// hold at all without them: its flag, or what the rules without one need.
bool Enabled(Rule rule, const ElementSettings& e) {
  const RuleRow& row = RowOf(rule);
  if (row.askedBy != nullptr) return e.*row.askedBy;
  switch (rule) {
    case Rule::MenuOpen:
      return !e.sShowWhileMenuOpen.empty();
    case Rule::GunState:
      return !e.eShowInGunState.empty();
    case Rule::VehicleBoostLow:
      return e.fShowBelowVehicleBoostPackPercent > 0.0f;
    default:
      return true;  // a threshold of 0 still holds at 0; the condition form, not a key, asks for its list
  }
}

// One pass's reads: any value of the game, given or not.
RuleSnapshot AnySnapshot(FuzzedDataProvider& data,
                         const std::array<ElementSettings, ElementSettingsCount>& elements,
                         std::int64_t now) {
  RuleSnapshot s;
  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    const auto listed = static_cast<int>(elements[element].sShowWhileMenuOpen.size());
    s.openMenuAt[element] = data.ConsumeIntegralInRange<std::int32_t>(-1, listed - 1);
    s.conditionHolds[element] = static_cast<std::int8_t>(data.ConsumeIntegralInRange<int>(-1, 1));
  }
  for (const GameValueInfo& value : GameValues) {
    s.Set(value.value, value.kind == ValueKind::Flag ? (data.ConsumeBool() ? 1.0f : 0.0f) : AnyFloat(data));
    s.given[IndexOf(value.value)] = data.ConsumeBool();
  }
  for (bool RuleSnapshot::*flag :
       {&RuleSnapshot::vehicleAimKeyDown, &RuleSnapshot::overrideShowsAll, &RuleSnapshot::readinessPresent,
        &RuleSnapshot::readinessPasses, &RuleSnapshot::activationPresent}) {
    s.*flag = data.ConsumeBool();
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
      if (firstPass && RowOf(static_cast<Rule>(rule)).words == RuleWords::Reveal)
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
