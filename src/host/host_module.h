// The game's executable module: its base address and the typed game functions
// reached at fixed offsets from it.
#pragma once

#include <cstdint>

#include "host/addresses.h"

namespace Orlendi {

// Base of the game's executable module (GetModuleHandleA(nullptr)); 0: none found.
// Set during library initialisation, before anything else of the plugin, and
// again by the load function.
extern std::uintptr_t hostModuleBase;

#if defined(__wasm__)
// The workbench's stand-in game has no executable image: each place the
// plugin uses is where the stand-in put it (host/wasm/host_places.h).
std::uintptr_t HostAddress(std::uintptr_t offset);
#else
inline std::uintptr_t HostAddress(std::uintptr_t offset) { return hostModuleBase + offset; }
#endif

template <class Fn>
Fn HostFunction(std::uintptr_t offset) {
  return reinterpret_cast<Fn>(HostAddress(offset));
}

template <class T>
T ReadHostData(std::uintptr_t offset) {
  return *reinterpret_cast<const volatile T*>(HostAddress(offset));
}

// A host fixed string: an 8-byte handle of the game's string cache, 0 for none.
using FixedStringHandle = std::uint64_t;

using LookupFormByIdFn = void* (*)(std::uint32_t formId);
using FixedStringCreateFn = void* (*)(FixedStringHandle* handle, const char* text, std::uint32_t zero);
using FixedStringReleaseFn = void (*)(FixedStringHandle* handle);

// Resolved once at initialisation, right after hostModuleBase.
extern LookupFormByIdFn hostLookupFormById;
extern FixedStringCreateFn hostFixedStringCreate;
extern FixedStringReleaseFn hostFixedStringRelease;

}  // namespace Orlendi
