// The plugin's replacements for the game calls that the hooks redirect.
#pragma once

#include <cstdint>
#include <mutex>

namespace Orlendi {

namespace Updater::External {
std::uint64_t NativeFunc01(void* first, std::uint64_t second, std::uint8_t third);
}

void TrackMenuTransitions();
void HandleMenuTransition(std::int32_t menuIndex, bool opening);

extern std::mutex MenuTrackLock;

}  // namespace Orlendi
