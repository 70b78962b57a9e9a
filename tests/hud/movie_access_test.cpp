// Finding the game's menus and reading and writing number variables of their
// movies, against the stand-in UI.
#include "hud/movie_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "host/addresses.h"
#include "host/host_module.h"
#include "standin/fixed_strings.h"
#include "standin/ui.h"

namespace {

// Tests the four calls that reach into the game's UI: finding a menu by name, asking whether it is
// open, and reading or writing a number in its movie. A number access goes from the menu name
// through the game's menu list to the menu object, then to its movie, and there to the variable at
// a path; a caller that already has the object can skip the list. Any managed value that a read
// hands out must be given back once. Tests start `value` at 7.0, which no variable holds, so a
// failed read that still stored something would show.
constexpr const char* Alpha = "root1.TopCenterGroup_mc.alpha";

// Every operation must leave no fixed string alive and no reference held.
class MovieAccess : public ::testing::Test {
 protected:
  // Runs after every test here, so the failure paths are checked for leaks as well. Bad releases
  // are counted apart, because releasing something twice does not show up as something still held.
  void TearDown() override {
    EXPECT_EQ(Standin::LiveFixedStrings(), 0);
    EXPECT_EQ(Standin::BadFixedStringReleases(), 0);
    EXPECT_EQ(Standin::OutstandingManagedReferences(), 0);
    EXPECT_EQ(Standin::BadManagedReleases(), 0);
  }

  // Puts other menus ahead of the one a test looks for, which moves it to a later position in the
  // list.
  void AddFillers(int count) {
    for (int i = 0; i < count; ++i) ui.addMenu("FillerMenu" + std::to_string(i));
  }

