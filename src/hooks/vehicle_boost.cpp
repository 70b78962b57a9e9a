#include "hooks/vehicle_boost.h"

#include "host/game_functions.h"
#include "host/game_layout.h"
#include "state/evaluation_state.h"
#include "state/locks.h"

namespace Orlendi {

std::atomic<std::uintptr_t> savedVehicleBoostTarget{0};

std::uint64_t CaptureVehicleBoost(void* first, std::uintptr_t second, std::uintptr_t third,
                                  std::uintptr_t fourth) {
  const std::uintptr_t source = savedVehicleBoostTarget.load();
  const std::uint64_t result =
      source != 0 ? Game::VehicleBoostSource(source, first, second, third, fourth) : 0;
  // Never wait here: the game calls this on its own threads, and a lost
  // capture is made good by the next call.
  if (StateLock.try_lock()) {
    if (first != nullptr) {
      evaluationState.vehicleBoostValue = ReadField<float>(first, VehicleBoostArgField::BoostValue);
    }
    StateLock.unlock();
  }
  return result;
}

}  // namespace Orlendi
