// The visibility evaluation: its guards, the alternation of evaluating and
// applying, the manual toggle step and the rules, against the
// stand-in game.
#include "visibility/evaluation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/global_settings.h"
#include "host/game_layout.h"
#include "host/game_values.h"
#include "hud/key_poll.h"
#include "visibility/manual_toggle.h"
#include "visibility_scene.h"

namespace {

using namespace OrlendiTest;
using Orlendi::HudElement;
using Orlendi::VisibilityState;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

void* Form(std::uint32_t id) { return Standin::GameForm(id); }
// Condition form ids run on from the first one in the order of the elements, so the element's
// number is simply added to the base. Reordering HudElement would pair elements with other forms.
void* ConditionForm(HudElement element) {
  return Standin::FileForm(Standin::PluginDataFile,
                           Standin::FirstConditionFormId + static_cast<std::uint32_t>(element));
}
// Counts back from the clock's present reading, so the rows at 2999 and 3000 ms rely on the clock
// not moving before the evaluation. The guard ends with this call, which matters because the
// evaluation takes KeyPollLock itself and gives up undecided when another thread holds it.
void SetWeaponUsedMsAgo(std::int64_t ms) {
  std::lock_guard guard(Orlendi::KeyPollLock);
  Orlendi::keyPollState.lastWeaponUsageTime = Orlendi::MonotonicNow() - ms * Ms;
}
// Sets the polled key state directly, so no key press has to be played. The state alone is not
// enough for the rule: an aim key must also be set in the settings and the player must be in a
// land vehicle.
void SetVehicleAimKeyDown(bool down) {
  std::lock_guard guard(Orlendi::KeyPollLock);
  Orlendi::keyPollState.vehicleAimKeyDown = down;
}
// Writes a pointer-sized game field. The rules read these fields whole: a
// value with only its upper half set still counts as non-zero.
void WriteWord(void* object, std::size_t offset, std::uint64_t value) {
  // The offset counts bytes, hence the cast before adding it. Eight bytes are written, so the
  // object must reach at least to offset + 8.
  std::memcpy(static_cast<unsigned char*>(object) + offset, &value, sizeof(value));
}
// Only bit 32 is set. Read as 64 bits it is non-zero; cut down to the low 32 bits it is 0, and a
// rule that did so would fail the rows using it.
constexpr std::uint64_t UpperHalfOnly = 0x0000'0001'0000'0000ull;

// ---------------------------------------------------------------------------
// The rules: each row differs from the quiet scene only in its settings and
// the game state it sets up, and names the elements it expects shown.

struct RuleCase {
  // Also becomes the suffix of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  const char* ini;
  // Runs after the settings are loaded, so it can overwrite single settings or form pointers that
  // the loading has just filled in.
  std::function<void()> scene;
  // Element bits joined with |. The comparison is exact: an element left out here must be decided
  // Hide, so 0 means that the rules ran and hid everything, not that nothing was decided.
  unsigned shown;
};

// Lets googletest print a failing row by its name; without it the parameter would be dumped as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const RuleCase& rule) { return out << rule.name; }

// One bit for each element that the tables name, so that expected sets can be joined with | and
// cut down with & ~.
constexpr unsigned Top = Bit(HudElement::TopCenterGroup);
constexpr unsigned Right = Bit(HudElement::RightMeters);
constexpr unsigned ButtonBar = Bit(HudElement::ButtonBar);
constexpr unsigned ButtonBackground = Bit(HudElement::ButtonBackground);
// Every ordered comparison with NaN is false, and so is equality. A threshold rule written as "not
// above" instead of "at or below" would show the element for it.
constexpr float Nan = std::numeric_limits<float>::quiet_NaN();

// Percentages, compared at or below: with 40 a value of 40.0 shows the element and 40.01 does not.
const char* const HealthAt40 = "[TopCenterGroup]\nfShowBelowHealthPercent=40\n";
const char* const BoostAt30 = "[TopCenterGroup]\nfShowBelowVehicleBoostPackPercent=30\n";
const char* const GunState2 = "[TopCenterGroup]\neShowInGunState=2\n";
const char* const GunStateMinus2 = "[TopCenterGroup]\neShowInGunState=-2\n";
const char* const WeaponUsage = "[TopCenterGroup]\nbShowOnWeaponUsageEvents=1\n";
// Holds both halves of the rule, the key in the global section and the element's own flag. The row
// without the key setting shows that the flag alone does nothing.
const char* const VehicleAim = "[Global]\niVehicleAimKeyDown=2\n[TopCenterGroup]\nbShowWhileVehicleAim=1\n";
const char* const ActivateMode = "[TopCenterGroup]\nbShowInActivateMode=1\n";

// The quiet scene's actor values are 50; the default thresholds 0 do not reach them.
std::vector<RuleCase> RuleCases() {
  using namespace Standin;
  // The table is built while googletest registers the tests, before any scene exists. Rows must
  // therefore look up game objects and forms inside their lambdas and not while the table is being
  // built.
  return {
      {"QuietSceneHidesAll", "", [] {}, 0},
      // 1. Always, and the two sit-and-wait flags.
      {"Always", "[TopCenterGroup]\nbShowAlways=1\n", [] {}, Top},
      {"ButtonBarFlag", "[SitWaitMenu]\nbShowButtonBar=1\n", [] {}, ButtonBar},
      {"ButtonBackgroundFlag", "[SitWaitMenu]\nbShowButtonBackground=1\n", [] {}, ButtonBackground},
      // In the world: the player's world field is read whole.
      {"InTheWorldByTheUpperHalfOfTheWorldField", "[TopCenterGroup]\nbShowAlways=1\n",
       [] { WriteWord(PlayerObject(), Orlendi::PlayerField::WorldField, UpperHalfOnly); }, Top},
      // 2. Menus.
      {"MenuOpen", "[RightMeters]\nsShowWhileMenuOpen=InventoryMenu\n",
       [] { InstallUi().setOpen("InventoryMenu", true); }, Right},
      {"MenuClosed", "[RightMeters]\nsShowWhileMenuOpen=InventoryMenu\n", [] {}, 0},
      {"MenuEmptyFirstNameThenOpen", "[RightMeters]\nsShowWhileMenuOpen=,InventoryMenu\n",
       [] { InstallUi().setOpen("InventoryMenu", true); }, Right},
      // 3. Gun state, truncated toward zero.
      {"GunState2Point9MatchesTwo", GunState2,
       [] { Standin::SetGameValue(Orlendi::GameValue::GunState, 2.9f); }, Top},
      {"GunState3DoesNotMatchTwo", GunState2,
       [] { Standin::SetGameValue(Orlendi::GameValue::GunState, 3.0f); }, 0},
      {"GunStateMinus2Point5MatchesMinusTwo", GunStateMinus2,
       [] { Standin::SetGameValue(Orlendi::GameValue::GunState, -2.5f); }, Top},
      {"GunStateMinus1Point9DoesNotMatchMinusTwo", GunStateMinus2,
       [] { Standin::SetGameValue(Orlendi::GameValue::GunState, -1.9f); }, 0},
      {"GunStateNaNMatchesNothing", "[TopCenterGroup]\neShowInGunState=0\n",
       [] { Standin::SetGameValue(Orlendi::GameValue::GunState, Nan); }, 0},
      {"GunStateHugeMatchesNothing", "[TopCenterGroup]\neShowInGunState=-2147483648\n",
       [] { Standin::SetGameValue(Orlendi::GameValue::GunState, 1e20f); }, 0},
      // 4. Sneaking.
      {"Sneaking", "[TopCenterGroup]\nbShowWhileSneaking=1\n",
       [] { Standin::SetGameFlag(Orlendi::GameValue::Sneaking, true); }, Top},
      {"NotSneaking", "[TopCenterGroup]\nbShowWhileSneaking=1\n", [] {}, 0},
      // 5. Weapon drawn: low three bits 1 to 3, and no exclusion.
      {"WeaponBits1", "[TopCenterGroup]\nbShowWhileWeaponDrawn=1\n", [] { SetWeaponStateBits(1); }, Top},
      {"WeaponBits3", "[TopCenterGroup]\nbShowWhileWeaponDrawn=1\n", [] { SetWeaponStateBits(3); }, Top},
      {"WeaponBits4", "[TopCenterGroup]\nbShowWhileWeaponDrawn=1\n", [] { SetWeaponStateBits(4); }, 0},
      {"WeaponBitsOnlyLowThreeCount", "[TopCenterGroup]\nbShowWhileWeaponDrawn=1\n",
       [] { SetWeaponStateBits(0xFFFFFFF8u | 2u); }, Top},
      {"WeaponDrawnButExcluded", "[TopCenterGroup]\nbShowWhileWeaponDrawn=1\n",
       [] {
         // Bits 2 lie within 1 to 3, so the weapon counts as drawn by its state and the exclusion
         // alone has to hide the element.
         SetWeaponStateBits(2);
         // Non-zero, but with a zero low byte: an answer cut down to one byte would read as no
         // exclusion, and the element would wrongly be shown.
         Player().weaponDrawnExclusion = 0x100;
       },
       0},
      // 6. Combat.
      {"InCombat", "[TopCenterGroup]\nbShowInCombat=1\n",
       [] { Standin::SetGameFlag(Orlendi::GameValue::InCombat, true); }, Top},
      // 7. Land vehicle, its boost, the vehicle-aim key.
      {"InLandVehicle", "[TopCenterGroup]\nbShowInLandVehicle=1\n",
       [] { Standin::SetGameFlag(Orlendi::GameValue::InLandVehicle, true); }, Top},
      {"LandVehicleFlagOutsideVehicle", "[TopCenterGroup]\nbShowInLandVehicle=1\n", [] {}, 0},
      {"VehicleBoostAtThreshold", BoostAt30,
       [] {
         Standin::SetGameFlag(Orlendi::GameValue::InLandVehicle, true);
         // The boost is read from the evaluation's own state, not asked of the game, so the scene
         // stores it there. 30.0 against a threshold of 30 is the edge that still shows.
         Orlendi::evaluationState.vehicleBoostValue = 30.0f;
       },
       Top},
      {"VehicleBoostAboveThreshold", BoostAt30,
       [] {
         Standin::SetGameFlag(Orlendi::GameValue::InLandVehicle, true);
         Orlendi::evaluationState.vehicleBoostValue = 30.5f;
       },
       0},
      {"VehicleBoostThresholdZeroNeverShows", "",
       [] {
         Standin::SetGameFlag(Orlendi::GameValue::InLandVehicle, true);
         // 0 is at the default threshold of 0, yet nothing is shown. The boost rule thus needs a
         // threshold above 0, unlike the health rule, where 0 against 0 shows the element.
         Orlendi::evaluationState.vehicleBoostValue = 0.0f;
       },
       0},
      {"VehicleBoostFltMinNeverBelow", BoostAt30,
       [] {
         Standin::SetGameFlag(Orlendi::GameValue::InLandVehicle, true);
         // FLT_MIN is a tiny positive number, far below 30, so a plain comparison would show the
         // element. The rule has to set this value apart from a low boost.
         Orlendi::evaluationState.vehicleBoostValue = FLT_MIN;
       },
       0},
      {"VehicleBoostNaNNeverBelow", BoostAt30,
       [] {
         Standin::SetGameFlag(Orlendi::GameValue::InLandVehicle, true);
         // NaN fails the at-or-below comparison and so counts as not low.
         Orlendi::evaluationState.vehicleBoostValue = Nan;
       },
       0},
      {"VehicleBoostOutsideVehicle", BoostAt30, [] { Orlendi::evaluationState.vehicleBoostValue = 10.0f; },
       0},
      {"VehicleAimKeyHeld", VehicleAim,
       [] {
         Standin::SetGameFlag(Orlendi::GameValue::InLandVehicle, true);
         SetVehicleAimKeyDown(true);
       },
       Top},
      {"VehicleAimKeyUp", VehicleAim, [] { Standin::SetGameFlag(Orlendi::GameValue::InLandVehicle, true); },
       0},
      {"VehicleAimKeyHeldOutsideVehicle", VehicleAim, [] { SetVehicleAimKeyDown(true); }, 0},
      {"VehicleAimWithoutAimKeySetting", "[TopCenterGroup]\nbShowWhileVehicleAim=1\n",
       [] {
         // Vehicle and key state are the same as in the row that shows the element; only the key
         // setting is missing, so that alone decides.
         Standin::SetGameFlag(Orlendi::GameValue::InLandVehicle, true);
         SetVehicleAimKeyDown(true);
       },
       0},
      // 8. Weapon usage: within 3000 ms, with a drawn weapon or a land vehicle.
      {"WeaponUsedWithWeaponDrawn", WeaponUsage,
       [] {
         SetWeaponStateBits(1);
         // One millisecond inside the window: 2999 is below 3000.
         SetWeaponUsedMsAgo(2999);
       },
       Top},
      {"WeaponUsedInLandVehicle", WeaponUsage,
       [] {
         // No weapon is drawn here, so the land vehicle alone makes the use count.
         Standin::SetGameFlag(Orlendi::GameValue::InLandVehicle, true);
         SetWeaponUsedMsAgo(0);
       },
       Top},
      {"WeaponUsedExactly3000MsAgo", WeaponUsage,
       [] {
         SetWeaponStateBits(1);
         // The window is open at its end: an age of exactly 3000 ms is already too old.
         SetWeaponUsedMsAgo(3000);
       },
       0},
      {"WeaponUsedWithNothingDrawn", WeaponUsage, [] { SetWeaponUsedMsAgo(10); }, 0},
      {"WeaponUsedButExcluded", WeaponUsage,
       [] {
         SetWeaponStateBits(1);
         // The exclusion also takes the drawn weapon away from this rule, so a use 10 ms ago no
         // longer counts outside a vehicle.
         Player().weaponDrawnExclusion = 1;
         SetWeaponUsedMsAgo(10);
       },
       0},
      {"WeaponNeverUsed", WeaponUsage, [] { SetWeaponStateBits(1); }, 0},
      // 9 to 11. Health, oxygen, boost pack: at or below the threshold.
      {"HealthAtThreshold", HealthAt40, [] { SetActorValue(Form(HealthFormId), 40.0f); }, Top},
      {"HealthAboveThreshold", HealthAt40, [] { SetActorValue(Form(HealthFormId), 40.01f); }, 0},
      {"HealthNaN", HealthAt40, [] { SetActorValue(Form(HealthFormId), Nan); }, 0},
      {"HealthZeroWithThresholdZeroShowsEveryElement", "", [] { SetActorValue(Form(HealthFormId), 0.0f); },
       AllElementBits & ~(ButtonBar | ButtonBackground)},
      {"HealthFormAbsentCountsAsZero", "", [] { Orlendi::pluginForms.healthValueForm = nullptr; },
       AllElementBits & ~(ButtonBar | ButtonBackground)},
      // A threshold below 0 switches the rule off, whatever the value.
      {"HealthThresholdBelowZeroIsOff", "",
       [] {
         // Element 0 is TopCenterGroup. The field is written after loading, and the other elements
         // keep their default threshold of 0.
         Orlendi::elementSettings[0].fShowBelowHealthPercent = -1.0f;
         // -5 is below both thresholds. The elements at 0 are shown because -5 <= 0, while the one
         // at -1 stays hidden although -5 <= -1 would hold too, so a negative threshold has to be
         // tested before the comparison.
         SetActorValue(Form(HealthFormId), -5.0f);
       },
       AllElementBits & ~(Top | ButtonBar | ButtonBackground)},
      {"OxygenAtThreshold", "[RightMeters]\nfShowBelowOxygenPercent=60\n", [] {}, Right},
      {"BoostPackBelowThreshold", "[RightMeters]\nfShowBelowBoostPackPercent=50.5\n", [] {}, Right},
      {"BoostPackAboveThreshold", "[RightMeters]\nfShowBelowBoostPackPercent=49.9\n", [] {}, 0},
      // 12 to 15.
      {"Overencumbered", "[TopCenterGroup]\nbShowIfOverencumbered=1\n",
       [] { Standin::SetGameFlag(Orlendi::GameValue::Overencumbered, true); }, Top},
      {"Jumping", "[TopCenterGroup]\nbShowIfJumping=1\n",
       [] { Standin::SetGameFlag(Orlendi::GameValue::Jumping, true); }, Top},
      {"HostilesNearby", "[TopCenterGroup]\nbShowWhenHostilesAreNearby=1\n",
       [] { Standin::SetGameFlag(Orlendi::GameValue::HostilesNear, true); }, Top},
      {"HostilesWithoutQueryObject", "[TopCenterGroup]\nbShowWhenHostilesAreNearby=1\n",
       [] {
         Standin::SetGameFlag(Orlendi::GameValue::HostilesNear, true);
         // The flag above would make the query answer yes. With no object to ask, the rule must
         // count as not met.
         SetHostileQuerySingleton(nullptr);
       },
       0},
      {"DamagingActiveEffect", "[TopCenterGroup]\nbShowIfTakingHealthDamageFromActiveEffect=1\n",
       [] { Standin::SetGameFlag(Orlendi::GameValue::DamagingEffect, true); }, Top},
      // 16. HUD watch: exactly 1.0.
      {"HudWatchOne", "[TopCenterGroup]\nbShowIfHUDWatchShowsEnvironmentEffect=1\n",
       [] { SetActorValue(Form(HudWatchFormId), 1.0f); }, Top},
      {"HudWatchAlmostOne", "[TopCenterGroup]\nbShowIfHUDWatchShowsEnvironmentEffect=1\n",
       [] { SetActorValue(Form(HudWatchFormId), 0.999f); }, 0},
      {"HudWatchFormAbsent", "[TopCenterGroup]\nbShowIfHUDWatchShowsEnvironmentEffect=1\n",
       [] {
         SetActorValue(Form(HudWatchFormId), 1.0f);
         // The value 1.0 is in place, so only the missing form can hide the element. An absent
         // health form counts as 0 and shows elements at threshold 0; here 0 would not equal 1.0.
         Orlendi::pluginForms.hudWatchValueForm = nullptr;
       },
       0},
      // 17. The game's overrides show everything.
      {"OverrideFormSaysShow", "", [] { SetFormNumberCheck(Form(OverrideFormId), 2000, true); },
       AllElementBits},
      {"OverrideFormAbsent", "",
       [] {
         SetFormNumberCheck(Form(OverrideFormId), 2000, true);
         // The form's check would still say show. An absent override form therefore means no
         // override, whereas an absent readiness form shows everything.
         Orlendi::pluginForms.overrideForm = nullptr;
       },
       0},
      {"ReadinessCheckFails", "", [] { SetFormNumberCheck(Form(ReadinessFormId), 0, false); },
       AllElementBits},
      {"ReadinessFormAbsent", "", [] { Orlendi::pluginForms.readinessForm = nullptr; }, AllElementBits},
      {"ActivationHolderNull", "", [] { Orlendi::pluginForms.activationHolder = nullptr; }, AllElementBits},
      {"ActivationCellEmpty", "", [] { SetActivationObjectPresent(false); }, AllElementBits},
      // 18. Activate mode, not in a land vehicle.
      {"ActivateMode", ActivateMode, [] { SetActivateMode(true); }, Top},
      {"ActivateModeFieldWithOnlyItsUpperHalfSet", ActivateMode,
       [] { WriteWord(ActivationObject(), Orlendi::ActivationField::Active, UpperHalfOnly); }, Top},
      {"ActivateModeInLandVehicle", ActivateMode,
       [] {
         SetActivateMode(true);
         // Activate mode is on as in the row that shows the element; being in a land vehicle is
         // the only difference and switches the rule off.
         Standin::SetGameFlag(Orlendi::GameValue::InLandVehicle, true);
       },
       0},
      // 19. Condition forms.
      {"ConditionListHolds", "", [] { SetConditionResult(ConditionForm(HudElement::RightMeters), true); },
       Right},
      {"ConditionListEmpty", "",
       [] {
         SetConditionResult(ConditionForm(HudElement::RightMeters), true);
         // The list would answer true if it were evaluated, so a hidden element proves that the
         // empty list was never taken as holding.
         SetConditionListEmpty(ConditionForm(HudElement::RightMeters), true);
       },
       0},
      {"ConditionListHeadWithOnlyItsUpperHalfSet", "",
       [] {
         SetConditionResult(ConditionForm(HudElement::RightMeters), true);
         // Written last, over the list's head field. The list must count as filled because the
         // field is non-zero as a whole, although its low 32 bits are 0.
         WriteWord(ConditionForm(HudElement::RightMeters), ConditionHeadOffset, UpperHalfOnly);
       },
       Right},
      {"ConditionFormAbsent", "",
       [] {
         SetConditionResult(ConditionForm(HudElement::RightMeters), true);
         // Element 2 is RightMeters. The game still has the form and its result; only the plugin's
         // pointer to it is cleared, which must skip the rule.
         Orlendi::elementSettings[2].conditionForm = nullptr;
       },
       0},
  };
}

// Each row runs on a VisibilityScene of its own, so what one row sets up in the scene does not
// have to be undone for the next.
class RuleTest : public VisibilityScene, public ::testing::WithParamInterface<RuleCase> {};

// The order matters: loading comes first so that the scene can change what was loaded, and a
// single evaluation follows because a second one would apply the decisions and leave them
// undecided.
TEST_P(RuleTest, ShowsExactlyTheExpectedElements) {
  LoadIni(GetParam().ini);
  GetParam().scene();
  Evaluate();
  // Compares the decisions of all elements at once, so an element shown by mistake fails the row
  // just as a missing one does.
  EXPECT_EQ(Decisions(), ShownOnly(GetParam().shown));
}

// The row's name replaces the running index in the test's name, so a single rule can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Rules, RuleTest, ::testing::ValuesIn(RuleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

using EvaluationTest = VisibilityScene;

TEST_F(EvaluationTest, ButtonElementsFollowOnlyTheirFlags) {
  // Every condition that the rules know holds, and every section asks for it,
  // the sit-and-wait record's own section included: the two button elements
  // stay hidden because no button flag is set.
  std::string ini;
  for (const char* section : Orlendi::ElementSectionNames) {
    // The health threshold of 100 holds because the quiet scene's health is 50. The two button
    // flags are left out on purpose.
    ini += std::string("[") + section +
           "]\nbShowAlways=1\nsShowWhileMenuOpen=InventoryMenu\neShowInGunState=0\nbShowWhileSneaking=1\n"
           "bShowInCombat=1\nbShowIfJumping=1\nfShowBelowHealthPercent=100\n";
  }
  LoadIni(ini);
  ui->setOpen("InventoryMenu", true);
  Standin::SetGameFlag(Orlendi::GameValue::Sneaking, true);
  Standin::SetGameFlag(Orlendi::GameValue::InCombat, true);
  Standin::SetGameFlag(Orlendi::GameValue::Jumping, true);
  // One condition list holds as well, so that this late rule also runs while the button elements
  // have to stay hidden.
  Standin::SetConditionResult(ConditionForm(HudElement::TopCenterGroup), true);
  Evaluate();
  EXPECT_EQ(Decisions(), ShownOnly(AllElementBits & ~(ButtonBar | ButtonBackground)));
}

TEST_F(EvaluationTest, MenuListStopsAtTheFirstOpenMenu) {
  LoadIni("[RightMeters]\nsShowWhileMenuOpen=ContainerMenu,InventoryMenu,BarterMenu\n");
  ui->setOpen("InventoryMenu", true);
  Evaluate();
  const auto queries = ui->openQueries();
  // The first four names are the suspending menus, which each evaluation asks about before it
  // reaches the rules. Then the element's own list is asked up to InventoryMenu, which is open;
  // BarterMenu must not appear.
  const std::vector<std::string> expected{"PhotoModeMenu",      "TakeoffMenu",   "PlayBinkMenu",
                                          "EndGameCreditsMenu", "ContainerMenu", "InventoryMenu"};
  EXPECT_EQ(queries, expected);
  EXPECT_EQ(Decisions(), ShownOnly(Right));
  // Asking about a menu by name goes through the game's fixed strings. A count other than 0 would
  // mean that a name was taken and not given back, also on the path that leaves the list early.
  EXPECT_EQ(Standin::LiveFixedStrings(), 0);
}

TEST_F(EvaluationTest, OverrideSkipsActivateModeAndConditionLists) {
  LoadIni(ActivateMode);
  // Activate mode and a condition list are both made to hold, so only the missing queries, and not
  // the decisions, can prove that these steps were skipped.
  Standin::SetActivateMode(true);
  Standin::SetConditionResult(ConditionForm(HudElement::RightMeters), true);
  Standin::SetFormNumberCheck(Form(OverrideFormId), 2000, true);
  Evaluate();
  // 1 stands for Show, 0 for Hide and -1 for Undecided, here and in the tests below.
  EXPECT_EQ(Decisions(), AllDecisions(1));
  EXPECT_EQ(Standin::PlayerQueryCount("BuildConditionParams"), 0);
  EXPECT_EQ(Standin::PlayerQueryCount("EvaluateConditionList"), 0);
  // Readiness is not asked once the override has decided.
  for (const auto& call : Standin::PlayerQueryCalls()) {
    if (call.query == "FormNumberCheck") {
      EXPECT_EQ(call.args[0], reinterpret_cast<std::uintptr_t>(Form(OverrideFormId)));
    }
  }
}

// ---------------------------------------------------------------------------
// What the game is asked, with which arguments, and how often.

TEST_F(EvaluationTest, QueriesTheGameWithTheTablesArguments) {
  // The weapon must count as drawn, otherwise the exclusion query is not made and the expected
  // order below would have one entry too many.
  Standin::SetWeaponStateBits(2);
  Evaluate();
  void* player = Standin::PlayerObject();
  const auto p = reinterpret_cast<std::uintptr_t>(player);
  std::vector<std::string> names;
  for (const auto& call : Standin::PlayerQueryCalls()) {
    names.push_back(call.query);
    SCOPED_TRACE(call.query);
    if (call.query == "GunStateQuery") {
      EXPECT_EQ(call.args[0], p);
      EXPECT_EQ(call.args[1], 0u);
      EXPECT_EQ(call.args[2], 0u);
      EXPECT_EQ(call.presetValue, 0.0f);
    } else if (call.query == "WeaponDrawnExclusionQuery") {
      EXPECT_EQ(call.args[0], 0u);
      EXPECT_EQ(call.args[1], 0u);
      // This query takes the player as its third argument, so it cannot fall into the general case
      // at the end, which expects the player first.
      EXPECT_EQ(call.args[2], p);
    } else if (call.query == "ActorValuePercentQuery" || call.query == "ActorValueQuery") {
      EXPECT_EQ(call.args[0], p);
      EXPECT_EQ(call.args[2], 0u);
      EXPECT_EQ(call.presetValue, 0.0f);
    } else if (call.query == "AreHostilesNearby") {
      EXPECT_EQ(call.args[0], reinterpret_cast<std::uintptr_t>(Standin::HostileQueryObject()));
      EXPECT_EQ(call.args[1], 0u);
    } else if (call.query == "HasDamagingActiveEffect") {
      // The query is given an address 0xD8 bytes into the player, not the player itself.
      EXPECT_EQ(call.args[0], p + 0xD8);
    } else if (call.query == "BuildConditionParams") {
      // The block must be cleared before it is built and must have been built before a list is
      // evaluated with it; the two flags record each half of that order.
      EXPECT_TRUE(call.paramsBlockZeroed);
      EXPECT_EQ(call.args[1], p);
      EXPECT_EQ(call.args[2], 0u);
      EXPECT_EQ(call.args[3], 0u);
    } else if (call.query == "EvaluateConditionList") {
      EXPECT_TRUE(call.paramsBlockBuilt);
    } else if (call.query != "FormNumberCheck") {
      // What is left are the queries that take the player first. FormNumberCheck is kept out
      // because its first argument is a form; another test checks it.
      EXPECT_EQ(call.args[0], p);
    }
  }
  // Each value with a call of its own in its order (host/game_values.h), the
  // weapon's exclusion in the weapon's place; then the overrides, the
  // parameters once and the nine condition lists.
  std::vector<std::string> expected;
  // The expected order comes from the table itself, so a value added there with a call of its own
  // is expected here without any change. The fixed list further down holds the older calls in
  // place.
  for (const Orlendi::GameValueInfo& value : Orlendi::GameValues) {
    // The weapon's state is read from memory and not by a call, so only its exclusion query shows
    // up, at the weapon's place in the order.
    if (value.value == Orlendi::GameValue::WeaponDrawn) expected.push_back("WeaponDrawnExclusionQuery");
    if (value.read != Orlendi::GameRead::ByHand) expected.push_back(value.function);
  }
  for (const char* call : {"FormNumberCheck", "FormNumberCheck", "BuildConditionParams"})
    expected.push_back(call);
  // One list for each element of the HUD menu. The button elements have none, since only their
  // flags decide them.
  for (std::size_t list = 0; list < Orlendi::HudMenuElementCount; ++list)
    expected.push_back("EvaluateConditionList");
  EXPECT_EQ(names, expected);
  // The game's own order of the calls it has always been asked, whatever is asked between them.
  const std::vector<std::string> gameOrder = {"GunStateQuery",
                                              "IsSneaking",
                                              "WeaponDrawnExclusionQuery",
                                              "IsInCombat",
                                              "IsInLandVehicle",
                                              "ActorValuePercentQuery",
                                              "ActorValuePercentQuery",
                                              "ActorValuePercentQuery",
                                              "IsOverencumbered",
                                              "IsJumping",
                                              "AreHostilesNearby",
                                              "HasDamagingActiveEffect",
                                              "ActorValueQuery",
                                              "FormNumberCheck",
                                              "FormNumberCheck",
                                              "BuildConditionParams"};
  // Looks for the game's calls as a subsequence: other calls may lie between them, but their order
  // must hold. Calls A, X, B satisfy the order A, B; calls B, A do not.
  auto next = names.begin();
  for (const std::string& call : gameOrder) {
    next = std::find(next, names.end(), call);
    // Must stop the test and not merely note the failure, because the step below would otherwise
    // move past the end.
    ASSERT_NE(next, names.end()) << call << " is not asked in the game's order";
    // Moves on past the match, so that the three percent queries need three separate calls and
    // cannot all match the same one.
    ++next;
  }
}

TEST_F(EvaluationTest, ValueQueriesAskForTheirOwnForms) {
  Evaluate();
  std::vector<std::uintptr_t> forms;
  for (const auto& call : Standin::PlayerQueryCalls()) {
    if (call.query == "ActorValuePercentQuery" || call.query == "ActorValueQuery")
      forms.push_back(call.args[1]);
  }
  auto address = [](std::uint32_t id) { return reinterpret_cast<std::uintptr_t>(Form(id)); };
  // The order tells the three percent queries apart, as they share one function: health, oxygen,
  // boost pack. The last one is the plain value query for the HUD watch.
  EXPECT_THAT(forms, ElementsAre(address(HealthFormId), address(OxygenFormId), address(BoostPackFormId),
                                 address(HudWatchFormId)));
}

TEST_F(EvaluationTest, FormChecksUseTheirNumbers) {
  Evaluate();
  std::vector<std::pair<std::uintptr_t, std::uint64_t>> checks;
  for (const auto& call : Standin::PlayerQueryCalls()) {
    if (call.query == "FormNumberCheck") checks.emplace_back(call.args[0], call.args[1]);
  }
  // Checks the order as well as the numbers: the override form is asked about 2000 first, then the
  // readiness form about 0.
  EXPECT_THAT(
      checks,
      ElementsAre(std::pair{reinterpret_cast<std::uintptr_t>(Form(OverrideFormId)), std::uint64_t{2000}},
                  std::pair{reinterpret_cast<std::uintptr_t>(Form(ReadinessFormId)), std::uint64_t{0}}));
}

TEST_F(EvaluationTest, ConditionListsAreEvaluatedAtTheirFormsListWithOneBlock) {
  Evaluate();
  std::vector<std::uintptr_t> lists;
  // Stays 0 until the parameters are built, so a list evaluated before that would fail the
  // comparison below.
  std::uint64_t block = 0;
  for (const auto& call : Standin::PlayerQueryCalls()) {
    if (call.query == "BuildConditionParams") block = call.args[0];
    if (call.query != "EvaluateConditionList") continue;
    lists.push_back(call.args[0]);
    EXPECT_EQ(call.args[1], block);
  }
  std::vector<std::uintptr_t> expected;
  for (std::size_t element = 0; element < Orlendi::HudMenuElementCount; ++element) {
    // The query is given the list inside the form, 0x38 bytes in, and not the form itself.
    expected.push_back(reinterpret_cast<std::uintptr_t>(ConditionForm(static_cast<HudElement>(element))) +
                       0x38);
  }
  EXPECT_EQ(lists, expected);
  // All lists share one block, so it is built once however many lists there are.
  EXPECT_EQ(Standin::PlayerQueryCount("BuildConditionParams"), 1);
}

TEST_F(EvaluationTest, NoConditionListMeansNoParameters) {
  // Every list has to be emptied: a single filled one would be reason enough to build the
  // parameters.
  for (std::size_t element = 0; element < Orlendi::HudMenuElementCount; ++element) {
    Standin::SetConditionListEmpty(ConditionForm(static_cast<HudElement>(element)), true);
  }
  Evaluate();
  EXPECT_EQ(Standin::PlayerQueryCount("BuildConditionParams"), 0);
  EXPECT_EQ(Standin::PlayerQueryCount("EvaluateConditionList"), 0);
}

TEST_F(EvaluationTest, WeaponExclusionAskedOnlyWhenTheBitsSayDrawn) {
  // Bits 0 lie outside 1 to 3, so the weapon is not drawn and the exclusion could not change the
  // outcome.
  Standin::SetWeaponStateBits(0);
  Evaluate();
  EXPECT_EQ(Standin::PlayerQueryCount("WeaponDrawnExclusionQuery"), 0);
}

TEST_F(EvaluationTest, CombatIsAskedOfThePlayerTheSingletonHoldsNow) {
  void* other = Standin::NewGameObject();
  // The exclusion query comes just before the combat query, so the swap falls between reading the
  // player for the earlier calls and asking about combat.
  Standin::OnPlayerQuery("WeaponDrawnExclusionQuery", [other] { Standin::SetPlayerSingleton(other); });
  // Needed for the swap to happen at all: without a drawn weapon the exclusion query, and with it
  // the action, never runs.
  Standin::SetWeaponStateBits(1);
  Evaluate();
  for (const auto& call : Standin::PlayerQueryCalls()) {
    if (call.query == "IsInCombat") {
      // Combat reads the singleton anew and sees the other player, while the land vehicle query,
      // although it comes later, still gets the player that the evaluation started with.
      EXPECT_EQ(call.args[0], reinterpret_cast<std::uintptr_t>(other));
    }
    if (call.query == "IsInLandVehicle") {
      EXPECT_EQ(call.args[0], reinterpret_cast<std::uintptr_t>(Standin::PlayerObject()));
    }
  }
  // Keeps the loop from passing without having checked anything, should the combat query not be
  // made.
  EXPECT_EQ(Standin::PlayerQueryCount("IsInCombat"), 1);
}

// ---------------------------------------------------------------------------
// The helpers of the evaluation.

TEST_F(EvaluationTest, AnyDecidedSeesEachElement) {
  EXPECT_FALSE(Orlendi::AnyDecided());
  // A lone Hide at a high index is enough: Hide counts as decided just as Show does, and the
  // search must not stop at the first elements.
  Orlendi::evaluationState.decisions[10] = VisibilityState::Hide;
  EXPECT_TRUE(Orlendi::AnyDecided());
}

// ---------------------------------------------------------------------------
// The guards: each ends the evaluation, discards a pending decision and
// neither applies nor asks the rules anything.

struct GuardCase {
  const char* name;
  // Gets the UI because most rows change it; the rows about waiting times and the player leave it
  // unused.
  std::function<void(Standin::Ui&)> scene;
};

std::ostream& operator<<(std::ostream& out, const GuardCase& guard) { return out << guard.name; }

std::vector<GuardCase> GuardCases() {
  // The waiting rows sit just inside their limits, 9999 of 10000 ms and 499 of 500 ms. The start 5
  // ms in the future gives an elapsed time of -5 ms, which must count as still waiting and not as
  // long over.
  return {
      {"HudBlocked", [](Standin::Ui& ui) { ui.setHudBlocked(true); }},
      {"HudSuspended", [](Standin::Ui& ui) { ui.setHudSuspended(true); }},
      {"HudNotReady", [](Standin::Ui& ui) { ui.setHudReady(false); }},
      {"HoldOff9999Ms",
       [](Standin::Ui&) { Orlendi::evaluationState.holdOffStart = Orlendi::MonotonicNow() - 9999 * Ms; }},
      {"HoldOffInTheFuture",
       [](Standin::Ui&) { Orlendi::evaluationState.holdOffStart = Orlendi::MonotonicNow() + 5 * Ms; }},
      {"Grace499Ms",
       [](Standin::Ui&) {
         // The start time alone does nothing; the grace is only looked at while this flag is set.
         Orlendi::evaluationState.graceActive = true;
         Orlendi::evaluationState.graceStart = Orlendi::MonotonicNow() - 499 * Ms;
       }},
      {"PhotoModeMenu", [](Standin::Ui& ui) { ui.setOpen("PhotoModeMenu", true); }},
      {"TakeoffMenu", [](Standin::Ui& ui) { ui.setOpen("TakeoffMenu", true); }},
      {"PlayBinkMenu", [](Standin::Ui& ui) { ui.setOpen("PlayBinkMenu", true); }},
      {"EndGameCreditsMenu", [](Standin::Ui& ui) { ui.setOpen("EndGameCreditsMenu", true); }},
      {"NoPlayer", [](Standin::Ui&) { Standin::SetPlayerSingleton(nullptr); }},
  };
}

class GuardTest : public VisibilityScene, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(GuardTest, EndsUndecidedAndDiscardsThePendingDecision) {
  // Sets a trap for each way past the guard: if the rules ran, TopCenterGroup would be decided
  // Show, and if the pending Hide were applied, alphas would drop from 1.0 to 0.
  LoadIni("[TopCenterGroup]\nbShowAlways=1\n");
  SetPending(VisibilityState::Hide);
  GetParam().scene(*ui);
  // Cleared after the scene is set up, so that the checks below count only what the evaluation
  // itself does.
  ClearLogs();
  Evaluate();
  EXPECT_EQ(Decisions(), AllDecisions(-1));
  EXPECT_EQ(MovieWrites(), 0);
  // Reads the result in the movie too, so an alpha changed by some way other than the counted
  // writes would still be noticed.
  EXPECT_EQ(Alpha(1), 1.0);
  EXPECT_THAT(Standin::PlayerQueryNames(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Guards, GuardTest, ::testing::ValuesIn(GuardCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Two situations at once: the earlier step decides. Every row starts with a
// pending all-Hide decision over a HUD at alpha 1.0, so an apply phase shows
// as movie writes.
struct GuardOrderCase {
  const char* name;
  const char* ini;
  std::function<void(Standin::Ui&)> scene;
  int decisions;  // every element's decision afterwards
  // False in rows that never ask for a reset, and in those where the reset was served.
  bool resetStillPending;
  // Whether the movies were written to at all. In a row where this is false, the pending Hide was
  // either discarded or replaced.
  bool applied;
};

std::ostream& operator<<(std::ostream& out, const GuardOrderCase& row) { return out << row.name; }

// Only raises the flag; the reload itself happens in an evaluation that gets as far as serving it.
void RequestReset() { Orlendi::evaluationState.resetPending = true; }

std::vector<GuardOrderCase> GuardOrderCases() {
  return {
      // A reset is served before the player is looked at or the menus asked.
      {"ResetServedOutsideTheWorld", "",
       [](Standin::Ui&) {
         // Being outside the world would by itself store Show for every element. The expected -1
         // therefore shows that the reset ended the evaluation first.
         RequestReset();
         Standin::SetPlayerInWorld(false);
       },
       -1, false, false},
      {"ResetServedWithoutAPlayer", "",
       [](Standin::Ui&) {
         RequestReset();
         Standin::SetPlayerSingleton(nullptr);
       },
       -1, false, false},
      {"ResetServedWhileASuspendingMenuIsOpen", "",
       [](Standin::Ui& ui) {
         RequestReset();
         ui.setOpen("TakeoffMenu", true);
       },
       -1, false, false},
      // ... but only once the waiting times and the HUD's state let it.
      {"ResetWaitsWhileTheHudIsNotReady", "",
       [](Standin::Ui& ui) {
         RequestReset();
         ui.setHudReady(false);
       },
       -1, true, false},
      {"ResetWaitsWhileTheHudIsBlocked", "",
       [](Standin::Ui& ui) {
         RequestReset();
         ui.setHudBlocked(true);
       },
       -1, true, false},
      {"ResetWaitsForTheGrace", "",
       [](Standin::Ui&) {
         RequestReset();
         Orlendi::evaluationState.graceActive = true;
         // 100 of 500 ms have passed, so the grace ends the evaluation before the reset is
         // reached, and the request must survive it.
         Orlendi::evaluationState.graceStart = Orlendi::MonotonicNow() - 100 * Ms;
       },
       -1, true, false},
      // Outside the world everything is shown, even with a suspending menu open.
      {"OutsideTheWorldBeforeTheSuspendingMenus", "",
       [](Standin::Ui& ui) {
         // The open menu alone would leave everything undecided; the expected 1 shows that the
         // world is checked before the menus.
         Standin::SetPlayerInWorld(false);
         ui.setOpen("PhotoModeMenu", true);
       },
       1, false, false},
      // The pending decision is applied before the hot key is looked at.
      {"ApplyPhaseBeforeTheToggleKey", "[Global]\niHUDToggle=2D\n",
       [](Standin::Ui&) {
         // The guard ends with this lambda, before the evaluation needs the lock.
         std::lock_guard guard(Orlendi::KeyPollLock);
         Orlendi::keyPollState.toggleKeyDown = true;
       },
       -1, false, true},
  };
}

class GuardOrderTest : public VisibilityScene, public ::testing::WithParamInterface<GuardOrderCase> {};

TEST_P(GuardOrderTest, TheEarlierStepDecides) {
  const GuardOrderCase& row = GetParam();
  LoadIni(row.ini);
  // Set before the row's scene so that a row could still change it, and after loading so that the
  // loading cannot disturb it.
  SetPending(VisibilityState::Hide);
  row.scene(*ui);
  ClearLogs();
  Evaluate();
  EXPECT_EQ(Decisions(), AllDecisions(row.decisions));
  EXPECT_EQ(Orlendi::evaluationState.resetPending, row.resetStillPending);
  EXPECT_EQ(MovieWrites() > 0, row.applied);
  // The toggle step counts up while its key is held, so 0 shows that it was not reached. This
  // matters most in the row that holds the key down.
  EXPECT_EQ(Orlendi::manualToggleState.toggleHoldCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Guards, GuardOrderTest, ::testing::ValuesIn(GuardOrderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EvaluationTest, HoldOffEndsAtExactly10000Ms) {
  Orlendi::evaluationState.holdOffStart = Orlendi::MonotonicNow() - 10000 * Ms;
  Evaluate();
  // All Hide and not undecided: the wait is over at exactly 10000 ms and the rules have run on the
  // quiet scene.
  EXPECT_EQ(Decisions(), AllDecisions(0));
}

TEST_F(EvaluationTest, GraceEndsAtExactly500MsAndIsCleared) {
  Orlendi::evaluationState.graceActive = true;
  Orlendi::evaluationState.graceStart = Orlendi::MonotonicNow() - 499 * Ms;
  Evaluate();
  EXPECT_TRUE(Orlendi::evaluationState.graceActive);
  EXPECT_EQ(Decisions(), AllDecisions(-1));
  // Moves the elapsed time from 499 to 500 ms, the first value at which the grace is over.
  Standin::AdvanceClockMs(1);
  Evaluate();
  EXPECT_FALSE(Orlendi::evaluationState.graceActive);
  EXPECT_EQ(Decisions(), AllDecisions(0));
}

TEST_F(EvaluationTest, GraceIsClearedEvenWhenALaterGuardEnds) {
  Orlendi::evaluationState.graceActive = true;
  // 600 ms is past the grace, so this step clears the flag and goes on; the HUD that is not ready
  // then ends the evaluation at a later step.
  Orlendi::evaluationState.graceStart = Orlendi::MonotonicNow() - 600 * Ms;
  ui->setHudReady(false);
  Evaluate();
  EXPECT_FALSE(Orlendi::evaluationState.graceActive);
}

TEST_F(EvaluationTest, SuspendingMenusAreAskedInOrderUpToTheFirstOpen) {
  // The menu that is open, and the names that must have been asked by the time the evaluation
  // ends.
  struct Row {
    const char* open;
    std::vector<std::string> asked;
  };
  const std::vector<Row> rows{
      {"PhotoModeMenu", {"PhotoModeMenu"}},
      {"TakeoffMenu", {"PhotoModeMenu", "TakeoffMenu"}},
      {"PlayBinkMenu", {"PhotoModeMenu", "TakeoffMenu", "PlayBinkMenu"}},
      {"EndGameCreditsMenu", {"PhotoModeMenu", "TakeoffMenu", "PlayBinkMenu", "EndGameCreditsMenu"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.open);
    ui->setOpen(row.open, true);
    ui->clearLog();
    Evaluate();
    EXPECT_EQ(ui->openQueries(), row.asked);
    EXPECT_EQ(Decisions(), AllDecisions(-1));
    // Closed again for the next row: a menu left open would end the following evaluations at its
    // own place in the order.
    ui->setOpen(row.open, false);
  }
}

TEST_F(EvaluationTest, StateLockHeldElsewhereLeavesEverythingAlone) {
  // Show is left pending so that the three outcomes can be told apart: kept it stays 1, discarded
  // it becomes -1, applied it would also write to the movies.
  SetPending(VisibilityState::Show);
  std::mutex handOver;
  // Held from before the thread starts, so the holder takes StateLock and then blocks on this
  // mutex until the test lets it go.
  std::unique_lock release(handOver);
  std::atomic<bool> holding{false};
  std::thread holder([&] {
    std::lock_guard held(Orlendi::StateLock);
    holding = true;
    std::lock_guard wait(handOver);
  });
  while (!holding) std::this_thread::yield();
  ui->clearLog();
  // Must return at once instead of waiting for StateLock: the holder is only released afterwards,
  // so a waiting evaluation would hang the test.
  Evaluate();
  release.unlock();
  holder.join();
  // The lock's holder owns the decisions meanwhile: they stay as they were.
  EXPECT_EQ(Decisions(), AllDecisions(1));
  EXPECT_EQ(MovieWrites(), 0);
  // Not even the first guard's query is made, so nothing is asked of the game without the lock.
  EXPECT_EQ(ui->hudBlockingQueries(), 0);
  EXPECT_THAT(Standin::PlayerQueryNames(), IsEmpty());
}

TEST_F(EvaluationTest, KeyPollLockHeldElsewhereEndsUndecided) {
  // The same setup as with StateLock but the opposite result: by now the evaluation owns the
  // decisions, so it discards the pending Show instead of leaving it.
  SetPending(VisibilityState::Show);
  std::mutex handOver;
  std::unique_lock release(handOver);
  std::atomic<bool> holding{false};
  std::thread holder([&] {
    std::lock_guard held(Orlendi::KeyPollLock);
    holding = true;
    std::lock_guard wait(handOver);
  });
  while (!holding) std::this_thread::yield();
  Evaluate();
  release.unlock();
  holder.join();
  EXPECT_EQ(Decisions(), AllDecisions(-1));
  EXPECT_EQ(MovieWrites(), 0);
  EXPECT_THAT(Standin::PlayerQueryNames(), IsEmpty());
  // Neither lock is left held.
  EXPECT_TRUE(Orlendi::StateLock.try_lock());
  Orlendi::StateLock.unlock();
  EXPECT_TRUE(Orlendi::KeyPollLock.try_lock());
  // Each lock is given back right after the probe, since the fixture and later tests take them
  // again.
  Orlendi::KeyPollLock.unlock();
}

// The steps build on one another and cannot be reordered: unblocking the HUD lets the rules
// decide, the empty step then applies that decision, and the later ones start with nothing
// pending.
TEST_F(EvaluationTest, EveryEndingReleasesBothLocks) {
  // One evaluation per ending, each followed by a check that both locks are free.
  const std::vector<std::function<void()>> endings{
      [this] { ui->setHudBlocked(true); },
      [this] { ui->setHudBlocked(false); },  // rules
      [] {},                                 // apply
      [] { Orlendi::evaluationState.resetPending = true; },
      [] { Standin::SetPlayerInWorld(false); },
      [this] {
        // The step before left the player outside the world, which would end the evaluation before
        // the menus are asked.
        Standin::SetPlayerInWorld(true);
        ui->setOpen("TakeoffMenu", true);
      },
  };
  for (std::size_t i = 0; i < endings.size(); ++i) {
    SCOPED_TRACE(i);
    endings[i]();
    Evaluate();
    // Stops the test if the lock is still taken, so that the unlock below never releases a lock
    // this thread did not get.
    ASSERT_TRUE(Orlendi::StateLock.try_lock());
    Orlendi::StateLock.unlock();
    ASSERT_TRUE(Orlendi::KeyPollLock.try_lock());
    Orlendi::KeyPollLock.unlock();
  }
}

// ---------------------------------------------------------------------------
// Evaluate, then apply.

TEST_F(EvaluationTest, EvaluationAndApplicationAlternate) {
  LoadIni("[TopCenterGroup]\nbShowAlways=1\n[SitWaitMenu]\nbShowButtonBar=1\n");
  // This menu starts out closed. It is opened because the loop below also expects the button
  // elements' alphas to be written.
  sitWait->setOpen(true);
  Evaluate();
  EXPECT_EQ(Decisions(), ShownOnly(Top | ButtonBar));
  EXPECT_EQ(MovieWrites(), 0);

  // The game changes meanwhile; the stored decisions are applied as they are.
  Standin::SetGameFlag(Orlendi::GameValue::InCombat, true);
  // Replaces the settings between deciding and applying. If the apply phase ran the rules again,
  // BottomLeftGroup would be shown and TopCenterGroup hidden.
  LoadIni("[BottomLeftGroup]\nbShowInCombat=1\n");
  ClearLogs();
  Evaluate();
  EXPECT_EQ(Decisions(), AllDecisions(-1));
  EXPECT_THAT(Standin::PlayerQueryNames(), IsEmpty());
  for (std::size_t element = 0; element < Orlendi::HudElementCount; ++element) {
    SCOPED_TRACE(element);
    // These are the two elements decided before the change, TopCenterGroup at index 0 and the
    // button bar.
    const bool shown = element == 0 || element == static_cast<std::size_t>(HudElement::ButtonBar);
    EXPECT_EQ(Alpha(element), shown ? 1.0 : 0.0);
  }

  // The next update evaluates again, with the new state.
  Evaluate();
  // Neither TopCenterGroup nor the button bar is left, because the new settings replaced the old
  // ones as a whole.
  EXPECT_EQ(Decisions(), ShownOnly(Bit(HudElement::BottomLeftGroup)));
  Evaluate();
  // The alphas swap: BottomLeftGroup goes from 0 back to 1.0, and TopCenterGroup from 1.0 to 0.
  EXPECT_EQ(Alpha(1), 1.0);
  EXPECT_EQ(Alpha(0), 0.0);
}

TEST_F(EvaluationTest, OutsideTheWorldEveryUpdateStoresAllShowAndNoneIsApplied) {
  // Starting from 0 makes an applied Show visible; from the usual 1.0 it would change nothing.
  SetAllAlphas(0.0);
  Standin::SetPlayerInWorld(false);
  // One update would not be enough: the second finds a Show already pending, and if it were
  // applied there the decisions would read -1.
  for (int update = 0; update < 3; ++update) {
    Evaluate();
    EXPECT_EQ(Decisions(), AllDecisions(1));
  }
  EXPECT_EQ(MovieWrites(), 0);
  EXPECT_THAT(Standin::PlayerQueryNames(), IsEmpty());

  Standin::SetPlayerInWorld(true);
  sitWait->setOpen(true);
  // Back in the world, the Show left from the last update is applied at once, without the rules
  // being asked first.
  Evaluate();
  EXPECT_EQ(Decisions(), AllDecisions(-1));
  for (std::size_t element = 0; element < Orlendi::HudElementCount; ++element) EXPECT_EQ(Alpha(element), 1.0);
}

TEST_F(EvaluationTest, OverrideOutcomeIsAppliedLikeAnyOther) {
  SetAllAlphas(0.0);
  Standin::SetFormNumberCheck(Form(ReadinessFormId), 0, false);
  // The first call decides Show for everything because the readiness check fails; the second
  // applies it.
  Evaluate();
  Evaluate();
  // Only the HUD menu's elements are checked, since the sit-and-wait menu stays closed in this
  // test.
  for (std::size_t element = 0; element < Orlendi::HudMenuElementCount; ++element)
    EXPECT_EQ(Alpha(element), 1.0);
}

// ---------------------------------------------------------------------------
// The reset reload of step 8.

TEST_F(EvaluationTest, PendingResetReloadsEverythingAndEndsTheOverride) {
  // Only written to disk here. The settings in use stay as they were until the reset reads the
  // file.
  folder.WriteIni("Orlendi", "[TopCenterGroup]\nbShowAlways=1\n");
  // The override is set up in full, with a hold count too, so that each field has something to
  // lose in the reset.
  Orlendi::manualToggleState.manualOverride = true;
  Orlendi::manualToggleState.manualShow = true;
  Orlendi::manualToggleState.toggleHoldCount = 200;
  Orlendi::evaluationState.resetPending = true;
  SetPending(VisibilityState::Hide);
  // The pointer found earlier is still held by the plugin. It can only turn null below if the
  // reset looks the forms up again.
  Standin::RemoveFileForm(Standin::PluginDataFile, 0x809);

  // Taken once and handed to the evaluation, so the toggle time stored by the reset can be
  // compared exactly.
  const std::int64_t now = Orlendi::MonotonicNow();
  Orlendi::EvaluateVisibility(now);
  // The settings are read on the reader thread; the forms here, by the pass.
  ASSERT_TRUE(Standin::WaitForSettingsReader());
  EXPECT_FALSE(Orlendi::evaluationState.resetPending);
  EXPECT_EQ(Decisions(), AllDecisions(-1));
  // The pending Hide was discarded and not applied: the reset is served before the apply phase.
  EXPECT_EQ(MovieWrites(), 0);
  AdoptAsAPassDoes();  // the settings read meanwhile, as the next pass adopts them first
  EXPECT_TRUE(Orlendi::elementSettings[0].bShowAlways);
  EXPECT_EQ(Orlendi::elementSettings[1].conditionForm, nullptr);  // the forms were looked up again
  EXPECT_FALSE(Orlendi::manualToggleState.manualOverride);
  EXPECT_FALSE(Orlendi::manualToggleState.manualShow);
  EXPECT_EQ(Orlendi::manualToggleState.toggleHoldCount, 0);
  EXPECT_EQ(Orlendi::manualToggleState.lastToggleTime, now);
  EXPECT_THAT(Standin::PlayerQueryNames(), IsEmpty());

  // The next evaluation runs the rules with what was loaded.
  Evaluate();
  // If the override had survived, everything would have been decided alike. Only TopCenterGroup is
  // shown, so the rules ran with the reloaded flag.
  EXPECT_EQ(Decisions(), ShownOnly(Top));
}

TEST_F(EvaluationTest, PendingResetWaitsForTheHoldOff) {
  Orlendi::evaluationState.resetPending = true;
  // Starts the wait now, so 0 of 10000 ms have passed.
  Orlendi::evaluationState.holdOffStart = Orlendi::MonotonicNow();
  Evaluate();
  EXPECT_TRUE(Orlendi::evaluationState.resetPending);
  // The forms are looked up as part of the reload, so an empty list shows that it has not even
  // begun.
  EXPECT_THAT(Standin::LookedUpFormIds(), IsEmpty());
}

// ---------------------------------------------------------------------------
// The manual toggle step, wired between the apply phase and the rules.

TEST_F(EvaluationTest, ManualToggleOutcomesDecideInsteadOfTheRules) {
  // The rules would show TopCenterGroup alone, so a decision that is the same for every element
  // must come from the toggle step.
  LoadIni("[Global]\niHUDToggle=2D\n[TopCenterGroup]\nbShowAlways=1\n");
  auto setToggleKey = [](bool down) {
    // Held only while the key is set; the evaluation that follows needs the lock for itself.
    std::lock_guard guard(Orlendi::KeyPollLock);
    Orlendi::keyPollState.toggleKeyDown = down;
  };

  // Held: the step ends Undecided and the rules are not asked.
  setToggleKey(true);
  Evaluate();
  EXPECT_EQ(Decisions(), AllDecisions(-1));
  // One evaluation with the key held adds 50 to the count, which is how the step tells a short
  // press from a long one.
  EXPECT_EQ(Orlendi::manualToggleState.toggleHoldCount, 50);
  EXPECT_THAT(Standin::PlayerQueryNames(), IsEmpty());

  // Released: a short press, everything shown.
  setToggleKey(false);
  Evaluate();
  EXPECT_EQ(Decisions(), AllDecisions(1));
  Evaluate();  // applied
  EXPECT_EQ(Decisions(), AllDecisions(-1));
  // The override holds on the following evaluations, without the rules.
  Evaluate();
  EXPECT_EQ(Decisions(), AllDecisions(1));
  // The log has not been cleared since the start, so this covers every evaluation so far and not
  // just the last one.
  EXPECT_THAT(Standin::PlayerQueryNames(), IsEmpty());
  // Applies the Show that is still pending; otherwise the next evaluation would spend itself on
  // that and miss the key press.
  Evaluate();

  // Another short press, 300 ms later: everything hidden.
  Standin::AdvanceClockMs(300);
  setToggleKey(true);
  Evaluate();
  setToggleKey(false);
  Evaluate();
  // The press turned the override from showing to hiding; it did not end it, or the rules would
  // show TopCenterGroup.
  EXPECT_EQ(Decisions(), AllDecisions(0));
  Evaluate();
  EXPECT_EQ(Alpha(0), 0.0);
}

TEST_F(EvaluationTest, WithoutAToggleKeyTheKeyIsIgnored) {
  LoadIni("[TopCenterGroup]\nbShowAlways=1\n");
  {
    std::lock_guard guard(Orlendi::KeyPollLock);
    // The key is down as in the test above, but no toggle key is set, so the step must be passed
    // over and the rules decide.
    Orlendi::keyPollState.toggleKeyDown = true;
  }
  Evaluate();
  EXPECT_EQ(Decisions(), ShownOnly(Top));
}

}  // namespace
