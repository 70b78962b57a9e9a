#include "platform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "history.h"
#include "iat.h"
#include "platform_answers.h"

namespace Standin {
namespace {

constexpr DWORD KeyPollSleepMs = 15;

struct IdleLook {
  int sleeps = -1;
  int wakes = 0;
  std::uint64_t notifies = 0;
  bool operator==(const IdleLook&) const = default;
};

// Everything the fakes of the threads touch. The plugin's key thread is
// detached and runs until the process ends, so it may call a fake while main's
// static destructors run: this record is made once and never destroyed.
struct PlatformState {
  // The gate of the key thread's Sleep(15).
  std::mutex gateLock;
  std::condition_variable gateChanged;
  int gateGrants = 0;
  int gateSleeps = 0;
  bool gateParked = false;
  bool gateReleased = false;

  // Where the settings reader sleeps: the word it waits on and the value it
  // saw there. Guarded by readerLock.
  std::mutex readerLock;
  std::condition_variable readerChanged;
  volatile void* readerWord = nullptr;
  std::uint64_t readerSeen = 0;
  std::size_t readerWordSize = 0;
  bool readerAsleep = false;
  bool readerEverSlept = false;
  int readerWakes = 0;
  int readerSleeps = 0;

  // The folder watches the plugin made, each a manual-reset event of the
  // stand-in's. Guarded by readerLock; never closed, so that a handle the
  // reader still holds is never reused.
  std::vector<std::pair<HANDLE, FolderWatchRecord>> watches;
  // The same handles, for a look without a lock: the system's own waits
  // (the threads library's mutexes among them) pass through the fake wait,
  // which must then take no lock itself.
  static constexpr int MaxWatches = 64;
  std::atomic<HANDLE> watchHandles[MaxWatches] = {};
  std::atomic<int> watchHandleCount{0};
  // The reader's wait on a watch: its handles while it waits there (empty
  // otherwise), a handle the idle test found signalled (a peek takes an
  // auto-reset event's signal, so the wait hands it on), and the virtual time
  // its time-out ends (INT64_MAX: none). clockReached is set when the clock
  // gets there. Guarded by readerLock but for the deadline, which every clock
  // move loads.
  std::vector<HANDLE> readerHandles;
  int readerPeeked = -1;
  // NotifyFolderChanged's calls, and what the last look that found the reader
  // idle in a watch wait saw: which sleep, how many wakes and changes.
  std::uint64_t folderNotifies = 0;
  IdleLook lastIdleLook;
  std::atomic<std::int64_t> readerDeadline{INT64_MAX};
  HANDLE clockReached = CreateEventW(nullptr, TRUE, FALSE, nullptr);

  // The plugin's file calls, by path. Guarded by fileLock.
  std::mutex fileLock;
  std::vector<std::string> fileInfoQueries;
  std::vector<std::string> fileOpens;

  // CreateThread: how many calls, how many of the next fail, and what runs in
  // them. Guarded by creationLock but for the count.
  std::atomic<int> threadCreations{0};
  std::mutex creationLock;
  int failingCreations = 0;
  std::function<void()> duringFailedCreation;

