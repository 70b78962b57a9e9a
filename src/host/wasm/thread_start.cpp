// The page has one thread and makes no other: the key poll does not run, and
// each settings reload is read on the thread that asks for it.
#include "host/thread_start.h"

namespace Orlendi {

bool StartDetachedThread(void (*)()) { return false; }

}  // namespace Orlendi
