#include "history.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "platform.h"

namespace Standin {
namespace {

std::atomic<bool> keeping{false};
std::mutex lock;
// Never destroyed: a plugin thread may reach a fake while the process exits.
std::vector<HistoryEntry>& Entries() {
  static auto* entries = new std::vector<HistoryEntry>;
  return *entries;
}

// Threads by number, in the order they first note something: the same in either build.
std::atomic<std::uint32_t> threadsSeen{0};
thread_local const std::uint32_t threadNumber = ++threadsSeen;
thread_local int callDepth = 0;
thread_local int trackingDepth = 0;

}  // namespace

void KeepHistory(bool keep) { keeping = keep; }
bool HistoryKept() { return keeping; }

std::vector<HistoryEntry> TakeHistory() {
  std::lock_guard guard(lock);
  std::vector<HistoryEntry> taken;
  taken.swap(Entries());
  return taken;
}

void NoteHistory(HistoryEntry entry) {
  if (!keeping) return;
  entry.time = VirtualNow();
  entry.thread = threadNumber;
  std::lock_guard guard(lock);
  Entries().push_back(std::move(entry));
}

GameCallScope::GameCallScope(GameCall call) : call_(call) {
  ++callDepth;
  if (call == GameCall::MenuTracking) ++trackingDepth;
  HistoryEntry entry;
  entry.kind = HistoryKind::CallBegin;
  entry.call = call;
  NoteHistory(std::move(entry));
}

GameCallScope::~GameCallScope() {
  HistoryEntry entry;
  entry.kind = HistoryKind::CallEnd;
  entry.call = call_;
  NoteHistory(std::move(entry));
  if (call_ == GameCall::MenuTracking) --trackingDepth;
  --callDepth;
}

bool InGameCall() { return callDepth > 0; }
bool InMenuTracking() { return trackingDepth > 0; }

}  // namespace Standin
