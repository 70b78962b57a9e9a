#include "visibility/evaluation.h"

#include <cstring>
#include <mutex>

#include "config/element_settings.h"
#include "config/global_settings.h"
#include "config/settings_reload.h"
#include "host/clock.h"
#include "host/game_functions.h"
#include "host/game_layout.h"
#include "host/host_module.h"
#include "hud/element_alpha.h"
#include "hud/hud_gate.h"
#include "hud/key_poll.h"
#include "hud/movie_access.h"
#include "state/evaluation_state.h"
#include "state/locks.h"
#include "visibility/linger.h"
#include "visibility/manual_toggle.h"
#include "visibility/plugin_forms.h"
#include "visibility/rule_reading.h"
#include "visibility/rules.h"

namespace Orlendi {

RevealMemory revealMemory;

namespace {

constexpr std::int64_t GracePeriodMs = 500;
constexpr std::int64_t HoldOffMs = 10000;

struct KeySnapshot {
  bool toggleKeyDown = false;
  bool peekKeyDown = false;
  RuleKeys rules;
};

// Step 13: the rules' reads, then the judging. False when rule 17 ends the
// evaluation all Show.
bool RunRules(Decisions& decisions, void* player, const KeySnapshot& keys, std::int64_t now) {
  const float vehicleBoost = evaluationState.vehicleBoostValue.load(std::memory_order_relaxed);
  const RuleSnapshot snapshot = ReadRuleSnapshot(player, keys.rules, vehicleBoost);
  const RuleOutcome outcome = JudgeRules(globalSettings, elementSettings, snapshot, now, revealMemory);
  revealMemory = outcome.reveals;
  if (outcome.allShown != AllShownReason::None) return false;
  for (std::size_t element = 0; element < HudElementCount; ++element) {
    if (outcome.holding[element] != 0) decisions[element] = VisibilityState::Show;
  }
  return true;
}

// What the pass copied under StateLock at its start.
struct PassStart {
  bool obtained = false;
  bool inGrace = false;
  // A save or load came since the pass before: the values the reveals watch
  // start afresh, also when no pass ran inside its grace.
  bool afterALoad = false;
  bool resetPending = false;
  // The set's generation: a writer that came during the pass (a save/load, a
  // hide-all menu) came after it, as if the pass had ended before.
  std::uint64_t generation = 0;
};

// Stores the pass's outcome, unless StateLock is busy (its holder owns the
// decisions meanwhile) or the set was written since the pass began.
template <class Write>
void StoreOutcome(const PassStart& start, Write write) {
  std::unique_lock guard(StateLock, std::try_to_lock);
  if (!guard.owns_lock()) return;
  if (evaluationState.decisionGeneration.load(std::memory_order_relaxed) != start.generation) return;
  write();
}

void EndAll(const PassStart& start, VisibilityState state) {
  StoreOutcome(start, [state] { MarkAllDecisions(state); });
}

// Every decision that is not Show becomes Hide.
void Normalize(Decisions& decisions) {
  for (VisibilityState& decision : decisions) {
    if (decision != VisibilityState::Show) decision = VisibilityState::Hide;
  }
}

PassStart BeginPass(std::int64_t now) {
  PassStart start;
  std::unique_lock guard(StateLock, std::try_to_lock);
  if (!guard.owns_lock()) return start;
  start.obtained = true;
  // A reload not yet in holds the rules as the grace does, however long it reads.
  const bool reloading = SettingsReloadOutstanding();
  if (evaluationState.graceActive || reloading) {
    start.afterALoad = true;
    if (reloading || ElapsedMs(now, evaluationState.graceStart) < GracePeriodMs) {
      start.inGrace = true;
      MarkAllDecisions(VisibilityState::Undecided);
      return start;
    }
    evaluationState.graceActive = false;
  }
  start.resetPending = evaluationState.resetPending;
  start.generation = evaluationState.decisionGeneration.load(std::memory_order_relaxed);
  return start;
}

// A game reset: the forms are looked up here, while this pass holds PassLock,
// and adopted before it ends; the settings are read on the reader thread (the
// passes after this one hold the rules until they are in), asked for last, so
// that the reader's short holds of StateLock cannot keep this pass from
// adopting the forms. The report of missing forms waits until every lock is
// released.
void ServeReset(FormsLookup& report) {
  {
    std::unique_lock guard(StateLock, std::try_to_lock);
    if (!guard.owns_lock()) return;  // served by a later pass
    MarkAllDecisions(VisibilityState::Undecided);
    evaluationState.resetPending = false;
  }
  report = LookUpPluginForms();
  // The clock is read again: like the save/load's, the debounce runs from the
  // end of the forms' lookup, which may have taken a while.
  PublishForms(report, true, MonotonicNow());
  AdoptStagedReloads();
  RequestSettingsReload(false);
}

// Steps 1 to 14, with PassLock held. Game calls are made only while no short
// lock is held: each copy in or out of the shared state is a try of StateLock
// of its own. What the guards find out about writing the HUD goes into
// `gate`, and the apply phase hands its set to the motion stage in `taken`.
void RunPass(std::int64_t now, void* player, FormsLookup& report, HudGate& gate, TakenDecisions& taken) {
  // 2 to 4.
  const PassStart start = BeginPass(now);
  if (start.afterALoad) revealMemory = RevealMemory{};
  if (!start.obtained || start.inGrace) return;

  // 5.
  KeySnapshot keys;
  {
    std::unique_lock keyGuard(KeyPollLock, std::try_to_lock);
    if (!keyGuard.owns_lock()) return EndAll(start, VisibilityState::Undecided);
    keys.toggleKeyDown = keyPollState.toggleKeyDown;
    keys.peekKeyDown = keyPollState.peekKeyDown;
    keys.rules.vehicleAimKeyDown = keyPollState.vehicleAimKeyDown;
    keys.rules.lastWeaponUsageTime = keyPollState.lastWeaponUsageTime;
  }

  // 6.
  gate.writable = HudGate::Of(HudWritableNow());
  if (gate.writable == HudGate::Answer::No) return EndAll(start, VisibilityState::Undecided);

  // 7. The reveals start afresh once the wait is over, and after a reset or
  // without a player.
  if (ElapsedMs(now, evaluationState.holdOffStart.load(std::memory_order_relaxed)) < HoldOffMs) {
    revealMemory = RevealMemory{};
    return EndAll(start, VisibilityState::Undecided);
  }

  // 8.
  if (start.resetPending) {
    revealMemory = RevealMemory{};
    gate.gameCallsMade();
    return ServeReset(report);
  }

  // No player object to ask: nothing can be decided.
  if (player == nullptr) {
    revealMemory = RevealMemory{};
    return EndAll(start, VisibilityState::Undecided);
  }

  // 9.
  if (ReadField<std::uintptr_t>(player, PlayerField::WorldField) == 0)
    return EndAll(start, VisibilityState::Show);

  // 10. These are game calls already: from here on the write asks again.
  gate.suspendingMenuOpen = HudGate::Of(SuspendingMenuOpen());
  gate.gameCallsMade();
  if (gate.suspendingMenuOpen == HudGate::Answer::Yes) return EndAll(start, VisibilityState::Undecided);

  // 11. The apply phase: the pending set is taken (all Undecided again) for
  // the motion stage; a set written meanwhile makes it stale.
  {
    std::unique_lock guard(StateLock, std::try_to_lock);
    if (!guard.owns_lock()) return;
    if (AnyDecided()) {
      taken.taken = true;
      taken.decisions = PendingDecisions();
      MarkAllDecisions(VisibilityState::Undecided);
      taken.generation = evaluationState.decisionGeneration.load(std::memory_order_relaxed);
      return;
    }
  }

  // 12. The toggle counts its presses as ever; the peek key, while held,
  // shows everything over whatever it decided (a menu that hides everything
  // wins over it), and changes none of its state.
  const ToggleOutcome toggled = ApplyManualToggle(keys.toggleKeyDown, now);
  if (keys.peekKeyDown && !HideAllMenuOpen()) {
    // Once the key is let go each element is as its rules say then: nothing
    // lingers from before the peek or from a rule that ended during it.
    EndLingers();
    return EndAll(start, VisibilityState::Show);
  }
  switch (toggled) {
    case ToggleOutcome::EndUndecided:
      return EndAll(start, VisibilityState::Undecided);
    case ToggleOutcome::EndAllShow:
      return EndAll(start, VisibilityState::Show);
    case ToggleOutcome::EndAllHide:
      return EndAll(start, VisibilityState::Hide);
    case ToggleOutcome::Continue:
      break;
  }

  // 13.
  Decisions decisions;
  decisions.fill(VisibilityState::Undecided);
  if (!RunRules(decisions, player, keys, now)) return EndAll(start, VisibilityState::Show);
  HoldLingering(decisions, now);

  // 14.
  Normalize(decisions);
  StoreOutcome(start, [&decisions] { StoreDecisions(decisions); });
}

}  // namespace

bool AnyDecided() {
  for (const auto& decision : evaluationState.decisions) {
    if (decision.load(std::memory_order_relaxed) != VisibilityState::Undecided) return true;
  }
  return false;
}

void AdoptStagedReloads() {
  const std::uint32_t fileReloads = fileChangeReloads.adopted;
  AdoptStagedSettings();
  AdoptStagedForms();
  // The settings of a saved file are in, from this pass on: the player hears
  // that the save took.
  if (fileChangeReloads.adopted != fileReloads) PlaySettingsReloadedSound();
}

// The pass holds PassLock, which nobody waits for: the settings, the forms
// and the manual toggle cannot change under it (a reload that comes meanwhile
// is staged and adopted by the next pass). The short locks are only tried,
// each for one copy. The motion stage runs after the pass, whatever it
// decided: fades move on through the waits that hold the rules.
void EvaluateVisibility(std::int64_t now) {
  // 1.
  void* player = ReadHostData<void*>(HostOffset::PlayerSingleton);
  FormsLookup report;
  {
    TryLockGuard pass(PassLock);
    if (!pass) return;  // another pass runs: it owns this update's work
    AdoptStagedReloads();
    HudGate gate;
    TakenDecisions taken;
    RunPass(now, player, report, gate, taken);
    RunMotionStage(gate, taken, now);
  }
  ReportMissingForms(report);
}

}  // namespace Orlendi
