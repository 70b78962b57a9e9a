#include "patching/hook_install.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "hooks/menu_tracking.h"
#include "hooks/vehicle_boost.h"
#include "host/host_module.h"
#include "patching/branch_trampoline.h"
#include "standin/image.h"

namespace {

using Orlendi::HookInstallCode;
using Orlendi::HookInstallResult;

// Scratch call sites inside the stand-in's writable host region, away from
// every offset the plugin uses.
constexpr std::uintptr_t FirstSiteOffset = 0x700000;
// The sites lie 0x100 bytes apart, so a five-byte patch at one cannot touch the other.
constexpr std::uintptr_t SecondSiteOffset = 0x700100;

// The two functions never agree on an input: value * 3 + 1 equals value + 1000 only if 2 * value
// is 999, which no integer satisfies. A returned number therefore proves which one ran.
std::uint64_t GameFunction(std::uint64_t value) { return value * 3 + 1; }
std::uint64_t Replacement(std::uint64_t value) { return value + 1000; }

template <class Fn>
std::uintptr_t Address(Fn* function) {
  return reinterpret_cast<std::uintptr_t>(function);
}

// Takes a copy rather than a pointer, so a snapshot made before an install can be compared with
// the bytes afterwards.
std::array<std::uint8_t, 5> SiteBytes(std::uintptr_t site) {
  std::array<std::uint8_t, 5> bytes{};
  std::memcpy(bytes.data(), reinterpret_cast<const void*>(site), bytes.size());
  return bytes;
}

// Decodes the site independently of ResolveCallTarget, so the install tests do not rely on the
// code they check. It does not look at the opcode; the caller has to.
std::uintptr_t CallTargetOf(std::uintptr_t site) {
  std::int32_t displacement = 0;
  // The displacement starts one byte into the instruction and may be unaligned, hence memcpy.
  std::memcpy(&displacement, reinterpret_cast<const void*>(site + 1), sizeof(displacement));
  // A rel32 counts from the end of the five-byte call. The value is widened as signed before the
  // unsigned addition, so a backward call wraps correctly: site 0x1000 with -0x100 gives 0x1005 -
  // 0x100 = 0xF05.
  return site + 5 + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(displacement));
}

class HookInstall : public ::testing::Test {
 protected:
  // Runs before each test. The expected blockUsed totals count on the block being empty once this
  // and CreateTrampoline are done.
  void SetUp() override { Standin::InstallHostImage(); }
  std::uintptr_t site(std::uintptr_t offset) const { return Standin::HostAddressOf(offset); }
  // The site's call reaches `target` (the game's own call before hooking).
  void placeCall(std::uintptr_t offset, const void* target) { Standin::SetCallSiteTarget(offset, target); }
  // Executes the call instead of decoding it, so the result shows where control really goes.
  std::uint64_t callSite(std::uintptr_t offset, std::uint64_t value) {
    using Fn = std::uint64_t (*)(std::uint64_t);
    return reinterpret_cast<Fn>(Standin::CallSiteEntry(offset))(value);
  }
};

TEST_F(HookInstall, ResolvesForwardAndBackwardDisplacements) {
  struct Row {
    std::uint8_t bytes[5];
    std::intptr_t expectedFromSite;  // target - site
  };
  // Besides the ordinary cases, the rows cover both ends of the signed 32-bit range and a zero
  // displacement, which reaches the byte just after the call.
  const Row rows[] = {
      {{0xE8, 0x00, 0xFF, 0xFF, 0xFF}, 5 - 0x100},  // backward: site 0x1000 reaches 0xF05
      {{0xE8, 0x20, 0x00, 0x00, 0x00}, 5 + 0x20},   // forward: site 0x1000 reaches 0x1025
      {{0xE8, 0x00, 0x00, 0x00, 0x80}, 5 - 0x80000000LL},
      {{0xE8, 0xFF, 0xFF, 0xFF, 0x7F}, 5 + 0x7FFFFFFFLL},
      {{0xE8, 0x00, 0x00, 0x00, 0x00}, 5},
  };
  for (const Row& row : rows) {
    Standin::WriteSiteBytes(FirstSiteOffset, row.bytes);
    const std::uintptr_t at = site(FirstSiteOffset);
    EXPECT_EQ(Orlendi::ResolveCallTarget(at), at + static_cast<std::uintptr_t>(row.expectedFromSite))
        << "displacement bytes " << int(row.bytes[1]) << " " << int(row.bytes[4]);
  }
}

