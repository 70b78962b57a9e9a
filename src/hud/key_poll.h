// The key-polling thread: samples the keyboard and publishes keyPollState.
#pragma once

#include "state/key_poll_state.h"
#include "state/locks.h"

namespace Orlendi {

inline constexpr unsigned KeyPollIntervalMs = 15;

void KeyPollCycle();  // one sample: try-lock, read the keys, publish
void KeyPollThread();
// False when the system makes no thread: the keys then stay as they are, up.
bool StartKeyPollThread();

}  // namespace Orlendi
