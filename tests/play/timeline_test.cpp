/*
 * Checks two stages of a play: how scenario lines become a GameState, and how a Timeline of
 * alphas, events, boxes and sounds becomes text or an SVG chart. The state tests send lines
 * through ParseScenario and ApplyAction, then read the result by value, as a described sentence,
 * or after MoveNumbers has run to a chosen time. The timeline tests skip the scenario: they call
 * the Record functions directly, in time order for a lane, because a new alpha is compared with
 * the one the lane already has. Rendering comes last and is checked mostly by searching for exact
 * pieces of output, so a change of wording or spacing there shows up here. The tests share helpers
 * but no state.
 */
#include "timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game_state.h"
#include "scenario.h"

namespace Orlendi::Play {
namespace {

// Scenario and timeline times are in nanoseconds, so 10 * S is ten seconds.
constexpr std::int64_t S = NsPerSecond;

// Gives the state left by all the lines, applied in the order the parser returns them. MoveNumbers
// is not called, so this suits lines that set a value outright; ValueAt is the helper for numbers
// that move with time.
GameState After(const std::string& lines) {
  ParseResult parsed = ParseScenario(lines, "state.scenario");
  // The message is built only when the expectation fails, so the error is dereferenced only when
  // there is one. The failure does not stop the helper: the events that were parsed are still
  // applied.
  EXPECT_FALSE(parsed.error) << parsed.error->Message();
  GameState state = InitialGameState();
  for (const ScenarioEvent& event : parsed.scenario.events) ApplyAction(state, event.action, event.time);
  return state;
}

// Each value of the game as its lines leave it: a flag 1 or 0, a number as
// the game's float holds it, a value the game gives none of as that none.
TEST(GameState, LinesSetTheGamesValues) {
  using V = GameValue;
  // An empty scenario reads the starting state, here in the world with health at 100. The vehicle
  // boost rows put "none" before "vehicle on" to show that entering the vehicle does not bring a
  // number back.
  const struct Row {
    const char* lines;
    V value;
    float given;
  } rows[] = {
      {"", V::InWorld, 1},
      {"", V::Health, 100},
      {"combat on", V::InCombat, 1},
      {"combat on\ncombat off", V::InCombat, 0},
      {"weapon drawn", V::WeaponDrawn, 1},
      {"weapon drawn\nweapon sheathed", V::WeaponDrawn, 0},
      {"oxygen 12.5", V::Oxygen, 12.5f},
      {"world off", V::InWorld, 0},
      {"vehicle on\nvehicle boost 20", V::VehicleBoost, 20},
      {"vehicle boost none\nvehicle on", V::VehicleBoost, NoVehicleBoost},
      {"vehicle boost none\nvehicle on", V::InLandVehicle, 1},
      {"gunstate -2.5", V::GunState, -2.5f},
      {"hudwatch on", V::HudWatch, 1},
      {"damage on\nhostiles on", V::DamagingEffect, 1},
      {"damage on\nhostiles on", V::HostilesNear, 1},
      {"activate on", V::ActivateMode, 1},
      {"boostpack 0", V::BoostPack, 0},
  };
  for (const Row& row : rows) {
    // Given is compared exactly, with no tolerance: 12.5, 20 and -2.5 have exact float forms. A
    // new row with a value such as 0.1 must be written as a float literal to compare equal.
    EXPECT_EQ(After(row.lines).Given(row.value), row.given) << row.lines << ": " << InfoOf(row.value).word;
  }
}

// The words come in DescribeState's own order, not the order of the lines: "weapon drawn" then
// "sneaking on" reads "sneaking, weapon drawn". What is back at its starting value is left out, so
// combat on and off again is "quiet". HUDMenu is open from the start, so it is its closing that
// gets named.
TEST(GameState, DescribesWhatDiffersFromAQuietMoment) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"", "quiet"},
      {"combat on\ncombat off", "quiet"},
      {"combat on\nhealth 30", "combat, health 30%"},
      {"weapon drawn\nsneaking on\noxygen 12.5", "sneaking, weapon drawn, oxygen 12.5%"},
      {"world off", "not in the world"},
      {"vehicle on\nvehicle boost 20", "in a land vehicle, vehicle boost 20%"},
      {"vehicle boost none\nvehicle on", "in a land vehicle, vehicle boost none"},
      {"gunstate -2.5", "gun state -2.5"},
      {"menu open InventoryMenu\nmenu open PauseMenu\nmenu close InventoryMenu", "PauseMenu open"},
      {"menu close HUDMenu", "HUDMenu closed"},
      {"key down 0x2D\nkey down 0x01\nkey up 0x2D", "key 0x01 down"},
      {"form oxygen missing\nform activation missing\nform oxygen present", "form activation missing"},
      {"condition RightMeters on\ncondition TopCenterGroup on\ncondition TopCenterGroup off",
       "condition RightMeters holds"},
      {"hostiles on\njumping on\noverencumbered on\ndamage on\nhudwatch on\nactivate on\nboostpack 0",
       "boostpack 0%, over-encumbered, jumping, hostiles near, damaging effect, HUD watch shows an effect, "
       "activate mode"},
      {"hud blocked on\nhud suspended on\nhud ready off", "HUD blocked, HUD suspended, HUD not ready"},
      {"hud blocked on\nhud blocked off\nmenu flash PauseMenu", "quiet"},
  };
  for (const auto& [lines, description] : rows) EXPECT_EQ(DescribeState(After(lines)), description) << lines;
}

