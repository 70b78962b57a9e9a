// The game's module in the workbench's build: its places are the stand-in
// game's (host/wasm/host_places.h), registered after the plugin's static
// initialisation. So the three functions the Windows build resolves once at
// initialisation look their place up at each call here.
#include "host/host_module.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <utility>

#include "host/wasm/host_places.h"

namespace Orlendi {
namespace {

// Every offset of host/addresses.h fits: 26 functions, 6 data cells, 3 sites.
constexpr std::size_t PlaceCapacity = 48;
struct Places {
  std::array<std::pair<std::uintptr_t, std::uintptr_t>, PlaceCapacity> entries{};
  std::size_t count = 0;
};
Places& TheirPlaces() {
  static Places places;
  return places;
}

void* LookupFormByIdAtCall(std::uint32_t formId) {
  return HostFunction<LookupFormByIdFn>(HostOffset::LookupFormById)(formId);
}
void* FixedStringCreateAtCall(FixedStringHandle* handle, const char* text, std::uint32_t zero) {
  return HostFunction<FixedStringCreateFn>(HostOffset::FixedStringCreate)(handle, text, zero);
}
void FixedStringReleaseAtCall(FixedStringHandle* handle) {
  HostFunction<FixedStringReleaseFn>(HostOffset::FixedStringRelease)(handle);
}

}  // namespace

std::uintptr_t hostModuleBase = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));

LookupFormByIdFn hostLookupFormById = &LookupFormByIdAtCall;
FixedStringCreateFn hostFixedStringCreate = &FixedStringCreateAtCall;
FixedStringReleaseFn hostFixedStringRelease = &FixedStringReleaseAtCall;

void SetHostPlace(std::uintptr_t offset, std::uintptr_t address) {
  Places& places = TheirPlaces();
  const auto end = places.entries.begin() + static_cast<std::ptrdiff_t>(places.count);
  const auto found = std::find_if(places.entries.begin(), end,
                                  [offset](const auto& entry) { return entry.first == offset; });
  if (found != end) {
    found->second = address;
  } else if (places.count < PlaceCapacity) {
    places.entries[places.count++] = {offset, address};
  }
}

// A place the stand-in never gave is 0, as a missing one.
std::uintptr_t HostAddress(std::uintptr_t offset) {
  const Places& places = TheirPlaces();
  for (std::size_t at = 0; at < places.count; ++at) {
    if (places.entries[at].first == offset) return places.entries[at].second;
  }
  return 0;
}

}  // namespace Orlendi