  Standin::Ui& ui = Standin::InstallUi();
};

// --- FindMenuByName ---

TEST_F(MovieAccess, FindsMenuRegardlessOfLetterCase) {
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  // The hex escape ends at "M", which is no hex digit, so the name holds the single byte 0xC9
  // there.
  Standin::Menu& cafe = ui.addMenu("Caf\xC9Menu");
  struct Row {
    const char* request;
    void* expected;
  };
  // "HUDMen" and "HUDMenuX" guard against a match on a prefix, in either direction. The last two
  // rows differ in one byte above 0x7F.
  const Row rows[] = {
      {"hudmenu", hud.object()},
      {"HUDMENU", hud.object()},
      {"HUDMenu", hud.object()},
      {"hUdMeNu", hud.object()},
      {"HUDMen", nullptr},
      {"HUDMenuX", nullptr},
      {"SitWaitMenu", nullptr},
      // Bytes above 0x7F are not letters to tolower: they must match as they are.
      {"caf\xC9menu", cafe.object()},
      {"caf\xE9menu", nullptr},
  };
  for (const Row& row : rows) EXPECT_EQ(Orlendi::FindMenuByName(row.request), row.expected) << row.request;
}

TEST_F(MovieAccess, ScansOnlyTheFirstSixtyEntries) {
  struct Row {
    int position;  // 1-based place of "HUDMenu" in the game's list
    bool found;
  };
  // The positions lie on both sides of the limit: 60 is the last one found and 61 the first one
  // missed.
  const Row rows[] = {{1, true}, {59, true}, {60, true}, {61, false}, {62, false}};
  // One list holds every row's menu: fillers with a target name at each position.
  for (int position = 1; position <= 62; ++position) ui.addMenu("Menu" + std::to_string(position));
  for (const Row& row : rows) {
    const std::string name = "Menu" + std::to_string(row.position);
    void* found = Orlendi::FindMenuByName(name.c_str());
    EXPECT_EQ(found != nullptr, row.found) << name;
    if (row.found) {
      // Compares the object as well, since a scan that is off by one would also return something
      // that is not null.
      EXPECT_EQ(found, ui.findMenu(name)->object());
    }
  }
  // Entries past the sixtieth are never even asked for their names.
  EXPECT_EQ(ui.findMenu("Menu61")->nameQueries(), 0);
  // A null result alone could also come from a scan that reads these names and then drops them.
  EXPECT_EQ(ui.findMenu("Menu62")->nameQueries(), 0);
}

TEST_F(MovieAccess, ScanStopsAtTheListedCount) {
  AddFillers(2);
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  // "HUDMenu" is third in the list but the count says two, so the scan must end before it and
  // never ask for its name.
  ui.setListedCount(2);
  EXPECT_EQ(Orlendi::FindMenuByName("HUDMenu"), nullptr);
  EXPECT_EQ(hud.nameQueries(), 0);
}

TEST_F(MovieAccess, SkipsNullEntriesAndNamelessMenus) {
  ui.addNullEntry();
  Standin::Menu& nameless = ui.addUnnamedMenu();
  ui.addNullEntry();
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  EXPECT_EQ(Orlendi::FindMenuByName("hudmenu"), hud.object());
  // Asked once and without an answer, after which the scan goes on to the entries behind it.
  EXPECT_EQ(nameless.nameQueries(), 1);
}

TEST_F(MovieAccess, FirstMatchingEntryWins) {
  Standin::Menu& first = ui.addMenu("hudmenu");
  ui.addMenu("HUDMenu");
  // The request matches the second entry letter for letter, yet the first one wins: an exact match
  // has no priority over one that differs in case.
  EXPECT_EQ(Orlendi::FindMenuByName("HUDMenu"), first.object());
}

TEST_F(MovieAccess, NameLongerThanAnyGameNameIsNotFound) {
  const std::string longName(300, 'a');
  ui.addMenu(longName);
  ui.addMenu("HUDMenu");
  // A menu with exactly this name is in the list, so the null comes from the length of the request
  // and not from a missing entry.
  EXPECT_EQ(Orlendi::FindMenuByName(longName.c_str()), nullptr);
  // A long name in the game's list does not disturb the scan.
  EXPECT_NE(Orlendi::FindMenuByName("HUDMenu"), nullptr);
}

// --- IsMenuOpenByName ---

TEST_F(MovieAccess, AsksTheGameWithAFixedStringOfTheName) {
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  ui.setOpen("PauseMenu", true);  // open without a menu object in the list
  struct Row {
    const char* name;
    bool open;
  };
  // "HUDMenu" is listed but closed, "PauseMenu" is open but not listed, and "InventoryMenu" is
  // neither. The answer therefore has to come from the game and not from the menu list.
  const Row rows[] = {{"HUDMenu", false}, {"PauseMenu", true}, {"InventoryMenu", false}};
  for (const Row& row : rows) EXPECT_EQ(Orlendi::IsMenuOpenByName(row.name), row.open) << row.name;
  hud.setOpen(true);
  EXPECT_TRUE(Orlendi::IsMenuOpenByName("HUDMenu"));

  // "HUDMenu" appears twice because every question builds a fixed string of its own and releases
  // it again: four questions, four strings, four releases.
  const std::vector<std::string> asked = {"HUDMenu", "PauseMenu", "InventoryMenu", "HUDMenu"};
  EXPECT_EQ(ui.openQueries(), asked);
  EXPECT_EQ(Standin::CreatedFixedStrings(), asked);
  EXPECT_EQ(Standin::ReleasedFixedStrings(), 4);
}

TEST_F(MovieAccess, EmptyNameNeverReachesTheGame) {
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  hud.setOpen(true);
  // The cast gives both list elements the type const char*; a bare nullptr would leave the loop
  // without a single element type.
  for (const char* name : {"", static_cast<const char*>(nullptr)}) {
    EXPECT_FALSE(Orlendi::IsMenuOpenByName(name));
    EXPECT_EQ(Orlendi::FindMenuByName(name), nullptr);
  }
  EXPECT_TRUE(Standin::CreatedFixedStrings().empty());
  EXPECT_EQ(ui.openQueryCount(), 0);
  // The menu is open and listed, so only a check of the name before any scan keeps this at zero.
  EXPECT_EQ(hud.nameQueries(), 0);
}

TEST_F(MovieAccess, WithoutTheUiObjectMenusAreClosedAndMissing) {
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  hud.setOpen(true);
  hud.movie().setNumber(Alpha, 0.5);
  ui.setPresent(false);
  float value = 7.0f;
  EXPECT_FALSE(Orlendi::IsMenuOpenByName("HUDMenu"));
  EXPECT_EQ(Orlendi::FindMenuByName("HUDMenu"), nullptr);
  EXPECT_FALSE(Orlendi::GetMovieNumber("HUDMenu", Alpha, &value));
  EXPECT_EQ(value, 7.0f);
  EXPECT_TRUE(Standin::CreatedFixedStrings().empty());
  EXPECT_EQ(ui.openQueryCount(), 0);
  EXPECT_EQ(hud.movie().readCount(), 0);
}

// --- GetMovieNumber, and the write over what it read, over every kind of variable ---

struct VariableCase {
  const char* name;
  // Runs inside the test, because the movie it fills does not exist yet when the table is built.
  std::function<void(Standin::Movie&)> setup;
  bool isNumber;
  float readsAs;  // when a number
  // True when a read hands out a reference that has to be released, whether or not the value is a
  // number.
  bool managed;
};

void PrintTo(const VariableCase& row, std::ostream* out) { *out << row.name; }

// Inherits the teardown of MovieAccess, so each kind of variable is checked for leaks too.
class MovieVariables : public MovieAccess, public ::testing::WithParamInterface<VariableCase> {};

// Movies store doubles and the plugin reads floats, so "Third" expects the narrowed value. For the
// two raw types, 0x25 & 0x8F is 0x05 while 0x85 & 0x8F stays 0x85. "ManagedText" is the row that
// fails as a number and still needs its release.
const VariableCase VariableCases[] = {
    {"Half", [](Standin::Movie& m) { m.setNumber(Alpha, 0.5); }, true, 0.5f, false},
    {"One", [](Standin::Movie& m) { m.setNumber(Alpha, 1.0); }, true, 1.0f, false},
    {"Third", [](Standin::Movie& m) { m.setNumber(Alpha, 1.0 / 3.0); }, true, static_cast<float>(1.0 / 3.0),
     false},
    {"ManagedNumber", [](Standin::Movie& m) { m.setManagedNumber(Alpha, 0.25); }, true, 0.25f, true},
    // Only the bits under 0x8F decide: 0x25 is a number, 0x85 is not.
    {"NumberWithBit20", [](Standin::Movie& m) { m.setRaw(Alpha, 0x25, 0.75); }, true, 0.75f, false},
    {"NumberWithBit80", [](Standin::Movie& m) { m.setRaw(Alpha, 0x85, 0.75); }, false, 0.0f, false},
    {"Integer", [](Standin::Movie& m) { m.setRaw(Alpha, 3, 1.0); }, false, 0.0f, false},
    {"Boolean", [](Standin::Movie& m) { m.setBoolean(Alpha, true); }, false, 0.0f, false},
    {"Text", [](Standin::Movie& m) { m.setText(Alpha, "1.0"); }, false, 0.0f, false},
    {"ManagedText", [](Standin::Movie& m) { m.setManagedText(Alpha, "1.0"); }, false, 0.0f, true},
    {"Undefined", [](Standin::Movie& m) { m.setUndefined(Alpha); }, false, 0.0f, false},
};

TEST_P(MovieVariables, ReadGivesOnlyNumbers) {
  const VariableCase& row = GetParam();
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  row.setup(hud.movie());
  float value = 7.0f;
  EXPECT_EQ(Orlendi::GetMovieNumber("HUDMenu", Alpha, &value), row.isNumber);
  EXPECT_EQ(value, row.isNumber ? row.readsAs : 7.0f);
  // Holds for failed reads as well: managed text is rejected but its reference is given back.
  EXPECT_EQ(hud.movie().releases(), row.managed ? 1 : 0);
  EXPECT_TRUE(hud.movie().writes().empty());
}

// As the motion stage writes: over a variable just read as a number, and no other.
TEST_P(MovieVariables, WriteReplacesOnlyNumbers) {
  const VariableCase& row = GetParam();
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  row.setup(hud.movie());
  const auto typeBefore = hud.movie().type(Alpha);
  float current = 7.0f;
  const bool read = Orlendi::GetMovieNumber(nullptr, Alpha, &current, hud.object());
  EXPECT_EQ(read, row.isNumber);
  if (read) {
    EXPECT_TRUE(Orlendi::OverwriteMovieNumber(Alpha, 0.0f, hud.object()));
  }
  const auto writes = hud.movie().writes();
  if (row.isNumber) {
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].path, Alpha);
    EXPECT_EQ(writes[0].type, Standin::UiValueType::Number);  // a plain number, never managed
    EXPECT_EQ(writes[0].number, 0.0);
    EXPECT_EQ(writes[0].setMode, 1u);
    // The value read was given back before the write: its interface pointer
    // is cleared in the record the game gets, not left dangling there.
    EXPECT_EQ(writes[0].objectInterface, nullptr);
    EXPECT_EQ(hud.movie().number(Alpha), 0.0);
  } else {
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(hud.movie().type(Alpha), typeBefore);
  }
  EXPECT_EQ(hud.movie().reads().size(), 1u);
  EXPECT_EQ(hud.movie().releases(), row.managed ? 1 : 0);
}

