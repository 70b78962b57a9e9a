// The call sites in the workbench's build. There is no machine code to
// rewrite: each site the plugin hooks is a cell of the stand-in game holding
// the function its call reaches (host/wasm/host_places.h), and the stand-in
// calls through the cell. The trampoline that lets a 5-byte call reach any
// address is not needed, and the call-site write is the cell's. The
// installation itself (patching/hook_install.cpp) is the plugin's own.
#include <atomic>

#include "patching/branch_trampoline.h"
#include "patching/hook_install.h"

namespace Orlendi {

TrampolineBlock trampolineBlock;

bool CreateTrampoline() { return true; }

std::uintptr_t ResolveCallTarget(std::uintptr_t site) {
  if (site == 0) return 0;
  return reinterpret_cast<const std::atomic<std::uintptr_t>*>(site)->load();
}

bool RedirectCall(std::uintptr_t site, std::uintptr_t destination) {
  reinterpret_cast<std::atomic<std::uintptr_t>*>(site)->store(destination);
  return true;
}

}  // namespace Orlendi
