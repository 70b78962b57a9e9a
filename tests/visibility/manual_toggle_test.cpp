// The hot key's manual override as the evaluation drives it: one level of the
// key per evaluation, short and long presses, the debounce and the sounds.
#include "visibility/manual_toggle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "config/global_settings.h"
#include "standin/fixed_strings.h"
#include "standin/image.h"
#include "standin/sounds.h"

namespace {

using Orlendi::ShortPressResult;
using Orlendi::ToggleOutcome;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The tests pass the key's level to ApplyManualToggle themselves, so what matters about this value
// is that it differs from 0, which the None rows use to switch the key off.
constexpr std::int32_t ToggleKey = 0x2D;
// Far enough past the last toggle time of a freshly reset state that the first press of a test
// clears the debounce.
constexpr std::int64_t StartTime = 1'000'000'000'000;  // 1000 s of the monotonic clock
constexpr std::int64_t Ms = 1'000'000;
// The shortest accepted distance between two toggles: exactly 300 ms passes, one nanosecond less
// is refused.
constexpr std::int64_t Debounce = 300 * Ms;

// Short names keep the step tables readable. U is an evaluation the key ends without a decision, S
// and H are ended by the override, and C leaves the decision to the rules.
constexpr ToggleOutcome U = ToggleOutcome::EndUndecided;
constexpr ToggleOutcome S = ToggleOutcome::EndAllShow;
constexpr ToggleOutcome H = ToggleOutcome::EndAllHide;
constexpr ToggleOutcome C = ToggleOutcome::Continue;

// Compared by exact text: Ok is played when a long press ends an override, Failure when there was
// no override to end.
const char* const Ok = "UIMenuGeneralOK";
const char* const Failure = "UIMenuGeneralActivateFailure";

const char* OutcomeName(ToggleOutcome outcome) {
  switch (outcome) {
    case ToggleOutcome::Continue:
      return "Continue";
    case ToggleOutcome::EndUndecided:
      return "EndUndecided";
    case ToggleOutcome::EndAllShow:
      return "EndAllShow";
    case ToggleOutcome::EndAllHide:
      return "EndAllHide";
  }
  // Reached only by a value outside the enumerators above, so that a failing row can still print
  // something.
  return "?";
}

// `times` evaluations that reach the toggle step, `gapMs` apart, each seeing
// the key at the same level and expected to end the same way. A step with
// `toggleKey` set first changes iHUDToggle, as a settings reload would.
struct Step {
  bool down = false;
  // With 0 the step only changes the setting: no evaluation runs and no time passes.
  int times = 0;
  ToggleOutcome expected = C;
  // At 25 ms, twelve evaluations last 300 ms, which is why the rows put Up(12, ...) between a
  // toggle and the next press that should count.
  std::int64_t gapMs = 25;
  // Negative leaves the setting alone. 0 cannot mean that, because it is a real value here: no
  // toggle key.
  std::int32_t toggleKey = -1;
};
Step Down(int times, ToggleOutcome expected, std::int64_t gapMs = 25) {
  return {true, times, expected, gapMs};
}
Step Up(int times, ToggleOutcome expected, std::int64_t gapMs = 25) {
  return {false, times, expected, gapMs};
}
Step SetToggleKey(std::int32_t key) { return {false, 0, C, 0, key}; }

struct ToggleCase {
  const char* name;
  bool sounds;
  std::vector<Step> steps;
  std::vector<std::string> expectedSounds;
  // The state after the last step. endShow false is ambiguous alone: with endOverride true
  // everything is hidden, with endOverride false the rules decide.
  bool endOverride;
  bool endShow;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const ToggleCase& row, std::ostream* out) { *out << row.name; }

class ManualToggleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Standin::InstallHostImage();
    Standin::InstallFixedStrings();
    Standin::InstallSounds();
    Standin::ClearPlayedSounds();
    // The toggle state and the settings are globals that outlive a test, so a hold count, latch or
    // override left by one test would change the next one's first press.
    Orlendi::manualToggleState = {};
    Orlendi::globalSettings = {};
    Orlendi::globalSettings.iHUDToggle = ToggleKey;
  }
};

