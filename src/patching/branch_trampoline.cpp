#include "patching/branch_trampoline.h"

#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/host_module.h"
#include "patching/hook_install.h"

namespace Orlendi {

TrampolineBlock trampolineBlock;

namespace {

#pragma pack(push, 1)
struct JumpSlot {  // jmp qword ptr [rip+0]; .quad target
  std::uint8_t opcode[2]{0xFF, 0x25};
  std::int32_t displacement{0};
  std::uint64_t target{0};
};
struct CallInstruction {  // call rel32
  std::uint8_t opcode{0xE8};
  std::int32_t displacement{0};
};
#pragma pack(pop)
static_assert(sizeof(JumpSlot) == JumpSlotSize);
static_assert(sizeof(CallInstruction) == CallInstructionSize);

// The lines the checks name, fixed so a report from the field can be matched.
constexpr int SlotCheckLine = 255;
constexpr int BlockCheckLine = 125;
constexpr int DisplacementCheckLine = 245;

constexpr std::size_t LogBufferSize = 8192;
char logBuffer[LogBufferSize];

bool QuerySystemRegion(std::uintptr_t address, MemoryRegion& region, std::uint32_t& errorCode) {
  MEMORY_BASIC_INFORMATION information{};
  if (VirtualQuery(reinterpret_cast<LPCVOID>(address), &information, sizeof(information)) == 0) {
    errorCode = GetLastError();
    return false;
  }
  region.base = reinterpret_cast<std::uintptr_t>(information.BaseAddress);
  region.allocationBase = reinterpret_cast<std::uintptr_t>(information.AllocationBase);
  region.size = information.RegionSize;
  region.state = information.State == MEM_FREE      ? RegionState::Free
                 : information.State == MEM_RESERVE ? RegionState::Reserved
                                                    : RegionState::Committed;
  return true;
}

std::uintptr_t CommitSystemBlock(std::uintptr_t address, std::uint64_t size, std::uint32_t& errorCode) {
  void* block =
      VirtualAlloc(reinterpret_cast<LPVOID>(address), size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
  if (block == nullptr) errorCode = GetLastError();
  return reinterpret_cast<std::uintptr_t>(block);
}

std::uint64_t SystemAllocationGranularity() {
  SYSTEM_INFO information{};
  GetSystemInfo(&information);
  return information.dwAllocationGranularity;
}

// Set once the first call site is about to reach the block.
bool pluginPinned = false;

// A call site that reaches the block jumps on into this module's code: the
// module stays mapped for the life of the process, whatever FreeLibrary says.
void PinPluginModule() {
  if (pluginPinned) return;
  HMODULE self = nullptr;
  pluginPinned = GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                    reinterpret_cast<LPCWSTR>(&trampolineBlock), &self) != 0;
}

// Stores `value` at `address` with one 4-byte instruction. x86 makes such a
// store atomic, also for instruction fetch on other cores, when its four bytes
// lie in one cache line, aligned or not.
void StoreFourBytes(std::uintptr_t address, std::uint32_t value) {
  __asm__ volatile("movl %k1, (%0)" : : "r"(address), "r"(value) : "memory");
}
void StoreTwoBytes(std::uintptr_t address, std::uint16_t value) {
  __asm__ volatile("movw %w1, (%0)" : : "r"(address), "r"(value) : "memory");
}

constexpr std::uintptr_t CacheLineSize = 64;
constexpr std::uint16_t JumpToItself = 0xFEEB;  // EB FE: jmp $

// Makes the call at `site` (already E8) use `displacement`. Another thread may
// fetch the site meanwhile: it must see the old call or the new one, never a mix.
void WriteCallDisplacement(std::uintptr_t site, std::int32_t displacement) {
  const std::uintptr_t field = site + 1;
  const auto value = static_cast<std::uint32_t>(displacement);
  if (field % CacheLineSize <= CacheLineSize - sizeof(value)) {
    StoreFourBytes(field, value);
    return;
  }
  // The field crosses a cache line, so no single store is atomic. The opcode
  // and the field's first byte share the site's line: one two-byte store parks
  // any thread that arrives on a jump to itself, byte stores then write the
  // field's other three bytes (in either line), and a last two-byte store puts
  // back the call with its new first byte. Flushing the write buffers between
  // the steps interrupts every core running this process, so none still holds
  // a fetch of the previous step.
  StoreTwoBytes(site, JumpToItself);
  FlushProcessWriteBuffers();
  for (std::uintptr_t byte = 1; byte < sizeof(value); ++byte)
    *reinterpret_cast<volatile std::uint8_t*>(field + byte) = static_cast<std::uint8_t>(value >> (8 * byte));
  FlushProcessWriteBuffers();
  StoreTwoBytes(site, static_cast<std::uint16_t>(0xE8 | (value & 0xFF) << 8));
}

// The block goes back to the system when the library is unloaded, unless a
// slot was handed out (see ReleaseTrampoline).
struct TrampolineTeardown {
  ~TrampolineTeardown() { ReleaseTrampoline(); }
} trampolineTeardown;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"  // I64 is the system runtime's, unknown to ISO C++
void LogRefusedCandidate(std::uintptr_t candidate, std::uint32_t errorCode) {
  WriteLogLine("trampoline alloc %016I64Xx%016I64X failed (%08X)", static_cast<unsigned long long>(candidate),
               static_cast<unsigned long long>(TrampolineBlockSize), static_cast<unsigned>(errorCode));
}
#pragma GCC diagnostic pop

}  // namespace

void WriteLogLine(const char* format, ...) {
  // The game or loader may run without standard output; then the line is dropped.
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
  va_list arguments;
  va_start(arguments, format);
  // The system runtime's formatter, not mingw's: it defines the I64 size prefix
  // the diagnostic lines use. It returns -1 when the text was cut.
  int length = _vsnprintf(logBuffer, LogBufferSize - 1, format, arguments);
  va_end(arguments);
  if (length < 0 || length > static_cast<int>(LogBufferSize - 1))
    length = static_cast<int>(LogBufferSize - 1);
  logBuffer[length] = '\n';
  const char* text = logBuffer;
  DWORD remaining = static_cast<DWORD>(length) + 1;
  while (remaining > 0) {
    DWORD written = 0;
    if (!WriteFile(output, text, remaining, &written, nullptr) || written == 0) return;
    text += written;
    remaining -= written;
  }
}

void TrampolineCheck(bool condition, int line, const char* expression) {
  if (condition) return;
  WriteLogLine("Assertion failed in %s (%d): %s", __FILE_NAME__, line, expression);
  // Fail-fast (int 0x29): the system ends the process without calling any
  // exception handler, so nothing the game installed can resume past a failed
  // check into a full block or a cut displacement. ud2 could be resumed.
  __asm__ volatile("int $0x29" : : "c"(FAST_FAIL_FATAL_APP_EXIT) : "memory");
  __builtin_trap();  // a system without fail-fast treats int 0x29 as a fault
}

std::uintptr_t FindTrampolineBlock(std::uintptr_t imageBase, const TrampolineMemory& memory) {
  const std::uint64_t granularity = memory.allocationGranularity != 0 ? memory.allocationGranularity : 1;
  const std::uintptr_t lowest = imageBase >= TrampolineMaxDistance ? imageBase - TrampolineMaxDistance : 0;
  // Every block tried ends at or below the ceiling; it falls with each step.
  std::uintptr_t ceiling = imageBase;
  for (;;) {
    // Only an address the system would not round is tried: VirtualAlloc would
    // move any other down to a block that may not be free. Address 0 would ask
    // for a block anywhere, out of reach.
    const std::uintptr_t candidate =
        ceiling >= TrampolineBlockSize ? (ceiling - TrampolineBlockSize) / granularity * granularity : 0;
    if (candidate == 0 || candidate < lowest) {
      WriteLogLine("couldn't allocate trampoline, no free space before image");
      return 0;
    }
    MemoryRegion region;
    std::uint32_t errorCode = 0;
    if (!memory.queryRegion(candidate, region, errorCode)) {
      WriteLogLine("VirtualQuery failed: %08X", static_cast<unsigned>(errorCode));
      return 0;
    }
    if (region.state != RegionState::Free) {
      // Nothing below the ceiling is free down to the reservation's start.
      ceiling = region.allocationBase < candidate ? region.allocationBase : candidate;
      continue;
    }
    if (region.base <= candidate && region.base + region.size >= candidate + TrampolineBlockSize) {
      const std::uintptr_t block = memory.commitBlock(candidate, TrampolineBlockSize, errorCode);
      if (block != 0) return block;
      LogRefusedCandidate(candidate, errorCode);
    }
    ceiling = candidate;
  }
}

bool CreateTrampoline() {
  if (trampolineBlock.blockBase != 0) return true;
  const auto image = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
  const TrampolineMemory system{&QuerySystemRegion, &CommitSystemBlock, SystemAllocationGranularity()};
  const std::uintptr_t block = FindTrampolineBlock(image, system);
  if (block != 0) {
    trampolineBlock.blockBase = block;
    trampolineBlock.blockSize = TrampolineBlockSize;
    trampolineBlock.blockUsed = 0;
  }
  return trampolineBlock.blockBase != 0;
}

void* AllocateTrampolineSlot(std::size_t byteCount) {
  TrampolineCheck(trampolineBlock.blockSize - trampolineBlock.blockUsed >= byteCount, SlotCheckLine,
                  "result");
  const std::uintptr_t slot = trampolineBlock.blockBase + trampolineBlock.blockUsed;
  trampolineBlock.blockUsed += byteCount;
  return reinterpret_cast<void*>(slot);
}

std::uintptr_t ResolveCallTarget(std::uintptr_t site) {
  if (site == 0) return 0;
  CallInstruction call;
  std::memcpy(&call, reinterpret_cast<const void*>(site), sizeof(call));
  if (call.opcode != CallInstruction{}.opcode) return 0;
  // The displacement counts from the next instruction and may point backwards.
  const std::uintptr_t target = site + sizeof(CallInstruction) +
                                static_cast<std::uintptr_t>(static_cast<std::intptr_t>(call.displacement));
  // A call to offset 0 of the image is what an unrelocated or zeroed site looks like.
  if (target == hostModuleBase) return 0;
  return target;
}

bool RedirectCall(std::uintptr_t site, std::uintptr_t destination) {
  TrampolineCheck(trampolineBlock.blockBase != 0, BlockCheckLine, "m_base");
  // Only the displacement of a call is ever changed, so a thread entering the
  // site meanwhile runs a whole call, old or new; a site without one is
  // refused before it costs a slot.
  if (*reinterpret_cast<const volatile std::uint8_t*>(site) != CallInstruction{}.opcode) return false;
  auto* at = reinterpret_cast<void*>(site);
  DWORD previousProtection = 0;
  // The game's code is read-only: a page the system will not open for writing
  // fails the redirection (its hook's report says so) instead of faulting.
  if (!VirtualProtect(at, sizeof(CallInstruction), PAGE_EXECUTE_READWRITE, &previousProtection)) return false;

  void* slot = AllocateTrampolineSlot(sizeof(JumpSlot));
  JumpSlot jump;
  jump.target = destination;
  std::memcpy(slot, &jump, sizeof(jump));

  const std::int64_t displacement = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(slot)) -
                                    static_cast<std::int64_t>(site + sizeof(CallInstruction));
  TrampolineCheck(displacement >= INT32_MIN && displacement <= INT32_MAX, DisplacementCheckLine,
                  "(trampolineDispl >= _I32_MIN) && (trampolineDispl <= _I32_MAX)");

  PinPluginModule();
  WriteCallDisplacement(site, static_cast<std::int32_t>(displacement));
  // The call is in place: a page that stays writable changes nothing it does.
  VirtualProtect(at, sizeof(CallInstruction), previousProtection, &previousProtection);
  // Windows asks this of every program that changes code it may run.
  FlushInstructionCache(GetCurrentProcess(), at, sizeof(CallInstruction));
  return true;
}

void ReleaseTrampoline() {
  if (trampolineBlock.blockBase == 0) return;
  // A handed-out slot may be reached from the game's code until the process's
  // last instruction, also during its exit.
  if (trampolineBlock.blockUsed != 0) return;
  VirtualFree(reinterpret_cast<LPVOID>(trampolineBlock.blockBase), 0, MEM_RELEASE);
  // Nothing may be handed out of a freed block.
  trampolineBlock = TrampolineBlock{};
}

}  // namespace Orlendi
