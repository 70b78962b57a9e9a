// The rules as a pure function: a snapshot of the game and the settings in,
// the rules that hold for each element out. One row per rule and per override.
#include "visibility/rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Orlendi::AllShownReason;
using Orlendi::Bit;
using Orlendi::ElementSettings;
using Orlendi::GlobalSettings;
using Orlendi::Rule;
using Orlendi::RuleSet;
using Orlendi::RuleSnapshot;
using V = Orlendi::GameValue;

// Times are counted in nanoseconds, so this is one millisecond, and 3000 * Ms is three seconds.
constexpr std::int64_t Ms = 1'000'000;
// The moment lies 100 seconds after zero, which keeps times such as Now - 3000 * Ms positive.
constexpr std::int64_t Now = 100'000 * Ms;
// These are indices into both the element settings and the outcome's rule sets. Top and Right
// stand for ordinary HUD elements in the rows below.
constexpr std::size_t Top = 0, Right = 2;
constexpr auto Button = static_cast<std::size_t>(Orlendi::HudElement::ButtonBar);
constexpr auto Background = static_cast<std::size_t>(Orlendi::HudElement::ButtonBackground);

// JudgeRules takes everything as arguments, so each test builds its own settings and no row can
// affect another through the plugin's globals.
struct Settings {
  GlobalSettings global;
  // This holds settings records, not elements. Beside the HUD elements' own records it has
  // SitWaitMenuSettingsRecord, whose flags decide the two button elements.
  std::array<ElementSettings, Orlendi::ElementSettingsCount> elements;
};

// A row starts from default settings and full meters and names just what differs. Either edit may
// be null when the defaults will do.
struct JudgeCase {
  const char* name;
  std::function<void(Settings&)> settings;
  std::function<void(RuleSnapshot&)> game;
  std::vector<std::pair<std::size_t, RuleSet>> holding;  // every other element: none
  // The reason is judged apart from the rule sets. In the row without an activation holder, Top
  // still holds Always beside the reason, while in the override row the sets are empty.
  AllShownReason allShown = AllShownReason::None;
};
void PrintTo(const JudgeCase& row, std::ostream* out) { *out << row.name; }

// The instantiated rows run in a suite called Rules/Judge, so the plain tests further down that
// are also named Judge form a separate suite and do not use this fixture.
class Judge : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(Judge, ReturnsTheRulesThatHold) {
  const JudgeCase& row = GetParam();
  Settings settings;
  // Calling an empty std::function would throw, so rows that pass nullptr are skipped here and at
  // the snapshot's edit below.
  if (row.settings) row.settings(settings);
  // Full meters: the default thresholds of 0 meet a meter at 0.
  RuleSnapshot snapshot;
  for (const V value : {V::Health, V::Oxygen, V::BoostPack}) snapshot.Set(value, 100);
  // The row's edit comes after the meters are filled, so a row can lower a meter again.
  if (row.game) row.game(snapshot);
  // The last argument is the reveal memory. Being empty, it makes each row a first pass, on which
  // no value can count as changed.
  const Orlendi::RuleOutcome outcome =
      Orlendi::JudgeRules(settings.global, settings.elements, snapshot, Now, {});
  // Elements that a row does not name are expected to hold nothing, so a rule that wrongly spreads
  // to another element fails the row.
  std::array<RuleSet, Orlendi::HudElementCount> expected{};
  for (const auto& [element, set] : row.holding) expected[element] = set;
  for (std::size_t element = 0; element < expected.size(); ++element) {
    // The whole set is compared rather than a single bit, so an additional rule on the right
    // element is a failure too.
    EXPECT_EQ(outcome.holding[element], expected[element]) << Orlendi::HudElements[element].name;
  }
  EXPECT_EQ(outcome.allShown, row.allShown);
}

std::vector<std::pair<std::size_t, RuleSet>> EveryHudElement(RuleSet set) {
  std::vector<std::pair<std::size_t, RuleSet>> holding;
  // The loop stops at HudMenuElementCount, not HudElementCount. Elements past it are left out, and
  // the test above then expects them to hold nothing even with health at 0.
  for (std::size_t element = 0; element < Orlendi::HudMenuElementCount; ++element)
    holding.emplace_back(element, set);
  return holding;
}

const auto TopFlag = [](bool ElementSettings::*flag) {
  // The member pointer is captured by value because the returned lambda is called long after
  // TopFlag has returned.
  return [flag](Settings& s) { s.elements[Top].*flag = true; };
};

