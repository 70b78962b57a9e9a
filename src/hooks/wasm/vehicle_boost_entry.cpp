// The vehicle-boost entry in the workbench's build: the game's function
// through the saved target, then the capture from its first argument, and the
// function's result handed back. Without a saved target it returns 0 and
// still captures, as the assembled entry does.
#include "hooks/vehicle_boost.h"

namespace Orlendi {

std::uint64_t CaptureVehicleBoost(void* first, std::uintptr_t second, std::uintptr_t third,
                                  std::uintptr_t fourth) {
  using Fn = std::uint64_t (*)(void*, std::uintptr_t, std::uintptr_t, std::uintptr_t);
  const std::uintptr_t target = savedVehicleBoostTarget.load();
  const std::uint64_t result = target != 0 ? reinterpret_cast<Fn>(target)(first, second, third, fourth) : 0;
  CaptureVehicleBoostValue(first);
  return result;
}

}  // namespace Orlendi
