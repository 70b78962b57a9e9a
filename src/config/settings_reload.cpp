#include "config/settings_reload.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

#include "config/element_settings.h"
#include "config/ini_watch.h"
#include "host/clock.h"
#include "host/thread_start.h"
#include "state/evaluation_state.h"
#include "state/locks.h"

namespace Orlendi {
namespace {

// A saved file is read once it has been left alone this long: an editor
// writes in several steps.
constexpr std::int64_t QuietNs = 250'000'000;
// A file that could not be read whole (locked by another program) is tried
// again after this long, twice as long at each try up to the last, until it
// reads whole or changes again.
constexpr std::int64_t FirstRetryNs = 500'000'000;
constexpr std::int64_t LongestRetryNs = 8'000'000'000;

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
// While the reader watches the folder it sleeps on the watch and on this
// event (manual-reset, made with the first watch and kept), which a request
// then also sets. Watching is published before the reader looks at
// requestSignal a last time, and a request moves requestSignal before it
// looks at watching, so a request is never missed between the two sleeps.
std::atomic<void*> requestEvent{nullptr};
std::atomic<bool> watching{false};

// Starting: the thread is being made. A request made meanwhile is signalled;
// the thread serves it once it runs, or the starter, when none can be made.
enum class ReaderState { NotStarted, Starting, Running, Unavailable };
std::atomic<ReaderState> readerState{ReaderState::NotStarted};

// The reader thread's own record of the folder watch; nothing else touches it.
// The watch is closed with the thread, or when a read turns the key off.
struct FolderWatch {
  void* handle = nullptr;
  bool wanted = false;          // bReloadOnFileChange, as the last complete read found it
  bool broken = false;          // the watch failed: not made again before the next request
  IniStamps read{};             // the files as the last read that was whole found them
  IniStamps seen{};             // the files as the last look found them
  std::int64_t quietUntil = 0;  // a change is read once the clock gets here; 0: none
  std::int64_t retryAt = 0;     // a read that was not whole is tried again then; 0: none
  std::int64_t retryNs = FirstRetryNs;

  FolderWatch() = default;
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch() { Close(); }

