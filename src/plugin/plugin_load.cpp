#include "plugin/plugin_load.h"

#include <windows.h>

#include "host/host_module.h"
#include "patching/branch_trampoline.h"
#include "plugin/startup.h"
#include "report/error_report.h"

namespace Orlendi {

std::uint32_t pluginHandle = 0;

namespace {

// The loader's own messages, among them "the game's data is loaded".
constexpr const char* LoaderSenderName = "Kelvar";

}  // namespace

}  // namespace Orlendi

extern "C" bool KelvarPlugin_Load(const Orlendi::LoaderInterface* loader) {
  using namespace Orlendi;
  pluginHandle = loader->getHandle();

  // The module base is checked before the trampoline search, which starts from it.
  hostModuleBase = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
  if (hostModuleBase == 0) {
    ShowFatalReport(ReportSites::NoModuleHandle);
    return false;
  }
  // The search's details went to its log line; the player sees only this.
  if (!CreateTrampoline()) {
    ShowFatalReport(ReportSites::NoTrampoline);
    return false;
  }

  // Registered last, once the trampoline the start-up hooks need exists.
  auto* messaging = static_cast<const LoaderMessaging*>(loader->query(LoaderMessagingInterfaceId));
  // A loader without messaging could never start the plugin; do not crash it.
  if (messaging == nullptr || messaging->addMessageListener == nullptr) return false;
  messaging->addMessageListener(pluginHandle, LoaderSenderName, &HandleOnPostDataLoad);
  return true;
}