// Reads the fields themselves, so that a wrong description can be told from a wrong state. The
// second scenario sets and takes back one of each pair: oxygen's form is present again while
// activation's stays missing, and RightMeters' condition holds while TopCenterGroup's no longer
// does.
TEST(GameState, TheGamesOwnFlagsAndTheRest) {
  const GameState flags = After("hud blocked on\nhud suspended on\nhud ready off");
  EXPECT_TRUE(flags.hudBlocked);
  EXPECT_TRUE(flags.hudSuspended);
  EXPECT_FALSE(flags.hudReady);
  const GameState rest = After(
      "menu close HUDMenu\nform oxygen missing\nform activation missing\nform oxygen present\n"
      "condition RightMeters on\ncondition TopCenterGroup on\ncondition TopCenterGroup off\n"
      "hud blocked on\nhud blocked off\nmenu flash PauseMenu");
  EXPECT_FALSE(rest.MenuOpen("HUDMenu"));
  EXPECT_FALSE(rest.MenuOpen("PauseMenu")) << "a flash is no menu left open";
  EXPECT_FALSE(rest.hudBlocked);
  EXPECT_FALSE(rest.objectMissing[static_cast<int>(GameObject::Oxygen)]);
  EXPECT_TRUE(rest.objectMissing[static_cast<int>(GameObject::Activation)]);
  EXPECT_TRUE(rest.conditionHolds[static_cast<std::size_t>(HudElement::RightMeters)]);
  EXPECT_FALSE(rest.conditionHolds[static_cast<std::size_t>(HudElement::TopCenterGroup)]);
}

// A second "open" or "down" adds no second entry, so one later close or release is enough to
// remove it. HUDMenu heads the list because the starting state has it open. The key is hexadecimal
// even without its prefix: 2D is 0x2D, not a decimal number.
TEST(GameState, MenusAndKeysAreListedOnce) {
  const GameState state = After("menu open PauseMenu\nmenu open PauseMenu\nkey down 2D\nkey down 2D\n");
  EXPECT_EQ(state.openMenus, (std::vector<std::string>{"HUDMenu", "PauseMenu"}));
  EXPECT_EQ(state.keysDown, std::vector<int>{0x2D});
}

// Two readings of one number: Given says there is no boost, while Value still holds the 40 set
// before. A later number ends the "none", so Given answers 5 again.
TEST(GameState, VehicleBoostNoneKeepsTheLastNumber) {
  const GameState state = After("vehicle boost 40\nvehicle boost none\n");
  EXPECT_EQ(state.Given(GameValue::VehicleBoost), NoVehicleBoost);
  EXPECT_EQ(state.Value(GameValue::VehicleBoost), 40.0f);
  EXPECT_EQ(After("vehicle boost none\nvehicle boost 5\n").Given(GameValue::VehicleBoost), 5.0f);
}