class ToggleSequenceTest : public ManualToggleTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleSequenceTest, EndsEachEvaluationAsExpected) {
  const ToggleCase& row = GetParam();
  Orlendi::globalSettings.bPlayUIFeedbackSounds = row.sounds;
  std::int64_t now = StartTime;
  int evaluation = 0;
  for (const Step& step : row.steps) {
    // Applied before the step's evaluations, while the toggle state is kept, so a row can change
    // the key in the middle of an override.
    if (step.toggleKey >= 0) Orlendi::globalSettings.iHUDToggle = step.toggleKey;
    for (int time = 0; time < step.times; ++time) {
      // Time moves before the call, so the first evaluation of a default step runs at StartTime +
      // 25 ms, and the clock runs on across steps.
      now += step.gapMs * Ms;
      ++evaluation;
      const ToggleOutcome outcome = Orlendi::ApplyManualToggle(step.down, now);
      // Stops at the first mismatch: each evaluation builds on the state left by the one before,
      // so later results would only repeat the same failure.
      ASSERT_EQ(outcome, step.expected)
          << "evaluation " << evaluation << " (key " << (step.down ? "down" : "up") << "): got "
          << OutcomeName(outcome) << ", expected " << OutcomeName(step.expected);
    }
  }
  // The whole list in play order, so an extra sound fails the row as well as a missing one.
  EXPECT_THAT(Standin::PlayedSoundNames(), ElementsAreArray(row.expectedSounds));
  EXPECT_EQ(Orlendi::manualToggleState.manualOverride, row.endOverride);
  EXPECT_EQ(Orlendi::manualToggleState.manualShow, row.endShow);
  EXPECT_EQ(Standin::LiveFixedStrings(), 0);
}

