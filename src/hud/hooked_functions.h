// The plugin's replacements for the game calls that the hooks redirect.
#pragma once

#include <cstdint>
#include <mutex>

namespace Orlendi {

namespace Updater::External {
std::uint64_t NativeFunc01(void* first, std::uint64_t second, std::uint8_t third);
}
std::uint64_t CaptureVehicleBoost(void* first, std::uintptr_t second, std::uintptr_t third,
                                  std::uintptr_t fourth);

void TrackMenuTransitions();
void HandleMenuTransition(std::int32_t menuIndex, bool opening);

extern std::mutex MenuTrackLock;

}  // namespace Orlendi
