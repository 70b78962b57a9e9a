#include "host/host_module.h"

#include <windows.h>

namespace Orlendi {

// Definition order is initialisation order within this file: the base first,
// then the addresses computed from it.
std::uintptr_t hostModuleBase = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));

LookupFormByIdFn hostLookupFormById = HostFunction<LookupFormByIdFn>(HostOffset::LookupFormById);
FixedStringCreateFn hostFixedStringCreate = HostFunction<FixedStringCreateFn>(HostOffset::FixedStringCreate);
FixedStringReleaseFn hostFixedStringRelease =
    HostFunction<FixedStringReleaseFn>(HostOffset::FixedStringRelease);

}  // namespace Orlendi