// A press ends undecided while held and toggles on release. Held evaluations are counted: after 29
// a release is still a short press, but after 30 the next evaluation fires the long press whatever
// the level. The release that follows is swallowed once (U), and only then do the rules or the
// override decide. With the key held on, counting starts again, so the second long press comes 31
// evaluations, 775 ms, later and finds no override left: Ok, then Failure. At 5 ms steps, 31
// evaluations take 155 ms, inside the debounce, so that long press changes nothing.
INSTANTIATE_TEST_SUITE_P(
    ManualToggle, ToggleSequenceTest,
    ::testing::Values(
        ToggleCase{"ShortPressShowsEverything", true, {Down(1, U), Up(1, S), Up(3, S)}, {}, true, true},
        ToggleCase{"NextShortPressHidesEverything",
                   true,
                   {Down(1, U), Up(1, S), Up(12, S), Down(1, U), Up(1, H), Up(3, H)},
                   {},
                   true,
                   false},
        ToggleCase{"ShortPressesAlternate",
                   true,
                   {Down(2, U), Up(1, S), Up(12, S), Down(2, U), Up(1, H), Up(12, H), Down(2, U), Up(1, S)},
                   {},
                   true,
                   true},
        ToggleCase{"PressWithinDebounceLeavesTheOverrideDeciding",
                   true,
                   {Down(1, U), Up(1, S), Down(1, U), Up(1, S), Up(1, S)},
                   {},
                   true,
                   true},
        ToggleCase{"PressRightAfterALongPressLeavesTheRulesDeciding",
                   true,
                   {Down(30, U), Down(1, U), Up(1, U), Down(1, U), Up(1, C)},
                   {Failure},
                   false,
                   false},
        ToggleCase{"HeldTwentyNineTimesIsStillAShortPress", true, {Down(29, U), Up(1, S)}, {}, true, true},
        ToggleCase{"LongPressWithoutOverrideFailsAudiblyAndChangesNoMode",
                   true,
                   {Down(30, U), Down(1, U), Up(1, U), Up(1, C)},
                   {Failure},
                   false,
                   false},
        ToggleCase{"LongPressEndsTheOverrideWithOk",
                   true,
                   {Down(1, U), Up(1, S), Up(12, S), Down(30, U), Down(1, U), Up(1, U), Up(2, C)},
                   {Ok},
                   false,
                   false},
        ToggleCase{"LongPressFiresAtThe31stEvenWhenReleasedThen",
                   true,
                   {Down(30, U), Up(1, U), Up(1, U), Up(1, C)},
                   {Failure},
                   false,
                   false},
        ToggleCase{"HoldingOnRepeatsTheLongPressEvery31",
                   true,
                   {Down(1, U), Up(1, S), Up(12, S), Down(30, U), Down(1, U), Down(30, U), Down(1, U),
                    Up(1, U), Up(1, C)},
                   {Ok, Failure},
                   false,
                   false},
        ToggleCase{"LongPressWithinDebounceIsSilentAndKeepsTheOverride",
                   true,
                   {Down(1, U, 5), Up(1, S, 5), Down(31, U, 5), Up(1, U, 5), Up(1, S, 5)},
                   {},
                   true,
                   true},
        ToggleCase{"SoundsOffNeverPlay",
                   false,
                   {Down(1, U), Up(1, S), Up(12, S), Down(31, U), Up(1, U), Up(12, C), Down(31, U), Up(1, U),
                    Up(1, C)},
                   {},
                   false,
                   false},
        ToggleCase{"OverrideSurvivesToggleKeyNone",
                   true,
                   {Down(1, U), Up(1, S), SetToggleKey(0), Down(40, S), Up(3, S)},
                   {},
                   true,
                   true},
        ToggleCase{
            "HiddenOverrideSurvivesToggleKeyNone",
            true,
            {Down(1, U), Up(1, S), Up(12, S), Down(1, U), Up(1, H), SetToggleKey(0), Down(40, H), Up(1, H)},
            {},
            true,
            false},
        ToggleCase{
            "ToggleKeyNoneLeavesTheRules", true, {SetToggleKey(0), Down(40, C), Up(2, C)}, {}, false, false}),
    [](const ::testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

TEST_F(ManualToggleTest, TheSoundIsPlayedAsTheGameExpectsAndItsNameReleased) {
  // With an override to end, the long press takes the Ok branch. The sound also depends on the
  // default settings having feedback sounds on, since SetUp does not set them.
  Orlendi::manualToggleState.manualOverride = true;
  // Leaves only the strings made by the call below in the log, so the creation check can demand
  // exactly one.
  Standin::ClearFixedStringLog();

  Orlendi::LongPressReset(StartTime);

  const std::vector<Standin::SoundPlay> plays = Standin::PlayedSounds();
  // An assertion rather than an expectation, because plays[0] is read below.
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].name, Ok);
  // The name must still be alive at the moment of the play call; the counts at the end show that
  // it is released exactly once afterwards.
  EXPECT_TRUE(plays[0].nameLive);
  EXPECT_EQ(plays[0].zeroValue, 0u);
  EXPECT_TRUE(plays[0].emptyTextGiven);
  EXPECT_EQ(plays[0].emptyText, "");
  EXPECT_EQ(plays[0].volume, 1.0);
  EXPECT_THAT(Standin::CreatedFixedStrings(), ElementsAre(Ok));
  EXPECT_EQ(Standin::LiveFixedStrings(), 0);
  EXPECT_EQ(Standin::BadFixedStringReleases(), 0);
}

TEST_F(ManualToggleTest, LongPressWithoutOverrideStillRestartsTheDebounce) {
  Orlendi::LongPressReset(StartTime);

  EXPECT_THAT(Standin::PlayedSoundNames(), ElementsAre(Failure));
  EXPECT_FALSE(Orlendi::manualToggleState.manualOverride);
  // The failed long press counts as a toggle for the debounce although it changed no mode, so a
  // short press 1 ns before the 300 ms are over is refused.
  EXPECT_EQ(Orlendi::manualToggleState.lastToggleTime, StartTime);
  EXPECT_EQ(Orlendi::ShortPressToggle(StartTime + Debounce - 1), ShortPressResult::Refused);
}

struct DebounceCase {
  const char* name;
  // Nanoseconds from the last toggle to the call under test; negative when the clock reads earlier
  // than that toggle.
  std::int64_t sinceLast;
  bool accepted;
};

void PrintTo(const DebounceCase& row, std::ostream* out) { *out << row.name; }

class DebounceTest : public ManualToggleTest, public ::testing::WithParamInterface<DebounceCase> {};

