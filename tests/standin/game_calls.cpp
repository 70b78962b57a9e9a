/*
 * Plays the game functions behind the call sites: each fake notes its arguments, bumps a count,
 * runs an optional action and returns a preset 64-bit result. InstallGameCalls points the site
 * frames at the fakes, and the calling functions enter through those frames, so a redirection
 * placed on a frame meets the call before the fake does. The unhooked frames lead to the same
 * fakes and share their counts and records. One mutex covers records and actions, while counts and
 * results are atomics.
 */
#include "game_calls.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "host/addresses.h"
#include "host/game_layout.h"
#include "image.h"

namespace Standin {
namespace {

std::mutex lock;  // guards the records and actions below
MenuTrackingCall lastMenuTracking;
VehicleBoostCall lastVehicleBoost;
std::function<void()> menuTrackingAction;
std::function<void()> vehicleBoostAction;
std::atomic<int> menuTrackingCalls{0};
std::atomic<int> vehicleBoostCalls{0};
std::atomic<std::uint64_t> menuTrackingResult{0x3E50'0000'0000'00A1ull};
std::atomic<std::uint64_t> vehicleBoostResult{0xB005'7000'0000'00B2ull};

// The third argument is a byte to the game; the register is read whole so a
// test sees what the caller left above the low byte.
std::uint64_t FakeMenuTrackingTrigger(void* first, std::uint64_t second, std::uint64_t third) {
  std::function<void()> action;
  {
    std::lock_guard guard(lock);
    lastMenuTracking = {first, second, third};
    // Copied under the lock but run after it is released: the action may call LastMenuTrackingCall
    // or OnMenuTrackingTrigger, which take this same non-recursive mutex and would deadlock if it
    // were still held.
    action = menuTrackingAction;
  }
  // Raised after the record is stored and before the action runs, so an action already finds its
  // own call in both the count and the last record.
  menuTrackingCalls.fetch_add(1);
  if (action) action();
  // Read after the action, so an action that calls SetMenuTrackingResult changes what the call in
  // progress returns.
  return menuTrackingResult.load();
}

std::uint64_t FakeVehicleBoostSource(void* first, std::uintptr_t second, std::uintptr_t third,
                                     std::uintptr_t fourth) {
  std::function<void()> action;
  {
    std::lock_guard guard(lock);
    lastVehicleBoost = {first, second, third, fourth};
    action = vehicleBoostAction;
  }
  vehicleBoostCalls.fetch_add(1);
  if (action) action();
  return vehicleBoostResult.load();
}

// Only the count, by a plain load and store: one thread calls it at a time.
std::uint64_t CountingVehicleBoostSource(void*, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
  // Not an atomic increment: two overlapping calls could both read 5 and both store 6, which is
  // why the single caller matters.
  vehicleBoostCalls.store(vehicleBoostCalls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  return vehicleBoostResult.load(std::memory_order_relaxed);
}

}  // namespace

// Leaves the menu-tracking sites alone. A later InstallGameCalls points these three frames back at
// the recording fake.
void UseCountingVehicleBoostSource() {
  for (const std::uintptr_t site : {Orlendi::HostOffset::VehicleBoostFirstSite,
                                    Orlendi::HostOffset::VehicleBoostSecondSite, UnhookedVehicleBoostSite})
    SetCallSiteTarget(site, reinterpret_cast<const void*>(&CountingVehicleBoostSource));
}

// Sets targets only: counts, last records, results and actions from earlier calls stay as they
// were.
void InstallGameCalls() {
  SetCallSiteTarget(Orlendi::HostOffset::MenuTrackingSite,
                    reinterpret_cast<const void*>(&FakeMenuTrackingTrigger));
  SetCallSiteTarget(Orlendi::HostOffset::VehicleBoostFirstSite,
                    reinterpret_cast<const void*>(&FakeVehicleBoostSource));
  SetCallSiteTarget(Orlendi::HostOffset::VehicleBoostSecondSite,
                    reinterpret_cast<const void*>(&FakeVehicleBoostSource));
  SetCallSiteTarget(UnhookedMenuTrackingSite, reinterpret_cast<const void*>(&FakeMenuTrackingTrigger));
  SetCallSiteTarget(UnhookedVehicleBoostSite, reinterpret_cast<const void*>(&FakeVehicleBoostSource));
}

std::uintptr_t MenuTrackingTriggerAddress() {
  return reinterpret_cast<std::uintptr_t>(&FakeMenuTrackingTrigger);
}
std::uintptr_t VehicleBoostSourceAddress() {
  return reinterpret_cast<std::uintptr_t>(&FakeVehicleBoostSource);
}

void SetMenuTrackingResult(std::uint64_t result) { menuTrackingResult.store(result); }
void SetVehicleBoostResult(std::uint64_t result) { vehicleBoostResult.store(result); }

// A nullptr arrives as an empty function, which the fake skips. A call that has already taken its
// copy still runs the old action.
void OnMenuTrackingTrigger(std::function<void()> action) {
  std::lock_guard guard(lock);
  menuTrackingAction = std::move(action);
}

void OnVehicleBoostSource(std::function<void()> action) {
  std::lock_guard guard(lock);
  vehicleBoostAction = std::move(action);
}

int MenuTrackingCalls() { return menuTrackingCalls.load(); }
int VehicleBoostCalls() { return vehicleBoostCalls.load(); }

MenuTrackingCall LastMenuTrackingCall() {
  std::lock_guard guard(lock);
  return lastMenuTracking;
}

VehicleBoostCall LastVehicleBoostCall() {
  std::lock_guard guard(lock);
  return lastVehicleBoost;
}

// The third argument is passed as a full 64-bit value, so bits above its low byte reach the site's
// frame unchanged.
std::uint64_t CallMenuTrackingSite(void* first, std::uint64_t second, std::uint64_t third) {
  using SiteFn = std::uint64_t (*)(void*, std::uint64_t, std::uint64_t);
  return reinterpret_cast<SiteFn>(CallSiteEntry(Orlendi::HostOffset::MenuTrackingSite))(first, second, third);
}

// The offset goes to CallSiteEntry unchecked, so the caller must pass one that has a frame.
std::uint64_t CallVehicleBoostSite(std::uintptr_t siteOffset, void* first, std::uintptr_t second,
                                   std::uintptr_t third, std::uintptr_t fourth) {
  using SiteFn = std::uint64_t (*)(void*, std::uintptr_t, std::uintptr_t, std::uintptr_t);
  return reinterpret_cast<SiteFn>(CallSiteEntry(siteOffset))(first, second, third, fourth);
}

std::uint64_t CallUnhookedMenuTrackingSite(void* first, std::uint64_t second, std::uint64_t third) {
  using SiteFn = std::uint64_t (*)(void*, std::uint64_t, std::uint64_t);
  return reinterpret_cast<SiteFn>(CallSiteEntry(UnhookedMenuTrackingSite))(first, second, third);
}

std::uint64_t CallUnhookedVehicleBoostSite(void* first, std::uintptr_t second, std::uintptr_t third,
                                           std::uintptr_t fourth) {
  using SiteFn = std::uint64_t (*)(void*, std::uintptr_t, std::uintptr_t, std::uintptr_t);
  return reinterpret_cast<SiteFn>(CallSiteEntry(UnhookedVehicleBoostSite))(first, second, third, fourth);
}

// Copies the float's bytes because the object is a raw byte array. At +0x238 they end at 0x23C,
// inside the 0x240 bytes.
void VehicleObject::setBoost(float percent) {
  std::memcpy(bytes + Orlendi::VehicleBoostArgField::BoostValue, &percent, sizeof(percent));
}

}  // namespace Standin
