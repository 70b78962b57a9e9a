#include "state/locks.h"

namespace Orlendi {

StateMutex StateLock;
StateMutex PassLock;
HandOffLock ApplyLock;
StateMutex MenuTrackLock;
std::mutex KeyPollLock;

void StateMutex::lock() {
  mutex_.lock();
  owner_.store(ThisThreadId(), std::memory_order_relaxed);
}

bool StateMutex::try_lock() {
  if (!mutex_.try_lock()) return false;
  owner_.store(ThisThreadId(), std::memory_order_relaxed);
  return true;
}

void StateMutex::unlock() {
  owner_.store(0, std::memory_order_relaxed);
  mutex_.unlock();
}

// Only the holder writes its own mark, and clears it before it unlocks, so a
// thread sees its own mark here exactly while it holds the lock.
bool StateMutex::heldByThisThread() const { return owner_.load(std::memory_order_relaxed) == ThisThreadId(); }

bool HandOffLock::try_lock() {
  std::uint32_t expected = 0;
  if (!word_.compare_exchange_strong(expected, Held, std::memory_order_acquire, std::memory_order_relaxed)) {
    return false;
  }
  owner_.store(ThisThreadId(), std::memory_order_relaxed);
  return true;
}

// Release on the request: what the requester wrote before it (the at-once
// hide it asks for) is seen by the holder that takes the request with acquire.
bool HandOffLock::requestOrLock() {
  std::uint32_t word = word_.load(std::memory_order_relaxed);
  for (;;) {
    if ((word & Held) != 0) {
      if (word_.compare_exchange_weak(word, word | Requested, std::memory_order_release,
                                      std::memory_order_relaxed)) {
        return false;
      }
    } else if (word_.compare_exchange_weak(word, Held, std::memory_order_acquire,
                                           std::memory_order_relaxed)) {
      owner_.store(ThisThreadId(), std::memory_order_relaxed);
      return true;
    }
  }
}

bool HandOffLock::unlockOrTakeRequest() {
  std::uint32_t word = word_.load(std::memory_order_acquire);
  for (;;) {
    if ((word & Requested) != 0) {
      if (word_.compare_exchange_weak(word, Held, std::memory_order_acquire, std::memory_order_acquire)) {
        return true;
      }
      continue;
    }
    // The mark goes before the lock, as StateMutex's does; it comes back when
    // a request arrived in between and the lock is still this thread's.
    owner_.store(0, std::memory_order_relaxed);
    if (word_.compare_exchange_weak(word, 0, std::memory_order_release, std::memory_order_acquire))
      return false;
    owner_.store(ThisThreadId(), std::memory_order_relaxed);
  }
}

bool HandOffLock::heldByThisThread() const {
  return owner_.load(std::memory_order_relaxed) == ThisThreadId();
}

}  // namespace Orlendi
