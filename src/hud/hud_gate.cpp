#include "hud/hud_gate.h"

#include <atomic>

#include "config/menu_name_table.h"
#include "host/addresses.h"
#include "host/game_functions.h"
#include "host/host_module.h"
#include "hud/movie_access.h"

namespace Orlendi {

namespace {
// Stored by menu tracking, after the hide it asks for on the close (release),
// loaded by the updates' guard (acquire): one that finds it clear finds that
// hide pending.
std::atomic<bool> photoModeTracked{false};
}  // namespace

bool HudWritableNow() {
  if (Game::HudBlockingQuery()) return false;
  if (ReadHostData<std::uint8_t>(HostOffset::HudSuspendFlag) != 0) return false;
  return ReadHostData<std::uint8_t>(HostOffset::HudReadyFlag) != 0;
}

bool SuspendingMenuOpen() {
  for (const char* menu : SuspendingMenus) {
    if (IsMenuOpenByName(menu)) return true;
  }
  return photoModeTracked.load(std::memory_order_acquire);
}

void NotePhotoModeTracked(bool open) { photoModeTracked.store(open, std::memory_order_release); }

bool HideAllMenuOpen() {
  return AnyHideAllMenuOpen([](const std::string& name) { return IsMenuOpenByName(name.c_str()); });
}

bool HudGate::mayWrite() {
  // The menus first: their questions are game calls, during which the game
  // may block or suspend the HUD; its own flags are asked after them.
  if (suspendingMenuOpen == Answer::NotAsked) {
    suspendingMenuOpen = Of(SuspendingMenuOpen());
    gameCallsMade();
  }
  if (suspendingMenuOpen == Answer::Yes) return false;
  if (writable == Answer::NotAsked) writable = Of(HudWritableNow());
  return writable == Answer::Yes;
}

}  // namespace Orlendi
