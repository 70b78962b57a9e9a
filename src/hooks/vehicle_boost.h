// The replacement at the two call sites of the game's vehicle-boost function:
// it copies the land vehicle's boost value for the evaluation.
#pragma once

#include <atomic>
#include <cstdint>

namespace Orlendi {

// The hooks install this entry (vehicle_boost_entry.S). It is no C++ function
// of this signature and is never called from C++: it calls the saved target
// with the registers and the stack arguments exactly as the game passed them,
// runs CaptureVehicleBoostValue with the first argument while keeping every
// result register, and returns what the game's function returned.
void CaptureVehicleBoost();

// The capture after the game's function has run: copies the land vehicle's
// boost value out of the function's first argument into vehicleBoostValue.
// Never waits and never throws.
void CaptureVehicleBoostValue(void* first) noexcept;

// The game's function the two sites called; null until installed. Game
// threads read it while a later installation writes it; the entry reads it
// with one aligned 8-byte load.
extern std::atomic<std::uintptr_t> savedVehicleBoostTarget;

}  // namespace Orlendi
