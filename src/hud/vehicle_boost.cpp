#include "hud/vehicle_boost.h"

#include "host/game_layout.h"
#include "visibility/evaluation_state.h"

namespace Orlendi {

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
