#include "platform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "iat.h"

namespace Standin {
namespace {

constexpr DWORD KeyPollSleepMs = 15;

// Everything the fakes touch. The plugin's key thread is detached and runs
// until the process ends, so it may call a fake while main's static
// destructors run: this record is made once and never destroyed.
struct PlatformState {
  std::mutex recordLock;  // guards the records
  std::vector<MessageBoxRecord> messageBoxes;
  std::vector<int> queuedAnswers;
  std::vector<TerminateRecord> terminations;
  std::function<void(unsigned)> terminateHandler;
  std::atomic<void (*)()> messageBoxHandler{nullptr};
  std::vector<int> keyQueries;

  std::atomic<bool> keysDown[256] = {};
  std::atomic<std::int64_t> virtualNow{VirtualClockStart};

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

  // CreateThread: how many calls, how many of the next fail, and what runs in them.
  std::atomic<int> threadCreations{0};
  int failingCreations = 0;  // guarded by recordLock, as is `duringFailedCreation`
  std::function<void()> duringFailedCreation;

  // Set when main has returned: from then on every other thread is parked
  // at its next key-poll sleep, and key queries are no longer recorded.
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

bool SettingsReaderIdle(const PlatformState& state) {
  if (state.readerWakes == 0 && !state.readerEverSlept) return true;  // no reader in use
  if (!state.readerAsleep) return false;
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
}

int WINAPI FakeMessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT style) {
  PlatformState& state = State();
  if (void (*handler)() = state.messageBoxHandler.load()) handler();
  std::lock_guard lock(state.recordLock);
  int answer = (style & 0xF) == MB_YESNO ? IDNO : IDOK;
  if (!state.queuedAnswers.empty()) {
    answer = state.queuedAnswers.front();
    state.queuedAnswers.erase(state.queuedAnswers.begin());
  }
  state.messageBoxes.push_back({text ? text : "", caption ? caption : "", style, answer});
  return answer;
}

BOOL WINAPI FakeTerminateProcess(HANDLE process, UINT exitCode) {
  PlatformState& state = State();
  std::function<void(unsigned)> handler;
  {
    std::lock_guard lock(state.recordLock);
    const bool current = process == GetCurrentProcess() || GetProcessId(process) == GetCurrentProcessId();
    state.terminations.push_back({current, exitCode});
    handler = state.terminateHandler;
  }
  if (handler) handler(exitCode);
  return TRUE;
}

// GetKeyState answers a SHORT; like MSVC code, only AX is meaningful and the
// rest of RAX holds junk, so a caller that reads more than 16 bits fails here.
std::uint64_t WINAPI FakeGetKeyState(int virtualKey) {
  PlatformState& state = State();
  if (!state.exiting.load()) {
    std::lock_guard lock(state.recordLock);
    state.keyQueries.push_back(virtualKey);
  }
  const bool down = virtualKey >= 0 && virtualKey < 256 && state.keysDown[virtualKey].load();
  return 0x5A5A'5A5A'5A5A'0000ull | (down ? 0xFF80u : 0x0000u);
}

BOOL WINAPI FakeQueryPerformanceCounter(LARGE_INTEGER* counter) {
  counter->QuadPart = State().virtualNow.load();
  return TRUE;
}

BOOL WINAPI FakeQueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = 1'000'000'000;
  return TRUE;
}

void WINAPI FakeSleep(DWORD milliseconds) {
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
    std::lock_guard lock(state.recordLock);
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

BOOL WINAPI FakeWaitOnAddress(volatile VOID* address, PVOID compare, SIZE_T size, DWORD milliseconds) {
  PlatformState& state = State();
  if (size > sizeof(std::uint64_t)) return systemWaitOnAddress(address, compare, size, milliseconds);
  {
    std::lock_guard lock(state.readerLock);
    state.readerWord = address;
    state.readerSeen = 0;
    std::memcpy(&state.readerSeen, compare, size);
    state.readerWordSize = size;
    state.readerAsleep = true;
    state.readerEverSlept = true;
    ++state.readerSleeps;
  }
  state.readerChanged.notify_all();
  const BOOL woken = systemWaitOnAddress(address, compare, size, milliseconds);
  {
    std::lock_guard lock(state.readerLock);
    state.readerAsleep = false;
  }
  state.readerChanged.notify_all();
  // Once main has returned the reader sleeps until the process ends.
  while (state.exiting.load()) systemSleep(INFINITE);
  return woken;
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
    std::atexit(&ParkAtExit);
  }
  SwapImport(module, "user32.dll", "MessageBoxA", reinterpret_cast<const void*>(&FakeMessageBoxA));
  SwapImport(module, "kernel32.dll", "TerminateProcess",
             reinterpret_cast<const void*>(&FakeTerminateProcess));
  SwapImport(module, "user32.dll", "GetKeyState", reinterpret_cast<const void*>(&FakeGetKeyState));
  SwapImport(module, "kernel32.dll", "QueryPerformanceCounter",
             reinterpret_cast<const void*>(&FakeQueryPerformanceCounter));
  SwapImport(module, "kernel32.dll", "QueryPerformanceFrequency",
             reinterpret_cast<const void*>(&FakeQueryPerformanceFrequency));
  SwapImport(module, "kernel32.dll", "Sleep", reinterpret_cast<const void*>(&FakeSleep));
  SwapImport(module, "kernel32.dll", "CreateThread", reinterpret_cast<const void*>(&FakeCreateThread));
  SwapImport(module, "api-ms-win-core-synch-l1-2-0.dll", "WaitOnAddress",
             reinterpret_cast<const void*>(&FakeWaitOnAddress));
  SwapImport(module, "api-ms-win-core-synch-l1-2-0.dll", "WakeByAddressSingle",
             reinterpret_cast<const void*>(&FakeWakeByAddressSingle));
}

void QueueMessageBoxAnswer(int answer) {
  PlatformState& state = State();
  std::lock_guard lock(state.recordLock);
  state.queuedAnswers.push_back(answer);
}

std::vector<MessageBoxRecord> MessageBoxes() {
  PlatformState& state = State();
  std::lock_guard lock(state.recordLock);
  return state.messageBoxes;
}

void ClearMessageBoxes() {
  PlatformState& state = State();
  std::lock_guard lock(state.recordLock);
  state.messageBoxes.clear();
}

std::vector<TerminateRecord> Terminations() {
  PlatformState& state = State();
  std::lock_guard lock(state.recordLock);
  return state.terminations;
}

void OnMessageBox(void (*handler)()) { State().messageBoxHandler.store(handler); }

void FailThreadCreations(int count, std::function<void()> during) {
  PlatformState& state = State();
  std::lock_guard lock(state.recordLock);
  state.failingCreations = count;
  state.duringFailedCreation = std::move(during);
}

int ThreadCreations() { return State().threadCreations.load(); }

void OnTerminate(std::function<void(unsigned)> handler) {
  PlatformState& state = State();
  std::lock_guard lock(state.recordLock);
  state.terminateHandler = std::move(handler);
}

void SetKeyDown(int virtualKey, bool down) {
  if (virtualKey >= 0 && virtualKey < 256) State().keysDown[virtualKey].store(down);
}

void ReleaseAllKeys() {
  for (auto& key : State().keysDown) key.store(false);
}

std::vector<int> KeyStateQueries() {
  PlatformState& state = State();
  std::lock_guard lock(state.recordLock);
  return state.keyQueries;
}

void ClearKeyStateQueries() {
  PlatformState& state = State();
  std::lock_guard lock(state.recordLock);
  state.keyQueries.clear();
}

std::int64_t VirtualNow() { return State().virtualNow.load(); }
void SetVirtualNow(std::int64_t nanoseconds) { State().virtualNow.store(nanoseconds); }
void AdvanceClock(std::int64_t nanoseconds) { State().virtualNow.fetch_add(nanoseconds); }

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
