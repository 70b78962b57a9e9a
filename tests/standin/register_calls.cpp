#include "register_calls.h"

#include <windows.h>

#include <cstring>

#include "image.h"

namespace Standin {
namespace {

// The recording game function's own record; its code addresses these offsets.
struct alignas(16) GameFunctionRecord {
  RegisterArguments seen;      // 00
  std::uint64_t stackPointer;  // 50
  RegisterResults results;     // 58
  std::uint64_t calls;         // 78
};
static_assert(offsetof(GameFunctionRecord, stackPointer) == 0x50 &&
              offsetof(GameFunctionRecord, results) == 0x58 && offsetof(GameFunctionRecord, calls) == 0x78);

GameFunctionRecord record{};

// The game-like caller. Entered with RCX = a CallerRecord. RBX keeps the record
// across the call, as MSVC keeps a value in a callee-saved register.
struct alignas(16) CallerRecord {
  RegisterArguments arguments;  // 00
  RegisterResults results;      // 50
};
static_assert(offsetof(CallerRecord, results) == 0x50);

const std::uint8_t CallerBeforeCall[] = {
    0x53,                          // push  rbx
    0x48, 0x83, 0xEC, 0x40,        // sub   rsp, 40h      home space, two stack arguments, RSP 16-aligned
    0x48, 0x89, 0xCB,              // mov   rbx, rcx
    0x48, 0x8B, 0x43, 0x40,        // mov   rax, [rbx+40h]
    0x48, 0x89, 0x44, 0x24, 0x20,  // mov   [rsp+20h], rax  fifth argument
    0x48, 0x8B, 0x43, 0x48,        // mov   rax, [rbx+48h]
    0x48, 0x89, 0x44, 0x24, 0x28,  // mov   [rsp+28h], rax  sixth argument
    0xF2, 0x0F, 0x10, 0x43, 0x20,  // movsd xmm0, [rbx+20h]
    0xF2, 0x0F, 0x10, 0x4B, 0x28,  // movsd xmm1, [rbx+28h]
    0xF2, 0x0F, 0x10, 0x53, 0x30,  // movsd xmm2, [rbx+30h]
    0xF2, 0x0F, 0x10, 0x5B, 0x38,  // movsd xmm3, [rbx+38h]
    0x48, 0x8B, 0x0B,              // mov   rcx, [rbx]
    0x48, 0x8B, 0x53, 0x08,        // mov   rdx, [rbx+08h]
    0x4C, 0x8B, 0x43, 0x10,        // mov   r8, [rbx+10h]
    0x4C, 0x8B, 0x4B, 0x18,        // mov   r9, [rbx+18h]
};                                 // the site: E8 <rel32>, call
const std::uint8_t CallerAfterCall[] = {
    0x48, 0x89, 0x43, 0x50,        // mov   [rbx+50h], rax
    0x48, 0x89, 0x53, 0x58,        // mov   [rbx+58h], rdx
    0xF2, 0x0F, 0x11, 0x43, 0x60,  // movsd [rbx+60h], xmm0
    0xF2, 0x0F, 0x11, 0x4B, 0x68,  // movsd [rbx+68h], xmm1
    0x48, 0x83, 0xC4, 0x40,        // add   rsp, 40h
    0x5B,                          // pop   rbx
    0xC3,                          // ret
};
constexpr std::size_t CallLength = 5;

#pragma pack(push, 1)
struct RecordingFunctionCode {
  std::uint8_t loadRecord[2]{0x49, 0xBA};  // mov   r10, <record>
  std::uint64_t recordAddress = 0;
  std::uint8_t body[87]{
      0x49, 0x89, 0x0A,                    // mov   [r10], rcx
      0x49, 0x89, 0x52, 0x08,              // mov   [r10+08h], rdx
      0x4D, 0x89, 0x42, 0x10,              // mov   [r10+10h], r8
      0x4D, 0x89, 0x4A, 0x18,              // mov   [r10+18h], r9
      0xF2, 0x41, 0x0F, 0x11, 0x42, 0x20,  // movsd [r10+20h], xmm0
      0xF2, 0x41, 0x0F, 0x11, 0x4A, 0x28,  // movsd [r10+28h], xmm1
      0xF2, 0x41, 0x0F, 0x11, 0x52, 0x30,  // movsd [r10+30h], xmm2
      0xF2, 0x41, 0x0F, 0x11, 0x5A, 0x38,  // movsd [r10+38h], xmm3
      0x48, 0x8B, 0x44, 0x24, 0x28,        // mov   rax, [rsp+28h]  fifth argument
      0x49, 0x89, 0x42, 0x40,              // mov   [r10+40h], rax
      0x48, 0x8B, 0x44, 0x24, 0x30,        // mov   rax, [rsp+30h]  sixth argument
      0x49, 0x89, 0x42, 0x48,              // mov   [r10+48h], rax
      0x49, 0x89, 0x62, 0x50,              // mov   [r10+50h], rsp
      0x49, 0x8B, 0x42, 0x58,              // mov   rax, [r10+58h]
      0x49, 0x8B, 0x52, 0x60,              // mov   rdx, [r10+60h]
      0xF2, 0x41, 0x0F, 0x10, 0x42, 0x68,  // movsd xmm0, [r10+68h]
      0xF2, 0x41, 0x0F, 0x10, 0x4A, 0x70,  // movsd xmm1, [r10+70h]
      0xF0, 0x49, 0xFF, 0x42, 0x78,        // lock inc qword [r10+78h]
      0xC3,                                // ret
  };
};
#pragma pack(pop)
static_assert(sizeof(RecordingFunctionCode) == 97);

// In the host region, which a site's rel32 reaches, away from every offset the
// plugin uses.
constexpr std::uintptr_t RecordingFunctionOffset = 0x1000000;
RecordingFunctionCode* recordingFunction = nullptr;

void WriteCode(void* at, const void* bytes, std::size_t size) {
  std::memcpy(at, bytes, size);
  FlushInstructionCache(GetCurrentProcess(), at, size);
}

}  // namespace

std::uintptr_t RegisterGameFunctionAddress() {
  if (recordingFunction == nullptr) {
    InstallHostImage();
    RecordingFunctionCode code;
    code.recordAddress = reinterpret_cast<std::uint64_t>(&record);
    void* at = reinterpret_cast<void*>(HostAddressOf(RecordingFunctionOffset));
    WriteCode(at, &code, sizeof(code));
    recordingFunction = static_cast<RecordingFunctionCode*>(at);
  }
  return reinterpret_cast<std::uintptr_t>(recordingFunction);
}

void InstallRegisterCallSite(std::uintptr_t siteOffset) {
  const std::uintptr_t target = RegisterGameFunctionAddress();
  SetCallSiteTarget(siteOffset, reinterpret_cast<const void*>(target));
  auto* site = reinterpret_cast<std::uint8_t*>(HostAddressOf(siteOffset));
  WriteCode(site - sizeof(CallerBeforeCall), CallerBeforeCall, sizeof(CallerBeforeCall));
  WriteCode(site + CallLength, CallerAfterCall, sizeof(CallerAfterCall));
}

RegisterResults CallRegisterSite(std::uintptr_t siteOffset, const RegisterArguments& arguments) {
  CallerRecord call{};
  call.arguments = arguments;
  using CallerFn = void (*)(CallerRecord*);
  reinterpret_cast<CallerFn>(HostAddressOf(siteOffset) - sizeof(CallerBeforeCall))(&call);
  return call.results;
}

void SetRegisterGameFunctionResults(const RegisterResults& results) { record.results = results; }

int RegisterGameFunctionCalls() { return static_cast<int>(record.calls); }

RegisterCallSeen LastRegisterGameFunctionCall() { return {record.seen, record.stackPointer}; }

}  // namespace Standin
