// The page's one thread, and the game's other threads it stands in for
// (host/wasm/page_threads.h).
#include "host/this_thread.h"

#include "host/wasm/page_threads.h"

namespace Orlendi {
namespace {
std::uintptr_t current = 1;
}  // namespace

std::uintptr_t ThisThreadId() { return current; }

AsAnotherThread::AsAnotherThread() { ++current; }
AsAnotherThread::~AsAnotherThread() { --current; }

}  // namespace Orlendi
