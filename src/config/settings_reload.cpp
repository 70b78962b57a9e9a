#include "config/settings_reload.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "config/element_settings.h"
#include "host/clock.h"
#include "host/thread_start.h"
#include "state/evaluation_state.h"
#include "state/locks.h"

namespace Orlendi {
namespace {

// Guarded by StateLock.
struct ReloadRequests {
  std::uint64_t asked = 0;   // requests made
  std::uint64_t served = 0;  // the requests up to this one are read (staged, or failed)
  bool restartsGrace = false;
};
ReloadRequests requests;

// Moves on with every request; the reader sleeps in WaitOnAddress on it while
// it holds what the reader saw before its last round of reads.
std::atomic<std::uint32_t> requestSignal{0};
static_assert(sizeof(requestSignal) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

// Starting: the thread is being made. A request made meanwhile is signalled;
// the thread serves it once it runs, or the starter, when none can be made.
enum class ReaderState { NotStarted, Starting, Running, Unavailable };
std::atomic<ReaderState> readerState{ReaderState::NotStarted};

// Reads until every request made so far is served, and stages the records for
// the next pass to adopt: the reader never takes PassLock, so it can never
// keep a pass from running. The reads hold no lock; StateLock is held only to
// take a request and to stage its records.
void ServeRequests() {
  for (;;) {
    std::uint64_t target = 0;
    const bool pending = UnderStateLock([&] {
      target = requests.asked;
      return requests.served != requests.asked;
    });
    if (!pending) return;

    std::unique_ptr<SettingsRecords> records;
    try {
      records = std::make_unique<SettingsRecords>();
      BuildSettings(*records);
    } catch (...) {
      // A read that fails half-way (the heap exhausted) is dropped whole.
      records.reset();
    }
    const bool askedAgain = UnderStateLock([&] {
      // The files may have changed since this read began: read them again.
      if (requests.asked != target) return true;
      if (records) StageSettings(records);
      requests.served = target;
      if (requests.restartsGrace) {
        requests.restartsGrace = false;
        evaluationState.graceActive = true;
        evaluationState.graceStart = MonotonicNow();
      }
      return false;
    });
    records.reset();  // a read dropped, or an older set nobody adopted: freed with no lock held
    if (!askedAgain) return;
  }
}

void SettingsReaderThread() {
  for (;;) {
    std::uint32_t seen = requestSignal.load();
    try {
      ServeRequests();
    } catch (...) {
      // Only a lock can throw; the next request tries again.
    }
    while (requestSignal.load() == seen) WaitOnAddress(&requestSignal, &seen, sizeof(seen), INFINITE);
  }
}

}  // namespace

void StartSettingsReader() {
  ReaderState expected = ReaderState::NotStarted;
  if (!readerState.compare_exchange_strong(expected, ReaderState::Starting)) return;
  if (StartDetachedThread(&SettingsReaderThread)) {
    readerState.store(ReaderState::Running);
    return;
  }
  // No thread: every request is read on the thread that makes it from now on,
  // and one made while the thread was being made is read here.
  readerState.store(ReaderState::Unavailable);
  try {
    ServeRequests();
  } catch (...) {
    // Only a lock can throw; the next request reads them all.
  }
}

void RequestSettingsReload(bool restartsGrace) {
  if (readerState.load() == ReaderState::NotStarted) StartSettingsReader();
  UnderStateLock([restartsGrace] {
    ++requests.asked;
    requests.restartsGrace = requests.restartsGrace || restartsGrace;
  });
  // Read after the request is counted: a starter that finds no thread stores
  // Unavailable before it serves, so either it sees this request or this sees
  // Unavailable and serves it here.
  if (readerState.load() == ReaderState::Unavailable) return ServeRequests();
  requestSignal.fetch_add(1);
  WakeByAddressSingle(&requestSignal);
}

bool SettingsReloadOutstanding() { return requests.served != requests.asked || SettingsStaged(); }

}  // namespace Orlendi
