// Whether the HUD may be written now: the game's own states that forbid it
// and the menus while which the plugin leaves the HUD alone. The evaluation
// asks these as its guards; the motion stage takes what the pass found out
// and asks only what it did not.
#pragma once

#include <cstdint>

#include "config/menu_name_table.h"

namespace Orlendi {

// Not blocked (HudBlockingQuery), not suspended (HudSuspendFlag) and ready
// (HudReadyFlag), asked in that order until one says no.
bool HudWritableNow();
// The menus of SuspendingMenus (config/menu_name_table.h), asked in order
// until one is open; and photo mode while menu tracking has seen it open and
// not yet closed (NotePhotoModeTracked).
bool SuspendingMenuOpen();
// Menu tracking's word on photo mode: seen open, or seen closed (after it has
// asked for the at-once hide of leaving it). Until tracking has seen it close,
// the HUD stays suspended as in photo mode, so that no update writes the fades
// photo mode froze before that hide, whichever of the game's two calls comes
// first in a frame.
void NotePhotoModeTracked(bool open);
// Whether one of the menus that hide everything when they open is open, by
// `isOpen`, asked in the table's order up to the first open one: the game
// itself for the plugin, the answers the game gave for the desk player.
template <class IsOpen>
bool AnyHideAllMenuOpen(IsOpen isOpen) {
  for (const auto& [name, index] : MenuNameTable) {
    if (HidesAllOnOpen(index) && isOpen(name)) return true;
  }
  return false;
}
// The same, asked of the game now.
bool HideAllMenuOpen();

// What one update knows about writing the HUD, each asked at most once.
struct HudGate {
  enum class Answer : std::uint8_t { NotAsked, Yes, No };
  Answer writable = Answer::NotAsked;
  Answer suspendingMenuOpen = Answer::NotAsked;

  // A gate for an alpha writer outside an update (a hide-all served at once):
  // the suspending menus are an update's guard, not the writer's.
  static HudGate OutsideAnUpdate() { return HudGate{Answer::NotAsked, Answer::No}; }
  static Answer Of(bool yes) { return yes ? Answer::Yes : Answer::No; }
  // The update made game calls since it asked whether the HUD may be written:
  // the game may have blocked it meanwhile (a menu opening on another thread),
  // so the write asks again.
  void gameCallsMade() {
    if (writable == Answer::Yes) writable = Answer::NotAsked;
  }
  // Asks what is not known yet: the menus, then the HUD's flags.
  bool mayWrite();
};

}  // namespace Orlendi
