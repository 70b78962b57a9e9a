// The game functions behind the three redirected call sites: MenuTrackingTrigger
// (site 0x24C90F1) and VehicleBoostSource (sites 0x12AA1C8 and 0x1305C23). Each
// records its arguments and returns a settable 64-bit result, so a test sees
// whether the plugin's replacement called through and passed the result back.
#pragma once

#include <cstdint>
#include <functional>

namespace Standin {

struct MenuTrackingCall {
  void* first = nullptr;
  std::uint64_t second = 0;
  std::uint64_t third = 0;  // the whole register, as the callee received it
};

struct VehicleBoostCall {
  void* first = nullptr;
  std::uintptr_t second = 0;
  std::uintptr_t third = 0;
  std::uintptr_t fourth = 0;
};

// Points the three sites, and the two unhooked frames below, at the two fakes. Idempotent.
void InstallGameCalls();

// Points the vehicle-boost sites and their unhooked frame at a game function
// that only counts its calls and returns its result (no record, no action):
// what a hook adds to a cheap function, timed apart from the fake's own
// cost. Before the plugin hooks the sites: a hook keeps the target it found.
void UseCountingVehicleBoostSource();

// Addresses of the fakes: what the sites call before the plugin hooks them.
std::uintptr_t MenuTrackingTriggerAddress();
std::uintptr_t VehicleBoostSourceAddress();

void SetMenuTrackingResult(std::uint64_t result);
void SetVehicleBoostResult(std::uint64_t result);
// Runs inside the fake, before it returns (for checks of what holds when the
// game's function runs). Pass nullptr to remove.
void OnMenuTrackingTrigger(std::function<void()> action);
void OnVehicleBoostSource(std::function<void()> action);

int MenuTrackingCalls();
int VehicleBoostCalls();
MenuTrackingCall LastMenuTrackingCall();
VehicleBoostCall LastVehicleBoostCall();

// The game's call at a site, made as the game makes it (through the site's
// frame), with these arguments; returns what reached the game's caller.
std::uint64_t CallMenuTrackingSite(void* first, std::uint64_t second, std::uint64_t third);
std::uint64_t CallVehicleBoostSite(std::uintptr_t siteOffset, void* first, std::uintptr_t second = 0,
                                   std::uintptr_t third = 0, std::uintptr_t fourth = 0);

// The same calls through frames that no hook redirects, straight to the game's
// functions: what the hooked calls cost the game without the plugin.
std::uint64_t CallUnhookedMenuTrackingSite(void* first, std::uint64_t second, std::uint64_t third);
std::uint64_t CallUnhookedVehicleBoostSite(void* first, std::uintptr_t second = 0, std::uintptr_t third = 0,
                                           std::uintptr_t fourth = 0);

// The host object VehicleBoostSource gets as its first argument: the land
// vehicle's boost percentage is the float at +0x238.
struct VehicleObject {
  alignas(16) unsigned char bytes[0x240] = {};
  void setBoost(float percent);
};

}  // namespace Standin
