// The workbench's page runs the plugin on its one thread.
#include "host/this_thread.h"

namespace Orlendi {

std::uintptr_t ThisThreadId() { return 1; }

}  // namespace Orlendi