  // Set when main has returned: from then on every other thread is parked
  // at its next key-poll sleep.
  std::atomic<bool> exiting{false};
  std::atomic<DWORD> exitingThread{0};
};

PlatformState& State() {
  static PlatformState* const state = new PlatformState;
  return *state;
}

using SleepFn = void(WINAPI*)(DWORD);
SleepFn systemSleep = nullptr;
using CreateThreadFn = decltype(&CreateThread);
CreateThreadFn systemCreateThread = nullptr;
using WaitOnAddressFn = BOOL(WINAPI*)(volatile VOID*, PVOID, SIZE_T, DWORD);
using WakeByAddressFn = VOID(WINAPI*)(PVOID);
WaitOnAddressFn systemWaitOnAddress = nullptr;
WakeByAddressFn systemWakeByAddressSingle = nullptr;

using WaitForSingleObjectFn = DWORD(WINAPI*)(HANDLE, DWORD);
WaitForSingleObjectFn systemWaitForSingleObject = nullptr;

// A wait that may block, on a thread inside one of the game's calls: the game waits with it.
// Only while the history is kept: at the process's end (threads stopped anywhere) this thread's
// own variables are not to be touched.
void NoteWaitInGameCall(const char* what, DWORD milliseconds) {
  if (milliseconds == 0 || !HistoryKept() || !InGameCall()) return;
  HistoryEntry entry;
  entry.kind = HistoryKind::Wait;
  entry.menu = what;
  entry.value = milliseconds == INFINITE ? -1.0 : static_cast<double>(milliseconds);
  NoteHistory(std::move(entry));
}

DWORD WINAPI FakeWaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  NoteWaitInGameCall("WaitForSingleObject", milliseconds);
  return systemWaitForSingleObject(handle, milliseconds);
}

using WaitForMultipleFn = DWORD(WINAPI*)(DWORD, const HANDLE*, BOOL, DWORD);
WaitForMultipleFn systemWaitForMultipleObjects = nullptr;
using FileAttributesExFn = BOOL(WINAPI*)(LPCSTR, GET_FILEEX_INFO_LEVELS, LPVOID);
FileAttributesExFn systemGetFileAttributesExA = nullptr;
using CreateFileFn = HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
CreateFileFn systemCreateFileA = nullptr;

bool IsWatch(const PlatformState& state, HANDLE handle) {
  const int count = std::min(state.watchHandleCount.load(), PlatformState::MaxWatches);
  for (int index = 0; index < count; ++index) {
    if (state.watchHandles[index].load() == handle) return true;
  }
  return false;
}

// Caller holds readerLock.
bool SettingsReaderIdle(PlatformState& state) {
  if (state.readerWakes == 0 && !state.readerEverSlept) return true;  // no reader in use
  if (!state.readerAsleep) return false;
  if (!state.readerHandles.empty()) {
    if (state.readerPeeked >= 0 || VirtualNow() >= state.readerDeadline.load()) return false;
    // Found idle in this same wait, and no request woke it nor the folder
    // changed since: still idle, without asking the system again (a play asks
    // after every update, and each question is a round trip).
    const IdleLook look{state.readerSleeps, state.readerWakes, state.folderNotifies};
    if (look == state.lastIdleLook) return true;
    for (std::size_t index = 0; index < state.readerHandles.size(); ++index) {
      if (WaitForSingleObject(state.readerHandles[index], 0) == WAIT_OBJECT_0) {
        state.readerPeeked = static_cast<int>(index);
        SetEvent(state.clockReached);  // the wait wakes and returns it
        return false;
      }
    }
    state.lastIdleLook = look;
    return true;
  }
  std::uint64_t now = 0;
  std::memcpy(&now, const_cast<const void*>(state.readerWord), state.readerWordSize);
  return now == state.readerSeen;
}

void ParkAtExit() {
  // A reader still busy would adopt into records that main's statics are
  // about to destroy: let it finish and go to sleep first.
  WaitForSettingsReader(5000);
  State().exitingThread.store(GetCurrentThreadId());
  State().exiting.store(true);
  PlatformAnswers::StopRecordingKeys();
}

int WINAPI FakeMessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT style) {
  return PlatformAnswers::MessageBox(text, caption, style);
}

BOOL WINAPI FakeTerminateProcess(HANDLE process, UINT exitCode) {
  PlatformAnswers::Terminate(process == GetCurrentProcess() || GetProcessId(process) == GetCurrentProcessId(),
                             exitCode);
  return TRUE;
}

// GetKeyState answers a SHORT; like MSVC code, only AX is meaningful and the
// rest of RAX holds junk, so a caller that reads more than 16 bits fails here.
std::uint64_t WINAPI FakeGetKeyState(int virtualKey) {
  return 0x5A5A'5A5A'5A5A'0000ull | (PlatformAnswers::KeyDown(virtualKey) ? 0xFF80u : 0x0000u);
}

BOOL WINAPI FakeQueryPerformanceCounter(LARGE_INTEGER* counter) {
  counter->QuadPart = VirtualNow();
  return TRUE;
}

BOOL WINAPI FakeQueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = 1'000'000'000;
  return TRUE;
}

void WINAPI FakeSleep(DWORD milliseconds) {
  NoteWaitInGameCall("Sleep", milliseconds);
  if (milliseconds != KeyPollSleepMs) {
    systemSleep(milliseconds);
    return;
  }
  PlatformState& state = State();
  // Once main has returned the key thread sleeps until the process ends, so
  // that it is never inside a cycle (or the heap) when the system stops it.
  while (state.exiting.load() && state.exitingThread.load() != GetCurrentThreadId()) systemSleep(INFINITE);
  std::unique_lock lock(state.gateLock);
  ++state.gateSleeps;
  if (state.gateReleased) {
    lock.unlock();
    systemSleep(1);
    return;
  }
  state.gateParked = true;
  state.gateChanged.notify_all();
  state.gateChanged.wait(lock, [&] { return state.gateGrants > 0 || state.gateReleased; });
  if (state.gateGrants > 0) --state.gateGrants;
  state.gateParked = false;
}