INSTANTIATE_TEST_SUITE_P(
    Rules, Judge,
    ::testing::Values(JudgeCase{"Quiet", nullptr, nullptr, {}},
                      JudgeCase{"Always",
                                TopFlag(&ElementSettings::bShowAlways),
                                nullptr,
                                {{Top, Bit(Rule::Always)}}},
                      JudgeCase{"ButtonsByTheirFlagsOnly",
                                [](Settings& s) {
                                  s.elements[Orlendi::SitWaitMenuSettingsRecord].bShowButtonBar = true;
                                  // Combat is switched on for this record and in the snapshot, yet
                                  // just the button bar's own flag counts. The expected set has
                                  // Always and no Combat.
                                  s.elements[Orlendi::SitWaitMenuSettingsRecord].bShowInCombat = true;
                                },
                                [](RuleSnapshot& g) { g.Set(V::InCombat, 1); },
                                {{Button, Bit(Rule::Always)}}},
                      JudgeCase{"ButtonBackground",
                                [](Settings& s) {
                                  // The bar and its background have separate flags: this one shows
                                  // the background alone.
                                  s.elements[Orlendi::SitWaitMenuSettingsRecord].bShowButtonBackground = true;
                                },
                                nullptr,
                                {{Background, Bit(Rule::Always)}}},
                      JudgeCase{"MenuFoundOpen",
                                [](Settings& s) {
                                  // The snapshot gives the position of the open menu in this list,
                                  // so position 1 is ScopeMenu. The empty name still takes up
                                  // position 0.
                                  s.elements[Top].sShowWhileMenuOpen = {"", "ScopeMenu"};
                                },
                                [](RuleSnapshot& g) { g.openMenuAt[Top] = 1; },
                                {{Top, Bit(Rule::MenuOpen)}}},
                      JudgeCase{"GunStateTruncated",
                                [](Settings& s) {
                                  // The game's -2.5 is cut toward zero to -2, which is in the
                                  // list. Rounding down would give -3 and match nothing.
                                  s.elements[Top].eShowInGunState = {2, -2};
                                },
                                [](RuleSnapshot& g) { g.Set(V::GunState, -2.5f); },
                                {{Top, Bit(Rule::GunState)}}},
                      JudgeCase{"GunStateNaNMatchesNothing",
                                [](Settings& s) { s.elements[Top].eShowInGunState = {0}; },
                                [](RuleSnapshot& g) {
                                  // Converting a NaN to an integer is undefined in C++, so it has
                                  // to be turned away before any comparison. State 0 is listed to
                                  // show that it is not taken for zero either.
                                  g.Set(V::GunState, std::numeric_limits<float>::quiet_NaN());
                                },
                                {}},
                      JudgeCase{"Sneaking",
                                TopFlag(&ElementSettings::bShowWhileSneaking),
                                [](RuleSnapshot& g) { g.Set(V::Sneaking, 1); },
                                {{Top, Bit(Rule::Sneaking)}}},
                      JudgeCase{"WeaponDrawn",
                                TopFlag(&ElementSettings::bShowWhileWeaponDrawn),
                                [](RuleSnapshot& g) { g.Set(V::WeaponDrawn, 1); },
                                {{Top, Bit(Rule::WeaponDrawn)}}},
                      JudgeCase{"Combat",
                                TopFlag(&ElementSettings::bShowInCombat),
                                [](RuleSnapshot& g) { g.Set(V::InCombat, 1); },
                                {{Top, Bit(Rule::Combat)}}},
                      JudgeCase{"CombatAndWeaponTogether",
                                [](Settings& s) {
                                  // Two rules hold at once here. Their bits are combined, so
                                  // finding one must not end the search for others.
                                  s.elements[Top].bShowInCombat = true;
                                  s.elements[Top].bShowWhileWeaponDrawn = true;
                                },
                                [](RuleSnapshot& g) {
                                  g.Set(V::InCombat, 1);
                                  g.Set(V::WeaponDrawn, 1);
                                },
                                {{Top, Bit(Rule::Combat) | Bit(Rule::WeaponDrawn)}}},
                      JudgeCase{"LandVehicle",
                                TopFlag(&ElementSettings::bShowInLandVehicle),
                                [](RuleSnapshot& g) { g.Set(V::InLandVehicle, 1); },
                                {{Top, Bit(Rule::LandVehicle)}}},
                      JudgeCase{"VehicleBoostAtTheThreshold",
                                [](Settings& s) { s.elements[Top].fShowBelowVehicleBoostPackPercent = 30; },
                                [](RuleSnapshot& g) {
                                  g.Set(V::InLandVehicle, 1);
                                  // A boost of 30 against a threshold of 30 holds: the comparison
                                  // includes the threshold itself.
                                  g.Set(V::VehicleBoost, 30);
                                },
                                {{Top, Bit(Rule::VehicleBoostLow)}}},
                      JudgeCase{"VehicleBoostNoneFromTheGame",
                                [](Settings& s) { s.elements[Top].fShowBelowVehicleBoostPackPercent = 30; },
                                [](RuleSnapshot& g) {
                                  g.Set(V::InLandVehicle, 1);
                                  g.Set(V::VehicleBoost, Orlendi::NoVehicleBoost);
                                  // The value is marked as not given by hand, as well as carrying
                                  // NoVehicleBoost. A value that is not given can meet no
                                  // threshold.
                                  g.given[Orlendi::IndexOf(V::VehicleBoost)] = false;
                                },
                                {}},
                      JudgeCase{"VehicleBoostThresholdZeroIsOff",
                                [](Settings& s) { s.elements[Top].fShowBelowVehicleBoostPackPercent = 0; },
                                [](RuleSnapshot& g) {
                                  g.Set(V::InLandVehicle, 1);
                                  // A vehicle boost of 0 does not meet a threshold of 0, because 0
                                  // switches this rule off. The health rule differs: there a
                                  // threshold of 0 is met by a meter at 0.
                                  g.Set(V::VehicleBoost, 0);
                                },
                                {}},
                      JudgeCase{"VehicleAimNeedsTheKeySetting",
                                [](Settings& s) { s.elements[Top].bShowWhileVehicleAim = true; },
                                [](RuleSnapshot& g) {
                                  g.Set(V::InLandVehicle, 1);
                                  // The element's flag, the vehicle and the pressed key are all in
                                  // place. The rule still does not hold, because the global key
                                  // setting has its default.
                                  g.vehicleAimKeyDown = true;
                                },
                                {}},
                      JudgeCase{"VehicleAim",
                                [](Settings& s) {
                                  // This setting is the one difference from the row before, and it
                                  // is enough to make the rule hold.
                                  s.global.iVehicleAimKeyDown = 2;
                                  s.elements[Top].bShowWhileVehicleAim = true;
                                },
                                [](RuleSnapshot& g) {
                                  g.Set(V::InLandVehicle, 1);
                                  g.vehicleAimKeyDown = true;
                                },
                                {{Top, Bit(Rule::VehicleAim)}}},
                      JudgeCase{"WeaponUsageWithinTheWindow",
                                TopFlag(&ElementSettings::bShowOnWeaponUsageEvents),
                                [](RuleSnapshot& g) {
                                  // A recent use counts just while a weapon is drawn or the player
                                  // is in a vehicle. The third weapon usage row leaves both out
                                  // and holds nothing, although the use was 1 ms ago.
                                  g.Set(V::WeaponDrawn, 1);
                                  // At 2999 ms the use is still within the three seconds.
                                  g.lastWeaponUsageTime = Now - 2999 * Ms;
                                },
                                {{Top, Bit(Rule::WeaponUsage)}}},
                      JudgeCase{"WeaponUsageExactlyThreeSecondsAgo",
                                TopFlag(&ElementSettings::bShowOnWeaponUsageEvents),
                                [](RuleSnapshot& g) {
                                  g.Set(V::WeaponDrawn, 1);
                                  // At exactly 3000 ms the window is over, so its end is excluded.
                                  // This row and the one before fix the limit to the millisecond.
                                  g.lastWeaponUsageTime = Now - 3000 * Ms;
                                },
                                {}},
                      JudgeCase{"WeaponUsageNeedsAWeaponOrAVehicle",
                                TopFlag(&ElementSettings::bShowOnWeaponUsageEvents),
                                [](RuleSnapshot& g) { g.lastWeaponUsageTime = Now - Ms; },
                                {}},
                      JudgeCase{"HealthThresholdZeroAtZero", nullptr,
                                [](RuleSnapshot& g) { g.Set(V::Health, 0); },
                                // Every HUD element's threshold is 0 by default: met at 0.
                                EveryHudElement(Bit(Rule::HealthLow))},
                      JudgeCase{"HealthAbove",
                                [](Settings& s) { s.elements[Right].fShowBelowHealthPercent = 40; },
                                [](RuleSnapshot& g) { g.Set(V::Health, 40.5f); },
                                {}},
                      JudgeCase{"HealthAtOrBelow",
                                [](Settings& s) { s.elements[Right].fShowBelowHealthPercent = 40; },
                                [](RuleSnapshot& g) { g.Set(V::Health, 40); },
                                {{Right, Bit(Rule::HealthLow)}}},
                      JudgeCase{"OxygenAndBoostPack",
                                [](Settings& s) {
                                  s.elements[Right].fShowBelowOxygenPercent = 50;
                                  s.elements[Right].fShowBelowBoostPackPercent = 50;
                                },
                                [](RuleSnapshot& g) {
                                  g.Set(V::Oxygen, 10);
                                  // Oxygen at 10 is well below its threshold and the boost pack at
                                  // 50 is exactly on it. Each meter is compared with its own
                                  // setting, and both bits are set.
                                  g.Set(V::BoostPack, 50);
                                },
                                {{Right, Bit(Rule::OxygenLow) | Bit(Rule::BoostPackLow)}}},
                      JudgeCase{"Overencumbered",
                                TopFlag(&ElementSettings::bShowIfOverencumbered),
                                [](RuleSnapshot& g) { g.Set(V::Overencumbered, 1); },
                                {{Top, Bit(Rule::Overencumbered)}}},
                      JudgeCase{"Jumping",
                                TopFlag(&ElementSettings::bShowIfJumping),
                                [](RuleSnapshot& g) { g.Set(V::Jumping, 1); },
                                {{Top, Bit(Rule::Jumping)}}},
                      JudgeCase{"Hostiles",
                                TopFlag(&ElementSettings::bShowWhenHostilesAreNearby),
                                [](RuleSnapshot& g) { g.Set(V::HostilesNear, 1); },
                                {{Top, Bit(Rule::HostilesNear)}}},
                      JudgeCase{"DamagingEffect",
                                TopFlag(&ElementSettings::bShowIfTakingHealthDamageFromActiveEffect),
                                [](RuleSnapshot& g) { g.Set(V::DamagingEffect, 1); },
                                {{Top, Bit(Rule::DamagingEffect)}}},
                      JudgeCase{"HudWatchExactlyOne",
                                TopFlag(&ElementSettings::bShowIfHUDWatchShowsEnvironmentEffect),
                                [](RuleSnapshot& g) { g.Set(V::HudWatch, 1.0f); },
                                {{Top, Bit(Rule::HudWatch)}}},
                      JudgeCase{"HudWatchWithoutItsForm",
                                TopFlag(&ElementSettings::bShowIfHUDWatchShowsEnvironmentEffect),
                                [](RuleSnapshot& g) {
                                  g.Set(V::HudWatch, 1.0f);
                                  // The stored value would meet the rule, as the row before shows.
                                  // Marking it as not given must be enough to stop it.
                                  g.given[Orlendi::IndexOf(V::HudWatch)] = false;
                                },
                                {}},
                      JudgeCase{"ActivateMode",
                                TopFlag(&ElementSettings::bShowInActivateMode),
                                [](RuleSnapshot& g) { g.Set(V::ActivateMode, 1); },
                                {{Top, Bit(Rule::ActivateMode)}}},
                      JudgeCase{"ActivateModeNotInAVehicle",
                                TopFlag(&ElementSettings::bShowInActivateMode),
                                [](RuleSnapshot& g) {
                                  g.Set(V::ActivateMode, 1);
                                  // The mode is on and the element asks for it, but being in a
                                  // land vehicle suppresses the rule.
                                  g.Set(V::InLandVehicle, 1);
                                },
                                {}},
                      JudgeCase{"ConditionList",
                                nullptr,
                                [](RuleSnapshot& g) { g.conditionHolds[Right] = 1; },
                                {{Right, Bit(Rule::ConditionList)}}},
                      JudgeCase{
                          "OverrideShowsAll",
                          TopFlag(&ElementSettings::bShowInActivateMode),
                          [](RuleSnapshot& g) {
                            // Activate mode and the condition list would each give Top a rule, yet
                            // no rule is expected. The override takes the place of the element
                            // rules, and the outcome carries just its reason.
                            g.overrideShowsAll = true;
                            g.Set(V::ActivateMode, 1);
                            g.conditionHolds[Top] = 1;
                          },
                          {},
                          AllShownReason::GameShowsAll},
                      JudgeCase{"ReadinessMissing",
                                nullptr,
                                [](RuleSnapshot& g) { g.readinessPresent = false; },
                                {},
                                AllShownReason::ReadinessMissing},
                      JudgeCase{"ReadinessFails",
                                nullptr,
                                [](RuleSnapshot& g) { g.readinessPasses = false; },
                                {},
                                AllShownReason::NotReady},
                      JudgeCase{"NoActivationHolder",
                                TopFlag(&ElementSettings::bShowAlways),
                                [](RuleSnapshot& g) { g.activationPresent = false; },
                                {{Top, Bit(Rule::Always)}},
                                AllShownReason::NoActivation}),
    [](const auto& info) { return std::string(info.param.name); });

