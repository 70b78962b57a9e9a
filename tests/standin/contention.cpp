/*
 * Wraps the SetEvent and WaitForSingleObject imports of a module, so that a test can count the
 * wakes and learn which threads have gone to wait, and turns the first touch of a guarded page
 * into a call of the test's own action. Both wrappers forward to the system through pointers that
 * AttachWaitCalls fills before it swaps the imports. TrippedVehicleObject puts the guard on and
 * TrapHandler answers the exception. The trap is one set of globals shared by all the objects, so
 * arming one replaces what another had armed.
 */
#include "contention.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/game_layout.h"
#include "iat.h"

namespace Standin {
namespace {

using SetEventFn = BOOL(WINAPI*)(HANDLE);
using WaitForSingleObjectFn = DWORD(WINAPI*)(HANDLE, DWORD);
SetEventFn systemSetEvent = nullptr;
WaitForSingleObjectFn systemWaitForSingleObject = nullptr;

std::atomic<int> setEventCalls{0};
// The threads that have gone to wait, a few at a time is all a test makes.
constexpr unsigned WaiterCapacity = 64;
// A ring: the 65th wait has index 64, and 64 % 64 puts it over slot 0.
std::atomic<DWORD> waiters[WaiterCapacity];
std::atomic<unsigned> waiterCount{0};

BOOL WINAPI ClobberingSetEvent(HANDLE event) {
  const BOOL result = systemSetEvent(event);
  // Counted after the real call, so a woken thread may run before its wake shows in the count.
  setEventCalls.fetch_add(1);
  // RCX is loaded first because the other registers are copied from it. The clobber list makes the
  // compiler keep `result` out of them all, and volatile keeps a block that has no outputs.
  __asm__ volatile(
      "movabsq $0x5EE7BAD0C0FFEE00, %%rcx\n\t"
      "movq %%rcx, %%xmm0\n\t"
      "movq %%rcx, %%xmm1\n\t"
      "movq %%rcx, %%xmm2\n\t"
      "movq %%rcx, %%xmm3\n\t"
      "movq %%rcx, %%xmm4\n\t"
      "movq %%rcx, %%xmm5\n\t"
      "movq %%rcx, %%rdx\n\t"
      "movq %%rcx, %%r8\n\t"
      "movq %%rcx, %%r9\n\t"
      "movq %%rcx, %%r10\n\t"
      "movq %%rcx, %%r11\n\t" ::
          : "rcx", "rdx", "r8", "r9", "r10", "r11", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5");
  return result;
}

DWORD WINAPI NotingWaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  // Noted before the real wait, so an id in the ring means the thread has reached the call, not
  // that it is already blocked.
  waiters[waiterCount.fetch_add(1) % WaiterCapacity].store(GetCurrentThreadId());
  return systemWaitForSingleObject(handle, milliseconds);
}

// Ids stay until the ring overwrites them, so an earlier wait of the same thread counts too.
bool HasWaited(DWORD threadId) {
  for (const auto& waiter : waiters) {
    if (waiter.load() == threadId) return true;
  }
  return false;
}

// --- the tripped object ---
constexpr std::size_t PageSize = 4096;

std::mutex trapLock;  // guards the two below
unsigned char* trappedPage = nullptr;
std::function<void()> trapAction;
std::atomic<bool> trapTripped{false};
bool handlerAdded = false;

LONG CALLBACK TrapHandler(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  // A vectored handler sees exceptions from the whole process, so whatever is not this trap is
  // passed on. The faulting address is the second parameter, hence the check for two.
  if (record.ExceptionCode != STATUS_GUARD_PAGE_VIOLATION || record.NumberParameters < 2) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const auto* address = reinterpret_cast<const unsigned char*>(record.ExceptionInformation[1]);
  std::function<void()> action;
  {
    // The lock ends with this block, before the action runs: an action that calls arm() would
    // otherwise deadlock on it.
    std::lock_guard guard(trapLock);
    if (trappedPage == nullptr || address < trappedPage || address >= trappedPage + PageSize) {
      return EXCEPTION_CONTINUE_SEARCH;
    }
    // Disarmed under the lock, so one arming runs its action once.
    trappedPage = nullptr;
    action = std::move(trapAction);
  }
  trapTripped.store(true);
  // The system has taken the guard off the page: the read runs again and succeeds.
  if (action) action();
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void AttachWaitCalls(HMODULE module) {
  // The real addresses come from the library's exports, not from the import table. After the first
  // swap that table holds the wrappers, which would then call themselves.
  if (systemSetEvent == nullptr) {
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    systemSetEvent =
        reinterpret_cast<SetEventFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetEvent")));
    systemWaitForSingleObject = reinterpret_cast<WaitForSingleObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "WaitForSingleObject")));
  }
  SwapImport(module, "kernel32.dll", "SetEvent", reinterpret_cast<const void*>(&ClobberingSetEvent));
  SwapImport(module, "kernel32.dll", "WaitForSingleObject",
             reinterpret_cast<const void*>(&NotingWaitForSingleObject));
}

int SetEventCalls() { return setEventCalls.load(); }

// The ring is checked before the deadline, so a thread that has already waited gives true even
// with a timeout of 0.
bool WaitUntilThreadWaits(DWORD threadId, unsigned timeoutMs) {
  // System time: the steady clock of a test may be the virtual one.
  const auto deadline = std::chrono::system_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!HasWaited(threadId)) {
    if (std::chrono::system_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TrippedVehicleObject::TrippedVehicleObject() {
  // Two pages, so that the guard can cover the second alone and reads of the earlier fields do not
  // trip it.
  block_ = static_cast<unsigned char*>(
      VirtualAlloc(nullptr, 2 * PageSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  // The boost value is the first word of the second page; the rest of the
  // object lies on the first.
  object_ = block_ + PageSize - Orlendi::VehicleBoostArgField::BoostValue;
  std::lock_guard guard(trapLock);
  if (!handlerAdded) {
    // One registration serves every object; the 1 puts it ahead of the handlers already added.
    AddVectoredExceptionHandler(1, &TrapHandler);
    handlerAdded = true;
  }
}

TrippedVehicleObject::~TrippedVehicleObject() {
  {
    std::lock_guard guard(trapLock);
    // Disarms only its own trap, and before the memory goes, so that no freed address stays armed.
    if (trappedPage == block_ + PageSize) trappedPage = nullptr;
  }
  VirtualFree(block_, 0, MEM_RELEASE);
}

// Call it before arm(): a write to the guarded page springs the trap just as a read does.
void TrippedVehicleObject::setBoost(float percent) {
  std::memcpy(object_ + Orlendi::VehicleBoostArgField::BoostValue, &percent, sizeof(percent));
}

void TrippedVehicleObject::arm(std::function<void()> onRead) {
  {
    std::lock_guard guard(trapLock);
    trappedPage = block_ + PageSize;
    trapAction = std::move(onRead);
  }
  // Reset before the guard goes on; afterwards it could wipe out a trip made by another thread.
  trapTripped.store(false);
  DWORD previous = 0;
  // The guard goes on last, when the handler can already find the page and the action. It works
  // for one access, so each further trip needs a new arm().
  VirtualProtect(block_ + PageSize, PageSize, PAGE_READWRITE | PAGE_GUARD, &previous);
}

bool TrippedVehicleObject::tripped() const { return trapTripped.load(); }

}  // namespace Standin