TEST_P(DebounceTest, ShortPressIsRefusedWithin300Ms) {
  const DebounceCase& row = GetParam();
  Orlendi::manualToggleState.lastToggleTime = StartTime;

  const ShortPressResult result = Orlendi::ShortPressToggle(StartTime + row.sinceLast);

  // No override was active, so an accepted press starts with Show and not Hide.
  EXPECT_EQ(result, row.accepted ? ShortPressResult::Show : ShortPressResult::Refused);
  EXPECT_EQ(Orlendi::manualToggleState.manualOverride, row.accepted);
  // A refused press leaves the time alone. Repeated presses therefore do not stretch the window:
  // it ends 300 ms after the last accepted toggle.
  EXPECT_EQ(Orlendi::manualToggleState.lastToggleTime, row.accepted ? StartTime + row.sinceLast : StartTime);
}

TEST_P(DebounceTest, LongPressDoesNothingAtAllWithin300Ms) {
  const DebounceCase& row = GetParam();
  // Both flags start true so that clearing them is visible; an accepted long press must drop
  // manualShow along with the override.
  Orlendi::manualToggleState.manualOverride = true;
  Orlendi::manualToggleState.manualShow = true;
  Orlendi::manualToggleState.lastToggleTime = StartTime;

  Orlendi::LongPressReset(StartTime + row.sinceLast);

  EXPECT_EQ(Orlendi::manualToggleState.manualOverride, !row.accepted);
  EXPECT_EQ(Orlendi::manualToggleState.manualShow, !row.accepted);
  EXPECT_EQ(Orlendi::manualToggleState.lastToggleTime, row.accepted ? StartTime + row.sinceLast : StartTime);
  // A refused long press is silent: not even the failure sound is played.
  EXPECT_EQ(Standin::PlayedSounds().size(), row.accepted ? 1u : 0u);
}

// The rows sit on both sides of the limit: 299,999,999 ns is refused and 300,000,000 ns accepted.
// A clock behind the last toggle gives a negative difference, which counts as too soon.
INSTANTIATE_TEST_SUITE_P(ManualToggle, DebounceTest,
                         ::testing::Values(DebounceCase{"SameInstant", 0, false},
                                           DebounceCase{"OneNanosecondShort", Debounce - 1, false},
                                           DebounceCase{"Exactly300Ms", Debounce, true},
                                           DebounceCase{"Later", 5000 * Ms, true},
                                           DebounceCase{"ClockBehindTheLastToggle", -Ms, false}),
                         [](const ::testing::TestParamInfo<DebounceCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must be unique within the suite.
                           return std::string(info.param.name);
                         });

TEST_F(ManualToggleTest, ResetReturnsToTheRulesSilentlyAndRestartsTheDebounce) {
  // Each field starts away from its reset value or time where that can show: a hold count of 1450
  // is far past the long press limit, and the last toggle is 10 s old, so without the reset a
  // press would be accepted at once.
  Orlendi::manualToggleState = {true, false, StartTime - 10'000 * Ms, 1450, true};

  Orlendi::ResetManualToggle(StartTime);

  const Orlendi::ManualToggleState& state = Orlendi::manualToggleState;
  EXPECT_FALSE(state.manualOverride);
  EXPECT_FALSE(state.manualShow);
  EXPECT_EQ(state.lastToggleTime, StartTime);
  EXPECT_EQ(state.toggleHoldCount, 0);
  EXPECT_FALSE(state.longPressLatched);
  EXPECT_THAT(Standin::PlayedSounds(), IsEmpty());

  // Neither the old hold count nor the latch survives: the next release is
  // nothing, and the rules decide.
  EXPECT_EQ(Orlendi::ApplyManualToggle(false, StartTime + 25 * Ms), C);
  // A press soon after the reset is refused; the first one after it shows.
  EXPECT_EQ(Orlendi::ApplyManualToggle(true, StartTime + 50 * Ms), U);
  // Released 75 ms after the reset, inside the debounce: the press is refused and, with no
  // override, the rules decide.
  EXPECT_EQ(Orlendi::ApplyManualToggle(false, StartTime + 75 * Ms), C);
  EXPECT_EQ(Orlendi::ApplyManualToggle(true, StartTime + Debounce), U);
  // The release is what toggles, 325 ms after the reset. It shows rather than hides because the
  // reset removed the override.
  EXPECT_EQ(Orlendi::ApplyManualToggle(false, StartTime + Debounce + 25 * Ms), S);
}

}  // namespace
