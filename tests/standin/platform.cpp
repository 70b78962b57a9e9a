#include "platform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "iat.h"

namespace Standin {
namespace {

std::mutex recordLock;  // guards every record below
std::vector<MessageBoxRecord> messageBoxes;
std::vector<int> queuedAnswers;
std::vector<TerminateRecord> terminations;
std::function<void(unsigned)> terminateHandler;
std::atomic<void (*)()> messageBoxHandler{nullptr};
std::vector<int> keyQueries;

std::atomic<bool> keysDown[256];
std::atomic<std::int64_t> virtualNow{VirtualClockStart};

using SleepFn = void(WINAPI*)(DWORD);
SleepFn systemSleep = nullptr;

// The gate of the key thread's Sleep(15).
std::mutex gateLock;
std::condition_variable gateChanged;
int gateGrants = 0;
int gateSleeps = 0;
bool gateParked = false;
bool gateReleased = false;

constexpr DWORD KeyPollSleepMs = 15;

int WINAPI FakeMessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT style) {
  if (void (*handler)() = messageBoxHandler.load()) handler();
  std::lock_guard lock(recordLock);
  int answer = (style & 0xF) == MB_YESNO ? IDNO : IDOK;
  if (!queuedAnswers.empty()) {
    answer = queuedAnswers.front();
    queuedAnswers.erase(queuedAnswers.begin());
  }
  messageBoxes.push_back({text ? text : "", caption ? caption : "", style, answer});
  return answer;
}

BOOL WINAPI FakeTerminateProcess(HANDLE process, UINT exitCode) {
  std::function<void(unsigned)> handler;
  {
    std::lock_guard lock(recordLock);
    const bool current = process == GetCurrentProcess() || GetProcessId(process) == GetCurrentProcessId();
    terminations.push_back({current, exitCode});
    handler = terminateHandler;
  }
  if (handler) handler(exitCode);
  return TRUE;
}

// GetKeyState answers a SHORT; like MSVC code, only AX is meaningful and the
// rest of RAX holds junk, so a caller that reads more than 16 bits fails here.
std::uint64_t WINAPI FakeGetKeyState(int virtualKey) {
  {
    std::lock_guard lock(recordLock);
    keyQueries.push_back(virtualKey);
  }
  const bool down = virtualKey >= 0 && virtualKey < 256 && keysDown[virtualKey].load();
  return 0x5A5A'5A5A'5A5A'0000ull | (down ? 0xFF80u : 0x0000u);
}

BOOL WINAPI FakeQueryPerformanceCounter(LARGE_INTEGER* counter) {
  counter->QuadPart = virtualNow.load();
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
  std::unique_lock lock(gateLock);
  ++gateSleeps;
  if (gateReleased) {
    lock.unlock();
    systemSleep(1);
    return;
  }
  gateParked = true;
  gateChanged.notify_all();
  gateChanged.wait(lock, [] { return gateGrants > 0 || gateReleased; });
  if (gateGrants > 0) --gateGrants;
  gateParked = false;
}

}  // namespace

void AttachPlatform(HMODULE module) {
  if (systemSleep == nullptr) {
    systemSleep = reinterpret_cast<SleepFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "Sleep")));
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
  std::lock_guard lock(recordLock);
  queuedAnswers.push_back(answer);
}

std::vector<MessageBoxRecord> MessageBoxes() {
  std::lock_guard lock(recordLock);
  return messageBoxes;
}

void ClearMessageBoxes() {
  std::lock_guard lock(recordLock);
  messageBoxes.clear();
}

std::vector<TerminateRecord> Terminations() {
  std::lock_guard lock(recordLock);
  return terminations;
}

void OnMessageBox(void (*handler)()) { messageBoxHandler.store(handler); }

void OnTerminate(std::function<void(unsigned)> handler) {
  std::lock_guard lock(recordLock);
  terminateHandler = std::move(handler);
}

void SetKeyDown(int virtualKey, bool down) {
  if (virtualKey >= 0 && virtualKey < 256) keysDown[virtualKey].store(down);
}

void ReleaseAllKeys() {
  for (auto& key : keysDown) key.store(false);
}

std::vector<int> KeyStateQueries() {
  std::lock_guard lock(recordLock);
  return keyQueries;
}

void ClearKeyStateQueries() {
  std::lock_guard lock(recordLock);
  keyQueries.clear();
}

std::int64_t VirtualNow() { return virtualNow.load(); }
void SetVirtualNow(std::int64_t nanoseconds) { virtualNow.store(nanoseconds); }
void AdvanceClock(std::int64_t nanoseconds) { virtualNow.fetch_add(nanoseconds); }

bool RunKeyPollCycles(int cycles, unsigned timeoutMs) {
  // Deadlines in system time: the steady clock is virtual and does not move on its own.
  const auto deadline = std::chrono::system_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock lock(gateLock);
  for (int cycle = 0; cycle < cycles; ++cycle) {
    if (!gateChanged.wait_until(lock, deadline, [] { return gateParked && gateGrants == 0; })) return false;
    const int sleepsBefore = gateSleeps;
    ++gateGrants;
    gateChanged.notify_all();
    if (!gateChanged.wait_until(lock, deadline, [&] { return gateSleeps > sleepsBefore && gateParked; }))
      return false;
  }
  return true;
}

void ReleaseKeyPollGate() {
  std::lock_guard lock(gateLock);
  gateReleased = true;
  gateChanged.notify_all();
}

int KeyPollSleeps() {
  std::lock_guard lock(gateLock);
  return gateSleeps;
}

}  // namespace Standin