// The numbers the game moves, where they stand at each of `times` (ns).
std::vector<float> ValueAt(const std::string& lines, GameValue value,
                           const std::vector<std::int64_t>& times) {
  // Lines with no "at" take effect at time 0, which is why a row can ask for the value at 0 and
  // get the move's starting number.
  ParseResult parsed = ParseScenario(lines, "moves.scenario");
  EXPECT_FALSE(parsed.error) << parsed.error->Message();
  GameState state = InitialGameState();
  std::vector<float> values;
  // Kept across the times so that no event is applied twice. The state only goes forward, so
  // `times` must be in ascending order.
  std::size_t next = 0;
  for (const std::int64_t time : times) {
    // An event at exactly the time asked for is applied before the value is read. It gets its own
    // time, not the time asked for, so a move starts where its line stands: with "at 2s oxygen to
    // 0 over 10s" read at 7 s, five of the ten seconds have passed and 50 has become 25.
    for (; next < parsed.scenario.events.size() && parsed.scenario.events[next].time <= time; ++next)
      ApplyAction(state, parsed.scenario.events[next].action, parsed.scenario.events[next].time);
    // Comes after the events, so that a move started by one of them is carried on to the time
    // being read.
    MoveNumbers(state, time);
    values.push_back(state.Value(value));
  }
  return values;
}

// Some rows read the value only after a second line has cut a move short, so ApplyAction must
// itself settle the number at that line's time. Health from 30 to 100 over 20 s gains 3.5 a second
// and stands at 65 at 10 s; then -1 a second for 5 s gives 60. A boost of 30 to 100 over 7 s, set
// to none at 1 s, keeps 40.
TEST(GameState, NumbersTheGameMovesAreWhereTheirLineTakesThem) {
  struct Row {
    const char* lines;
    GameValue value;
    std::vector<std::int64_t> times;
    std::vector<float> values;
  };
  const Row rows[] = {
      // From 30 to 100 in 20 s: halfway at 10 s, there at 20 s, and it stays.
      {"health 30 to 100 over 20s", GameValue::Health, {0, 10 * S, 20 * S, 30 * S}, {30, 65, 100, 100}},
      // From where it stands.
      {"oxygen 50\nat 2s oxygen to 0 over 10s", GameValue::Oxygen, {2 * S, 7 * S, 12 * S}, {50, 25, 0}},
      // A rate runs to the end of the scale and stops there.
      {"health 60 +0.25/s", GameValue::Health, {4 * S, 160 * S, 200 * S}, {61, 100, 100}},
      {"boostpack -2/s", GameValue::BoostPack, {10 * S, 50 * S, 60 * S}, {80, 0, 0}},
      // A later line of the same number ends its move; another number's does not.
      {"health 30 to 100 over 20s\nat 10s health 40", GameValue::Health, {15 * S}, {40}},
      {"health 30 to 100 over 20s\nat 10s oxygen 40", GameValue::Health, {15 * S}, {82.5f}},
      {"health 30 to 100 over 20s\nat 10s health -1/s", GameValue::Health, {15 * S}, {60}},
      {"vehicle boost 30 to 100 over 7s", GameValue::VehicleBoost, {0, 7 * S}, {30, 100}},
      {"vehicle boost 30 to 100 over 7s\nat 1s vehicle boost none", GameValue::VehicleBoost, {7 * S}, {40}},
      // Any number of the game moves the same way, a number that is no percentage beyond 100.
      {"gunstate 0 to 4 over 2s", GameValue::GunState, {1 * S, 2 * S}, {2, 4}},
      {"gunstate 99 +2/s", GameValue::GunState, {1 * S}, {101}},
  };
  for (const Row& row : rows) {
    const std::vector<float> values = ValueAt(row.lines, row.value, row.times);
    // Fatal, since the loop below indexes both vectors by the same position.
    ASSERT_EQ(values.size(), row.values.size());
    // Compared with a tolerance because a moved number is the result of float arithmetic, unlike
    // the values set outright above.
    for (std::size_t at = 0; at < values.size(); ++at)
      EXPECT_NEAR(values[at], row.values[at], 1e-4f) << row.lines << " at " << row.times[at];
  }
}

// One alpha for each element, the same for all; a test then changes single entries before
// recording them.
std::array<float, ElementCount> AllAlphas(float alpha) {
  std::array<float, ElementCount> alphas;
  alphas.fill(alpha);
  return alphas;
}

