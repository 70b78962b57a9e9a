#include "hooks/vehicle_boost.h"

#include "host/game_layout.h"
#include "host/game_width.h"
#include "state/evaluation_state.h"

namespace Orlendi {

std::atomic<std::uintptr_t> savedVehicleBoostTarget{0};
// The entry (vehicle_boost_entry.S) reads the target with one 8-byte load.
static_assert((!GamePointerWidth || sizeof(savedVehicleBoostTarget) == 8) &&
              std::atomic<std::uintptr_t>::is_always_lock_free);
static_assert(std::atomic<float>::is_always_lock_free);

void CaptureVehicleBoostValue(void* first) noexcept {
  // One store and no lock: the game calls this on its hot path, on its own
  // threads, and a lock held here could make an evaluation's tries fail.
  if (first == nullptr) return;
  evaluationState.vehicleBoostValue.store(ReadField<float>(first, VehicleBoostArgField::BoostValue),
                                          std::memory_order_relaxed);
}

}  // namespace Orlendi
