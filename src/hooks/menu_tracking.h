// The replacement at the game's menu-tracking call site: it follows which
// menus open and close, then calls the game's own function.
#pragma once

#include <atomic>
#include <cstdint>

#include "state/hud_element.h"

namespace Orlendi {

// What the site calls instead of the game's function: follows the menus, then
// makes the game's call with the same arguments and hands back its result
// whole. (Its report box names it as the plugin always has: report_sites.h.)
std::uint64_t TrackMenusThenCallGame(void* first, std::uint64_t second, std::uint8_t third);

void TrackMenuTransitions();
void HandleMenuTransition(std::int32_t menuIndex, bool opening);

// Every decision Hide, and every alpha to its resting level at once (no fade,
// no linger): the decisions under StateLock, taken waiting (unless this
// thread holds it already); the alphas written in the same call when `apply`
// (a hide-all menu opened) or by the apply under way before it ends, else
// (leaving photo mode) by the next update. The at-once hide stays pending until
// it is written: no evaluation can discard it, only delay it while the HUD
// cannot be written; a hide-all menu's is spent once no such menu is open.
void HideAllDecisionsAtOnce(bool apply);
// The hide-all menus' action: HideAllDecisionsAtOnce(true).
void HideAllDecisionsAndApply();

// The game's function the site called; null until installed. Game
// threads read it while a later installation writes it.
extern std::atomic<std::uintptr_t> savedMenuTrackingTarget;

}  // namespace Orlendi
