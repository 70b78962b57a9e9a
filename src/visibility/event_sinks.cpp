#include "visibility/event_sinks.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "config/settings_reload.h"
#include "host/clock.h"
#include "hud/movie_access.h"
#include "state/evaluation_state.h"
#include "state/locks.h"
#include "visibility/evaluation.h"
#include "visibility/manual_toggle.h"
#include "visibility/plugin_forms.h"

namespace Orlendi::OrlendiEvents {
namespace {

constexpr std::int64_t PlayerUpdateIntervalNs = 25'000'000;

// The first counter reading at which the next evaluation may run: 25 ms after
// the end of the last one, by the same nanoseconds lastEvaluationTime holds.
// Raw readings compare without a conversion's two divisions.
std::atomic<std::int64_t> nextEvaluationTicks{0};

}  // namespace

OrlendiMenus_PlayerUpdateEventClass playerUpdateSink;
OrlendiMenus_SaveLoadEventClass saveLoadSink;
OrlendiMenus_GameResetEventClass gameResetSink;

// Runs once per frame: a throttled update is one clock read and one compare.
// The 25 ms count from the end of the previous evaluation.
BSEventNotifyControl OrlendiMenus_PlayerUpdateEventClass::OnEvent(const PlayerUpdateEvent* event,
                                                                  BSTEventSource<PlayerUpdateEvent>* source) {
  (void)event;
  (void)source;
  const std::int64_t ticks = CounterTicks();
  if (ticks < nextEvaluationTicks.load(std::memory_order_relaxed)) return BSEventNotifyControl::Continue;
  const CounterScale& scale = CounterScaleOnce();
  try {
    EvaluateVisibility(TicksToNs(ticks, scale));
  } catch (...) {
    // Nothing may unwind into the game; the next accepted update tries again.
  }
  const std::int64_t end = TicksToNs(CounterTicks(), scale);
  evaluationState.lastEvaluationTime.store(end, std::memory_order_relaxed);
  nextEvaluationTicks.store(FirstTicksAt(end + PlayerUpdateIntervalNs, scale.frequency),
                            std::memory_order_relaxed);
  return BSEventNotifyControl::Continue;
}

// The settings are read on the plugin's reader thread, so this game thread
// returns at once: the grace starts now, so no pass decides anything with the
// old settings meanwhile, and again once the reload is in, so it runs from
// there; passes hold the rules until then, however long the reads take. The
// forms are game calls: looked up here, as before. StateLock is held only for
// the copies.
BSEventNotifyControl OrlendiMenus_SaveLoadEventClass::OnEvent(const SaveLoadEvent* event,
                                                              BSTEventSource<SaveLoadEvent>* source) {
  (void)event;
  (void)source;
  try {
    const bool fromMenu = IsMenuOpenByName("PauseMenu") || IsMenuOpenByName("MainMenu");
    UnderStateLock([] {
      MarkAllDecisions(VisibilityState::Undecided);
      evaluationState.graceActive = true;
      evaluationState.graceStart = MonotonicNow();
    });
    RequestSettingsReload(true);
    FormsLookup lookup;
    if (fromMenu) {
      lookup = LookUpPluginForms();
      // A complete lookup ends a manual override, with the time of its end.
      PublishForms(lookup, lookup.complete(), MonotonicNow());
    }
    ReportMissingForms(lookup);
  } catch (...) {
  }
  return BSEventNotifyControl::Continue;
}

// Only flags the reset; the next evaluation past its guards asks the settings
// reader for the reload and looks the forms up.
BSEventNotifyControl OrlendiMenus_GameResetEventClass::OnEvent(
    const Events::GameResetEvent* event, BSTEventSource<Events::GameResetEvent>* source) {
  (void)source;
  if (event == nullptr || *reinterpret_cast<const std::uint8_t*>(event) == 0)
    return BSEventNotifyControl::Continue;
  try {
    UnderStateLock([] { evaluationState.resetPending = true; });
  } catch (...) {
  }
  return BSEventNotifyControl::Continue;
}

}  // namespace Orlendi::OrlendiEvents