// In a land vehicle, its boost against a threshold of 30: at or below it
// holds, a NaN never does.
TEST(Judge, VehicleBoostAgainstItsThreshold) {
  // The rows lie around the threshold: 30 still holds, 30.01 does not. A boost of 0 or even -1
  // holds here because the threshold is 30; only a threshold of 0 turns the rule off.
  const struct {
    float boost;
    bool holds;
  } rows[] = {{30.0f, true}, {29.0f, true}, {30.01f, false}, {std::numeric_limits<float>::quiet_NaN(), false},
              {0.0f, true},  {-1.0f, true}};
  Settings settings;
  settings.elements[Top].fShowBelowVehicleBoostPackPercent = 30;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.boost);
    // A fresh snapshot for each row keeps a boost, NaN included, from carrying over into the next
    // one.
    RuleSnapshot snapshot;
    for (const V value : {V::Health, V::Oxygen, V::BoostPack}) snapshot.Set(value, 100);
    snapshot.Set(V::InLandVehicle, 1);
    snapshot.Set(V::VehicleBoost, row.boost);
    const Orlendi::RuleOutcome outcome =
        Orlendi::JudgeRules(settings.global, settings.elements, snapshot, Now, {});
    // Top's whole set is compared, so a boost above the threshold must leave it entirely empty.
    EXPECT_EQ(outcome.holding[Top], row.holds ? Bit(Rule::VehicleBoostLow) : 0u);
  }
}