TEST_P(MovieVariables, ReadFilledButRefusedIsReleasedAndFails) {
  const VariableCase& row = GetParam();
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  row.setup(hud.movie());
  hud.movie().failReadsAfterFilling(true);
  float value = 7.0f;
  EXPECT_FALSE(Orlendi::GetMovieNumber("HUDMenu", Alpha, &value));
  EXPECT_EQ(value, 7.0f);
  EXPECT_TRUE(hud.movie().writes().empty());
  EXPECT_EQ(hud.movie().releases(), row.managed ? 1 : 0);
}

// Eleven kinds through three tests give 33 cases. The row names become part of the test names, so
// they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Kinds, MovieVariables, ::testing::ValuesIn(VariableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MovieAccess, MissingPathIsNeitherReadNorCreated) {
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  hud.movie().setNumber(Alpha, 1.0);
  const char* missing = "root1.NoSuchGroup_mc.alpha";
  float value = 7.0f;
  EXPECT_FALSE(Orlendi::GetMovieNumber("HUDMenu", missing, &value));
  EXPECT_EQ(value, 7.0f);
  EXPECT_FALSE(hud.movie().has(missing));
  EXPECT_TRUE(hud.movie().writes().empty());
}

TEST_F(MovieAccess, WrittenNumberReadsBack) {
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  hud.movie().setNumber(Alpha, 0.0);
  EXPECT_TRUE(Orlendi::OverwriteMovieNumber(Alpha, 1.0f, hud.object()));
  float value = 7.0f;
  EXPECT_TRUE(Orlendi::GetMovieNumber("HUDMenu", Alpha, &value));
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(hud.movie().reads(), (std::vector<std::string>{Alpha}));
}