TEST(Timeline, RecordsOnlyChangesWithTheirState) {
  Timeline timeline;
  // Lanes start at alpha 1, so recording 1 everywhere leaves them without changes.
  RecordAlphas(timeline, 1 * S, AllAlphas(1.0f), "quiet");  // as at the start: nothing
  for (const ElementLane& lane : timeline.lanes) EXPECT_TRUE(lane.changes.empty());

  std::array<float, ElementCount> alphas = AllAlphas(0.0f);
  alphas[2] = 1.0f;
  RecordAlphas(timeline, 10 * S, alphas, "quiet");
  // Same alphas, other state text: a new state alone adds no change. Element 2 was still at its
  // starting 1 at 10 s, so its first and only change is the one at 12 s, with that moment's state.
  RecordAlphas(timeline, 11 * S, alphas, "still quiet");
  alphas[2] = 0.0f;
  RecordAlphas(timeline, 12 * S, alphas, "health 100%");

  EXPECT_EQ(timeline.lanes[0].changes.size(), 1u);
  EXPECT_EQ(timeline.lanes[0].changes[0].time, 10 * S);
  EXPECT_EQ(timeline.lanes[0].changes[0].alpha, 0.0f);
  EXPECT_EQ(timeline.lanes[0].changes[0].state, "quiet");
  ASSERT_EQ(timeline.lanes[2].changes.size(), 1u);
  EXPECT_EQ(timeline.lanes[2].changes[0].time, 12 * S);
  EXPECT_EQ(timeline.lanes[2].changes[0].state, "health 100%");
  EXPECT_EQ(CurrentAlpha(timeline, 2), 0.0f);
}

// NaN is unequal even to itself, so a plain comparison with the lane's last alpha would find a
// change at each look. Two looks at NaN must leave one change.
TEST(Timeline, ANaNAlphaIsRecordedOnceNotAtEveryLook) {
  Timeline timeline;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  RecordAlphas(timeline, 1 * S, AllAlphas(nan), "quiet");
  RecordAlphas(timeline, 2 * S, AllAlphas(nan), "quiet");
  EXPECT_EQ(timeline.lanes[0].changes.size(), 1u);
}

// "shown" and "hidden" are the element's own levels, whatever they are, with
// the level; a line that writes nothing says so.
TEST(Timeline, WordsNameTheElementsLevels) {
  // The levels are given as shown, then hidden. An alpha of 1 is "shown" only where the shown
  // level is 1; with levels 0.9 and 0.2 it is just "at 1".
  struct Row {
    float alpha;
    ElementLevels levels;
    bool known;
    const char* word;
  };
  const Row rows[] = {
      {1.0f, {1.0f, 0.0f}, true, "shown (1)"},
      {0.0f, {1.0f, 0.0f}, true, "hidden (0)"},
      {0.9f, {0.9f, 0.2f}, true, "shown (0.9)"},
      {0.2f, {0.9f, 0.2f}, true, "hidden (0.2)"},
      {1.0f, {0.9f, 0.2f}, true, "at 1"},
      {0.5f, {1.0f, 0.0f}, true, "at 0.5"},
      // Without the plugin's records its levels are not known.
      {1.0f, {1.0f, 0.0f}, false, "at 1"},
  };
  for (const Row& row : rows) EXPECT_EQ(LevelWord(row.alpha, row.levels, row.known), row.word) << row.alpha;
  // For these two kinds the word comes from the kind and not from the levels: 0.2 reads "stays
  // (0.2)" and 1 reads "lingers (1)", each with its alpha.
  AlphaChange still;
  still.kind = ChangeKind::Still;
  still.alpha = 0.2f;
  EXPECT_EQ(ChangeWord(still), "stays (0.2)");
  still.kind = ChangeKind::Linger;
  still.alpha = 1.0f;
  EXPECT_EQ(ChangeWord(still), "lingers (1)");
}

// Writes as the player sees them without the plugin's records, one element:
// how they group into fades and writes at once, with no fade's target known.
struct WriteRow {
  const char* name;
  std::vector<std::pair<std::int64_t, float>> writes;  // ms, value
  std::vector<std::string> rows;                       // the element's timeline rows after "at the start"
};