TEST(Judge, FirstOpenMenuAsksInOrderAndStopsAtTheFirstOpen) {
  // Two of these menus are reported open, ScopeMenu and InventoryMenu, so the result shows which
  // of them wins.
  const std::vector<std::string> names = {"", "PauseMenu", "ScopeMenu", "InventoryMenu"};
  std::vector<std::string> asked;
  const auto at = Orlendi::FirstOpenMenu(names, [&](const std::string& name) {
    asked.push_back(name);
    return name == "ScopeMenu" || name == "InventoryMenu";
  });
  // The position counts the empty name at the front: ScopeMenu is the third entry, so the answer
  // is 2.
  EXPECT_EQ(at, 2);
  // The empty name is passed over without a question, and InventoryMenu is not asked about because
  // the search ended at ScopeMenu.
  EXPECT_EQ(asked, (std::vector<std::string>{"PauseMenu", "ScopeMenu"}));
  // With no menu open the answer is -1, which cannot be confused with position 0.
  EXPECT_EQ(Orlendi::FirstOpenMenu(names, [](const std::string&) { return false; }), -1);

  // A list is asked to its end, however long, and the position is the menu's.
  for (const std::size_t open : {std::size_t{127}, std::size_t{128}, std::size_t{255}, std::size_t{300}}) {
    // The tested positions lie around the limits of 8-bit integers, 127 signed and 255 unsigned.
    // If the position were narrowed to an unsigned byte, 300 would come back as 44. The five
    // further entries keep the open menu from being the last one.
    std::vector<std::string> many(open + 5, "ScopeMenu");
    many[open] = "InventoryMenu";
    EXPECT_EQ(Orlendi::FirstOpenMenu(many, [](const std::string& name) { return name == "InventoryMenu"; }),
              static_cast<std::int32_t>(open));
  }
}

