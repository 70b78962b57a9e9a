// An executable block just below the game's image holding 14-byte jump slots,
// so a 5-byte call anywhere in the image can reach any 64-bit address.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orlendi {

struct TrampolineBlock {
  std::uintptr_t blockBase = 0;
  std::uint64_t blockSize = 0;
  std::uint64_t blockUsed = 0;
};
extern TrampolineBlock trampolineBlock;

bool CreateTrampoline();
void* AllocateTrampolineSlot(std::size_t byteCount);
bool RedirectCall(std::uintptr_t site, std::uintptr_t destination);
void ReleaseTrampoline();
void WriteLogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Orlendi
