/*
 * Keeps a fixed list of menu names with their indices, copies it once into a map for lookup by
 * name, and answers two questions about an index by number alone. The list is a compile-time
 * constant, but the map is filled during static initialization, so another file's static
 * initializer may find it still empty. The two index tests never touch the map.
 */
#include "config/menu_name_table.h"

#include <array>
#include <utility>

namespace Orlendi {
namespace {

// The game's own menu identifiers, spelled as the game spells them. The indices
// follow the byte order of the names, so a walk of the table counts 1 to 63.
constexpr std::array<std::pair<const char*, std::int32_t>, 63> MenuNames{{
    {"ArmorCraftingMenu", 1},
    {"BSMissionMenu", 2},
    {"BarterMenu", 3},
    {"BookMenu", 4},
    {"BoundaryMenu", 5},
    {"ChargenMenu", 6},
    {"Console", 7},
    {"ConsoleNativeUIMenu", 8},
    {"ContainerMenu", 9},
    {"CreditsMenu", 10},
    {"CursorMenu", 11},
    {"DataMenu", 12},
    {"DataSlateButtons", 13},
    {"DataSlateMenu", 14},
    {"DialogueMenu", 15},
    {"DocAcceptMenu", 16},
    {"DrugsCraftingMenu", 17},
    {"EndGameCreditsMenu", 18},
    {"FaderMenu", 19},
    {"FanfareMenu", 20},
    {"FavoritesMenu", 21},
    {"FoodCraftingMenu", 22},
    {"GalaxyStarMapMenu", 23},
    {"GenesisTerminalMenu", 24},
    {"HUDMenu", 25},
    {"HUDMessagesMenu", 26},
    {"IndustrialCraftingMenu", 27},
    {"InventoryMenu", 28},
    {"LoadingMenu", 29},
    {"MainMenu", 30},
    {"MessageBoxMenu", 31},
    {"MissionBoard", 32},
    {"MonocleMenu", 33},
    {"PauseMenu", 34},
    {"PhotoGalleryMenu", 35},
    {"PhotoModeMenu", 36},
    {"PickpocketMenu", 37},
    {"PlayBinkMenu", 38},
    {"PowersMenu", 39},
    {"ResearchMenu", 40},
    {"ScopeMenu", 41},
    {"SecurityMenu", 42},
    {"ShipCrewAssignMenu", 43},
    {"ShipCrewMenu", 44},
    {"ShipRefuelMenu", 45},
    {"SitWaitMenu", 46},
    {"SkillsMenu", 47},
    {"SleepWaitMenu", 48},
    {"SpaceshipEditorMenu", 49},
    {"SpaceshipHudMenu", 50},
    {"StatusMenu", 51},
    {"StreamingInstallMenu", 52},
    {"TakeoffMenu", 53},
    {"TestMenu", 54},
    {"TextInputMenu", 55},
    {"TitleSequenceMenu", 56},
    {"WeaponGroupAssignmentMenu", 57},
    {"WeaponsCraftingMenu", 58},
    {"WorkshopBuilderMenu", 59},
    {"WorkshopMenu", 60},
    {"WorkshopQuickMenu", 61},
    {"WorkshopTargetMenu", 62},
    {"Workshop_BlueprintMenu", 63},
}};

// The map sorts by byte value, so capitals come before small letters and "_" falls between them:
// "BSMissionMenu" precedes "BarterMenu", and "Workshop_BlueprintMenu" comes last.
std::map<std::string, std::int32_t> BuildMenuNameTable() {
  std::map<std::string, std::int32_t> table;
  for (const auto& [name, index] : MenuNames) table.emplace(name, index);  // a repeated name is skipped
  return table;
}

}  // namespace

const std::map<std::string, std::int32_t> MenuNameTable = BuildMenuNameTable();

namespace {
// Must equal the index in the "PhotoModeMenu" row; nothing ties the two together at compile time.
constexpr std::int32_t PhotoModeMenuIndex = 36;
// Bit n set: menu index n hides every element the moment it opens.
constexpr std::uint64_t HideAllOnOpenMenus = 0x908410801004ull;
// The highest bit set in the mask; a higher menu added there is ignored until this is raised too.
constexpr std::int32_t HideAllOnOpenMaxIndex = 47;
}  // namespace

bool HidesAllOnOpen(std::int32_t menuIndex) {
  // The range is tested first because shifting a 64-bit value by a negative count or by 64 or more
  // is undefined. Index 12 shifts the mask to 0x908410801, whose low bit is set, so the answer is
  // true; 36 gives 0x908, so false.
  return menuIndex >= 0 && menuIndex <= HideAllOnOpenMaxIndex &&
         ((HideAllOnOpenMenus >> menuIndex) & 1u) != 0;
}

bool HidesAllOnClose(std::int32_t menuIndex) { return menuIndex == PhotoModeMenuIndex; }

}  // namespace Orlendi
