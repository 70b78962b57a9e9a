// The key-polling thread and the key states it publishes.
#pragma once

#include <cstdint>
#include <mutex>

namespace Orlendi {

struct KeyPollState {
  std::int64_t lastWeaponUsageTime = 0;  // ns of the monotonic clock
  bool toggleKeyDown = false;
  bool vehicleAimKeyDown = false;
};

// Guards keyPollState and the key settings of globalSettings (iHUDToggle,
// iVehicleAimKeyDown, ePlayerWeaponUsageKeys). The polling thread and the
// evaluation only try it; nothing else is locked while it is held.
extern std::mutex KeyPollLock;
extern KeyPollState keyPollState;

inline constexpr unsigned KeyPollIntervalMs = 15;

void KeyPollCycle();  // one sample: try-lock, read the keys, publish
void KeyPollThread();
void StartKeyPollThread();

}  // namespace Orlendi