  void Close() {
    if (handle == nullptr) return;
    watching.store(false);
    CloseIniFolderWatch(handle);
    handle = nullptr;
    quietUntil = retryAt = 0;
  }
};

// One round of reads, as LoadSettings reads. With the folder watched, the
// files' stamps before and after it, and whether they could be opened: a file
// that changed under the reads, or that another program held locked (the
// profile reader then sees no keys), was not read whole.
struct SettingsRead {
  std::unique_ptr<SettingsRecords> records;  // null: the read failed (the heap exhausted)
  bool built = false;                        // the records were read to the end
  bool watchWanted = false;                  // and say bReloadOnFileChange
  bool whole = true;                         // the files did not change under the reads and could be opened
  bool changedUnderIt = false;
  IniStamps stamps{};
};

SettingsRead ReadSettings(bool watched) {
  SettingsRead read;
  const IniStamps before = watched ? StampIniFiles() : IniStamps{};
  try {
    read.records = std::make_unique<SettingsRecords>();
    BuildSettings(*read.records);
    read.built = true;
    read.watchWanted = read.records->global.bReloadOnFileChange;
  } catch (...) {
    // A read that fails half-way is dropped whole.
    read.records.reset();
  }
  if (watched) {
    read.stamps = StampIniFiles();
    read.changedUnderIt = read.stamps != before;
    read.whole = !read.changedUnderIt && IniFilesOpenable();
  }
  return read;
}

// What the watch learns from a read: the key, and where the files stand.
void NoteRead(FolderWatch* watch, const SettingsRead& read, std::int64_t now) {
  if (watch == nullptr) return;
  if (read.built) watch->wanted = read.watchWanted;
  if (watch->handle == nullptr) return;
  watch->seen = read.stamps;
  if (read.whole && read.built) {
    watch->read = read.stamps;
    watch->retryAt = 0;
    watch->retryNs = FirstRetryNs;
  } else if (read.changedUnderIt) {
    // Still being written: read once it has been left alone.
    watch->quietUntil = now + QuietNs;
  } else {
    watch->retryAt = now + watch->retryNs;
    watch->retryNs = std::min(watch->retryNs * 2, LongestRetryNs);
  }
}

// Reads until every request made so far is served, and stages the records for
// the next pass to adopt: the reader never takes PassLock, so it can never
// keep a pass from running. The reads hold no lock; StateLock is held only to
// take a request and to stage its records.
void ServeRequests(FolderWatch* watch) {
  for (;;) {
    std::uint64_t target = 0;
    const bool pending = UnderStateLock([&] {
      target = requests.asked;
      return requests.served != requests.asked;
    });
    if (!pending) return;
    if (watch != nullptr) watch->broken = false;  // a failed watch is made again after this read

    SettingsRead read = ReadSettings(watch != nullptr && watch->handle != nullptr);
    const bool askedAgain = UnderStateLock([&] {
      // The files may have changed since this read began: read them again.
      if (requests.asked != target) return true;
      if (read.records) StageSettings(read.records);
      requests.served = target;
      if (requests.restartsGrace) {
        requests.restartsGrace = false;
        evaluationState.graceActive = true;
        evaluationState.graceStart = MonotonicNow();
      }
      return false;
    });
    // A save/load's or a reset's reload is taken as it was read, whole or not.
    if (!askedAgain) NoteRead(watch, read, MonotonicNow());
    read.records.reset();  // a read dropped, or an older set nobody adopted: freed with no lock held
    if (!askedAgain) return;
  }
}

// A saved change, quiet for long enough: read as a save/load's reload reads,
// and staged only when whole, for the next pass to adopt with no grace. A
// save, a load or a reset asked for meanwhile is served instead: its reload
// reads the files again, with its grace.
void ServeFileChange(FolderWatch& watch) {
  std::uint64_t asked = 0;
  UnderStateLock([&] { asked = requests.asked; });
  SettingsRead read = ReadSettings(true);
  const std::uint8_t changed = ChangedIniFiles(watch.read, read.stamps);
  bool requestCame = false;
  if (read.whole && read.built && changed != 0) {
    UnderStateLock([&] {
      requestCame = requests.asked != asked || requests.served != requests.asked;
      if (requestCame) return;
      read.records->changedFiles = changed;
      StageSettings(read.records);
    });
  }
  if (!requestCame) NoteRead(&watch, read, MonotonicNow());
  read.records.reset();  // an older set nobody adopted, or a read not taken
}

// The key as the last read found it: the watch is made, or closed.
void FollowKey(FolderWatch& watch) {
  if (!watch.wanted || watch.broken) return watch.Close();
  if (watch.handle != nullptr) return;
  if (requestEvent.load() == nullptr) requestEvent.store(MakeReaderWake());
  if (requestEvent.load() == nullptr) return;
  watch.handle = OpenIniFolderWatch();
  if (watch.handle == nullptr) return;
  // Made before the files are looked at: any change from here on is seen.
  watch.read = watch.seen = StampIniFiles();
  watching.store(true);
}

// A signal of the watch: a file in the folder changed. Only a change to one
// of the two files (re)starts the wait for quiet; another file's leaves it.
void NoteFolderChange(FolderWatch& watch) {
  if (!RearmIniFolderWatch(watch.handle)) {
    watch.broken = true;
    return watch.Close();
  }
  const IniStamps stamps = StampIniFiles();
  if (stamps == watch.seen) return;
  watch.seen = stamps;
  watch.quietUntil = MonotonicNow() + QuietNs;
}

// A change left quiet long enough, or a retry, is read; unless the files are
// as the last whole read found them (a save/load read them meanwhile, a file
// was only locked and let go, or a change was undone).
void ServeDueChange(FolderWatch& watch) {
  if (watch.handle == nullptr) return;
  const std::int64_t now = MonotonicNow();
  const bool quiet = watch.quietUntil != 0 && now >= watch.quietUntil;
  const bool retry = watch.retryAt != 0 && now >= watch.retryAt;
  if (!quiet && !retry) return;
  if (quiet) watch.quietUntil = 0;
  if (retry) watch.retryAt = 0;
  const IniStamps stamps = StampIniFiles();
  if (stamps == watch.read) {
    watch.seen = stamps;
    watch.retryAt = 0;
    watch.retryNs = FirstRetryNs;
    return;
  }
  ServeFileChange(watch);
}

// Milliseconds until the next change or retry is due, rounded up, so that the
// wait never ends before it.
std::uint32_t WaitMs(const FolderWatch& watch) {
  std::int64_t due = 0;
  for (const std::int64_t at : {watch.quietUntil, watch.retryAt}) {
    if (at != 0 && (due == 0 || at < due)) due = at;
  }
  if (due == 0) return NoTimeLimit;
  const std::int64_t left = due - MonotonicNow();
  if (left <= 0) return 0;
  return static_cast<std::uint32_t>(std::min<std::int64_t>((left + 999'999) / 1'000'000, NoTimeLimit - 1));
}

void SettingsReaderThread() {
  FolderWatch watch;
  for (;;) {
    std::uint32_t seen = requestSignal.load();
    try {
      ServeRequests(&watch);
      FollowKey(watch);
      ServeDueChange(watch);
      FollowKey(watch);
    } catch (...) {
      // Only a lock can throw; the next request or change tries again.
    }
    if (watch.handle == nullptr) {
      while (requestSignal.load() == seen) WaitOnAddress(&requestSignal, &seen, sizeof(seen), INFINITE);
      continue;
    }
    if (requestSignal.load() != seen) continue;
    switch (WaitForWakeOrChange(requestEvent.load(), watch.handle, WaitMs(watch))) {
      case WatchWake::Requested:
        // Before requestSignal is looked at again: a request after this sets it anew.
        ClearReaderWake(requestEvent.load());
        break;
      case WatchWake::FolderChanged:
        NoteFolderChange(watch);
        break;
      case WatchWake::TimedOut:
        break;
      case WatchWake::Failed:
        watch.broken = true;
        watch.Close();
        break;
    }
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
    ServeRequests(nullptr);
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
  // Unavailable and serves it here, as LoadSettings reads (no thread to watch
  // the folder either).
  if (readerState.load() == ReaderState::Unavailable) return ServeRequests(nullptr);
  requestSignal.fetch_add(1);
  WakeByAddressSingle(&requestSignal);
  // A watching reader sleeps on the event instead.
  if (watching.load()) SetReaderWake(requestEvent.load());
}

bool SettingsReloadOutstanding() { return requests.served != requests.asked || SettingsStaged(); }

}  // namespace Orlendi