TEST_F(MovieAccess, GivenMenuObjectIsUsedWithoutLookingAtTheName) {
  ui.addMenu("FillerMenu");
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  hud.movie().setNumber(Alpha, 0.5);
  float value = 7.0f;
  EXPECT_TRUE(Orlendi::GetMovieNumber("NoSuchMenu", Alpha, &value, hud.object()));
  EXPECT_TRUE(Orlendi::OverwriteMovieNumber(Alpha, 0.0f, hud.object()));
  EXPECT_EQ(value, 0.5f);
  EXPECT_EQ(hud.nameQueries(), 0);
  EXPECT_EQ(hud.movie().number(Alpha), 0.0);
}

TEST_F(MovieAccess, UnknownMenuFailsWithoutReading) {
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  hud.movie().setNumber(Alpha, 0.5);
  float value = 7.0f;
  EXPECT_FALSE(Orlendi::GetMovieNumber("InventoryMenu", Alpha, &value));
  EXPECT_FALSE(Orlendi::GetMovieNumber(nullptr, Alpha, &value));
  EXPECT_EQ(value, 7.0f);
  EXPECT_EQ(hud.movie().readCount(), 0);
}

TEST_F(MovieAccess, BadArgumentsDoNotTouchTheGame) {
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  hud.movie().setNumber(Alpha, 0.5);
  float value = 7.0f;
  EXPECT_FALSE(Orlendi::GetMovieNumber("HUDMenu", Alpha, nullptr));
  EXPECT_FALSE(Orlendi::GetMovieNumber("HUDMenu", "", &value));
  EXPECT_FALSE(Orlendi::GetMovieNumber("HUDMenu", nullptr, &value));
  EXPECT_FALSE(Orlendi::OverwriteMovieNumber("", 0.0f, hud.object()));
  EXPECT_FALSE(Orlendi::OverwriteMovieNumber(nullptr, 0.0f, hud.object()));
  EXPECT_FALSE(Orlendi::OverwriteMovieNumber(Alpha, 0.0f, nullptr));
  EXPECT_TRUE(hud.movie().writes().empty());
  EXPECT_EQ(value, 7.0f);
  EXPECT_EQ(hud.nameQueries(), 0);
  EXPECT_EQ(hud.movie().readCount(), 0);
}

TEST_F(MovieAccess, MenuWithoutMovieFails) {
  struct Row {
    const char* name;
    bool holderMissing;
    bool movieMissing;
  };
  const Row rows[] = {{"NoHolder", true, false}, {"NoMovie", false, true}};
  for (const Row& row : rows) {
    Standin::Menu& menu = ui.addMenu(row.name);
    menu.movie().setNumber(Alpha, 0.5);
    menu.setMovieHolderMissing(row.holderMissing);
    menu.setMovieMissing(row.movieMissing);
    float value = 7.0f;
    EXPECT_FALSE(Orlendi::GetMovieNumber(row.name, Alpha, &value)) << row.name;
    EXPECT_FALSE(Orlendi::OverwriteMovieNumber(Alpha, 0.0f, menu.object())) << row.name;
    EXPECT_EQ(value, 7.0f);
    EXPECT_EQ(menu.movie().readCount(), 0) << row.name;
  }
}

