// The plugin's own threads (the key poll, the settings reader), started
// straight through the system: a thread that cannot be made is an answer,
// never an exception (std::thread(...).detach() ends the process when the
// detach throws, its thread object still joinable).
#pragma once

namespace Orlendi {

// Runs `body` on a new thread of its own until the process ends; false when
// the system makes no thread. `body` must not throw.
bool StartDetachedThread(void (*body)());

}  // namespace Orlendi
