// The built-in table of the game's menu names.
#include "config/menu_name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Orlendi::MenuNameTable;

TEST(MenuNameTable, AWalkCountsTheIndicesFrom1To63) {
  // The size and the walk work together: 63 entries whose indices rise by one from 1 leave no room
  // for a gap or a repeated index.
  ASSERT_EQ(MenuNameTable.size(), 63u);
  std::int32_t expected = 1;
  for (const auto& [name, index] : MenuNameTable) {
    EXPECT_EQ(index, expected) << name;
    ++expected;
  }
}

TEST(MenuNameTable, NamesAreOrderedByTheirBytes) {
  // Each pair stands next to each other in the walk, in this order; an order
  // that ignores letter case or treats "_" as a letter would swap them.
  const struct {
    // In bytes, "S" (0x53) comes before "a" (0x61), which puts "BSMissionMenu" ahead of
    // "BarterMenu", and "T" (0x54) comes before "_" (0x5F).
    const char* first;
    const char* second;
    std::int32_t firstIndex;
  } rows[] = {
      {"ArmorCraftingMenu", "BSMissionMenu", 1},
      {"BSMissionMenu", "BarterMenu", 2},
      {"Console", "ConsoleNativeUIMenu", 7},
      {"DataSlateButtons", "DataSlateMenu", 13},
      {"HUDMenu", "HUDMessagesMenu", 25},
      {"ShipCrewAssignMenu", "ShipCrewMenu", 43},
      {"WorkshopTargetMenu", "Workshop_BlueprintMenu", 62},
  };
  // Copied into a vector so that a name can be looked up by its position in the walk.
  std::vector<std::string> walk;
  for (const auto& entry : MenuNameTable) walk.push_back(entry.first);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.first);
    // Ends the test with a clear message for a missing name, before at() would throw.
    ASSERT_EQ(MenuNameTable.count(row.first), 1u);
    EXPECT_EQ(MenuNameTable.at(row.first), row.firstIndex);
    EXPECT_EQ(MenuNameTable.at(row.second), row.firstIndex + 1);
    // Indices count from 1 and the vector from 0: "ArmorCraftingMenu" has index 1 and stands at
    // walk[0], its neighbour at walk[1].
    EXPECT_EQ(walk[static_cast<std::size_t>(row.firstIndex - 1)], row.first);
    EXPECT_EQ(walk[static_cast<std::size_t>(row.firstIndex)], row.second);
  }
  EXPECT_EQ(walk.back(), "Workshop_BlueprintMenu");
}

TEST(MenuNameTable, NamesAreTheGamesOwnSpelling) {
  const struct {
    const char* name;
    std::int32_t index;
  } rows[] = {
      {"BSMissionMenu", 2},
      {"Console", 7},
      {"CursorMenu", 11},
      {"DataMenu", 12},
      {"EndGameCreditsMenu", 18},
      {"GalaxyStarMapMenu", 23},
      {"InventoryMenu", 28},
      {"MissionBoard", 32},
      {"PauseMenu", 34},
      {"PhotoModeMenu", 36},
      {"PowersMenu", 39},
      {"ShipCrewMenu", 44},
      {"SitWaitMenu", 46},
      {"SkillsMenu", 47},
      {"Workshop_BlueprintMenu", 63},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto found = MenuNameTable.find(row.name);
    // Has to be an ASSERT, since the next line dereferences the iterator and must not do so at the
    // end.
    ASSERT_NE(found, MenuNameTable.end());
    EXPECT_EQ(found->second, row.index);
  }
  // Near misses of real entries: a lookup needs the exact spelling, so "hudmenu" does not find
  // "HUDMenu", and an empty name finds nothing.
  for (const char* absent : {"ConsoleMenu", "MissionBoardMenu", "WorkshopBlueprintMenu", "hudmenu", ""}) {
    EXPECT_EQ(MenuNameTable.count(absent), 0u) << absent;
  }
}

}  // namespace
