#include "patching/hook_install.h"

#include "host/host_module.h"
#include "patching/branch_trampoline.h"

namespace Orlendi {

HookInstallResult InstallCallHook(std::uintptr_t site, std::uintptr_t replacement,
                                  std::atomic<std::uintptr_t>& savedTarget) {
  HookInstallResult result;
  if (hostModuleBase == 0) {
    result.code = HookInstallCode::NoModuleBase;
    return result;
  }
  if (site <= hostModuleBase) {
    result.code = HookInstallCode::SiteBelowModule;
    return result;
  }
  const std::uintptr_t target = ResolveCallTarget(site);
  if (target == 0) {
    result.code = HookInstallCode::NotACall;
    return result;
  }
  // The replacement can be entered the moment the site is rewritten; it must
  // find the game's function already.
  savedTarget.store(target);
  if (!RedirectCall(site, replacement)) {
    result.code = HookInstallCode::RedirectFailed;
    return result;
  }
  result.target = target;
  return result;
}

}  // namespace Orlendi
