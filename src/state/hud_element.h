// The elements the plugin drives and the decision kept for each.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orlendi {

enum class HudElement : std::int32_t {
  TopCenterGroup = 0,
  BottomLeftGroup = 1,
  RightMeters = 2,
  CenterGroup = 3,
  HitAndKillIndicator = 4,
  RolloverWidget = 5,
  EnemyHealthHolder = 6,
  FloatingQuestMarkerBase = 7,
  SocialCommandIcons = 8,
  ButtonBar = 9,
  ButtonBackground = 10,
};
inline constexpr std::size_t HudElementCount = 11;
inline constexpr std::size_t HudMenuElementCount = 9;  // elements 0 to 8 live in "HUDMenu"

enum class VisibilityState : std::int32_t { Undecided = -1, Hide = 0, Show = 1 };

}  // namespace Orlendi
