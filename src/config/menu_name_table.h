// The game's 63 menu names with their fixed indices, ordered by the bytes of
// the names (so walking it yields indices 1 to 63 in sequence).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Orlendi {

extern const std::map<std::string, std::int32_t> MenuNameTable;

// Whether the menu of that index hides every element at once when it opens
// (BSMissionMenu, DataMenu, GalaxyStarMapMenu, InventoryMenu, PauseMenu,
// PowersMenu, ShipCrewMenu, SkillsMenu), or, photo mode, when it closes.
bool HidesAllOnOpen(std::int32_t menuIndex);
bool HidesAllOnClose(std::int32_t menuIndex);

// While one of these is open the plugin leaves the HUD alone: the evaluation
// is suspended and the fades' clock stands still (hud/hud_gate). Asked in this
// order, up to the first open one.
inline constexpr const char* SuspendingMenus[] = {"PhotoModeMenu", "TakeoffMenu", "PlayBinkMenu",
                                                  "EndGameCreditsMenu"};

// Whether the game takes two names for the same menu: it finds a menu by its
// name in any letter case. Menu names are ASCII identifiers, so only A to Z
// fold; any other byte must be equal.
constexpr bool SameMenuName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t at = 0; at < a.size(); ++at) {
    if (lower(a[at]) != lower(b[at])) return false;
  }
  return true;
}

}  // namespace Orlendi
