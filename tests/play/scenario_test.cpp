/*
 * Parses short scenario texts and compares what comes out (events, end of play, frame cadence,
 * answer or error) with values written by hand. Tables of rows drive four parameterized suites: a
 * row's text is parsed and the result is checked field by field. Texts meant to be good go through
 * the Parse helper, which reports an unexpected error, while the error tests call ParseScenario
 * directly. The plain tests after the tables cover what one line cannot show, such as how several
 * lines move one clock. Error wordings are compared whole, so a change of wording in the parser
 * has to be repeated here.
 */
#include "scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "state/hud_element.h"

namespace Orlendi::Play {
namespace {

using namespace std::string_view_literals;

// Event times are whole nanoseconds, so a test can write 13 * S + 250 * Ms and compare it exactly,
// with no rounding.
constexpr std::int64_t Ms = NsPerMs;
constexpr std::int64_t S = NsPerSecond;

// A test name from a row's text: its letters and digits, after the row's index.
std::string RowName(std::size_t index, std::string_view text) {
  // The index keeps names unique, which GoogleTest requires within a suite. "load\nhealth -5" and
  // "load\nhealth +5" both shrink to "loadhealth5" once the signs are dropped, and only the index
  // tells them apart.
  std::string name = "Row" + std::to_string(index) + "_";
  // GoogleTest accepts letters, digits and underscores in a parameterized test's name, so blanks,
  // line breaks and signs are left out. The plain ASCII ranges don't depend on the locale and are
  // well defined for negative chars too.
  for (char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
  return name;
}

// Parses a text that should be good and hands back its scenario. A failed check doesn't stop the
// calling test, so a caller that reads events by index first asserts how many there are.
Scenario Parse(const std::string& text) {
  ParseResult result = ParseScenario(text, "test.scenario");
  // The streamed message is evaluated only when the check fails, that is, when there is an error
  // to dereference. EXPECT is used because GoogleTest's ASSERT macros need a function that returns
  // void.
  EXPECT_FALSE(result.error) << result.error->Message();
  return result.scenario;
}

// One command line and the single event it gives.
struct GoodLine {
  // The rows fill these fields by position, so a new field belongs at the end; one put in the
  // middle would shift the values of the rows below.
  const char* line;
  ActionKind kind;
  std::string text = {};  // as the timeline shows it
  // Compared for SetValue rows unless noValue is set. Flags go through the same check, so "combat
  // on" has to give 1 here and "combat off" 0.
  float number = 0.0f;
  // For a SetValue row this counts only when the value is a flag; number rows leave it false or {}
  // and it isn't looked at.
  bool on = false;
  GameValue value = GameValue::InCombat;
  std::string menu = {};
  int key = 0;
  // Set for "vehicle boost none", where there is no number to compare.
  bool noValue = false;
  // Compared for form rows alone. Condition rows still spell out a GameObject, because element
  // comes after it and the fields are filled in order.
  GameObject object = GameObject::Override;
  // The element's index, counted from 0: RightMeters is 2 and SocialCommandIcons is 8.
  int element = 0;
};

// GoogleTest finds this overload by the argument's type and uses it to show a row. A failure then
// quotes the command line instead of dumping the struct's bytes.
void PrintTo(const GoodLine& row, std::ostream* out) { *out << '"' << row.line << '"'; }

class GoodLines : public testing::TestWithParam<GoodLine> {};

// Checks the parts that every event has, then the fields that belong to the row's kind. A field
// that the kind has no use for is left unchecked, so the defaults in a row make no claim about it.
TEST_P(GoodLines, GiveOneEventAtTimeZero) {
  const GoodLine& row = GetParam();
  const Scenario scenario = Parse(row.line);
  // An ASSERT, because reading events[0] from an empty list would be undefined behaviour.
  ASSERT_EQ(scenario.events.size(), 1u);
  const ScenarioEvent& event = scenario.events[0];
  // The rows hold no "at" or "wait", so the clock still stands at its start. Lines count from 1.
  EXPECT_EQ(event.time, 0);
  EXPECT_EQ(event.line, 1);
  // The text is built from the meaning of the line, not copied from it: "COMBAT On" reads "combat
  // on", "key down 2d" reads "key 0x2D down", and extra blanks and comments are gone.
  EXPECT_EQ(event.text, row.text);
  EXPECT_EQ(event.action.kind, row.kind);
  // There is no default case, so compilers that warn about unhandled enumerators point here when
  // an ActionKind is added.
  switch (row.kind) {
    case ActionKind::SetValue:
      EXPECT_EQ(event.action.value, row.value);
      EXPECT_EQ(event.action.noValue, row.noValue);
      // With "none" the action carries no value, and the test makes no claim about what its number
      // then holds.
      if (!row.noValue) {
        EXPECT_FLOAT_EQ(event.action.number, row.number);
      }
      // The value's own kind decides, not the row: on is meaningful for a flag such as InCombat,
      // not for a percentage such as Health.
      if (InfoOf(row.value).kind == ValueKind::Flag) {
        EXPECT_EQ(event.action.on, row.on);
      }
      break;
    case ActionKind::OpenMenu:
    case ActionKind::CloseMenu:
    case ActionKind::FlashMenu:
      EXPECT_EQ(event.action.menu, row.menu);
      break;
    case ActionKind::SetHudFlag:
      EXPECT_EQ(event.action.on, row.on);
      break;
    case ActionKind::SetAlpha:
      EXPECT_EQ(event.action.element, row.element);
      break;
    case ActionKind::KeyDown:
    case ActionKind::KeyUp:
      EXPECT_EQ(event.action.key, row.key);
      break;
    case ActionKind::SetFormPresent:
      EXPECT_EQ(event.action.object, row.object);
      EXPECT_EQ(event.action.on, row.on);
      break;
    case ActionKind::SetCondition:
      EXPECT_EQ(event.action.element, row.element);
      EXPECT_EQ(event.action.on, row.on);
      break;
    // These kinds have no further field to check here. "save" and "load" even share the kind
    // SaveLoad, so the event's text is what tells them apart in this test.
    case ActionKind::SaveLoad:
    case ActionKind::GameReset:
    case ActionKind::EditIni:  // EditLines
      break;
  }
}

// Some rows turn on float limits. 16777217 is 2^24 + 1, which a float can't hold, so it becomes
// 16777216; 1e-300 and 1e-50 are too small and become 0. Key codes are hexadecimal with or without
// 0x, so "key up 45" is 0x45, which is 69 in decimal. A percentage may carry its sign or not:
// "health 30" and "health 100%" both show one in the text.
INSTANTIATE_TEST_SUITE_P(
    Scenario, GoodLines,
    testing::Values(
        GoodLine{"combat on", ActionKind::SetValue, "combat on", 1, true, GameValue::InCombat},
        GoodLine{"combat off", ActionKind::SetValue, "combat off", 0, false, GameValue::InCombat},
        GoodLine{"sneaking on", ActionKind::SetValue, "sneaking on", 1, true, GameValue::Sneaking},
        GoodLine{"weapon drawn", ActionKind::SetValue, "weapon drawn", 1, true, GameValue::WeaponDrawn},
        GoodLine{"weapon sheathed", ActionKind::SetValue, "weapon sheathed", 0, false,
                 GameValue::WeaponDrawn},
        GoodLine{"jumping on", ActionKind::SetValue, "jumping on", 1, true, GameValue::Jumping},
        GoodLine{"overencumbered on", ActionKind::SetValue, "overencumbered on", 1, true,
                 GameValue::Overencumbered},
        GoodLine{"hostiles on", ActionKind::SetValue, "hostiles on", 1, true, GameValue::HostilesNear},
        GoodLine{"damage on", ActionKind::SetValue, "damage on", 1, true, GameValue::DamagingEffect},
        GoodLine{"hudwatch on", ActionKind::SetValue, "hudwatch on", 1, true, GameValue::HudWatch},
        GoodLine{"activate on", ActionKind::SetValue, "activate on", 1, true, GameValue::ActivateMode},
        GoodLine{"world off", ActionKind::SetValue, "world off", 0, false, GameValue::InWorld},
        GoodLine{"vehicle on", ActionKind::SetValue, "vehicle on", 1, true, GameValue::InLandVehicle},
        GoodLine{"COMBAT On", ActionKind::SetValue, "combat on", 1, true, GameValue::InCombat},
        GoodLine{"health 30", ActionKind::SetValue, "health 30%", 30.0f, false, GameValue::Health},
        GoodLine{"health 0", ActionKind::SetValue, "health 0%", 0.0f, false, GameValue::Health},
        GoodLine{"health 100%", ActionKind::SetValue, "health 100%", 100.0f, false, GameValue::Health},
        GoodLine{"oxygen 12.5", ActionKind::SetValue, "oxygen 12.5%", 12.5f, false, GameValue::Oxygen},
        GoodLine{"boostpack 5", ActionKind::SetValue, "boostpack 5%", 5.0f, false, GameValue::BoostPack},
        GoodLine{"gunstate 2", ActionKind::SetValue, "gunstate 2", 2.0f, {}, GameValue::GunState},
        GoodLine{"gunstate -2.5", ActionKind::SetValue, "gunstate -2.5", -2.5f, {}, GameValue::GunState},
        // The text shows the value the game's float takes, not the word written.
        GoodLine{"gunstate 1e-300", ActionKind::SetValue, "gunstate 0", 0.0f, {}, GameValue::GunState},
        GoodLine{"gunstate 16777217",
                 ActionKind::SetValue,
                 "gunstate 16777216",
                 16777216.0f,
                 {},
                 GameValue::GunState},
        GoodLine{"gunstate 0.1", ActionKind::SetValue, "gunstate 0.1", 0.1f, {}, GameValue::GunState},
        GoodLine{"health 33.3333333333", ActionKind::SetValue, "health 33.333332%", 33.3333333333f, false,
                 GameValue::Health},
        GoodLine{"vehicle boost 1e-50",
                 ActionKind::SetValue,
                 "vehicle boost 0%",
                 0.0f,
                 {},
                 GameValue::VehicleBoost},
        GoodLine{"vehicle boost 20",
                 ActionKind::SetValue,
                 "vehicle boost 20%",
                 20.0f,
                 {},
                 GameValue::VehicleBoost},
        GoodLine{"vehicle boost none", ActionKind::SetValue, "vehicle boost none", 0, false,
                 GameValue::VehicleBoost, "", 0, true},
        GoodLine{"menu open InventoryMenu",
                 ActionKind::OpenMenu,
                 "InventoryMenu opens",
                 0,
                 false,
                 {},
                 "InventoryMenu"},
        // The game finds a menu in any letter case: the play names it as the game does.
        GoodLine{"menu open inventorymenu",
                 ActionKind::OpenMenu,
                 "InventoryMenu opens",
                 0,
                 false,
                 {},
                 "InventoryMenu"},
        GoodLine{"menu close Workshop_BlueprintMenu",
                 ActionKind::CloseMenu,
                 "Workshop_BlueprintMenu closes",
                 0,
                 false,
                 {},
                 "Workshop_BlueprintMenu"},
        GoodLine{"key down 0x2D", ActionKind::KeyDown, "key 0x2D down", 0, false, {}, "", 0x2D},
        GoodLine{"key down 2d", ActionKind::KeyDown, "key 0x2D down", 0, false, {}, "", 0x2D},
        GoodLine{"key up 45", ActionKind::KeyUp, "key 0x45 up", 0, false, {}, "", 0x45},
        GoodLine{"key down FF", ActionKind::KeyDown, "key 0xFF down", 0, false, {}, "", 0xFF},
        GoodLine{"save", ActionKind::SaveLoad, "game saved"},
        GoodLine{"load", ActionKind::SaveLoad, "game loaded"},
        GoodLine{"reset", ActionKind::GameReset, "game reset"},
        GoodLine{"form oxygen missing",
                 ActionKind::SetFormPresent,
                 "form oxygen missing",
                 0,
                 false,
                 {},
                 "",
                 0,
                 false,
                 GameObject::Oxygen},
        GoodLine{"form Activation present",
                 ActionKind::SetFormPresent,
                 "form activation present",
                 0,
                 true,
                 {},
                 "",
                 0,
                 false,
                 GameObject::Activation},
        GoodLine{"condition RightMeters on",
                 ActionKind::SetCondition,
                 "condition RightMeters on",
                 0,
                 true,
                 {},
                 "",
                 0,
                 false,
                 GameObject::Override,
                 2},
        GoodLine{"condition socialcommandicons off",
                 ActionKind::SetCondition,
                 "condition SocialCommandIcons off",
                 0,
                 false,
                 {},
                 "",
                 0,
                 false,
                 GameObject::Override,
                 8},
        GoodLine{"  combat   on   # with a comment", ActionKind::SetValue, "combat on", 1, true,
                 GameValue::InCombat}),
    [](const testing::TestParamInfo<GoodLine>& info) { return RowName(info.index, info.param.line); });

// An edit of one of the two files: which, the key it gets and its value.
struct EditLine {
  // Just the command; the test puts the time in front of it.
  const char* line;
  std::string text;
  // The file is held without its ".ini" and in its own spelling, so "orlendi.INI" gives "Orlendi".
  // Section and key are expected exactly as typed.
  std::string file, section, key, value;
};

void PrintTo(const EditLine& row, std::ostream* out) { *out << '"' << row.line << '"'; }

class EditLines : public testing::TestWithParam<EditLine> {};

// Checks that an edit is split into its four parts and that the text joins them again, this time
// with the ".ini".
TEST_P(EditLines, NameTheFileTheSectionAndTheKeyWithItsValue) {
  const EditLine& row = GetParam();
  // The time stands on the same line as the command, so each row also shows that "at" can be
  // followed by a command, with the words after it still split correctly.
  const Scenario scenario = Parse(std::string("at 12s ") + row.line);
  ASSERT_EQ(scenario.events.size(), 1u);
  const ScenarioEvent& event = scenario.events[0];
  EXPECT_EQ(event.time, 12 * S);
  EXPECT_EQ(event.action.kind, ActionKind::EditIni);
  EXPECT_EQ(event.text, row.text);
  EXPECT_EQ(event.action.iniFile, row.file);
  EXPECT_EQ(event.action.iniSection, row.section);
  EXPECT_EQ(event.action.iniKey, row.key);
  EXPECT_EQ(event.action.iniValue, row.value);
}

// The first "=" ends the key and later ones belong to the value: "x=a=b" gives the key "x" and the
// value "a=b".
INSTANTIATE_TEST_SUITE_P(
    Scenario, EditLines,
    testing::Values(
        EditLine{"edit OrlendiCustom.ini [TopCenterGroup] bShowAlways=1",
                 "OrlendiCustom.ini saved: [TopCenterGroup] bShowAlways=1", "OrlendiCustom", "TopCenterGroup",
                 "bShowAlways", "1"},
        // The file in any letter case; an empty value, as an editor leaves a key.
        EditLine{"EDIT orlendi.INI [Global] tFadeIn=", "Orlendi.ini saved: [Global] tFadeIn=", "Orlendi",
                 "Global", "tFadeIn", ""},
        // The value runs to the end of the line (a comment aside), its words one blank apart.
        EditLine{"edit OrlendiCustom.ini [RightMeters] sShowWhileMenuOpen=ScopeMenu,   FavoritesMenu  # two",
                 "OrlendiCustom.ini saved: [RightMeters] sShowWhileMenuOpen=ScopeMenu, FavoritesMenu",
                 "OrlendiCustom", "RightMeters", "sShowWhileMenuOpen", "ScopeMenu, FavoritesMenu"},
        // Any section and key: a misspelt one is the player's to try.
        EditLine{"edit OrlendiCustom.ini [TopCentreGroup] x=a=b",
                 "OrlendiCustom.ini saved: [TopCentreGroup] x=a=b", "OrlendiCustom", "TopCentreGroup", "x",
                 "a=b"}),
    [](const testing::TestParamInfo<EditLine>& info) { return RowName(info.index, info.param.line); });

// A scenario with a bad line, where it is and what the message says was expected.
struct BadLine {
  // The whole scenario, which may have several lines, with good ones before the bad one.
  const char* text;
  int line;
  std::string expected;
  // The word the parser stopped at, as it was typed. It is empty when the line ends too soon, and
  // also for "wait 40m\nwait 30m", where the sum of 70 minutes breaks the limit on the second
  // line.
  std::string found;
};

void PrintTo(const BadLine& row, std::ostream* out) { *out << '"' << row.text << '"'; }

class BadLines : public testing::TestWithParam<BadLine> {};

// Calls ParseScenario itself, because Parse would report the expected error as a failure. The file
// name passed in has to come back in the error unchanged.
TEST_P(BadLines, StopTheParseWithFileLineAndWhatWasExpected) {
  const BadLine& row = GetParam();
  const ParseResult result = ParseScenario(row.text, "fight.scenario");
  // Has to stop the test here, since the checks below dereference the error.
  ASSERT_TRUE(result.error) << row.text;
  EXPECT_EQ(result.error->file, "fight.scenario");
  EXPECT_EQ(result.error->line, row.line);
  EXPECT_EQ(result.error->expected, row.expected);
  EXPECT_EQ(result.error->found, row.found);
  // Nothing of a malformed scenario is played.
  EXPECT_TRUE(result.scenario.events.empty());
  // The row "answer yes\nload\nanswer no" has a good answer and a good event before its bad line.
  // Both must be gone from the result, so a caller can't pick up half a scenario.
  EXPECT_FALSE(result.scenario.answer);
}

// Also used as the tail of longer messages: a ramp puts "how long the change takes: " in front of
// it, a key press "how long the key is held: ".
const std::string TimeWanted = "a time with its unit, such as 250ms, 2s, 12.5s or 1.5m";
// The limits are checked from both sides: 101 and -5 are refused. So is "+5", although 5 lies
// within the range, because a plain percentage takes no sign.
const std::string PercentWanted = "a percentage from 0 to 100";
// "100" is refused under this wording because it is read as hexadecimal: 0x100 is 256, one above
// FF. A code of 0 is refused as well.
const std::string KeyWanted = "a key code in hexadecimal from 1 to FF, as in the ini files (e.g. 0x2D)";
// The values' words in their order (host/game_values.h), then the other commands.
const std::string Commands = [] {
  // Built from the GameValues table, so a new value appears in the expected message without an
  // edit here.
  std::string words;
  for (const GameValueInfo& value : GameValues) {
    // Takes the part before the first blank, so "vehicle boost" counts as "vehicle". Without a
    // blank, find gives npos and substr keeps the whole word.
    const std::string word = std::string(value.word).substr(0, std::string(value.word).find(' '));
    // Values that begin with the same word are listed once, at the place of the first. The comma
    // in the search marks the end of a word, so a word that is merely the beginning of a listed
    // one is still added.
    if (words.find(word + ",") == std::string::npos) words += word + ", ";
  }
  // These commands aren't in the values' table, so they are written out by hand; their order and
  // punctuation must match the parser's message.
  return "a command (" + words +
         "menu, key, save, load, reset, form, condition, hud, edit, at, wait, answer, frames, order, seed)";
}();
// The largest float is about 3.4e38, so -4e38 and 1e300 are refused, and so is "inf". Numbers too
// small for a float are not errors: they become 0, as the good rows show.
const std::string GunWanted = "a number the game's float holds (e.g. 2 or -2.5)";
// The limit holds for a time as written and for the times that follow from it. "at 3601s" is one
// second too long by itself; "at 59m" with a press of 2m would end at 61 minutes, and the error
// then names the line's first word, "at".
const std::string TimeTooLong = "a time up to 60m: times go up to 60 min";
const std::string TimeNegative = "a time of 0 or more: times count on from the game's data load";
// Expected when a complete command is followed by another word. "wait 2s combat on" is such a
// case: unlike "at", "wait" takes no command after its time.
const std::string LineEnd = "the end of the line (a \"#\" starts a comment)";
// Covers a wrong unit ("+0.25/m"), a doubled sign ("+-1/s"), a word for a number ("fast/s") and a
// rate that is too large ("-2000/s").
const std::string RateWanted = "a rate in points a second, such as +0.25/s or -2/s";
// Both ends of a range are held to it. A second length below the first gets a message of its own,
// as in "frames 50ms to 8ms".
const std::string FrameWanted = "a frame's length from 1ms to 1s";
// The whole wording is expected even when just the second word is wrong: "order update last"
// reports "last" as found.
const std::string OrderWanted = "\"tracking first\", \"update first\" or \"mixed\" after \"order\"";

INSTANTIATE_TEST_SUITE_P(
    Scenario, BadLines,
    testing::Values(
        BadLine{"load\ncombt on", 2, Commands, "combt"},
        BadLine{"load\ncombat of", 2, "\"on\" or \"off\" after \"combat\"", "of"},
        BadLine{"load\ncombat", 2, "\"on\" or \"off\" after \"combat\"", ""},
        BadLine{"load\ncombat on now", 2, LineEnd, "now"},
        BadLine{"load\nweapon on", 2, "\"drawn\" or \"sheathed\" after \"weapon\"", "on"},
        BadLine{"load\nhealth", 2, PercentWanted, ""}, BadLine{"load\nhealth 101", 2, PercentWanted, "101"},
        BadLine{"load\nhealth -5", 2, PercentWanted, "-5"},
        BadLine{"load\nhealth +5", 2, PercentWanted, "+5"},
        BadLine{"load\nhealth thirty", 2, PercentWanted, "thirty"},
        BadLine{"load\nhealth nan", 2, PercentWanted, "nan"},
        BadLine{"load\ngunstate two", 2, GunWanted, "two"},
        BadLine{"load\ngunstate inf", 2, GunWanted, "inf"},
        BadLine{"load\ngunstate 1e300", 2, GunWanted, "1e300"},
        BadLine{"load\ngunstate -4e38", 2, GunWanted, "-4e38"},
        BadLine{"load\nvehicle boost lots", 2, PercentWanted + " or \"none\"", "lots"},
        BadLine{"load\nmenu show InventoryMenu", 2, "\"open\", \"close\" or \"flash\" after \"menu\"",
                "show"},
        BadLine{"load\nmenu flash", 2, "a menu name as the game spells it (e.g. InventoryMenu)", ""},
        BadLine{"load\nhealth 30 to", 2, PercentWanted, ""},
        BadLine{"load\nhealth 30 to 100", 2, "\"over\" and how long the change takes", ""},
        BadLine{"load\nhealth 30 to 100 in 2s", 2, "\"over\" and how long the change takes", "in"},
        BadLine{"load\nhealth to 100 over", 2, "how long the change takes: " + TimeWanted, ""},
        BadLine{"load\nhealth to 100 over 0s", 2, "a change that takes longer than 0ms", "0s"},
        BadLine{"load\nhealth to 101 over 2s", 2, PercentWanted, "101"},
        BadLine{"load\nhealth +0.25/m", 2, RateWanted, "+0.25/m"},
        BadLine{"load\nhealth 30 fast/s", 2, RateWanted, "fast/s"},
        BadLine{"load\nhealth +-1/s", 2, RateWanted, "+-1/s"},
        BadLine{"load\nhealth -2000/s", 2, RateWanted, "-2000/s"},
        BadLine{"load\nhealth 30 +1/s now", 2, LineEnd, "now"},
        BadLine{"load\nvehicle boost to none over 2s", 2, PercentWanted, "none"},
        BadLine{"load\nat 59m oxygen to 0 over 2m", 2, TimeTooLong, "at"},
        BadLine{"load\nhud", 2, "\"blocked\", \"suspended\", \"ready\" or \"alpha\" after \"hud\"", ""},
        BadLine{"load\nhud blocked maybe", 2, "\"on\" or \"off\" after \"hud blocked\"", "maybe"},
        BadLine{"load\nhud alpha Compass 0.5", 2, "an element (TopCenterGroup to ButtonBackground)",
                "Compass"},
        BadLine{"load\nhud alpha CenterGroup lots", 2,
                "an alpha the game's number holds (e.g. 0.5, -1, nan or inf)", "lots"},
        BadLine{"load\nhud alpha CenterGroup 1e300", 2,
                "an alpha the game's number holds (e.g. 0.5, -1, nan or inf)", "1e300"},
        BadLine{"frames 0ms", 1, FrameWanted, "0ms"}, BadLine{"frames 2s", 1, FrameWanted, "2s"},
        BadLine{"frames", 1, FrameWanted, ""},
        BadLine{"frames 50ms to 8ms", 1, "a length at or above the first one", "8ms"},
        BadLine{"frames 8ms to", 1, FrameWanted, ""},
        BadLine{"frames 16ms\nload\nframes 8ms", 3,
                "the end of the line: the frames' length is given once, on line 1", "8ms"},
        BadLine{"order sideways", 1, OrderWanted, "sideways"},
        BadLine{"order update last", 1, OrderWanted, "last"},
        BadLine{"order mixed\norder mixed", 2, "the end of the line: the order is given once, on line 1",
                "mixed"},
        BadLine{"seed -1", 1, "a seed: a whole number from 0 to 18446744073709551615", "-1"},
        BadLine{"seed 18446744073709551616", 1, "a seed: a whole number from 0 to 18446744073709551615",
                "18446744073709551616"},
        BadLine{"seed 4\nseed 4", 2, "the end of the line: the seed is given once, on line 1", "4"},
        BadLine{"load\nmenu open", 2, "a menu name as the game spells it (e.g. InventoryMenu)", ""},
        BadLine{"load\nmenu open Inventory-Menu", 2, "a menu name as the game spells it (e.g. InventoryMenu)",
                "Inventory-Menu"},
        // A name the game has no menu of is no menu that opens: the closest one is named.
        BadLine{"load\nmenu open Inventory", 2,
                "one of the game's menu names (did you mean \"InventoryMenu\"?)", "Inventory"},
        BadLine{"load\nmenu flash InventroyMenu", 2,
                "one of the game's menu names (did you mean \"InventoryMenu\"?)", "InventroyMenu"},
        BadLine{"load\nmenu close Xyzzy", 2, "one of the game's menu names (e.g. InventoryMenu)", "Xyzzy"},
        BadLine{"load\nkey hold 0x2D", 2, "\"down\", \"up\" or \"press\" after \"key\"", "hold"},
        BadLine{"load\nkey down", 2, KeyWanted, ""}, BadLine{"load\nkey down 0", 2, KeyWanted, "0"},
        BadLine{"load\nkey down 100", 2, KeyWanted, "100"},
        BadLine{"load\nkey down 0xG1", 2, KeyWanted, "0xG1"},
        BadLine{"load\nkey press 0x2D forever", 2, "how long the key is held: " + TimeWanted, "forever"},
        BadLine{"load\nkey press 0x2D 0s", 2, "a press that lasts longer than 0ms", "0s"},
        BadLine{"load\nkey press 0x2D 0.0000004ms", 2, "a press that lasts longer than 0ms", "0.0000004ms"},
        BadLine{"load\nkey press 0x2D -1s", 2, "how long the key is held: " + TimeNegative, "-1s"},
        BadLine{"load\nwait", 2, TimeWanted, ""}, BadLine{"load\nwait 2", 2, TimeWanted, "2"},
        BadLine{"load\nwait 2h", 2, TimeWanted, "2h"}, BadLine{"load\nwait -2s", 2, TimeNegative, "-2s"},
        BadLine{"load\nwait 2s combat on", 2, LineEnd, "combat"},
        BadLine{"load\nwait 61m", 2, TimeTooLong, "61m"}, BadLine{"load\nat 3601s", 2, TimeTooLong, "3601s"},
        BadLine{"load\nat -1s combat on", 2, TimeNegative, "-1s"},
        BadLine{"wait 40m\nwait 30m", 2, TimeTooLong, ""},
        BadLine{"load\nat 59m key press 0x2D 2m", 2, TimeTooLong, "at"},
        BadLine{"load\nat", 2, TimeWanted, ""},
        BadLine{"load\nat 5s combat", 2, "\"on\" or \"off\" after \"combat\"", ""},
        BadLine{"at 10s load\nat 5s combat on", 2,
                "a time at or after 10.000s, the time the lines above reach", "5s"},
        BadLine{
            "load\nform oxygn missing", 2,
            "a game object (override, readiness, health, oxygen, boostpack, activation, hudwatch, presence)",
            "oxygn"},
        BadLine{"load\nform oxygen gone", 2, "\"missing\" or \"present\" after the game object", "gone"},
        BadLine{"load\ncondition ButtonBar on", 2,
                "an element with a condition form (TopCenterGroup to " +
                    std::string(HudElements[HudMenuElementCount - 1].name) + ")",
                "ButtonBar"},
        BadLine{"load\ncondition RightMeters yes", 2, "\"on\" or \"off\" after \"condition RightMeters\"",
                "yes"},
        BadLine{"load\nedit Other.ini [Global] bShowAlways=1", 2,
                "Orlendi.ini or OrlendiCustom.ini after \"edit\"", "Other.ini"},
        BadLine{"load\nedit Orlendi.ini Global bShowAlways=1", 2,
                "a section in brackets, such as [TopCenterGroup]", "Global"},
        BadLine{"load\nedit Orlendi.ini [] bShowAlways=1", 2,
                "a section in brackets, such as [TopCenterGroup]", "[]"},
        BadLine{"load\nedit Orlendi.ini [Global]", 2,
                "KEY=VALUE, the key and the value it gets (e.g. bShowAlways=1)", ""},
        BadLine{"load\nedit Orlendi.ini [Global] bShowAlways = 1", 2,
                "KEY=VALUE, the key and the value it gets (e.g. bShowAlways=1)", "bShowAlways"},
        BadLine{"load\nedit Orlendi.ini [Global] =1", 2,
                "KEY=VALUE, the key and the value it gets (e.g. bShowAlways=1)", "=1"},
        BadLine{"answer maybe", 1, "\"yes\" or \"no\" after \"answer\"", "maybe"},
        BadLine{"answer yes\nload\nanswer no", 3, "the end of the line: the answer is given once, on line 1",
                "no"}),
    [](const testing::TestParamInfo<BadLine>& info) { return RowName(info.index, info.param.text); });

// A number the game moves on by itself after its line.
struct MotionLine {
  const char* line;
  std::string text;
  ActionKind kind;
  GameValue value;
  // True when the line gives no starting number, as in "health +0.25/s" or "oxygen to 0% over
  // 1.5m": the motion then starts from whatever the value is at that moment.
  bool fromCurrent;
  // The start of the motion; not compared when fromCurrent is true.
  float number;
  NumberMotion motion;
  // Where a ramp arrives. Rows without a ramp expect 0.
  float target = 0.0f;
  // How long a ramp takes, in nanoseconds; 0 for the other motions.
  std::int64_t over = 0;
  // Signed points a second; 0 unless the motion is a rate.
  float perSecond = 0.0f;
};

void PrintTo(const MotionLine& row, std::ostream* out) { *out << '"' << row.line << '"'; }

class NumberMotions : public testing::TestWithParam<MotionLine> {};

// Apart from the start, each field is compared whatever the motion is, so a line must leave the
// fields of the other motions at zero. "boostpack 80 -2%/s" has to give the start 80, a rate of
// -2, and both target and over at 0.
TEST_P(NumberMotions, ReadTheirStartTheirWayAndTheirText) {
  const MotionLine& row = GetParam();
  const Scenario scenario = Parse(row.line);
  ASSERT_EQ(scenario.events.size(), 1u);
  const Action& action = scenario.events[0].action;
  EXPECT_EQ(scenario.events[0].text, row.text);
  EXPECT_EQ(action.kind, row.kind);
  EXPECT_EQ(action.value, row.value);
  EXPECT_EQ(action.fromCurrent, row.fromCurrent);
  if (!row.fromCurrent) {
    EXPECT_FLOAT_EQ(action.number, row.number);
  }
  EXPECT_EQ(action.motion, row.motion);
  EXPECT_FLOAT_EQ(action.target, row.target);
  EXPECT_EQ(action.over, row.over);
  // This comparison takes -0 and 0 as equal. For "boostpack 80 -0/s" the kept sign therefore shows
  // in the text, "-0%/s", and not here.
  EXPECT_FLOAT_EQ(action.perSecond, row.perSecond);
}

// Times in the text are shown in seconds whatever unit was typed, so "1.5m" reads "90.000s". In
// "health 0.5/S" the number is the rate, not a start, because the unit is attached to it; the text
// then adds the plus sign that was left out.
INSTANTIATE_TEST_SUITE_P(
    Scenario, NumberMotions,
    testing::Values(MotionLine{"health 30", "health 30%", ActionKind::SetValue, GameValue::Health, false,
                               30.0f, NumberMotion::Stays},
                    MotionLine{"health 30 to 100 over 20s", "health 30% to 100% over 20.000s",
                               ActionKind::SetValue, GameValue::Health, false, 30.0f, NumberMotion::Ramp,
                               100.0f, 20 * S},
                    MotionLine{"oxygen to 0% over 1.5m", "oxygen to 0% over 90.000s", ActionKind::SetValue,
                               GameValue::Oxygen, true, 0.0f, NumberMotion::Ramp, 0.0f, 90 * S},
                    MotionLine{"health +0.25/s", "health +0.25%/s", ActionKind::SetValue, GameValue::Health,
                               true, 0.0f, NumberMotion::Rate, 0.0f, 0, 0.25f},
                    MotionLine{"boostpack 80 -2%/s", "boostpack 80% -2%/s", ActionKind::SetValue,
                               GameValue::BoostPack, false, 80.0f, NumberMotion::Rate, 0.0f, 0, -2.0f},
                    MotionLine{"boostpack 80 -0/s", "boostpack 80% -0%/s", ActionKind::SetValue,
                               GameValue::BoostPack, false, 80.0f, NumberMotion::Rate, 0.0f, 0, -0.0f},
                    MotionLine{"health 0.5/S", "health +0.5%/s", ActionKind::SetValue, GameValue::Health,
                               true, 0.0f, NumberMotion::Rate, 0.0f, 0, 0.5f},
                    MotionLine{"vehicle boost 30 to 100 over 7s", "vehicle boost 30% to 100% over 7.000s",
                               ActionKind::SetValue, GameValue::VehicleBoost, false, 30.0f,
                               NumberMotion::Ramp, 100.0f, 7 * S},
                    MotionLine{"vehicle boost -5/s", "vehicle boost -5%/s", ActionKind::SetValue,
                               GameValue::VehicleBoost, true, 0.0f, NumberMotion::Rate, 0.0f, 0, -5.0f}),
    [](const testing::TestParamInfo<MotionLine>& info) { return RowName(info.index, info.param.line); });

// GoogleTest runs the parameterized tests as "Scenario/NumberMotions", so this plain test can use
// the bare name without a clash between fixtures.
TEST(NumberMotions, ARampLastsThePlayUntilItArrives) {
  // No line waits for the ramp, yet the play ends at 5 s + 20 s = 25 s, when the value arrives.
  EXPECT_EQ(Parse("at 5s health 30 to 100 over 20s\n").end, 25 * S);
  // A rate names no end: the play ends as the lines say.
  EXPECT_EQ(Parse("at 5s health -1/s\n").end, 5 * S);
}

// The game's own doings: the HUD's flags, an alpha it writes, a menu that flashes.
TEST(GameLines, NameWhatTheGameDoes) {
  // A local table, because flag rows and alpha rows need different fields. The test picks the ones
  // to compare by kind, and alpha rows pass {} and false to reach the fields behind them.
  struct Row {
    const char* line;
    ActionKind kind;
    std::string text;
    HudFlag flag = HudFlag::Blocked;
    bool on = false;
    // The element's index from 0: TopCenterGroup is 0 and CenterGroup is 3.
    int element = 0;
    float alpha = 0.0f;
  };
  const Row rows[] = {
      {"hud blocked on", ActionKind::SetHudFlag, "hud blocked on", HudFlag::Blocked, true},
      {"HUD Suspended off", ActionKind::SetHudFlag, "hud suspended off", HudFlag::Suspended, false},
      {"hud ready off", ActionKind::SetHudFlag, "hud ready off", HudFlag::Ready, false},
      {"hud alpha centergroup 0.5",
       ActionKind::SetAlpha,
       "the game sets CenterGroup's alpha to 0.5",
       {},
       false,
       3,
       0.5f},
      {"hud alpha ButtonBackground -1",
       ActionKind::SetAlpha,
       "the game sets ButtonBackground's alpha to -1",
       {},
       false,
       static_cast<int>(HudElement::ButtonBackground),
       -1.0f},
      {"hud alpha TopCenterGroup inf",
       ActionKind::SetAlpha,
       "the game sets TopCenterGroup's alpha to inf",
       {},
       false,
       0,
       std::numeric_limits<float>::infinity()},
      {"hud alpha TopCenterGroup -Infinity",
       ActionKind::SetAlpha,
       "the game sets TopCenterGroup's alpha to -inf",
       {},
       false,
       0,
       -std::numeric_limits<float>::infinity()},
  };
  // The rows share one test, so each check prints the line it is about; otherwise a failure
  // wouldn't tell which row it came from.
  for (const Row& row : rows) {
    const Scenario scenario = Parse(row.line);
    ASSERT_EQ(scenario.events.size(), 1u) << row.line;
    const Action& action = scenario.events[0].action;
    EXPECT_EQ(action.kind, row.kind) << row.line;
    EXPECT_EQ(scenario.events[0].text, row.text) << row.line;
    if (row.kind == ActionKind::SetHudFlag) {
      EXPECT_EQ(action.hudFlag, row.flag) << row.line;
      EXPECT_EQ(action.on, row.on) << row.line;
    } else {
      EXPECT_EQ(action.element, row.element) << row.line;
      // Plain equality is enough here: 0.5 and -1 are exact in a float, and an infinity equals
      // itself.
      EXPECT_EQ(action.number, row.alpha) << row.line;
    }
  }
  // NaN compares unequal even to itself, so a row in the table above would fail with the right
  // result. It is tested with isnan instead.
  const Scenario nan = Parse("hud alpha RightMeters NaN");
  ASSERT_EQ(nan.events.size(), 1u);
  EXPECT_TRUE(std::isnan(nan.events[0].action.number));
  EXPECT_EQ(nan.events[0].text, "the game sets RightMeters's alpha to nan");
  // A flash is a single event that holds both the opening and the closing, unlike a key press,
  // which gives two events.
  const Scenario flash = Parse("menu flash InventoryMenu");
  ASSERT_EQ(flash.events.size(), 1u);
  EXPECT_EQ(flash.events[0].action.kind, ActionKind::FlashMenu);
  EXPECT_EQ(flash.events[0].action.menu, "InventoryMenu");
  EXPECT_EQ(flash.events[0].text, "InventoryMenu opens and closes within a frame");
}

// Without cadence lines both frame limits equal FrameInterval, so frames have one fixed length,
// and the order is tracking first. The lines set the scenario's cadence and may stand alone, with
// no command in the text.
TEST(ScenarioCadence, IsTheTidyGameUnlessTheScenarioSaysOtherwise) {
  const Cadence tidy = Parse("load\n").cadence;
  EXPECT_EQ(tidy.shortestFrame, FrameInterval);
  EXPECT_EQ(tidy.longestFrame, FrameInterval);
  EXPECT_EQ(tidy.order, FrameOrder::TrackingFirst);

  // The seed is 2^64 - 1, the largest value accepted, and must survive whole; a detour through a
  // signed or floating type would change it.
  const Cadence untidy = Parse("frames 8ms to 50ms\norder mixed\nseed 18446744073709551615\nload\n").cadence;
  EXPECT_EQ(untidy.shortestFrame, 8 * Ms);
  EXPECT_EQ(untidy.longestFrame, 50 * Ms);
  EXPECT_EQ(untidy.order, FrameOrder::Mixed);
  EXPECT_EQ(untidy.seed, 18446744073709551615ull);

  // A single length sets both ends of the range, which keeps the frames at 33 ms.
  const Cadence steady = Parse("frames 33ms\nORDER Update First\n").cadence;
  EXPECT_EQ(steady.shortestFrame, 33 * Ms);
  EXPECT_EQ(steady.longestFrame, 33 * Ms);
  EXPECT_EQ(steady.order, FrameOrder::UpdateFirst);
  EXPECT_EQ(Parse("order tracking first\n").cadence.order, FrameOrder::TrackingFirst);
}

TEST(ScenarioError, MessageNamesFileLineExpectedAndFound) {
  const ParseResult bad = ParseScenario("load\n\ncombat of\n", "fight.scenario");
  ASSERT_TRUE(bad.error);
  EXPECT_EQ(bad.error->Message(),
            "fight.scenario:3: expected \"on\" or \"off\" after \"combat\", found \"of\"");
  // The text stops without a line end and without a number. An empty found is written as the word
  // nothing, without quotes.
  const ParseResult cut = ParseScenario("health", "fight.scenario");
  ASSERT_TRUE(cut.error);
  EXPECT_EQ(cut.error->Message(), "fight.scenario:1: expected a percentage from 0 to 100, found nothing");
}

// "at" sets the clock and "wait" adds to it: 11 s, then 2 s more is 13 s, then 250 ms more, then
// "at 1.5m" sets it to 90 s. An "at" with no command moves the clock for the lines below it, so
// "reset" comes at 90 s.
TEST(ScenarioTimes, AtAndWaitMoveTheClockAndEventsKeepTheirLines) {
  const Scenario scenario = Parse(
      "# a fight\n"
      "load\n"
      "at 11s   combat on\n"
      "wait 2s\n"
      "health 30\n"
      "wait 250ms\n"
      "menu open InventoryMenu\n"
      "at 1.5m\n"
      "reset\n");
  ASSERT_EQ(scenario.events.size(), 5u);
  const std::vector<std::pair<std::int64_t, int>> expected = {
      {0, 2}, {11 * S, 3}, {13 * S, 5}, {13 * S + 250 * Ms, 7}, {90 * S, 9}};
  for (std::size_t index = 0; index < expected.size(); ++index) {
    EXPECT_EQ(scenario.events[index].time, expected[index].first) << index;
    EXPECT_EQ(scenario.events[index].line, expected[index].second) << index;
  }
  EXPECT_EQ(scenario.end, 90 * S);
}

// An "at" may repeat the current time; just an earlier one is refused. Events at equal times have
// to stay in the order of the file, so sorting them by time must be stable.
TEST(ScenarioTimes, AtTheSameTimeAgainIsAllowedAndKeepsFileOrder) {
  const Scenario scenario = Parse("at 2s combat on\nat 2s health 10\nat 2s menu open PauseMenu\n");
  ASSERT_EQ(scenario.events.size(), 3u);
  EXPECT_EQ(scenario.events[0].text, "combat on");
  EXPECT_EQ(scenario.events[1].text, "health 10%");
  EXPECT_EQ(scenario.events[2].text, "PauseMenu opens");
}

// The end follows the clock, not the last event: "load" happens at 0, but the wait keeps the play
// going until 3 s. A text with no commands is valid and gives an empty play.
TEST(ScenarioTimes, TrailingWaitLengthensThePlay) {
  EXPECT_EQ(Parse("load\nwait 3s\n").end, 3 * S);
  EXPECT_EQ(Parse("").end, 0);
  EXPECT_TRUE(Parse("# only comments\n\n   \n").events.empty());
}

// A press doesn't move the clock. The first one goes down at 1 s and up at 2 s, while "wait 500ms"
// counts from 1 s and puts "combat on" at 1.5 s, between the two. The release must therefore be
// sorted in by time, not placed right after its press.
TEST(ScenarioTimes, KeyPressReleasesAfterItsTimeBetweenLaterLines) {
  const Scenario scenario = Parse(
      "at 1s key press 0x2D 1s\n"
      "wait 500ms\n"
      "combat on\n"
      "wait 1s\n"
      "key press 2D\n");
  // Three commands make five events, because each press gives a key down and a key up.
  ASSERT_EQ(scenario.events.size(), 5u);
  const std::vector<std::tuple<std::int64_t, ActionKind, std::string>> expected = {
      {1 * S, ActionKind::KeyDown, "key 0x2D down"},
      {1500 * Ms, ActionKind::SetValue, "combat on"},
      {2 * S, ActionKind::KeyUp, "key 0x2D up"},
      {2500 * Ms, ActionKind::KeyDown, "key 0x2D down"},
      {2500 * Ms + DefaultPressTime, ActionKind::KeyUp, "key 0x2D up"}};
  for (std::size_t index = 0; index < expected.size(); ++index) {
    EXPECT_EQ(scenario.events[index].time, std::get<0>(expected[index])) << index;
    EXPECT_EQ(scenario.events[index].action.kind, std::get<1>(expected[index])) << index;
    EXPECT_EQ(scenario.events[index].text, std::get<2>(expected[index])) << index;
    // The combat event has no key to compare.
    if (std::get<1>(expected[index]) != ActionKind::SetValue) {
      EXPECT_EQ(scenario.events[index].action.key, 0x2D);
    }
  }
  // The last press gives no time, so it lasts DefaultPressTime, and the play runs on until that
  // key is released.
  EXPECT_EQ(scenario.end, 2500 * Ms + DefaultPressTime);
}

// The commented-out reset must not become a third event, and a carriage return left at a line's
// end must not be taken for part of its last word.
TEST(ScenarioText, WindowsLineEndsCommentsAndCaseDoNotMatter) {
  const Scenario scenario = Parse("LOAD\r\nAt 1S Combat ON # fight\r\n#at 2s reset\r\nWait 1S\r\n");
  ASSERT_EQ(scenario.events.size(), 2u);
  EXPECT_EQ(scenario.events[1].time, 1 * S);
  EXPECT_EQ(scenario.events[1].text, "combat on");
  EXPECT_EQ(scenario.end, 2 * S);
}

TEST(ScenarioText, AByteOrderMarkIsReadNotRefused) {
  // Starts two UTF-16 texts with their byte order marks, low byte first and high byte first. The
  // loop can build them by hand because an ASCII character is its own byte plus a zero byte,
  // placed after it or before it.
  std::string little = "\xFF\xFE", big = "\xFE\xFF";
  for (const char c : std::string_view("load\r\nat 1s combat on\r\n")) {
    little += c;
    little += '\0';
    big += '\0';
    big += c;
  }
  // The UTF-8 mark can run straight into "load" because "l" is not a hexadecimal digit. A text
  // that began with a digit or a letter from a to f would be read as part of the escape.
  for (const std::string& text : {std::string("\xEF\xBB\xBFload\nat 1s combat on\n"), little, big}) {
    const Scenario scenario = Parse(text);
    ASSERT_EQ(scenario.events.size(), 2u);
    EXPECT_EQ(scenario.events[0].text, "game loaded");
    EXPECT_EQ(scenario.events[1].time, 1 * S);
  }
  // The sv suffix keeps the zero bytes inside the literal; as a plain C string it would end at the
  // first one. The last two 16-bit units are a surrogate pair, so they must become one four-byte
  // UTF-8 character, not two separate ones.
  EXPECT_EQ(DecodeScenarioText("\xFF\xFE\xE9\0\x3D\xD8\x00\xDE"sv), "\xC3\xA9\xF0\x9F\x98\x80");
}

// Without an answer line the answer stays unset, which is not the same as No. The line may come
// before or after the commands and its word may be in any letter case.
TEST(ScenarioAnswer, IsTakenFromItsLine) {
  EXPECT_FALSE(Parse("load\n").answer);
  EXPECT_EQ(Parse("answer yes\nload\n").answer, BoxAnswer::Yes);
  EXPECT_EQ(Parse("load\nanswer NO\n").answer, BoxAnswer::No);
}

TEST(FormatTime, ShowsSecondsWithMilliseconds) {
  // Parts of a millisecond are cut off, not rounded: 999'999 ns is one nanosecond short of 1 ms
  // and still shows 0.000s. Minutes aren't split off, so a minute and a half shows as 90.000s.
  const std::vector<std::pair<std::int64_t, std::string>> rows = {{0, "0.000s"},
                                                                  {16 * Ms, "0.016s"},
                                                                  {12 * S + 500 * Ms, "12.500s"},
                                                                  {90 * S, "90.000s"},
                                                                  {999'999, "0.000s"}};
  for (const auto& [ns, text] : rows) EXPECT_EQ(FormatTime(ns), text) << ns;
}

}  // namespace
}  // namespace Orlendi::Play
