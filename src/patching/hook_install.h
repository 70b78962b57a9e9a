// Redirection of single call instructions in the game's code.
#pragma once

#include <atomic>
#include <cstdint>

namespace Orlendi {

enum class HookInstallCode : std::int32_t {
  Installed = 0,
  NoModuleBase = 3,     // hostModuleBase is 0: no site can be trusted
  NotACall = 5,         // no E8 call at the site, or it targets the module base
  SiteBelowModule = 6,  // the site is not above hostModuleBase
  RedirectFailed = 8,   // the trampoline refused the redirection
};

struct HookInstallResult {
  HookInstallCode code = HookInstallCode::Installed;
  std::uintptr_t target = 0;
};

std::uintptr_t ResolveCallTarget(std::uintptr_t site);
HookInstallResult InstallCallHook(std::uintptr_t site, std::uintptr_t replacement,
                                  std::atomic<std::uintptr_t>& savedTarget);

}  // namespace Orlendi
