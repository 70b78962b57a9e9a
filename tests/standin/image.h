// The stand-in game's executable image: the test process's own image carries
// every host offset the plugin uses, inside one large uninitialised region.
// In the workbench's build (image_wasm.cpp) there is no image: each offset's
// place is the stand-in's own, and the plugin is told where it is.
#pragma once

#include <cstdint>
#include <cstring>

namespace Standin {

// Makes the host region executable and writable, checks that it covers every
// host offset (aborting loudly if the linker put it elsewhere), puts a trap
// (int3) at every host function offset and a real call frame at each of the
// three call sites. Idempotent.
void InstallHostImage();

std::uintptr_t ImageBase();
std::uintptr_t HostAddressOf(std::uintptr_t offset);

template <class T>
T& HostData(std::uintptr_t offset) {
  return *reinterpret_cast<T*>(HostAddressOf(offset));
}

// Writes a 14-byte absolute jump (FF 25 00000000 <address>) at a host function
// offset, so the plugin's call there lands in `fake`.
void SetHostFunction(std::uintptr_t offset, const void* fake);
template <class Fn>
void SetHostFunction(std::uintptr_t offset, Fn* fake) {
  SetHostFunction(offset, reinterpret_cast<const void*>(fake));
}

// A call site is a 5-byte relative call (E8 rel32) inside a small frame that
// keeps the Windows x64 convention for the callee:
//   site-4: 48 83 EC 28   sub rsp, 28h
//   site  : E8 <rel32>    call target
//   site+5: 48 83 C4 28   add rsp, 28h
//   site+9: C3            ret
// Calling CallSiteEntry(site) "makes the game's call": register arguments and
// the result pass through unchanged.
void SetCallSiteTarget(std::uintptr_t siteOffset, const void* target);
std::uintptr_t CallSiteEntry(std::uintptr_t siteOffset);
// Overwrites the 5 bytes at the site (for sites that hold no call).
void WriteSiteBytes(std::uintptr_t siteOffset, const std::uint8_t (&bytes)[5]);

// Two frames like a site's that no hook ever redirects, at offsets the game's
// image leaves unused: calling them is the game's call as it costs without the
// plugin (a benchmark's baseline).
inline constexpr std::uintptr_t UnhookedMenuTrackingSite = 0x6000010;
inline constexpr std::uintptr_t UnhookedVehicleBoostSite = 0x6000030;

inline constexpr std::uintptr_t HostRegionFirstOffset = 0x5D28E0;
inline constexpr std::uintptr_t HostRegionEndOffset = 0x60D1A10;

}  // namespace Standin
