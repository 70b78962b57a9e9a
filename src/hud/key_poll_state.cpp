/*
 * Holds the latest key sample and the lock KeyPollCycle writes it under.
 */
#include "hud/key_poll.h"

namespace Orlendi {

std::mutex KeyPollLock;
KeyPollState keyPollState;

}  // namespace Orlendi
