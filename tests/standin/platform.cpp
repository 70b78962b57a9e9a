#include "platform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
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

void ParkAtExit() {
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

}  // namespace

void AttachPlatform(HMODULE module) {
  if (systemSleep == nullptr) {
    systemSleep = reinterpret_cast<SleepFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "Sleep")));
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