TEST(Judge, RulesHaveWordsWhileTheyHoldAndWhenTheyEnd) {
  ElementSettings settings;
  settings.fShowBelowHealthPercent = 30;
  settings.sShowWhileMenuOpen = {"ScopeMenu"};
  RuleSnapshot snapshot;
  // Position 0 refers to the list just set, so the words must name ScopeMenu by looking it up
  // there.
  snapshot.openMenuAt[Top] = 0;
  // 2.9 is cut to 2 for the words, in the same way as for the comparison with the listed states.
  snapshot.Set(V::GunState, 2.9f);
  // The last argument is an empty outcome, which will do here because the words checked below come
  // from the settings and the snapshot.
  const auto words = [&](Rule rule) {
    return Orlendi::RuleHoldsText(rule, Orlendi::HudElement::TopCenterGroup, settings, snapshot, {}) + " / " +
           Orlendi::RuleEndedText(rule, Orlendi::HudElement::TopCenterGroup, settings, snapshot, {});
  };
  EXPECT_EQ(words(Rule::Combat), "combat / combat ended");
  EXPECT_EQ(words(Rule::HealthLow), "health at or below 30% / health above 30%");
  EXPECT_EQ(words(Rule::MenuOpen), "ScopeMenu open / ScopeMenu closed");
  EXPECT_EQ(words(Rule::GunState), "gun state 2 / gun state no longer 2");
  // This runs over all rules up to RuleCount, so a newly added rule without words fails here. Many
  // of them do not hold in this snapshot and must have a text all the same.
  for (std::size_t rule = 0; rule < Orlendi::RuleCount; ++rule) {
    EXPECT_FALSE(Orlendi::RuleHoldsText(static_cast<Rule>(rule), Orlendi::HudElement::TopCenterGroup,
                                        settings, snapshot, {})
                     .empty())
        << rule;
    EXPECT_FALSE(Orlendi::RuleEndedText(static_cast<Rule>(rule), Orlendi::HudElement::TopCenterGroup,
                                        settings, snapshot, {})
                     .empty())
        << rule;
  }
}

}  // namespace

