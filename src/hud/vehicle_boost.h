// The replacement of VehicleBoostSource at both of its call sites.
#pragma once

namespace Orlendi {

// The hooks install this entry (vehicle_boost_entry.S). It is no C++ function
// of this signature and is never called from C++: it calls the saved target
// with the registers and the stack arguments exactly as the game passed them,
// runs CaptureVehicleBoostValue with the first argument while keeping every
// result register, and returns what the game's function returned.
void CaptureVehicleBoost();

// The capture after the game's function has run: copies the land vehicle's
// boost value out of the function's first argument into vehicleBoostValue,
// unless StateLock is busy. Never waits and never throws.
void CaptureVehicleBoostValue(void* first) noexcept;

}  // namespace Orlendi
