// Which of the plugin's rules hold for an element, from the settings as the
// plugin reads them and the game's state as the scenario set it. The plugin
// itself never says why it showed an element; the timeline names the rule
// that started or stopped holding around each change.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/element_motion.h"
#include "config/element_settings.h"
#include "config/global_settings.h"
#include "game_state.h"

namespace Orlendi::Play {

struct HoldingRule {
  std::string name;       // while it holds, e.g. "combat", "health at or below 30%"
  std::string ended;      // when it stops, e.g. "combat ended", "health above 30%"
  bool allShown = false;  // a guard that shows everything: the plugin never lingers after it
  bool operator==(const HoldingRule& other) const { return name == other.name; }
};

struct RuleSettings {
  GlobalSettings global;
  std::array<ElementSettings, ElementSettingsCount> elements;
};

// The plugin keeps the weapon-usage rule for this long after a weapon key was seen down.
inline constexpr std::int64_t WeaponUsageWindow = 3 * NsPerSecond;

// lastWeaponKeyDown: when a weapon-usage key was last seen down, or a negative time for never.
std::vector<HoldingRule> HoldingRules(const RuleSettings& settings, int element, const GameState& state,
                                      std::int64_t now, std::int64_t lastWeaponKeyDown);

// The element's levels and times, as the plugin takes them from these settings.
ElementMotion MotionIn(const RuleSettings& settings, int element);

// "combat, health at or below 30%", or "no rule" when none holds.
std::string RuleList(const std::vector<HoldingRule>& rules);

}  // namespace Orlendi::Play
