#include "plugin/startup.h"

#include <atomic>
#include <charconv>
#include <cstddef>
#include <string_view>

#include "config/settings_reload.h"
#include "hooks/menu_tracking.h"
#include "hooks/vehicle_boost.h"
#include "host/addresses.h"
#include "host/clock.h"
#include "host/game_functions.h"
#include "host/host_module.h"
#include "hud/key_poll.h"
#include "patching/hook_install.h"
#include "report/error_report.h"
#include "state/evaluation_state.h"
#include "visibility/event_sinks.h"
#include "visibility/plugin_forms.h"

namespace Orlendi {

namespace {

struct CallHook {
  std::uintptr_t siteOffset;
  std::uintptr_t replacement;
  std::atomic<std::uintptr_t>* savedTarget;
  const ReportSite& report;
};

struct SinkRegistration {
  std::uintptr_t sourceOffset;
  void* sink;
};

// The loader promises one data-loaded message; a second one must not hook the
// sites again (that would make the replacements call themselves).
std::atomic<bool> started{false};

bool InstallHooks() {
  const CallHook hooks[] = {
      {HostOffset::MenuTrackingSite, reinterpret_cast<std::uintptr_t>(&TrackMenusThenCallGame),
       &savedMenuTrackingTarget, ReportSites::MenuTrackingHook},
      {HostOffset::VehicleBoostFirstSite, reinterpret_cast<std::uintptr_t>(&CaptureVehicleBoost),
       &savedVehicleBoostTarget, ReportSites::VehicleBoostFirstHook},
      {HostOffset::VehicleBoostSecondSite, reinterpret_cast<std::uintptr_t>(&CaptureVehicleBoost),
       &savedVehicleBoostTarget, ReportSites::VehicleBoostSecondHook},
  };
  for (const CallHook& hook : hooks) {
    const HookInstallResult result =
        InstallCallHook(HostAddress(hook.siteOffset), hook.replacement, *hook.savedTarget);
    if (result.code != HookInstallCode::Installed) {
      // The code in decimal, on the stack: the report must show even when the heap is exhausted.
      char code[12];
      const auto written = std::to_chars(code, code + sizeof(code), static_cast<std::int32_t>(result.code));
      ShowFatalReport(hook.report, std::string_view(code, static_cast<std::size_t>(written.ptr - code)));
      return false;
    }
  }
  return true;
}

void RegisterSinks() {
  const SinkRegistration registrations[] = {
      {HostOffset::GetSaveLoadEventSource, &OrlendiEvents::saveLoadSink},
      {HostOffset::GetPlayerUpdateEventSource, &OrlendiEvents::playerUpdateSink},
      {HostOffset::GetGameResetEventSource, &OrlendiEvents::gameResetSink},
  };
  for (const SinkRegistration& registration : registrations) {
    void* source = Game::GetEventSource(registration.sourceOffset);
    // A missing source is a missing game object: the game would crash adding
    // a sink to it, so that one event goes without a sink instead.
    if (source == nullptr) continue;
    Game::AddEventSink(source, registration.sink);
  }
}

}  // namespace

void HandleOnPostDataLoad(LoaderMessage* message) {
  if (message == nullptr || message->messageType != LoaderMessageDataLoaded) return;
  if (started.exchange(true)) return;
  try {
    if (!InstallHooks()) return;
    // Before the first sink can deliver an event.
    evaluationState.holdOffStart.store(MonotonicNow());
    RegisterSinks();
    // The sinks are live: the forms are adopted at once, or, when a pass runs
    // now, left staged for the next pass to adopt before it reads anything.
    // Their box, if any, is answered before the polling thread starts.
    LoadStaticVariables();
    // Without a thread of its own the plugin runs without keys.
    (void)StartKeyPollThread();
  } catch (...) {
    // Nothing may unwind into the loader.
  }
  // The reader of the settings reloads, after the key thread. Without a thread
  // of its own, each reload is read on the game thread that asks for it.
  StartSettingsReader();
}

}  // namespace Orlendi