TEST_F(HookInstall, ResolvesNothingWithoutACallOrForACallToTheModuleBase) {
  EXPECT_EQ(Orlendi::ResolveCallTarget(0), 0u);

  // Only an E8 in the first byte counts. The third row holds a valid call at offset 1, which must
  // not be searched for.
  const std::uint8_t notCalls[][5] = {
      {0xE9, 0x20, 0x00, 0x00, 0x00},  // jmp rel32
      {0xFF, 0x15, 0x00, 0x00, 0x00},  // call [rip+disp]
      {0x90, 0xE8, 0x20, 0x00, 0x00},  // the call one byte late
      {0x00, 0x00, 0x00, 0x00, 0x00},
  };
  for (const auto& bytes : notCalls) {
    Standin::WriteSiteBytes(FirstSiteOffset, bytes);
    EXPECT_EQ(Orlendi::ResolveCallTarget(site(FirstSiteOffset)), 0u) << "first byte " << int(bytes[0]);
  }

  // The instruction here is a well-formed call; its target alone makes it resolve to 0.
  placeCall(FirstSiteOffset, reinterpret_cast<const void*>(Orlendi::hostModuleBase));
  EXPECT_EQ(Orlendi::ResolveCallTarget(site(FirstSiteOffset)), 0u);
}

TEST_F(HookInstall, NoModuleBaseFailsWithoutReadingTheSite) {
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  const std::uintptr_t base = Orlendi::hostModuleBase;
  Orlendi::hostModuleBase = 0;
  // A nonzero marker makes any store visible, including a store of 0.
  std::atomic<std::uintptr_t> saved{0x5A5A};
  // An address that faults when read: the installer must not look at it.
  const HookInstallResult result = Orlendi::InstallCallHook(0x10, Address(&Replacement), saved);
  // The base is a global shared with other tests, so it is put back before any check runs.
  Orlendi::hostModuleBase = base;
  EXPECT_EQ(result.code, HookInstallCode::NoModuleBase);
  EXPECT_EQ(result.target, 0u);
  EXPECT_EQ(saved, 0x5A5Au);
  EXPECT_EQ(Orlendi::trampolineBlock.blockUsed, 0u);
}

TEST_F(HookInstall, SiteNotAboveTheModuleBaseFails) {
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  // The base itself is refused as well as an address below it, so a site must lie strictly above
  // the base.
  for (const std::uintptr_t at : {Orlendi::hostModuleBase, Orlendi::hostModuleBase - 0x1000}) {
    std::atomic<std::uintptr_t> saved{0x5A5A};
    const HookInstallResult result = Orlendi::InstallCallHook(at, Address(&Replacement), saved);
    EXPECT_EQ(result.code, HookInstallCode::SiteBelowModule);
    EXPECT_EQ(result.target, 0u);
    EXPECT_EQ(saved, 0x5A5Au);
  }
  EXPECT_EQ(Orlendi::trampolineBlock.blockUsed, 0u);
}

TEST_F(HookInstall, SiteWithoutAUsableCallFailsAndStaysUntouched) {
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  const std::uint8_t notCalls[][5] = {
      {0xE9, 0x20, 0x00, 0x00, 0x00},
      {0xCC, 0xCC, 0xCC, 0xCC, 0xCC},
      {0x48, 0x89, 0x5C, 0x24, 0x08},
  };
  for (const auto& bytes : notCalls) {
    Standin::WriteSiteBytes(FirstSiteOffset, bytes);
    std::atomic<std::uintptr_t> saved{0x5A5A};
    const HookInstallResult result =
        Orlendi::InstallCallHook(site(FirstSiteOffset), Address(&Replacement), saved);
    EXPECT_EQ(result.code, HookInstallCode::NotACall) << "first byte " << int(bytes[0]);
    EXPECT_EQ(result.target, 0u);
    EXPECT_EQ(saved, 0x5A5Au);
    // A refused site must keep its five bytes exactly, not merely its opcode.
    const auto after = SiteBytes(site(FirstSiteOffset));
    EXPECT_EQ(std::memcmp(after.data(), bytes, 5), 0) << "first byte " << int(bytes[0]);
  }

  placeCall(FirstSiteOffset, reinterpret_cast<const void*>(Orlendi::hostModuleBase));
  const auto before = SiteBytes(site(FirstSiteOffset));
  std::atomic<std::uintptr_t> saved{0x5A5A};
  EXPECT_EQ(Orlendi::InstallCallHook(site(FirstSiteOffset), Address(&Replacement), saved).code,
            HookInstallCode::NotACall);
  EXPECT_EQ(saved, 0x5A5Au);
  EXPECT_EQ(SiteBytes(site(FirstSiteOffset)), before);
  // None of the four refusals may consume a slot, so repeated failures cannot use up the block.
  EXPECT_EQ(Orlendi::trampolineBlock.blockUsed, 0u);
}

