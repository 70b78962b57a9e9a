// Game code that uses every register a call can carry, hand-assembled as MSVC
// emits it, so a test sees whether a replacement at a call site is transparent:
//   - a game function that records RCX, RDX, R8, R9, XMM0 to XMM3, its fifth
//     and sixth (stack) arguments and its stack pointer, and returns 64-bit
//     values in RAX and RDX and doubles in XMM0 and XMM1;
//   - a game-like caller around a call site: it reserves the home space and
//     two stack argument slots ([rsp+20h], [rsp+28h]), loads every argument
//     register, makes the site's call and stores all four result registers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Standin {

// What the caller passes. The hand-assembled code reads these offsets.
struct RegisterArguments {
  std::uint64_t rcx = 0;    // 00
  std::uint64_t rdx = 0;    // 08
  std::uint64_t r8 = 0;     // 10
  std::uint64_t r9 = 0;     // 18
  double xmm0 = 0.0;        // 20
  double xmm1 = 0.0;        // 28
  double xmm2 = 0.0;        // 30
  double xmm3 = 0.0;        // 38
  std::uint64_t fifth = 0;  // 40: at [rsp+20h] when the caller calls
  std::uint64_t sixth = 0;  // 48: at [rsp+28h]
};
static_assert(offsetof(RegisterArguments, xmm0) == 0x20 && sizeof(RegisterArguments) == 0x50);

// What a call returns in each result register.
struct RegisterResults {
  std::uint64_t rax = 0;  // 00
  std::uint64_t rdx = 0;  // 08
  double xmm0 = 0.0;      // 10
  double xmm1 = 0.0;      // 18
};
static_assert(sizeof(RegisterResults) == 0x20);

// What the recording game function saw at one call.
struct RegisterCallSeen {
  RegisterArguments arguments;
  std::uint64_t stackPointer = 0;  // RSP at its entry: 8 past a multiple of 16 after an aligned call
};

// Puts the game-like caller around the 5-byte call at `siteOffset` and points
// that call at the recording game function. The bytes around the site are
// rewritten, so the site's plain frame (CallSiteEntry) is gone.
void InstallRegisterCallSite(std::uintptr_t siteOffset);
// Makes the site's call from the game-like caller; returns what reached it.
RegisterResults CallRegisterSite(std::uintptr_t siteOffset, const RegisterArguments& arguments);

// The recording game function.
std::uintptr_t RegisterGameFunctionAddress();
void SetRegisterGameFunctionResults(const RegisterResults& results);
int RegisterGameFunctionCalls();
RegisterCallSeen LastRegisterGameFunctionCall();

}  // namespace Standin
