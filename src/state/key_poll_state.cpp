#include "state/key_poll_state.h"

namespace Orlendi {

KeyPollState keyPollState;

}  // namespace Orlendi