constexpr std::int64_t Ms = NsPerMs;

// Feeds the writes to lane 0 and cuts that lane's rows out of the rendered text. At least one
// write must differ from the starting 0: a lane with no change is rendered as "at the start, and
// never changed", which the search below does not match.
std::vector<std::string> RowsAfterWrites(const WriteRow& row) {
  Timeline timeline;
  timeline.lanes[0].initialAlpha = 0.0f;
  timeline.lanes[0].levelsKnown = false;
  for (const auto& [ms, value] : row.writes) {
    // A write that repeats the current alpha is neither a step nor a new row.
    if (CurrentAlpha(timeline, 0) == value) continue;
    // Joining comes first: when it succeeds the last change has taken in the write, and recording
    // a move as well would show the step twice.
    if (JoinFadeStep(timeline, 0, ms * Ms, value)) continue;
    // First value and target are the same and the duration is 0, because a lone write does not
    // tell where it is heading. It becomes a fade only if a later write joins it.
    RecordMove(timeline, 0, ms * Ms, value, value, 0, {}, {});
    timeline.lanes[0].changes.back().levelsKnown = false;
  }
  const std::string text = RenderTimelineText(timeline);
  std::vector<std::string> rows;
  // 13 is the length of the searched text with its line break, so `at` stands on the first row
  // after it. The first match is taken, which is why the writes go to lane 0, the first one
  // rendered.
  std::size_t at = text.find("at the start\n") + 13;
  // Rows are indented by eight spaces and element names by two, so the loop ends at the next
  // element's name.
  for (std::size_t end = text.find('\n', at); !text.compare(at, 4, "    ") && text.compare(at, 3, "  B");
       end = text.find('\n', at)) {
    rows.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return rows;
}

// Steps join while they go the same way, follow closely and are of a fitting size; a shorter last
// step still fits. From 0.92, reached in steps of 0.04, a write of 0.2 is a jump and gets its own
// row. So does 0.6 at 2000 ms: its step of 0.2 fits, but it comes 968 ms after the one before. A
// fade is said to start from the alpha before its first step, so writes of 0.2 up to 1 read "fade
// 0 to 1".
TEST(Timeline, WithoutTheRecordsWritesStillGroupIntoFades) {
  const std::vector<WriteRow> table = {
      {"a fade in, its steps one line",
       {{1000, 0.2f}, {1032, 0.4f}, {1064, 0.6f}, {1096, 0.8f}, {1128, 1.0f}},
       {"        1.000s  at 1  [fade 0 to 1, 1.000s to 1.128s]"}},
      {"a fade whose last step is shorter than the others",
       {{1000, 0.3f}, {1032, 0.6f}, {1064, 0.9f}, {1096, 1.0f}},
       {"        1.000s  at 1  [fade 0 to 1, 1.000s to 1.096s]"}},
      {"writes at once", {{1000, 1.0f}, {2000, 0.0f}}, {"        1.000s  at 1", "        2.000s  at 0"}},
      {"a reversal mid-fade: two fades",
       {{1000, 0.04f}, {1032, 0.1f}, {1064, 0.05f}, {1096, 0.0f}},
       {"        1.000s  at 0.1  [fade 0 to 0.1, 1.000s to 1.032s]",
        "        1.064s  at 0  [fade 0.1 to 0, 1.064s to 1.096s]"}},
      {"a hide at once during a fade out: a jump, no step",
       {{0, 1.0f}, {1000, 0.96f}, {1032, 0.92f}, {1048, 0.2f}},
       {"        0.000s  at 1", "        1.000s  at 0.92  [fade 1 to 0.92, 1.000s to 1.032s]",
        "        1.048s  at 0.2"}},
      {"steps after a long wait are no steps of the fade before",
       {{1000, 0.2f}, {1032, 0.4f}, {2000, 0.6f}},
       {"        1.000s  at 0.4  [fade 0 to 0.4, 1.000s to 1.032s]", "        2.000s  at 0.6"}},
  };
  for (const WriteRow& row : table) EXPECT_EQ(RowsAfterWrites(row), row.rows) << row.name;
}

// A linger is a row in the lane but no move: LastMove passes over it and still finds the change at
// 11 s, and the alpha after it stays 1.
TEST(Timeline, ALingerRowKeepsTheAlphaAndNamesItsCause) {
  Timeline timeline;
  RecordMove(timeline, 2, 11 * S, 1.0f, 1.0f, 0, "combat", "combat");
  RecordLinger(timeline, 2, 13 * S, "no rule", "lingers 1 s after combat ended");
  EXPECT_EQ(CurrentAlpha(timeline, 2), 1.0f);
  EXPECT_EQ(LastMove(timeline.lanes[2])->time, 11 * S);
  const std::string text = RenderTimelineText(timeline);
  EXPECT_NE(text.find("       13.000s  lingers (1)  no rule  (lingers 1 s after combat ended)\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(AlphaAt(timeline.lanes[2], 14 * S), 1.0f);
}

// Lane 0 ends with two changes, the other lanes with one, and there are two events, one box and
// one sound. The SVG tests count on these numbers, so an addition here changes what they expect.
Timeline SmallTimeline() {
  Timeline timeline;
  timeline.title = "fight.scenario";
  timeline.end = 20 * S;
  std::array<float, ElementCount> alphas = AllAlphas(0.0f);
  // The odd milliseconds put the changes slightly after the events at 10 s and 11 s, and show up
  // as 10.050s and 11.066s in the output.
  RecordAlphas(timeline, 10 * S + 50'000'000, alphas, "quiet");
  alphas[0] = 1.0f;
  RecordAlphas(timeline, 11 * S + 66'000'000, alphas, "combat & <friends>");
  timeline.events = {{0, 1, "game loaded"}, {11 * S, 2, "combat on"}};
  // The two flags are read by the text below as "asked whether to exit" and "answered no". The
  // blank lines in the message are there to show that the report keeps them.
  timeline.boxes = {{12 * S, "Orlendi v6.2",
                     "An error has occured\n\n\nError text: \n -> oops\n\n\nWould you like to exit?", true,
                     false}};
  timeline.sounds = {{15 * S, "UIMenuGeneralOK", "toggle key 0x24 held"}};
  return timeline;
}

// The pieces are searched for one by one, so their order in the report is not checked, only the
// order within a piece. A box's message has a bar before each line, the blank ones too, and "&"
// and "<" stay as they are, since this output is plain text.
TEST(TimelineText, ListsEachElementEventsBoxesAndSounds) {
  const std::string text = RenderTimelineText(SmallTimeline());
  for (const char* part : {
           "Orlendi play: fight.scenario, 0.000s to 20.000s\n",
           "  TopCenterGroup\n"
           "        0.000s  shown (1)    at the start\n"
           "       10.050s  hidden (0)   quiet\n"
           "       11.066s  shown (1)    combat & <friends>\n",
           "  ButtonBackground\n"
           "        0.000s  shown (1)    at the start\n"
           "       10.050s  hidden (0)   quiet\n",
           "        0.000s  line 1    game loaded\n",
           "       11.000s  line 2    combat on\n",
           "       12.000s  \"Orlendi v6.2\", asked whether to exit, answered no\n"
           "      | An error has occured\n"
           "      | \n"
           "      | \n"
           "      | Error text: \n"
           "      |  -> oops\n",
           "      | Would you like to exit?\n",
           "UI sounds\n       15.000s  UIMenuGeneralOK  (toggle key 0x24 held)\n",
       })
    EXPECT_NE(text.find(part), std::string::npos) << "missing:\n" << part << "\nin:\n" << text;
  EXPECT_EQ(text.find("ended the game"), std::string::npos);
}

// A timeline with nothing recorded still lists its headings, each with "none". An exit code of 0
// is still an end of the game and must be reported.
TEST(TimelineText, SaysWhenNothingHappenedAndWhenTheGameEnded) {
  Timeline timeline;
  timeline.title = "empty";
  timeline.gameEnded = GameEnd{3 * S, 0};
  timeline.notes.push_back("a hint");
  const std::string text = RenderTimelineText(timeline);
  EXPECT_NE(text.find("        0.000s  shown (1)    at the start, and never changed\n"), std::string::npos);
  EXPECT_NE(text.find("Scenario events\n  none\n"), std::string::npos);
  EXPECT_NE(text.find("Report boxes\n  none\n"), std::string::npos);
  EXPECT_NE(text.find("UI sounds\n  none\n"), std::string::npos);
  EXPECT_NE(text.find("The plugin ended the game at 3.000s (exit code 0); the play stopped there."),
            std::string::npos);
  EXPECT_NE(text.find("Note: a hint\n"), std::string::npos);
}

// The search goes on one character after the last match, so overlapping matches would count
// separately.
int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Each stretch between changes carries one title: three for lane 0, two for each of the others.
TEST(TimelineSvg, HasALaneSegmentPerStretchAndAMarkPerEvent) {
  const std::string svg = RenderTimelineSvg(SmallTimeline());
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  // TopCenterGroup: shown, hidden, shown; the others: shown, hidden.
  EXPECT_EQ(Count(svg, "<title>"), 3 + (ElementCount - 1) * 2);
  EXPECT_EQ(Count(svg, "<title>TopCenterGroup shown (1) from 11.066s</title>"), 1);
  // The ">" before the name and the closing tag after it pick out the lane's label; the stretches'
  // titles have more words after the name.
  for (const char* name : ElementNames) EXPECT_EQ(Count(svg, std::string(">") + name + "</text>"), 1) << name;
  // Two events, one box, one sound: four marks and four legend lines.
  EXPECT_EQ(Count(svg, "stroke-dasharray"), 4);
  // Marks are numbered by time across the kinds: the events are 1 and 2, the box at 12 s is 3 and
  // the sound at 15 s is 4.
  EXPECT_NE(svg.find("1  0.000s  game loaded (line 1)"), std::string::npos);
  EXPECT_NE(svg.find("3  12.000s  report box, answered no"), std::string::npos);
  EXPECT_NE(svg.find("4  15.000s  sound UIMenuGeneralOK"), std::string::npos);
}

TEST(TimelineSvg, EscapesTextAndIsTheSameEveryTime) {
  Timeline timeline = SmallTimeline();
  timeline.events.push_back({5 * S, 3, "menu <\"A&B\">"});
  // A control character (DEL too) is no XML character, and bytes that are no UTF-8 (a letter of an
  // ANSI file, a cut sequence) break a chart that says it is UTF-8: each would make it unreadable.
  timeline.events.push_back({6 * S, 4, "title\x01\x7F"});
  timeline.events.push_back({7 * S, 5, "Jos\xE9 \xC3 Jos\xC3\xA9 \xE6\x97 \xED\xA0\x80"});
  const std::string svg = RenderTimelineSvg(timeline);
  EXPECT_EQ(svg.find("<\"A&B\">"), std::string::npos);
  EXPECT_NE(svg.find("menu &lt;&quot;A&amp;B&quot;&gt;"), std::string::npos);
  EXPECT_EQ(svg.find('\x01'), std::string::npos);
  EXPECT_EQ(svg.find('\x7F'), std::string::npos);
  // One replacement character for each control character, so the two stay countable in the chart.
  EXPECT_NE(svg.find("title\uFFFD\uFFFD"), std::string::npos);
  // Replacement goes byte by byte: the lone E9 and the lone C3 give one each, the cut sequence E6
  // 97 gives two, and ED A0 80, an encoded surrogate that UTF-8 does not allow, gives three. C3 A9
  // is whole and stays a letter.
  EXPECT_NE(svg.find("Jos\uFFFD \uFFFD Jos\u00e9 \uFFFD\uFFFD \uFFFD\uFFFD\uFFFD (line 5)"),
            std::string::npos)
      << svg;
  EXPECT_EQ(svg, RenderTimelineSvg(timeline));
}

TEST(TimelineSvg, ByHandLooksDifferentAndNearbyNumbersDoNotOverprint) {
  Timeline timeline = SmallTimeline();
  RecordAlpha(timeline, 1, 14 * S, 1.0f, "no rule", "by hand (toggle key 0x24)");
  // Set on the change just recorded, so it must follow RecordAlpha directly. It alters both the
  // colour and the title of that stretch.
  timeline.lanes[1].changes.back().byHand = true;
  for (int i = 0; i < 6; ++i) timeline.events.push_back({12 * S + i * 10'000'000, 4, "combat on"});
  const std::string svg = RenderTimelineSvg(timeline);
  EXPECT_EQ(Count(svg, "fill=\"#d68910\""), 1);
  EXPECT_EQ(Count(svg, "<title>BottomLeftGroup shown (1) by hand from 14.000s</title>"), 1);
  // Seven numbers within 50 ms (the box's and six events'): each row up takes one.
  std::set<std::string> rows;
  // Collects the distinct heights of the text in size 10. From each font size it looks back for
  // the nearest y attribute, so y must be written before font-size in the element. The 4 skips the
  // space, the y, the equals sign and the opening quote.
  for (std::size_t at = svg.find("font-size=\"10\""); at != std::string::npos;
       at = svg.find("font-size=\"10\"", at + 1)) {
    const std::size_t y = svg.rfind(" y=\"", at);
    rows.insert(svg.substr(y, svg.find('"', y + 4) - y));
  }
  // Numbers that are close together are spread over four heights, not one height for each of the
  // seven.
  EXPECT_EQ(rows.size(), 4u);
}

TEST(TimelineSvg, FadesAreRampsAndARestingOpacityABand) {
  Timeline timeline;
  timeline.end = 10 * S;
  // The fade is meant to take 600 ms from 1 s, so the write of 0.2 at 1.6 s is its arrival. It is
  // drawn from 1, the lane's starting alpha, and not from the first written 0.5.
  RecordMove(timeline, 0, 1 * S, 0.5f, 0.2f, 600 * Ms, "no rule", "rules");
  // With these levels the resting 0.2 is named "hidden (0.2)". The band's height follows the alpha
  // itself, 0.2 of 22 px, and not its share of the shown level 0.9.
  timeline.lanes[0].changes.back().levels = {0.9f, 0.2f};
  ASSERT_TRUE(ContinueFade(timeline, 0, 1600 * Ms, 0.2f));
  RecordLinger(timeline, 1, 2 * S, "no rule", "lingers 1 s after combat ended");
  const std::string svg = RenderTimelineSvg(timeline);
  EXPECT_EQ(Count(svg, "<polygon "), 1);
  EXPECT_EQ(Count(svg, "<title>TopCenterGroup fades 1 to 0.2 from 1.000s to 1.600s</title></polygon>"), 1);
  // After the fade, a band a fifth of the lane high (22 px): 4.4 px.
  EXPECT_NE(
      svg.find("height=\"4.4\" fill=\"#2e8b57\"><title>TopCenterGroup hidden (0.2) from 1.600s</title>"),
      std::string::npos)
      << svg;
  EXPECT_EQ(Count(svg, "<title>BottomLeftGroup lingers from 2.000s</title>"), 1);
}

TEST(TimelineSvg, AVeryLongPlayKeepsAChartThatOpens) {
  Timeline timeline;
  timeline.end = 3600 * S;
  // The LL makes the product 64 bits wide; as an int it would overflow from i = 12, at
  // 2,160,000,000. The last event falls at 3599.82 s, just inside the play.
  for (int i = 0; i < 20000; ++i) timeline.events.push_back({i * 180'000'000LL, i + 1, "key 0x52 down"});
  const std::string svg = RenderTimelineSvg(timeline);
  const std::size_t at = svg.find("height=\"");
  ASSERT_NE(at, std::string::npos);
  // The first height in the text is taken as the chart's own; stod reads the number and stops at
  // the closing quote.
  EXPECT_LT(std::stod(svg.substr(at + 8)), 6000.0);
  // The legend lists 300 of the 20,000 events and sums up the rest in one line, which is what
  // keeps the height bounded.
  EXPECT_NE(svg.find("19700 more, from "), std::string::npos);
}

TEST(TimelineSvg, TicksStayReadableForShortAndLongPlays) {
  // A length of 0 is included because tick spacing derived from the length must still give at
  // least two ticks there, without dividing by zero or looping forever.
  for (std::int64_t end : {0LL, 500'000'000LL, 20 * S, 600 * S, 3600 * S}) {
    Timeline timeline;
    timeline.end = end;
    const int ticks = Count(RenderTimelineSvg(timeline), "text-anchor=\"middle\">");
    EXPECT_GE(ticks, 2) << end;
    EXPECT_LE(ticks, 14) << end;
  }
}

}  // namespace
}  // namespace Orlendi::Play
