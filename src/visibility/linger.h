// The linger: an element the rules stop showing stays shown until its linger
// time has passed since the last evaluation whose rules showed it. Only the
// rules' own outcome is held: the manual toggle, the all-show outcomes and the
// hide-all menus never pass through here.
#pragma once

#include <array>
#include <cstdint>

#include "state/hud_element.h"

namespace Orlendi {

using ElementDecisions = std::array<VisibilityState, HudElementCount>;
using ElementLingerMs = std::array<std::int32_t, HudElementCount>;

// The evaluation's own, under PassLock.
struct LingerState {
  std::array<std::int64_t, HudElementCount> lastShown{};  // ns
  std::array<bool, HudElementCount> holding{};            // lastShown is in use
};
extern LingerState lingerState;

// `decisions` as the rules left them (Show or not yet decided): an element they
// show is remembered as shown at `now`; one they do not show becomes Show
// while fewer than its linger's milliseconds have passed since then.
void HoldLingering(ElementDecisions& decisions, const ElementLingerMs& lingerMs, std::int64_t now,
                   LingerState& state);
// The evaluation's call: the lingers of the current settings, on lingerState.
void HoldLingering(ElementDecisions& decisions, std::int64_t now);
// Forgets every element's last show, so nothing lingers from before: for the
// hide-all menus, photo mode and the manual toggle taking over. Safe on any
// thread: the next pass forgets them before its rules are held.
void EndLingers();

}  // namespace Orlendi