TEST_F(HookInstall, InstalledSiteCallsTheReplacementThroughAJumpSlot) {
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  placeCall(FirstSiteOffset, reinterpret_cast<const void*>(&GameFunction));
  // Baseline before hooking: the site returns 5 * 3 + 1 = 16. After the install the same call has
  // to return 1005.
  ASSERT_EQ(callSite(FirstSiteOffset, 5), GameFunction(5));

  std::atomic<std::uintptr_t> saved{0};
  const HookInstallResult result =
      Orlendi::InstallCallHook(site(FirstSiteOffset), Address(&Replacement), saved);
  ASSERT_EQ(result.code, HookInstallCode::Installed);
  // The reported target is the function the site called before the patch, not the replacement;
  // saved receives the same address.
  EXPECT_EQ(result.target, Address(&GameFunction));
  EXPECT_EQ(saved, Address(&GameFunction));

  const std::uintptr_t slot = CallTargetOf(site(FirstSiteOffset));
  EXPECT_EQ(SiteBytes(site(FirstSiteOffset))[0], 0xE8);
  EXPECT_EQ(slot, Orlendi::trampolineBlock.blockBase);
  const auto* slotBytes = reinterpret_cast<const std::uint8_t*>(slot);
  // FF 25 with a zero displacement jumps through the eight bytes right after the instruction, so
  // the slot is six bytes of code plus a 64-bit address. This lets a rel32 call reach a
  // replacement at any distance.
  const std::uint8_t jump[6] = {0xFF, 0x25, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(slotBytes, jump, 6), 0);
  std::uint64_t destination = 0;
  std::memcpy(&destination, slotBytes + 6, 8);
  EXPECT_EQ(destination, Address(&Replacement));
  EXPECT_EQ(callSite(FirstSiteOffset, 5), Replacement(5));
}

TEST_F(HookInstall, OneReplacementAtTwoSitesGetsTwoSlots) {
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  placeCall(FirstSiteOffset, reinterpret_cast<const void*>(&GameFunction));
  placeCall(SecondSiteOffset, reinterpret_cast<const void*>(&GameFunction));

  // Both installs share one saved variable. That works here because both sites called
  // GameFunction, so the second install stores the same address.
  std::atomic<std::uintptr_t> saved{0};
  ASSERT_EQ(Orlendi::InstallCallHook(site(FirstSiteOffset), Address(&Replacement), saved).code,
            HookInstallCode::Installed);
  ASSERT_EQ(Orlendi::InstallCallHook(site(SecondSiteOffset), Address(&Replacement), saved).code,
            HookInstallCode::Installed);
  EXPECT_EQ(saved, Address(&GameFunction));

  const std::uintptr_t firstSlot = CallTargetOf(site(FirstSiteOffset));
  const std::uintptr_t secondSlot = CallTargetOf(site(SecondSiteOffset));
  // Slots are handed out back to back and not reused for an equal destination: 6 + 8 = 14 bytes
  // each, 28 for two.
  EXPECT_EQ(secondSlot, firstSlot + 14);
  EXPECT_EQ(Orlendi::trampolineBlock.blockUsed, 28u);
  EXPECT_EQ(callSite(FirstSiteOffset, 7), Replacement(7));
  EXPECT_EQ(callSite(SecondSiteOffset, 8), Replacement(8));
}

// Zero stands for no saved target, so neither global may hold an address while its hook is not
// installed.
TEST_F(HookInstall, SavedTargetsStartNull) {
  EXPECT_EQ(Orlendi::savedMenuTrackingTarget, 0u);
  EXPECT_EQ(Orlendi::savedVehicleBoostTarget, 0u);
}

}  // namespace
