// An executable block just below the game's image holding 14-byte jump slots,
// so a 5-byte call anywhere in the image can reach any 64-bit address.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orlendi {

struct TrampolineBlock {
  std::uintptr_t blockBase = 0;  // null until created, null again once released
  std::uint64_t blockSize = 0;   // 256 once created
  std::uint64_t blockUsed = 0;   // handed out from the start upwards, never given back
};
extern TrampolineBlock trampolineBlock;

inline constexpr std::uint64_t TrampolineBlockSize = 0x100;  // also the least free region tried
// 2 GiB less 128 MiB: every call site of the image stays within a rel32 of the block.
inline constexpr std::uintptr_t TrampolineMaxDistance = 0x78000000;
inline constexpr std::size_t JumpSlotSize = 14;
inline constexpr std::size_t CallInstructionSize = 5;

// Creates the block once; true when it exists afterwards.
bool CreateTrampoline();
// The next byteCount bytes of the block; ends the process when they do not fit.
void* AllocateTrampolineSlot(std::size_t byteCount);
// Rewrites the 5-byte call at `site` to reach `destination` through a new jump
// slot; false, with the site untouched and no slot taken, when the site holds
// no E8 call or the system refuses to make it writable. From the first
// rewritten site on, this module is pinned: it can never be unmapped.
bool RedirectCall(std::uintptr_t site, std::uintptr_t destination);
// Frees the block, unless a slot was handed out: a call site may reach the
// block up to the process's last instruction. Run by the library's static
// teardown.
void ReleaseTrampoline();
// One diagnostic line on the process's standard-output handle, wherever the
// game or loader sends it; nothing when there is none. Formats with the system
// C runtime ("%016I64X" is its 64-bit hex). One shared buffer: never on two
// threads at once.
void WriteLogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// When `condition` fails: writes the assertion line and ends the process with
// a trap, without unwinding.
void TrampolineCheck(bool condition, int line, const char* expression);

enum class RegionState : std::uint8_t { Free, Reserved, Committed };

// One region of the address space as VirtualQuery reports it.
struct MemoryRegion {
  std::uintptr_t base = 0;            // the page of the address asked, not the reservation's start
  std::uintptr_t allocationBase = 0;  // the reservation's start; meaningless when free
  std::uint64_t size = 0;             // from base up to the end of the run of like pages
  RegionState state = RegionState::Free;
};

// The memory operations of the search; CreateTrampoline binds them to
// VirtualQuery, VirtualAlloc and the system's allocation granularity.
struct TrampolineMemory {
  // The region that contains `address`; false with the system error code.
  bool (*queryRegion)(std::uintptr_t address, MemoryRegion& region, std::uint32_t& errorCode);
  // Commits `size` executable bytes at `address`: the block's base, or 0 with
  // the system error code.
  std::uintptr_t (*commitBlock)(std::uintptr_t address, std::uint64_t size, std::uint32_t& errorCode);
  // A reservation starts at a multiple of this (64 KiB): VirtualAlloc rounds
  // the address it is given down to it.
  std::uint64_t allocationGranularity = 0;
};

// Searches down from `imageBase`, at most TrampolineMaxDistance below it, and
// commits a block at the highest allocation-granularity address whose block
// lies in free space and is granted; 0 when none is. A reserved or committed
// region is passed by its allocation base in one step. Every failure on the
// way writes its log line.
std::uintptr_t FindTrampolineBlock(std::uintptr_t imageBase, const TrampolineMemory& memory);

}  // namespace Orlendi
