/*
 * Keeps the records behind the faked message boxes, process end, key states and virtual clock, and
 * answers from them. The PlatformAnswers functions serve the plugin's calls, while the rest let a
 * test queue answers, set handlers and read back what was asked. One mutex guards the lists and
 * the terminate handler; key states, the clock and the message box handler are atomics, read
 * without it.
 */
#include "platform_answers.h"

#include <atomic>
#include <mutex>

namespace Standin {
namespace {

// Everything the answers touch. The plugin's key thread is detached and runs
// until the process ends, so it may call a fake while main's static
// destructors run: this record is made once and never destroyed.
struct Records {
  std::mutex lock;  // guards the records
  std::vector<MessageBoxRecord> messageBoxes;
  std::vector<int> queuedAnswers;
  std::vector<TerminateRecord> terminations;
  std::function<void(unsigned)> terminateHandler;
  std::atomic<void (*)()> messageBoxHandler{nullptr};
  std::vector<int> keyQueries;
  std::atomic<bool> recordKeys{true};

  std::atomic<bool> keysDown[256] = {};
  std::atomic<std::int64_t> virtualNow{VirtualClockStart};
};

Records& State() {
  static Records* const records = new Records;
  return *records;
}

}  // namespace

namespace PlatformAnswers {

int MessageBox(const char* text, const char* caption, unsigned style) {
  Records& state = State();
  // The mutex is not recursive, so the handler runs before it is taken; an answer the handler
  // queues can still serve this box.
  if (void (*handler)() = state.messageBoxHandler.load()) handler();
  std::lock_guard lock(state.lock);
  // The low four bits hold the button set, so icon flags do not matter: MB_YESNO with MB_ICONERROR
  // is 0x14, masks to 4 and gives IDNO.
  int answer = (style & 0xF) == MB_YESNO ? IDNO : IDOK;
  if (!state.queuedAnswers.empty()) {
    answer = state.queuedAnswers.front();
    state.queuedAnswers.erase(state.queuedAnswers.begin());
  }
  state.messageBoxes.push_back({text ? text : "", caption ? caption : "", style, answer});
  return answer;
}

void Terminate(bool currentProcess, unsigned exitCode) {
  Records& state = State();
  std::function<void(unsigned)> handler;
  {
    std::lock_guard lock(state.lock);
    state.terminations.push_back({currentProcess, exitCode});
    // The copy lets the handler run with the lock free, so it may call Terminations or replace
    // itself through OnTerminate.
    handler = state.terminateHandler;
  }
  if (handler) handler(exitCode);
}

bool KeyDown(int virtualKey) {
  Records& state = State();
  // With recording off, a query neither locks nor allocates.
  if (state.recordKeys.load()) {
    std::lock_guard lock(state.lock);
    state.keyQueries.push_back(virtualKey);
  }
  return virtualKey >= 0 && virtualKey < 256 && state.keysDown[virtualKey].load();
}

void StopRecordingKeys() { State().recordKeys.store(false); }

}  // namespace PlatformAnswers

void QueueMessageBoxAnswer(int answer) {
  Records& state = State();
  std::lock_guard lock(state.lock);
  state.queuedAnswers.push_back(answer);
}

std::vector<MessageBoxRecord> MessageBoxes() {
  Records& state = State();
  std::lock_guard lock(state.lock);
  return state.messageBoxes;
}

void ClearMessageBoxes() {
  Records& state = State();
  std::lock_guard lock(state.lock);
  state.messageBoxes.clear();
}

std::vector<TerminateRecord> Terminations() {
  Records& state = State();
  std::lock_guard lock(state.lock);
  return state.terminations;
}

void OnMessageBox(void (*handler)()) { State().messageBoxHandler.store(handler); }

void OnTerminate(std::function<void(unsigned)> handler) {
  Records& state = State();
  std::lock_guard lock(state.lock);
  state.terminateHandler = std::move(handler);
}

void SetKeyDown(int virtualKey, bool down) {
  if (virtualKey >= 0 && virtualKey < 256) State().keysDown[virtualKey].store(down);
}

void ReleaseAllKeys() {
  for (auto& key : State().keysDown) key.store(false);
}

std::vector<int> KeyStateQueries() {
  Records& state = State();
  std::lock_guard lock(state.lock);
  return state.keyQueries;
}

void ClearKeyStateQueries() {
  Records& state = State();
  std::lock_guard lock(state.lock);
  state.keyQueries.clear();
}

std::int64_t VirtualNow() { return State().virtualNow.load(); }
void SetVirtualNow(std::int64_t nanoseconds) {
  State().virtualNow.store(nanoseconds);
  // The new time is stored first, so code that ClockMoved sets going already reads it.
  PlatformAnswers::ClockMoved(nanoseconds);
}
void AdvanceClock(std::int64_t nanoseconds) {
  // fetch_add returns the time before the move, so the step is added again: from 1000 by 500,
  // ClockMoved gets 1500.
  PlatformAnswers::ClockMoved(State().virtualNow.fetch_add(nanoseconds) + nanoseconds);
}

}  // namespace Standin