HANDLE WINAPI FakeCreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                               LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                               LPDWORD threadId) {
  PlatformState& state = State();
  ++state.threadCreations;
  std::function<void()> during;
  bool fail = false;
  {
    std::lock_guard lock(state.creationLock);
    if (state.failingCreations > 0) {
      --state.failingCreations;
      fail = true;
      during = state.duringFailedCreation;
    }
  }
  if (!fail) return systemCreateThread(attributes, stackSize, start, parameter, flags, threadId);
  if (during) during();
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

// The settings reader goes to sleep in one of its two waits, `where` noting
// which under readerLock; and wakes from it, `clear` undoing that.
template <class Where>
void ReaderSleeps(PlatformState& state, Where where) {
  {
    std::lock_guard lock(state.readerLock);
    where();
    state.readerAsleep = true;
    state.readerEverSlept = true;
    ++state.readerSleeps;
  }
  state.readerChanged.notify_all();
}

template <class Clear>
void ReaderWakes(PlatformState& state, Clear clear) {
  {
    std::lock_guard lock(state.readerLock);
    clear();
    state.readerAsleep = false;
  }
  state.readerChanged.notify_all();
  // Once main has returned the reader sleeps until the process ends.
  while (state.exiting.load()) systemSleep(INFINITE);
}

BOOL WINAPI FakeWaitOnAddress(volatile VOID* address, PVOID compare, SIZE_T size, DWORD milliseconds) {
  PlatformState& state = State();
  if (size > sizeof(std::uint64_t)) return systemWaitOnAddress(address, compare, size, milliseconds);
  ReaderSleeps(state, [&] {
    state.readerWord = address;
    state.readerSeen = 0;
    std::memcpy(&state.readerSeen, compare, size);
    state.readerWordSize = size;
  });
  const BOOL woken = systemWaitOnAddress(address, compare, size, milliseconds);
  ReaderWakes(state, [] {});
  return woken;
}

HANDLE WINAPI FakeFindFirstChangeNotificationA(LPCSTR folder, BOOL subtree, DWORD filter) {
  PlatformState& state = State();
  const HANDLE watch = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (watch == nullptr) return INVALID_HANDLE_VALUE;
  std::lock_guard lock(state.readerLock);
  const int slot = state.watchHandleCount.load();
  if (slot >= PlatformState::MaxWatches) {
    CloseHandle(watch);
    return INVALID_HANDLE_VALUE;
  }
  state.watchHandles[slot].store(watch);
  state.watchHandleCount.store(slot + 1);
  state.watches.push_back({watch, {folder != nullptr ? folder : "", subtree != FALSE, filter, true}});
  return watch;
}

BOOL WINAPI FakeFindNextChangeNotification(HANDLE watch) {
  PlatformState& state = State();
  std::lock_guard lock(state.readerLock);
  if (!IsWatch(state, watch)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ResetEvent(watch);
  return TRUE;
}

BOOL WINAPI FakeFindCloseChangeNotification(HANDLE watch) {
  PlatformState& state = State();
  std::lock_guard lock(state.readerLock);
  for (auto& [handle, record] : state.watches) {
    if (handle != watch || !record.open) continue;
    record.open = false;
    return TRUE;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

DWORD WINAPI FakeWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                        DWORD milliseconds) {
  NoteWaitInGameCall("WaitForMultipleObjects", milliseconds);
  PlatformState& state = State();
  const bool onWatch = std::any_of(handles, handles + count, [&](HANDLE h) { return IsWatch(state, h); });
  if (!onWatch || waitAll || count + 1 > MAXIMUM_WAIT_OBJECTS)
    return systemWaitForMultipleObjects(count, handles, waitAll, milliseconds);
  ReaderSleeps(state, [&] {
    state.readerHandles.assign(handles, handles + count);
    state.readerPeeked = -1;
    ResetEvent(state.clockReached);
    const std::int64_t deadline =
        milliseconds == INFINITE ? INT64_MAX : VirtualNow() + std::int64_t{milliseconds} * 1'000'000;
    state.readerDeadline.store(deadline);
    if (VirtualNow() >= deadline) SetEvent(state.clockReached);
  });
  HANDLE waited[MAXIMUM_WAIT_OBJECTS];
  std::copy(handles, handles + count, waited);
  waited[count] = state.clockReached;
  DWORD result = WAIT_FAILED;
  for (;;) {
    const DWORD woken = systemWaitForMultipleObjects(count + 1, waited, FALSE, INFINITE);
    std::lock_guard lock(state.readerLock);
    if (state.readerPeeked >= 0) {
      result = WAIT_OBJECT_0 + static_cast<DWORD>(state.readerPeeked);
      break;
    }
    if (woken != WAIT_OBJECT_0 + count) {
      result = woken;
      break;
    }
    ResetEvent(state.clockReached);
    if (VirtualNow() >= state.readerDeadline.load()) {
      result = WAIT_TIMEOUT;
      break;
    }
  }
  ReaderWakes(state, [&] {
    state.readerHandles.clear();
    state.readerPeeked = -1;
    state.readerDeadline.store(INT64_MAX);
  });
  return result;
}

BOOL WINAPI FakeGetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
  PlatformState& state = State();
  {
    std::lock_guard lock(state.fileLock);
    state.fileInfoQueries.emplace_back(path != nullptr ? path : "");
  }
  return systemGetFileAttributesExA(path, level, information);
}

HANDLE WINAPI FakeCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE templateFile) {
  PlatformState& state = State();
  {
    std::lock_guard lock(state.fileLock);
    state.fileOpens.emplace_back(path != nullptr ? path : "");
  }
  return systemCreateFileA(path, access, share, security, disposition, flags, templateFile);
}

VOID WINAPI FakeWakeByAddressSingle(PVOID address) {
  PlatformState& state = State();
  {
    std::lock_guard lock(state.readerLock);
    ++state.readerWakes;
  }
  systemWakeByAddressSingle(address);
  state.readerChanged.notify_all();
}

}  // namespace

