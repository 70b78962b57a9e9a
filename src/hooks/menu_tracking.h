// The replacement at the game's menu-tracking call site: it follows which
// menus open and close, then calls the game's own function.
#pragma once

#include <atomic>
#include <cstdint>

#include "state/hud_element.h"

namespace Orlendi {

namespace Updater::External {
std::uint64_t NativeFunc01(void* first, std::uint64_t second, std::uint8_t third);
}

void TrackMenuTransitions();
void HandleMenuTransition(std::int32_t menuIndex, bool opening);

// Menu tracking's writers of the decisions: each takes StateLock, waiting
// (unless this thread holds it already). HideAllDecisionsAndApply applies the
// hidden set at once under the same lock, so no evaluation can discard or
// overwrite it in between.
void MarkAllDecisionsLocked(VisibilityState state);
void HideAllDecisionsAndApply();
// Every decision Hide, to be written at once (no fade, no linger); applied in
// the same call when `apply`, else by the evaluation's next apply phase.
void HideAllDecisionsAtOnce(bool apply);

// The game's function the site called; null until installed. Game
// threads read it while a later installation writes it.
extern std::atomic<std::uintptr_t> savedMenuTrackingTarget;

}  // namespace Orlendi