// The managed value read is given back once; the refused write after it reports failure.
TEST_F(MovieAccess, RefusedWriteReportsFailureAndReleasesOnce) {
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  hud.movie().setManagedNumber(Alpha, 1.0);
  hud.movie().refuseWrites(true);
  float value = 7.0f;
  EXPECT_TRUE(Orlendi::GetMovieNumber(nullptr, Alpha, &value, hud.object()));
  EXPECT_FALSE(Orlendi::OverwriteMovieNumber(Alpha, 0.0f, hud.object()));
  EXPECT_EQ(hud.movie().writes().size(), 1u);
  EXPECT_EQ(hud.movie().number(Alpha), 1.0);
  EXPECT_EQ(hud.movie().releases(), 1);
}

// Fills the stack below the caller's frame with a non-zero pattern, so the
// frames of the caller's next call start out on junk instead of zeros.
[[gnu::noinline]] void PaintStackBelowCaller() {
  // Volatile, so that the compiler cannot drop stores to an array that nobody reads.
  volatile unsigned char area[16 * 1024];
  for (std::size_t index = 0; index < sizeof(area); ++index) area[index] = 0xA5;
}

// The game's GetVariable assigns a whole 32-byte record; the stand-in checks
// that each record it gets is cleared up to its last word, which a shorter
// record would leave on the painted stack.
TEST_F(MovieAccess, RecordsHandedToTheGameAreWholeAndCleared) {
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  struct Row {
    const char* name;
    bool managed;
  };
  const Row rows[] = {{"Plain", false}, {"Managed", true}};
  for (const Row& row : rows) {
    if (row.managed) {
      hud.movie().setManagedNumber(Alpha, 0.5);
    } else {
      hud.movie().setNumber(Alpha, 0.5);
    }
    float value = 7.0f;
    PaintStackBelowCaller();
    const bool read = Orlendi::GetMovieNumber(nullptr, Alpha, &value, hud.object());
    PaintStackBelowCaller();
    const bool written = Orlendi::OverwriteMovieNumber(Alpha, 0.25f, hud.object());
    EXPECT_TRUE(read) << row.name;
    EXPECT_EQ(value, 0.5f) << row.name;
    EXPECT_TRUE(written) << row.name;
    EXPECT_EQ(hud.movie().number(Alpha), 0.25) << row.name;
  }
}

TEST_F(MovieAccess, NotANumberReadsAsNotANumber) {
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  hud.movie().setNumber(Alpha, std::nan(""));
  float value = 7.0f;
  EXPECT_TRUE(Orlendi::GetMovieNumber("HUDMenu", Alpha, &value));
  // NaN is not equal to itself, so isnan has to take the place of an equality check.
  EXPECT_TRUE(std::isnan(value));
}

// The stand-in's release accounting, which the checks above rely on.
TEST(StandinUi, CountsADoubleReleaseAsBad) {
  // A plain TEST without the fixture, whose teardown would fail on the bad release that is made
  // here on purpose.
  Standin::Ui& ui = Standin::InstallUi();
  Standin::Menu& hud = ui.addMenu("HUDMenu");
  hud.movie().setManagedNumber(Alpha, 1.0);
  using GetFn = std::uint64_t (*)(void*, Standin::UiValueRecord*, const char*);
  using ReleaseFn = void (*)(void*, Standin::UiValueRecord*, std::uint64_t);
  void* movie = hud.movie().object();
  // The first word of the movie object points to its table of functions, and the read is called
  // through entry 50 of that table.
  auto get = reinterpret_cast<GetFn>((*static_cast<void***>(movie))[50]);
  auto release = Orlendi::HostFunction<ReleaseFn>(Orlendi::HostOffset::ReleaseManagedValue);
  Standin::UiValueRecord value{};
  // Only the low byte carries the yes-or-no result, so the rest of the returned word is masked
  // off.
  ASSERT_EQ(get(movie, &value, Alpha) & 0xFF, 1u);
  EXPECT_EQ(Standin::OutstandingManagedReferences(), 1);
  release(value.objectInterface, &value, value.payload);
  // The same reference once more: it counts as bad and not as a second release, and the
  // outstanding count stays at 0 instead of going below it.
  release(value.objectInterface, &value, value.payload);
  EXPECT_EQ(Standin::ManagedReleases(), 1);
  EXPECT_EQ(Standin::BadManagedReleases(), 1);
  EXPECT_EQ(Standin::OutstandingManagedReferences(), 0);
}

}  // namespace
