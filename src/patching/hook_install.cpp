#include "patching/hook_install.h"

#include <cstring>

#include "host/host_module.h"
#include "patching/branch_trampoline.h"

namespace Orlendi {

namespace {

constexpr std::uint8_t NearCallOpcode = 0xE8;  // call rel32
constexpr std::uintptr_t NearCallLength = 5;

}  // namespace

std::uintptr_t ResolveCallTarget(std::uintptr_t site) {
  if (site == 0) return 0;
  std::uint8_t bytes[NearCallLength];
  std::memcpy(bytes, reinterpret_cast<const void*>(site), sizeof(bytes));
  if (bytes[0] != NearCallOpcode) return 0;
  std::int32_t displacement = 0;
  std::memcpy(&displacement, bytes + 1, sizeof(displacement));
  // The displacement counts from the next instruction and may point backwards.
  const std::uintptr_t target =
      site + NearCallLength + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(displacement));
  // A call to offset 0 of the image is what an unrelocated or zeroed site looks like.
  if (target == hostModuleBase) return 0;
  return target;
}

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