void AttachPlatform(HMODULE module) {
  if (systemSleep == nullptr) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    systemSleep = reinterpret_cast<SleepFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "Sleep")));
    systemCreateThread =
        reinterpret_cast<CreateThreadFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "CreateThread")));
    HMODULE synch = LoadLibraryA("api-ms-win-core-synch-l1-2-0.dll");
    systemWaitOnAddress =
        reinterpret_cast<WaitOnAddressFn>(reinterpret_cast<void*>(GetProcAddress(synch, "WaitOnAddress")));
    systemWakeByAddressSingle = reinterpret_cast<WakeByAddressFn>(
        reinterpret_cast<void*>(GetProcAddress(synch, "WakeByAddressSingle")));
    systemWaitForMultipleObjects = reinterpret_cast<WaitForMultipleFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "WaitForMultipleObjects")));
    systemGetFileAttributesExA = reinterpret_cast<FileAttributesExFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetFileAttributesExA")));
    systemCreateFileA =
        reinterpret_cast<CreateFileFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "CreateFileA")));
    std::atexit(&ParkAtExit);
  }
  const struct {
    const char* dll;
    const char* function;
    const void* fake;
  } swaps[] = {
      {"user32.dll", "MessageBoxA", reinterpret_cast<const void*>(&FakeMessageBoxA)},
      {"kernel32.dll", "TerminateProcess", reinterpret_cast<const void*>(&FakeTerminateProcess)},
      {"user32.dll", "GetKeyState", reinterpret_cast<const void*>(&FakeGetKeyState)},
      {"kernel32.dll", "QueryPerformanceCounter",
       reinterpret_cast<const void*>(&FakeQueryPerformanceCounter)},
      {"kernel32.dll", "QueryPerformanceFrequency",
       reinterpret_cast<const void*>(&FakeQueryPerformanceFrequency)},
      {"kernel32.dll", "Sleep", reinterpret_cast<const void*>(&FakeSleep)},
      {"kernel32.dll", "CreateThread", reinterpret_cast<const void*>(&FakeCreateThread)},
      {"api-ms-win-core-synch-l1-2-0.dll", "WaitOnAddress",
       reinterpret_cast<const void*>(&FakeWaitOnAddress)},
      {"api-ms-win-core-synch-l1-2-0.dll", "WakeByAddressSingle",
       reinterpret_cast<const void*>(&FakeWakeByAddressSingle)},
      {"kernel32.dll", "FindFirstChangeNotificationA",
       reinterpret_cast<const void*>(&FakeFindFirstChangeNotificationA)},
      {"kernel32.dll", "FindNextChangeNotification",
       reinterpret_cast<const void*>(&FakeFindNextChangeNotification)},
      {"kernel32.dll", "FindCloseChangeNotification",
       reinterpret_cast<const void*>(&FakeFindCloseChangeNotification)},
      {"kernel32.dll", "WaitForMultipleObjects", reinterpret_cast<const void*>(&FakeWaitForMultipleObjects)},
      {"kernel32.dll", "GetFileAttributesExA", reinterpret_cast<const void*>(&FakeGetFileAttributesExA)},
      {"kernel32.dll", "CreateFileA", reinterpret_cast<const void*>(&FakeCreateFileA)},
  };
  for (const auto& swap : swaps) SwapImport(module, swap.dll, swap.function, swap.fake);
}

