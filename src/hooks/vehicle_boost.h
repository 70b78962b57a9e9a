// The replacement at the two call sites of the game's vehicle-boost function:
// it copies the land vehicle's boost value for the evaluation.
#pragma once

#include <atomic>
#include <cstdint>

namespace Orlendi {

std::uint64_t CaptureVehicleBoost(void* first, std::uintptr_t second, std::uintptr_t third,
                                  std::uintptr_t fourth);

// The game's function the two sites called; null until installed. Game
// threads read it while a later installation writes it.
extern std::atomic<std::uintptr_t> savedVehicleBoostTarget;

}  // namespace Orlendi
