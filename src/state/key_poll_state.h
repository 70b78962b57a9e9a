// What the key-polling thread publishes for the evaluation. Guarded by
// KeyPollLock (state/locks.h).
#pragma once

#include <cstdint>

namespace Orlendi {

struct KeyPollState {
  std::int64_t lastWeaponUsageTime = 0;  // ns of the monotonic clock
  bool toggleKeyDown = false;
  bool vehicleAimKeyDown = false;
  bool peekKeyDown = false;  // false whenever there is no peek key
};
extern KeyPollState keyPollState;

}  // namespace Orlendi
