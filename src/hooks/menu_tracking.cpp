#include "hooks/menu_tracking.h"

#include <array>
#include <cstring>
#include <mutex>
#include <string>

#include "config/menu_name_table.h"
#include "host/addresses.h"
#include "host/clock.h"
#include "host/game_functions.h"
#include "host/host_module.h"
#include "hud/element_alpha.h"
#include "hud/hud_gate.h"
#include "hud/movie_access.h"
#include "report/error_report.h"
#include "state/evaluation_state.h"
#include "state/locks.h"
#include "visibility/linger.h"
#include "visibility/plugin_forms.h"

namespace Orlendi {

std::atomic<std::uintptr_t> savedMenuTrackingTarget{0};

namespace {

constexpr std::int32_t CursorMenuIndex = 11;
constexpr std::int32_t EndGameCreditsMenuIndex = 18;

// The names of the table's menus that the last pass saw open, in the order
// they opened. They point into MenuNameTable, which never changes after
// initialisation, so a pass allocates nothing. Guarded by MenuTrackLock.
constexpr std::size_t MenuNameCapacity = 63;
struct OpenMenuNames {
  std::array<const char*, MenuNameCapacity> names{};
  std::size_t count = 0;

  std::size_t find(const char* name) const {
    for (std::size_t i = 0; i < count; ++i) {
      if (std::strcmp(names[i], name) == 0) return i;
    }
    return count;
  }
  void append(const char* name) {
    if (count < names.size()) names[count++] = name;
  }
  void removeAt(std::size_t index) {
    for (std::size_t i = index + 1; i < count; ++i) names[i - 1] = names[i];
    --count;
  }
};
OpenMenuNames openMenuNames;
// A lookup's report owed by the running pass. Guarded by MenuTrackLock.
FormsLookup owedReport;

bool HudReady() {
  const std::uintptr_t flagAddress = HostAddress(HostOffset::HudReadyFlag);
  return flagAddress != 0 && ReadHostData<std::uint8_t>(HostOffset::HudReadyFlag) != 0;
}

}  // namespace

// Hidden at once, without a fade, and with nothing lingering that the next
// evaluation could show again. The at-once hide is asked for first, so no
// fade can be written after it; the hidden set is written under StateLock
// and the alphas with it released. This runs on the game's threads: a failed
// lock must not unwind into the game, so it costs the marking instead.
void HideAllDecisionsAtOnce(bool apply) {
  const HideReason reason = apply ? HideReason::HideAllMenu : HideReason::LeftPhotoMode;
  RequestHideAtOnce(reason, false);
  try {
    UnderStateLock([] { MarkAllDecisions(VisibilityState::Hide); });
  } catch (...) {
  }
  EndLingers();
  if (apply) RequestHideAtOnce(reason, true);
}

void HideAllDecisionsAndApply() { HideAllDecisionsAtOnce(true); }

void HandleMenuTransition(std::int32_t menuIndex, bool opening) {
  if (menuIndex == CursorMenuIndex) return;
  if (menuIndex == EndGameCreditsMenuIndex) {
    evaluationState.holdOffStart.store(MonotonicNow());
    if (!opening) {
      const FormsLookup lookup = LookUpPluginForms();
      PublishForms(lookup, false, 0);
      // Inside a tracking pass the box waits until the pass has let go of its lock.
      if (MenuTrackLock.heldByThisThread()) {
        owedReport = lookup;
      } else {
        ReportMissingForms(lookup);
      }
    }
    return;
  }
  if (HidesAllOnClose(menuIndex)) {
    // Noted whether or not the HUD is ready: the updates stay suspended until
    // this pass has seen photo mode close, and the hide comes first.
    if (!opening && HudReady()) HideAllDecisionsAtOnce(false);
    NotePhotoModeTracked(opening);
    return;
  }
  if (!HudReady()) return;
  // At once, so nothing of the HUD shows over the menu for even one frame.
  if (HidesAllOnOpen(menuIndex) && opening) HideAllDecisionsAndApply();
}

void TrackMenuTransitions() {
  // Never waits: a pass running on another thread sees the same menus, and a
  // pass re-entered on its own thread (from a game call the pass made, or the
  // message loop of a box) leaves them to the pass it interrupted.
  if (!TryLockUnlessHeld(MenuTrackLock)) return;
  std::unique_lock tracking(MenuTrackLock, std::adopt_lock);
  owedReport = FormsLookup{};
  for (const auto& [name, index] : MenuNameTable) {
    const char* text = name.c_str();
    const bool open = !name.empty() && IsMenuOpenByName(text);
    const std::size_t position = openMenuNames.find(text);
    const bool wasOpen = position != openMenuNames.count;
    if (open && !wasOpen) {
      HandleMenuTransition(index, true);
      openMenuNames.append(text);
    } else if (!open && wasOpen) {
      HandleMenuTransition(index, false);
      openMenuNames.removeAt(position);
    }
  }
  const FormsLookup report = owedReport;
  tracking.unlock();
  ReportMissingForms(report);
}

std::uint64_t TrackMenusThenCallGame(void* first, std::uint64_t second, std::uint8_t third) {
  try {
    if (HostAddress(HostOffset::HudReadyFlag) == 0) {
      ShowFatalReport(ReportSites::MenuTrackingNoAddress);
    } else if (ReadHostData<std::uint8_t>(HostOffset::HudReadyFlag) != 0) {
      TrackMenuTransitions();
    }
  } catch (...) {
    // Nothing of ours may unwind into the game; the game's own call still runs.
  }
  const std::uintptr_t trigger = savedMenuTrackingTarget.load();
  if (trigger == 0) return 0;
  return Game::MenuTrackingTrigger(trigger, first, second, third);
}

}  // namespace Orlendi
