#include "plugin/startup.h"

#include <atomic>
#include <string>

#include "host/addresses.h"
#include "host/clock.h"
#include "host/host_module.h"
#include "hud/hooked_functions.h"
#include "hud/key_poll.h"
#include "hud/vehicle_boost.h"
#include "patching/hook_install.h"
#include "plugin/error_report.h"
#include "visibility/evaluation_state.h"
#include "visibility/event_sinks.h"

namespace Orlendi {

namespace {

using GetEventSourceFn = void* (*)();
using AddEventSinkFn = void (*)(void* source, void* sink);

struct CallHook {
  std::uintptr_t siteOffset;
  std::uintptr_t replacement;
  std::uintptr_t* savedTarget;
  std::int32_t reportLine;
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
      {HostOffset::MenuTrackingSite, reinterpret_cast<std::uintptr_t>(&Updater::External::NativeFunc01),
       &savedMenuTrackingTarget, 2813},
      {HostOffset::VehicleBoostFirstSite, reinterpret_cast<std::uintptr_t>(&CaptureVehicleBoost),
       &savedVehicleBoostTarget, 2828},
      {HostOffset::VehicleBoostSecondSite, reinterpret_cast<std::uintptr_t>(&CaptureVehicleBoost),
       &savedVehicleBoostTarget, 2839},
  };
  for (const CallHook& hook : hooks) {
    const HookInstallResult result =
        InstallCallHook(HostAddress(hook.siteOffset), hook.replacement, *hook.savedTarget);
    if (result.code != HookInstallCode::Installed) {
      ShowFatalReport(ComposeErrorReport(
          ReportKind::Fatal, "Orlendi::HandleOnPostDataLoad", hook.reportLine,
          "couldn't install, error code: " + std::to_string(static_cast<std::int32_t>(result.code))));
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
  const auto addEventSink = HostFunction<AddEventSinkFn>(HostOffset::AddEventSink);
  for (const SinkRegistration& registration : registrations) {
    void* source = HostFunction<GetEventSourceFn>(registration.sourceOffset)();
    // A missing source is a missing game object: the game would crash adding
    // a sink to it, so that one event goes without a sink instead.
    if (source == nullptr) continue;
    addEventSink(source, registration.sink);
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
    // The sinks are live: a player update may already be reading the forms.
    LoadStaticVariablesLocked();
    StartKeyPollThread();
  } catch (...) {
    // Nothing may unwind into the loader. The one expected case is a key thread
    // that could not be started: the plugin then runs without keys.
  }
}

}  // namespace Orlendi
