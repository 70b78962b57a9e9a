#include "hud/key_poll.h"

#include <windows.h>

#include "config/global_settings.h"
#include "host/clock.h"
#include "host/thread_start.h"

namespace Orlendi {
namespace {

// GetKeyState answers a SHORT; its high bit is the key's "down" state, so
// the key is down when the 16-bit value is negative. Nothing above those 16
// bits is meaningful.
bool KeyIsDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

}  // namespace

void KeyPollCycle() {
  // Never wait for a reader: a busy lock costs this sample, and the published
  // values keep what they held.
  std::unique_lock lock(KeyPollLock, std::try_to_lock);
  if (!lock.owns_lock()) return;

  const std::int64_t now = MonotonicNow();
  // Every key is asked, also after a hit: each call is one sample of that key.
  for (const std::uint32_t key : globalSettings.ePlayerWeaponUsageKeys) {
    if (KeyIsDown(static_cast<int>(key))) keyPollState.lastWeaponUsageTime = now;
  }
  const std::int32_t toggleKey = globalSettings.iHUDToggle;
  keyPollState.toggleKeyDown = toggleKey != 0 && KeyIsDown(toggleKey);
  const std::int32_t aimKey = globalSettings.iVehicleAimKeyDown;
  keyPollState.vehicleAimKeyDown = aimKey != 0 && KeyIsDown(aimKey);
  // One more key read when a peek key is set, none when it is not.
  const std::int32_t peekKey = globalSettings.iHUDPeekKey;
  keyPollState.peekKeyDown = peekKey != 0 && KeyIsDown(peekKey);
}

void KeyPollThread() {
  for (;;) {
    Sleep(KeyPollIntervalMs);
    KeyPollCycle();
  }
}

bool StartKeyPollThread() { return StartDetachedThread(&KeyPollThread); }

}  // namespace Orlendi