namespace {

// A watched value pass after pass: the reveal holds while the value has
// changed by at least the threshold within the reveal time; the first value,
// and the first after one the game did not give, only start the count.
struct RevealStep {
  // The offset is added to Now, so the steps of a row must be in ascending order, as passes in a
  // game would be.
  std::int64_t atMs;
  float value;  // NaN: not given (the form absent)
  bool revealed;
};
// A row is one sequence of passes over health, watched by a single element. The settings stay
// fixed while time and value move on.
struct RevealCase {
  const char* name;
  float points;  // the element's threshold
  std::int32_t revealMs;
  // When set, a rise does not reveal, but it still moves the level from which a later fall is
  // measured: 50, 60, 58 reveals at 58.
  bool dropOnly;
  std::vector<RevealStep> steps;
};
void PrintTo(const RevealCase& row, std::ostream* out) { *out << row.name; }

class RevealJudge : public ::testing::TestWithParam<RevealCase> {};

// A NaN compares unequal even to itself, so the test has to recognise this mark with std::isnan.
constexpr float Unread = std::numeric_limits<float>::quiet_NaN();

// A pass every `everyMs` up to `untilMs`, the value at each as `valueAt` gives
// it, revealed from `revealedFromMs` on (never when negative).
std::vector<RevealStep> Passes(std::int64_t everyMs, std::int64_t untilMs, float (*valueAt)(std::int64_t ms),
                               std::int64_t revealedFromMs = -1) {
  // The value function is a plain function pointer, so a lambda passed here cannot capture
  // anything.
  std::vector<RevealStep> steps;
  // The end is included: a pass every 50 ms up to 45,000 ms makes 901 steps.
  for (std::int64_t ms = 0; ms <= untilMs; ms += everyMs)
    steps.push_back({ms, valueAt(ms), revealedFromMs >= 0 && ms >= revealedFromMs});
  return steps;
}

TEST_P(RevealJudge, HoldsWhileTheValueChangedLately) {
  const RevealCase& row = GetParam();
  Settings settings;
  ElementSettings& bar = settings.elements[1];  // the health bar's section
  bar.bRevealOnHealthChange = true;
  // The element's own threshold and time are set, so the ones in the global settings do not come
  // in. A threshold of 0 is a real value here: any change reveals, but an equal value does not.
  bar.fRevealChangePercent = row.points;
  bar.tRevealTime = row.revealMs;
  bar.bRevealOnDropOnly = row.dropOnly;
  // JudgeRules keeps nothing between calls. The memory goes in with each pass and comes back in
  // the outcome, and a new one for each row starts the count afresh.
  Orlendi::RevealMemory memory;
  for (const RevealStep& step : row.steps) {
    RuleSnapshot snapshot;
    // The flag is what marks a value as unread. It has to survive the Set call below, or the 0
    // stored there would look like a fall from 80 and reveal.
    snapshot.given[Orlendi::IndexOf(V::Health)] = !std::isnan(step.value);
    snapshot.Set(V::Health, std::isnan(step.value) ? 0.0f : step.value);
    // The other two meters are kept full so that their thresholds of 0 are not met.
    snapshot.Set(V::Oxygen, 100);
    snapshot.Set(V::BoostPack, 100);
    const Orlendi::RuleOutcome outcome =
        Orlendi::JudgeRules(settings.global, settings.elements, snapshot, Now + step.atMs * Ms, memory);
    // Without this the next step would again be a first pass, and no change would ever be seen.
    memory = outcome.reveals;
    // Just the one bit is tested, so another rule that holds on this element would not disturb the
    // row.
    EXPECT_EQ(Orlendi::Holds(outcome.holding[1], Rule::HealthChanged), step.revealed) << "at " << step.atMs;
    EXPECT_FALSE(Orlendi::Holds(outcome.holding[0], Rule::HealthChanged))
        << "an element that watches nothing";
  }
}

// In ADrop the change comes at 50 ms and the reveal time is 2500 ms, so 2549 is the last moment
// shown and 2550 is already over. The slow drift makes 0.625 points in 2.5 s, under the threshold
// of 1. Half a point a second makes 1.25, so that value reveals from 2000 ms on. In the last row,
// 49.75 is only 0.25 below the start but a full point below the top of 50.75. A gap of exactly
// 2500 ms already restarts the count, while 2450 does not.
INSTANTIATE_TEST_SUITE_P(
    Rules, RevealJudge,
    ::testing::Values(
        RevealCase{
            "ADrop", 1, 2500, false, {{0, 80, false}, {50, 72, true}, {2549, 72, true}, {2550, 72, false}}},
        RevealCase{"ARise", 1, 2500, false, {{0, 50, false}, {50, 60, true}}},
        RevealCase{"BelowTheThreshold", 5, 2500, false, {{0, 80, false}, {50, 76, false}, {100, 76, false}}},
        // Small steps add up from where the count started.
        RevealCase{"SmallStepsAddUp", 5, 2500, false, {{0, 80, false}, {50, 78, false}, {100, 75, true}}},
        RevealCase{"KeepsChanging",
                   1,
                   1000,
                   false,
                   {{0, 100, false},
                    {500, 98, true},
                    {1000, 96, true},
                    {1500, 94, true},
                    {2400, 94, true},
                    {2500, 94, false}}},
        RevealCase{
            "ARiseIsNoneWithDropsOnly", 1, 2500, true, {{0, 50, false}, {50, 60, false}, {100, 58, true}}},
        // A value the game does not give breaks the count: the next one starts it again.
        RevealCase{"UnreadableThenReadableAgain",
                   1,
                   2500,
                   false,
                   {{0, 80, false}, {50, Unread, false}, {100, 40, false}, {150, 30, true}}},
        // A threshold of 0: any change.
        RevealCase{"AnyChange", 0, 2500, false, {{0, 80, false}, {50, 80, false}, {100, 79.5f, true}}},
        RevealCase{"AFallOfExactlyTheThreshold", 1, 2500, false, {{0, 50, false}, {50, 49, true}}},
        RevealCase{"ARiseOfExactlyTheThreshold", 1, 2500, false, {{0, 50, false}, {50, 51, true}}},
        RevealCase{
            "AFallOfExactlyTheThresholdWithDropsOnly", 1, 2500, true, {{0, 50, false}, {50, 49, true}}},
        // Health regenerating a quarter point a second: never a point within 2.5 s.
        RevealCase{"ASlowDriftNeverReveals", 1, 2500, false,
                   Passes(50, 45'000,
                          [](std::int64_t ms) { return 60.0f + 0.25f * static_cast<float>(ms) / 1000; })},
        RevealCase{"ASlowDrainNeverRevealsWithDropsOnly", 1, 2500, true,
                   Passes(50, 45'000,
                          [](std::int64_t ms) { return 90.0f - 0.25f * static_cast<float>(ms) / 1000; })},
        // Two points every 2 s against five points within 1.5 s.
        RevealCase{
            "StepsFartherApartThanTheRevealTime", 5, 1500, false,
            Passes(50, 20'000, [](std::int64_t ms) { return 50.0f + 2.0f * static_cast<float>(ms / 2000); })},
        // Half a point a second: a point every 2 s, within each 2.5 s: up from the first point on.
        RevealCase{
            "AValueThatKeepsChangingFasterStaysUp", 1, 2500, false,
            Passes(
                50, 20'000, [](std::int64_t ms) { return 100.0f - static_cast<float>(ms) / 2000; }, 2000)},
        // Nothing read for longer than the reveal time: the next value only starts the count.
        RevealCase{"AfterAGapLongerThanTheRevealTime",
                   1,
                   2500,
                   false,
                   {{0, 80, false}, {2500, 60, false}, {2550, 50, true}}},
        RevealCase{"AfterAGapWithinTheRevealTime", 1, 2500, false, {{0, 80, false}, {2450, 60, true}}},
        // A rise and then a fall of a point from its top, all within the reveal time.
        RevealCase{"AFallFromTheTopOfARise",
                   1,
                   2500,
                   false,
                   {{0, 50, false}, {1000, 50.75f, false}, {1050, 49.75f, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two values watched by one element, each with its own count; the words say
// which changed and how.
TEST(RevealJudge, AnElementWatchesTwoValuesEachOnItsOwn) {
  Settings settings;
  ElementSettings& bar = settings.elements[1];
  // The element sets no threshold or time of its own, so the defaults of the global settings apply
  // to both values.
  bar.bRevealOnHealthChange = bar.bRevealOnOxygenChange = true;
  Orlendi::RevealMemory memory;
  // The snapshot is returned with the outcome because the functions that make the words need both.
  const auto pass = [&](float health, float oxygen, std::int64_t atMs) {
    RuleSnapshot snapshot;
    snapshot.Set(V::Health, health);
    snapshot.Set(V::Oxygen, oxygen);
    snapshot.Set(V::BoostPack, 100);
    const Orlendi::RuleOutcome outcome =
        Orlendi::JudgeRules(settings.global, settings.elements, snapshot, Now + atMs * Ms, memory);
    memory = outcome.reveals;
    return std::pair{outcome, snapshot};
  };
  // This first pass starts both counts and reveals nothing, so its result is dropped.
  pass(80, 100, 0);
  // Oxygen falls by 10 points while health stays the same, so exactly one of the two rules is
  // expected.
  const auto [outcome, snapshot] = pass(80, 90, 50);
  EXPECT_EQ(outcome.holding[1], Bit(Rule::OxygenChanged));
  // The snapshot knows just the present 90%. The earlier 100% has to come from the outcome, which
  // is why it is passed along.
  EXPECT_EQ(Orlendi::RuleHoldsText(Rule::OxygenChanged, Orlendi::HudElement::BottomLeftGroup, bar, snapshot,
                                   outcome),
            "oxygen changed: 100% \u2192 90%");
  // The text for the end names the present value alone, taken from the same pass.
  EXPECT_EQ(Orlendi::RuleEndedText(Rule::OxygenChanged, Orlendi::HudElement::BottomLeftGroup, bar, snapshot,
                                   outcome),
            "oxygen steady at 90%");
  // Health falls at 100 ms. Oxygen has not moved since 50 ms but is still within its reveal time,
  // so both bits are set.
  EXPECT_EQ(pass(70, 90, 100).first.holding[1], Bit(Rule::OxygenChanged) | Bit(Rule::HealthChanged));
}

// The [Global] threshold and time stand where the element sets none; the
// vehicle's boost counts only in a land vehicle that gives one.
TEST(RevealJudge, GlobalDefaultsAndTheVehiclesBoost) {
  Settings settings;
  // The element below sets just its flag, so these two values must be the ones used: 10 points and
  // 500 ms.
  settings.global.fRevealChangePercent = 10;
  settings.global.tRevealTime = 500;
  settings.elements[1].bRevealOnVehicleBoostChange = true;
  Orlendi::RevealMemory memory;
  const auto pass = [&](bool inVehicle, float boost, std::int64_t atMs) {
    RuleSnapshot snapshot;
    // The three personal meters stay full throughout, so the vehicle's boost is the only value
    // that moves.
    for (const V value : {V::Health, V::Oxygen, V::BoostPack}) snapshot.Set(value, 100);
    snapshot.Set(V::InLandVehicle, inVehicle ? 1.0f : 0.0f);
    snapshot.Set(V::VehicleBoost, boost);
    // As the reading gives it: only in a vehicle, and not when the game gives none.
    snapshot.given[Orlendi::IndexOf(V::VehicleBoost)] = inVehicle && boost != Orlendi::NoVehicleBoost;
    const Orlendi::RuleOutcome outcome =
        Orlendi::JudgeRules(settings.global, settings.elements, snapshot, Now + atMs * Ms, memory);
    memory = outcome.reveals;
    return Orlendi::Holds(outcome.holding[1], Rule::VehicleBoostChanged);
  };
  // The first value starts the count at 100 and reveals nothing.
  EXPECT_FALSE(pass(true, 100, 0));
  EXPECT_FALSE(pass(true, 95, 50)) << "under [Global]'s 10 points";
  // 85 is 15 points below the start of the count, so the threshold of 10 is passed. The reveal
  // runs from this pass, at 100 ms.
  EXPECT_TRUE(pass(true, 85, 100));
  // 499 ms after the change the element is still shown; one millisecond later, in the next check,
  // it is not.
  EXPECT_TRUE(pass(true, 85, 599));
  EXPECT_FALSE(pass(true, 85, 600)) << "[Global]'s 500 ms are over";
  // Taken as a reading, 20 would be a fall of 65 points. Outside a vehicle it is marked as not
  // given, so it does not reveal and it breaks the count.
  EXPECT_FALSE(pass(false, 20, 650)) << "out of the vehicle the value is an old one";
  // The same 20 is now given, but as the first value after a break it just starts the count and is
  // not compared with the old 85.
  EXPECT_FALSE(pass(true, 20, 700)) << "back in one: a new count";
  // The player is still in the vehicle, so here it is the special value alone that marks the boost
  // as not given and keeps it from counting as a change from 20.
  EXPECT_FALSE(pass(true, Orlendi::NoVehicleBoost, 750)) << "the game gives none";
}

}  // namespace
