/*
 * Turns part of the test process's own executable into memory that can be patched and run as the
 * game's code. Offsets are added to the base of the running executable, and the results land
 * inside one large static array. The first setup fills function offsets with traps and gives call
 * sites a default target; tests then point either at their own fakes. The functions that write
 * code run that setup first, so they can be called in any order.
 */
#include "image.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "host/addresses.h"
#include "host/game_values.h"

namespace Standin {
namespace {

// Uninitialised, so the file stays small; the linker places it in .bss, a few
// MiB into the image, which puts every host offset inside it.
alignas(4096) unsigned char hostRegion[0x6200000];

// Each of these gets 16 trap bytes at setup, enough to hold the 14-byte jump SetHostFunction later
// writes over them.
constexpr std::uintptr_t FunctionOffsets[] = {
    Orlendi::HostOffset::LookupFormById,
    Orlendi::HostOffset::GetFormFromFile,
    Orlendi::HostOffset::FixedStringCreate,
    Orlendi::HostOffset::FixedStringRelease,
    Orlendi::HostOffset::GetSaveLoadEventSource,
    Orlendi::HostOffset::GetPlayerUpdateEventSource,
    Orlendi::HostOffset::GetGameResetEventSource,
    Orlendi::HostOffset::AddEventSink,
    Orlendi::HostOffset::UiIsMenuOpen,
    Orlendi::HostOffset::ReleaseManagedValue,
    Orlendi::HostOffset::HudBlockingQuery,
    Orlendi::HostOffset::PlayUiSound,
    Orlendi::HostOffset::WeaponDrawnExclusionQuery,
    Orlendi::HostOffset::FormNumberCheck,
    Orlendi::HostOffset::BuildConditionParams,
    Orlendi::HostOffset::EvaluateConditionList,
};

constexpr std::uintptr_t CallSiteOffsets[] = {
    Orlendi::HostOffset::MenuTrackingSite,
    Orlendi::HostOffset::VehicleBoostFirstSite,
    Orlendi::HostOffset::VehicleBoostSecondSite,
};

// Until a test says otherwise a site calls this, which returns a recognisable value.
std::uint64_t DefaultSiteTarget() { return 0x5173'0000'0000'0001ull; }

bool installed = false;

}  // namespace

// A null name yields the module of the process's executable, even when the caller sits in a DLL.
std::uintptr_t ImageBase() { return reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)); }
std::uintptr_t HostAddressOf(std::uintptr_t offset) { return ImageBase() + offset; }

void InstallHostImage() {
  if (installed) return;
  const std::uintptr_t base = ImageBase();
  const auto first = reinterpret_cast<std::uintptr_t>(hostRegion);
  const std::uintptr_t end = first + sizeof(hostRegion);
  // The region is longer than the highest offset needed, so what matters in practice is that it
  // starts no higher than HostRegionFirstOffset above the base.
  if (first > base + HostRegionFirstOffset || end < base + HostRegionEndOffset) {
    std::fprintf(stderr,
                 "stand-in: the host region [%#llx, %#llx) of the image does not cover the host offsets "
                 "[%#llx, %#llx); the test image grew too large or the linker moved .bss\n",
                 static_cast<unsigned long long>(first - base), static_cast<unsigned long long>(end - base),
                 static_cast<unsigned long long>(HostRegionFirstOffset),
                 static_cast<unsigned long long>(HostRegionEndOffset));
    std::fflush(stderr);
    std::abort();
  }
  // Static data is not executable by default; it stays writable too, because sites and functions
  // are patched again later.
  DWORD previous = 0;
  if (!VirtualProtect(hostRegion, sizeof(hostRegion), PAGE_EXECUTE_READWRITE, &previous)) {
    std::fprintf(stderr, "stand-in: VirtualProtect of the host region failed (%lu)\n", GetLastError());
    std::abort();
  }
  // Set before the sites are filled: SetCallSiteTarget calls back into this function and would
  // otherwise recurse without end.
  installed = true;
  // A call the test did not expect traps at once instead of running zeros.
  for (std::uintptr_t offset : FunctionOffsets) std::memset(reinterpret_cast<void*>(base + offset), 0xCC, 16);
  for (const Orlendi::GameValueInfo& value : Orlendi::GameValues) {
    // Offset 0 would address the image base itself, outside the region made writable above.
    if (value.offset != 0) std::memset(reinterpret_cast<void*>(base + value.offset), 0xCC, 16);
  }
  for (std::uintptr_t offset : CallSiteOffsets)
    SetCallSiteTarget(offset, reinterpret_cast<const void*>(&DefaultSiteTarget));
}

void SetHostFunction(std::uintptr_t offset, const void* fake) {
  InstallHostImage();
  auto* at = reinterpret_cast<std::uint8_t*>(ImageBase() + offset);
  // The zero displacement makes the jump read its target from the eight bytes right after it, at +
  // 6, so a fake may lie anywhere in the address space.
  const std::uint8_t jump[6] = {0xFF, 0x25, 0, 0, 0, 0};
  std::memcpy(at, jump, sizeof(jump));
  const auto target = reinterpret_cast<std::uint64_t>(fake);
  std::memcpy(at + 6, &target, sizeof(target));
  FlushInstructionCache(GetCurrentProcess(), at, 14);
}

void SetCallSiteTarget(std::uintptr_t siteOffset, const void* target) {
  InstallHostImage();
  auto* site = reinterpret_cast<std::uint8_t*>(ImageBase() + siteOffset);
  const std::uint8_t prologue[4] = {0x48, 0x83, 0xEC, 0x28};
  const std::uint8_t epilogue[5] = {0x48, 0x83, 0xC4, 0x28, 0xC3};
  std::memcpy(site - 4, prologue, sizeof(prologue));
  site[0] = 0xE8;
  // Counted from the end of the five-byte call: a site at 0x1000 and a target at 0x1805 give
  // 0x800. The target must lie within 2 GiB of the site.
  const auto displacement = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(target) -
                                                      reinterpret_cast<std::intptr_t>(site + 5));
  std::memcpy(site + 1, &displacement, sizeof(displacement));
  std::memcpy(site + 5, epilogue, sizeof(epilogue));
  // Covers the whole frame: 4 bytes before the site, 5 of call, 5 after.
  FlushInstructionCache(GetCurrentProcess(), site - 4, 14);
}

std::uintptr_t CallSiteEntry(std::uintptr_t siteOffset) { return ImageBase() + siteOffset - 4; }

// The frame bytes on either side of the site stay as they were.
void WriteSiteBytes(std::uintptr_t siteOffset, const std::uint8_t (&bytes)[5]) {
  InstallHostImage();
  std::memcpy(reinterpret_cast<void*>(ImageBase() + siteOffset), bytes, 5);
}

}  // namespace Standin
