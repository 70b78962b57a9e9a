// The replacement at the two call sites of the game's vehicle-boost function:
// it copies the land vehicle's boost value for the evaluation.
#pragma once

#include <atomic>
#include <cstdint>

namespace Orlendi {

#if defined(__wasm__)
// The workbench's build has no registers to keep: its entry
// (hooks/wasm/vehicle_boost_entry.cpp) is plain C++ of the type the stand-in
// game's sites call, and does what the entry below does.
std::uint64_t CaptureVehicleBoost(void* first, std::uintptr_t second, std::uintptr_t third,
                                  std::uintptr_t fourth);
#else
// The hooks install this entry (vehicle_boost_entry.S). It is no C++ function
// of this signature and is never called from C++: it calls the saved target
// with the registers and the stack arguments exactly as the game passed them,
// runs CaptureVehicleBoostValue with the first argument while keeping every
// result register, and returns what the game's function returned.
void CaptureVehicleBoost();
#endif

// The capture after the game's function has run: copies the land vehicle's
// boost value out of the function's first argument into vehicleBoostValue.
// Never waits and never throws.
void CaptureVehicleBoostValue(void* first) noexcept;

// The game's function the two sites called; null until installed. Game
// threads read it while a later installation writes it; the entry reads it
// with one aligned 8-byte load.
extern std::atomic<std::uintptr_t> savedVehicleBoostTarget;

}  // namespace Orlendi