void WatchPluginWaits(HMODULE module) {
  if (systemWaitForSingleObject == nullptr) {
    systemWaitForSingleObject = reinterpret_cast<WaitForSingleObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "WaitForSingleObject")));
  }
  SwapImport(module, "kernel32.dll", "WaitForSingleObject",
             reinterpret_cast<const void*>(&FakeWaitForSingleObject));
}

namespace PlatformAnswers {

// After every move of the virtual clock: a move that reaches the reader's
// time-out wakes it and waits until it sleeps again.
void ClockMoved(std::int64_t now) {
  PlatformState& state = State();
  if (now < state.readerDeadline.load()) return;
  SetEvent(state.clockReached);
  WaitForSettingsReader();
}

}  // namespace PlatformAnswers

void FailThreadCreations(int count, std::function<void()> during) {
  PlatformState& state = State();
  std::lock_guard lock(state.creationLock);
  state.failingCreations = count;
  state.duringFailedCreation = std::move(during);
}

int ThreadCreations() { return State().threadCreations.load(); }

bool RunKeyPollCycles(int cycles, unsigned timeoutMs) {
  // Deadlines in system time: the steady clock is virtual and does not move on its own.
  const auto deadline = std::chrono::system_clock::now() + std::chrono::milliseconds(timeoutMs);
  PlatformState& state = State();
  std::unique_lock lock(state.gateLock);
  for (int cycle = 0; cycle < cycles; ++cycle) {
    if (!state.gateChanged.wait_until(lock, deadline,
                                      [&] { return state.gateParked && state.gateGrants == 0; })) {
      return false;
    }
    const int sleepsBefore = state.gateSleeps;
    ++state.gateGrants;
    state.gateChanged.notify_all();
    if (!state.gateChanged.wait_until(lock, deadline,
                                      [&] { return state.gateSleeps > sleepsBefore && state.gateParked; })) {
      return false;
    }
  }
  return true;
}

void ReleaseKeyPollGate() {
  PlatformState& state = State();
  std::lock_guard lock(state.gateLock);
  state.gateReleased = true;
  state.gateChanged.notify_all();
}

int KeyPollSleeps() {
  PlatformState& state = State();
  std::lock_guard lock(state.gateLock);
  return state.gateSleeps;
}

}  // namespace Standin

namespace Standin {

bool WaitForSettingsReader(unsigned timeoutMs) {
  // Deadlines in system time: the steady clock is virtual and does not move on its own.
  const auto deadline = std::chrono::system_clock::now() + std::chrono::milliseconds(timeoutMs);
  PlatformState& state = State();
  std::unique_lock lock(state.readerLock);
  // The word moves before the wake that announces it: polled as well.
  while (!SettingsReaderIdle(state)) {
    if (std::chrono::system_clock::now() >= deadline) return false;
    state.readerChanged.wait_until(lock, std::chrono::system_clock::now() + std::chrono::milliseconds(1));
  }
  return true;
}

int SettingsReaderWakes() {
  PlatformState& state = State();
  std::lock_guard lock(state.readerLock);
  return state.readerWakes;
}

int SettingsReaderSleeps() {
  PlatformState& state = State();
  std::lock_guard lock(state.readerLock);
  return state.readerSleeps;
}

}  // namespace Standin

namespace Standin {

std::vector<FolderWatchRecord> FolderWatches() {
  PlatformState& state = State();
  std::lock_guard lock(state.readerLock);
  std::vector<FolderWatchRecord> records;
  for (const auto& watch : state.watches) records.push_back(watch.second);
  return records;
}

void NotifyFolderChanged() {
  PlatformState& state = State();
  std::lock_guard lock(state.readerLock);
  ++state.folderNotifies;
  for (const auto& [handle, record] : state.watches) {
    if (record.open) SetEvent(handle);
  }
}

std::optional<std::int64_t> SettingsReaderDeadline() {
  const std::int64_t deadline = State().readerDeadline.load();
  if (deadline == INT64_MAX) return std::nullopt;
  return deadline;
}

std::vector<std::string> FileInfoQueries() {
  PlatformState& state = State();
  std::lock_guard lock(state.fileLock);
  return state.fileInfoQueries;
}

std::vector<std::string> FileOpens() {
  PlatformState& state = State();
  std::lock_guard lock(state.fileLock);
  return state.fileOpens;
}

void ClearFileCalls() {
  PlatformState& state = State();
  std::lock_guard lock(state.fileLock);
  state.fileInfoQueries.clear();
  state.fileOpens.clear();
}

}  // namespace Standin
