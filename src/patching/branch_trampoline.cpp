#include "patching/branch_trampoline.h"

#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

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
  region.size = information.RegionSize;
  region.free = information.State == MEM_FREE;
  return true;
}

std::uintptr_t CommitSystemBlock(std::uintptr_t address, std::uint64_t size, std::uint32_t& errorCode) {
  void* block =
      VirtualAlloc(reinterpret_cast<LPVOID>(address), size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
  if (block == nullptr) errorCode = GetLastError();
  return reinterpret_cast<std::uintptr_t>(block);
}

constexpr TrampolineMemory SystemMemory{&QuerySystemRegion, &CommitSystemBlock};

// The block goes back to the system when the library is unloaded.
struct TrampolineTeardown {
  ~TrampolineTeardown() { ReleaseTrampoline(); }
} trampolineTeardown;

}  // namespace

void WriteLogLine(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // The system runtime's formatter, not mingw's: it defines the I64 size prefix
  // the diagnostic lines use. It returns -1 when the text was cut.
  int length = _vsnprintf(logBuffer, LogBufferSize - 1, format, arguments);
  va_end(arguments);
  if (length < 0 || length > static_cast<int>(LogBufferSize - 1))
    length = static_cast<int>(LogBufferSize - 1);
  logBuffer[length] = '\n';
  std::fwrite(logBuffer, 1, static_cast<std::size_t>(length) + 1, stdout);
  std::fflush(stdout);
}

void TrampolineCheck(bool condition, int line, const char* expression) {
  if (condition) return;
  WriteLogLine("Assertion failed in %s (%d): %s", __FILE_NAME__, line, expression);
  std::fflush(stdout);
  // Fail-fast (int 0x29): the system ends the process without calling any
  // exception handler, so nothing the game installed can resume past a failed
  // check into a full block or a cut displacement. ud2 could be resumed.
  __asm__ volatile("int $0x29" : : "c"(FAST_FAIL_FATAL_APP_EXIT) : "memory");
  __builtin_trap();  // a system without fail-fast treats int 0x29 as a fault
}

std::uintptr_t FindTrampolineBlock(std::uintptr_t imageBase, const TrampolineMemory& memory) {
  // Nothing lies below an image at 0; probing imageBase - 1 would wrap to the top.
  if (imageBase == 0) {
    WriteLogLine("couldn't allocate trampoline, no free space before image");
    return 0;
  }
  const std::uintptr_t lowest = imageBase >= TrampolineMaxDistance ? imageBase - TrampolineMaxDistance : 0;
  std::uintptr_t probe = imageBase - 1;
  for (;;) {
    MemoryRegion region;
    std::uint32_t errorCode = 0;
    if (!memory.queryRegion(probe, region, errorCode)) {
      WriteLogLine("VirtualQuery failed: %08X", static_cast<unsigned>(errorCode));
      return 0;
    }
    if (region.free && region.size >= TrampolineBlockSize) {
      const std::uintptr_t candidate = region.base + region.size - TrampolineBlockSize;
      const std::uintptr_t block = memory.commitBlock(candidate, TrampolineBlockSize, errorCode);
      if (block != 0) return block;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"  // I64 is the system runtime's, unknown to ISO C++
      WriteLogLine("trampoline alloc %016I64Xx%016I64X failed (%08X)",
                   static_cast<unsigned long long>(candidate),
                   static_cast<unsigned long long>(TrampolineBlockSize), static_cast<unsigned>(errorCode));
#pragma GCC diagnostic pop
    }
    // The next probe is region.base - 1; a region starting at or below the
    // lowest address (also at 0, where that would wrap) ends the search.
    if (region.base <= lowest) {
      WriteLogLine("couldn't allocate trampoline, no free space before image");
      return 0;
    }
    probe = region.base - 1;
  }
}

bool CreateTrampoline() {
  if (trampolineBlock.blockBase != 0) return true;
  const auto image = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
  const std::uintptr_t block = FindTrampolineBlock(image, SystemMemory);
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

bool RedirectCall(std::uintptr_t site, std::uintptr_t destination) {
  TrampolineCheck(trampolineBlock.blockBase != 0, BlockCheckLine, "m_base");
  void* slot = AllocateTrampolineSlot(sizeof(JumpSlot));
  JumpSlot jump;
  jump.target = destination;
  std::memcpy(slot, &jump, sizeof(jump));

  const std::int64_t displacement = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(slot)) -
                                    static_cast<std::int64_t>(site + sizeof(CallInstruction));
  TrampolineCheck(displacement >= INT32_MIN && displacement <= INT32_MAX, DisplacementCheckLine,
                  "(trampolineDispl >= _I32_MIN) && (trampolineDispl <= _I32_MAX)");

  // No instruction-cache flush: x86 keeps instruction fetch coherent with stores.
  auto* at = reinterpret_cast<void*>(site);
  DWORD previousProtection = 0;
  VirtualProtect(at, sizeof(CallInstruction), PAGE_EXECUTE_READWRITE, &previousProtection);
  CallInstruction call;
  call.displacement = static_cast<std::int32_t>(displacement);
  std::memcpy(at, &call, sizeof(call));
  VirtualProtect(at, sizeof(CallInstruction), previousProtection, &previousProtection);
  return true;
}

void ReleaseTrampoline() {
  if (trampolineBlock.blockBase == 0) return;
  VirtualFree(reinterpret_cast<LPVOID>(trampolineBlock.blockBase), 0, MEM_RELEASE);
  // Nothing may be handed out of a freed block.
  trampolineBlock = TrampolineBlock{};
}

}  // namespace Orlendi
