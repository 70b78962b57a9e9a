#include "hooks/vehicle_boost.h"

#include "host/game_layout.h"
#include "state/evaluation_state.h"
#include "state/locks.h"

namespace Orlendi {

std::atomic<std::uintptr_t> savedVehicleBoostTarget{0};
static_assert(sizeof(savedVehicleBoostTarget) == 8 && std::atomic<std::uintptr_t>::is_always_lock_free);

void CaptureVehicleBoostValue(void* first) noexcept {
  // Never wait here: the game calls this on its own threads, and a lost
  // capture is made good by the next call.
  if (!StateLock.try_lock()) return;
  if (first != nullptr) {
    evaluationState.vehicleBoostValue = ReadField<float>(first, VehicleBoostArgField::BoostValue);
  }
  StateLock.unlock();
}

}  // namespace Orlendi
