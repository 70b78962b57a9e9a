// The motion stage: the only writer of the elements' alphas and the only owner of
// their fades. Each accepted player update runs it once, whatever the rules
// pass decided: it writes a pending at-once hide first, then takes the set the
// apply phase handed it (if any) and moves every element one step towards its
// level, with at most one read and one write per element.
#pragma once

#include <array>
#include <cstdint>

#include "hud/hud_gate.h"
#include "state/evaluation_state.h"

namespace Orlendi {

// Every write of the alphas runs under ApplyLock, tried, never waited for
// (state/locks.h); none holds another lock while it calls the game. Each
// decided element goes towards its level: the shown opacity for Show, the
// resting one for Hide; faded when its settings give a fade time, at once
// otherwise.

// The set the apply phase took from the pending decisions, and the set's
// generation then: a set written since (a hide-all, a save/load) makes it
// stale, and it is not applied.
struct TakenDecisions {
  bool taken = false;
  Decisions decisions{};
  std::uint64_t generation = 0;
};

// One update's motion. `gate` holds what the update's pass found out about
// writing the HUD; the rest is asked only when something is to be written.
// Where the HUD may not be written, the fades' clock stands still and an
// at-once hide waits. The caller holds PassLock (the levels come from the
// adopted settings). When nothing moves it costs two atomic loads: the count of
// running fades and the pending at-once hide.
void RunMotionStage(HudGate& gate, const TakenDecisions& taken, std::int64_t now);

// Why every alpha goes to its resting level at once.
enum class HideReason : std::uint8_t {
  HideAllMenu = 1,    // one of the menus that hide everything opened
  LeftPhotoMode = 2,  // photo mode closed
};

// Every alpha to its resting level at once, every fade stopped: for the
// hide-all menus and leaving photo mode. It stays pending until a writer has
// written it; one asked for only by a hide-all menu is spent instead, unwritten,
// when the writer finds no such menu open any more (the HUD menu closed under
// it and came back after it). `writeNow`: written in this call, or by the apply
// under way on any thread before it ends; otherwise by the next update's
// motion stage.
void RequestHideAtOnce(HideReason reason, bool writeNow);
bool HideAtOncePending();

// Seams for the tests, called by nothing of the plugin: the motion stage
// outside an update, where the HUD's own states decide whether it may be
// written. The pending set applied as it stands; one step of every running
// fade. The caller holds PassLock or runs alone.
void ApplyElementAlphas();
void StepElementFades();

}  // namespace Orlendi
