#include "state/locks.h"

namespace Orlendi {

StateMutex StateLock;
StateMutex PassLock;
StateMutex ApplyLock;
StateMutex MenuTrackLock;
std::mutex KeyPollLock;

namespace {

// The thread's own environment block: unique among running threads and read
// through the gs segment, so the capture of the vehicle boost, which takes
// this lock on every call, pays almost nothing for knowing its holder. This is
// what NtCurrentTeb() reads (the block's self pointer at gs:0x30); spelled out
// because GCC 12 misjudges the header's segment read as an out-of-bounds access.
std::uintptr_t ThisThread() {
  std::uintptr_t block;
  __asm__("movq %%gs:0x30, %0" : "=r"(block));
  return block;
}

}  // namespace

void StateMutex::lock() {
  mutex_.lock();
  owner_.store(ThisThread(), std::memory_order_relaxed);
}

bool StateMutex::try_lock() {
  if (!mutex_.try_lock()) return false;
  owner_.store(ThisThread(), std::memory_order_relaxed);
  return true;
}

void StateMutex::unlock() {
  owner_.store(0, std::memory_order_relaxed);
  mutex_.unlock();
}

// Only the holder writes its own mark, and clears it before it unlocks, so a
// thread sees its own mark here exactly while it holds the lock.
bool StateMutex::heldByThisThread() const { return owner_.load(std::memory_order_relaxed) == ThisThread(); }

}  // namespace Orlendi
