// The vehicle-boost replacement seen from the game: a game-like caller makes
// the hooked call with every argument register and two stack arguments, a game
// function answers in RAX, RDX, XMM0 and XMM1, and nothing of it may change on
// the way, whatever the capture in between does with StateLock.
#include "hooks/vehicle_boost.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <thread>

#include "host/addresses.h"
#include "host/host_module.h"
#include "patching/branch_trampoline.h"
#include "patching/hook_install.h"
#include "standin/contention.h"
#include "standin/game_calls.h"
#include "standin/image.h"
#include "standin/platform.h"
#include "standin/register_calls.h"
#include "state/evaluation_state.h"
#include "state/locks.h"

namespace {

using Orlendi::HostOffset::VehicleBoostFirstSite;
using Orlendi::HostOffset::VehicleBoostSecondSite;
using Standin::RegisterArguments;
using Standin::RegisterResults;

// Comparing bit patterns is stricter than ==, which treats -0.0 and 0.0 as equal and would never
// accept a NaN as equal to itself.
std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Uses EXPECT throughout, so one run lists every register that was changed and not just the first.
void ExpectSameArguments(const RegisterArguments& seen, const RegisterArguments& sent) {
  EXPECT_EQ(seen.rcx, sent.rcx);
  EXPECT_EQ(seen.rdx, sent.rdx);
  EXPECT_EQ(seen.r8, sent.r8);
  EXPECT_EQ(seen.r9, sent.r9);
  EXPECT_EQ(Bits(seen.xmm0), Bits(sent.xmm0));
  EXPECT_EQ(Bits(seen.xmm1), Bits(sent.xmm1));
  EXPECT_EQ(Bits(seen.xmm2), Bits(sent.xmm2));
  EXPECT_EQ(Bits(seen.xmm3), Bits(sent.xmm3));
  EXPECT_EQ(seen.fifth, sent.fifth);
  EXPECT_EQ(seen.sixth, sent.sixth);
}

void ExpectSameResults(const RegisterResults& received, const RegisterResults& returned) {
  EXPECT_EQ(received.rax, returned.rax);
  EXPECT_EQ(received.rdx, returned.rdx);
  EXPECT_EQ(Bits(received.xmm0), Bits(returned.xmm0)) << received.xmm0 << " instead of " << returned.xmm0;
  EXPECT_EQ(Bits(received.xmm1), Bits(returned.xmm1)) << received.xmm1 << " instead of " << returned.xmm1;
}

// Arguments and results no register would hold by chance.
RegisterArguments Arguments(void* first) {
  // The first argument is the vehicle, and may be null. The other integers have bits set in both
  // halves, so a cut to 32 bits shows: RDX would arrive as 2. 1e300 is too large for a float, and
  // -0.0 differs from 0.0 only in its sign bit.
  return {.rcx = reinterpret_cast<std::uint64_t>(first),
          .rdx = 0x2222'0000'0000'0002ull,
          .r8 = 0x8888'0000'0000'0008ull,
          .r9 = 0x9999'0000'0000'0009ull,
          .xmm0 = 1.5,
          .xmm1 = -2.25,
          .xmm2 = 1e300,
          .xmm3 = -0.0,
          .fifth = 0x5555'0000'0000'0005ull,
          .sixth = 0x6666'0000'0000'0006ull};
}
constexpr RegisterResults Results{
    .rax = 0x8000'0000'0000'00A0ull, .rdx = 0x0123'4567'89AB'CDEFull, .xmm0 = 3.25, .xmm1 = -7.5};

// Calls the replacement through the hooked sites with full control of the registers, so a test can
// compare what went in and came out on both sides of it.
class VehicleBoost : public ::testing::Test {
 protected:
  void SetUp() override {
    Standin::InstallHostImage();
    Standin::AttachPlatform(GetModuleHandleA(nullptr));
    Standin::AttachWaitCalls(GetModuleHandleA(nullptr));
    ASSERT_TRUE(Orlendi::CreateTrampoline());
    // Hooked as start-up hooks them: the game function is the saved target.
    for (const std::uintptr_t site : {VehicleBoostFirstSite, VehicleBoostSecondSite}) {
      // The call has to be in the image before it is hooked, because hooking redirects it and
      // keeps its former target as the saved one.
      Standin::InstallRegisterCallSite(site);
      const Orlendi::HookInstallResult result = Orlendi::InstallCallHook(
          Orlendi::HostAddress(site), reinterpret_cast<std::uintptr_t>(&Orlendi::CaptureVehicleBoost),
          Orlendi::savedVehicleBoostTarget);
      ASSERT_EQ(result.code, Orlendi::HookInstallCode::Installed);
    }
    // Checked after both sites are hooked: the second installation uses the same variable and must
    // leave the game function in it, not the replacement.
    ASSERT_EQ(Orlendi::savedVehicleBoostTarget, Standin::RegisterGameFunctionAddress());
    Standin::SetRegisterGameFunctionResults(Results);
  }

  static RegisterResults call(std::uintptr_t site, const RegisterArguments& arguments) {
    return Standin::CallRegisterSite(site, arguments);
  }
};

// Each row gives the game function other results, so values left in a register by an earlier row
// can't pass for correct ones.
TEST_F(VehicleBoost, ArgumentsAndResultsPassThroughUnchanged) {
  struct Row {
    const char* name;
    std::uintptr_t site;
    bool withVehicle;
    RegisterResults results;
  };
  // The results sit at the edges of their types. RAX is all ones or zero, and 4.9e-324 is the
  // smallest positive double, which would become 0 if it went through a float.
  const Row rows[] = {
      {"first site", VehicleBoostFirstSite, true, Results},
      {"second site",
       VehicleBoostSecondSite,
       true,
       {.rax = 0xFFFF'FFFF'FFFF'FFFFull, .rdx = 0, .xmm0 = 4.9e-324, .xmm1 = -0.0}},
      {"no game object",
       VehicleBoostFirstSite,
       false,
       {.rax = 0, .rdx = 0x7FFF'FFFF'FFFF'FFFFull, .xmm0 = -1e-300, .xmm1 = 123456.75}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Standin::VehicleObject vehicle;
    vehicle.setBoost(42.5f);
    // Differs from the vehicle's 42.5, so the value afterwards tells whether a capture took place:
    // 42.5 with a vehicle, still 17.0 without one.
    Orlendi::evaluationState.vehicleBoostValue = 17.0f;
    Standin::SetRegisterGameFunctionResults(row.results);
    const int callsBefore = Standin::RegisterGameFunctionCalls();
    const RegisterArguments arguments = Arguments(row.withVehicle ? vehicle.bytes : nullptr);

    const RegisterResults received = call(row.site, arguments);

    ASSERT_EQ(Standin::RegisterGameFunctionCalls(), callsBefore + 1);
    const Standin::RegisterCallSeen seen = Standin::LastRegisterGameFunctionCall();
    ExpectSameArguments(seen.arguments, arguments);
    // The call into the game function keeps the stack 16-byte aligned.
    EXPECT_EQ(seen.stackPointer % 16, 8u);
    ExpectSameResults(received, row.results);
    EXPECT_EQ(Orlendi::evaluationState.vehicleBoostValue, row.withVehicle ? 42.5f : 17.0f);
  }
}

// The capture is one store: a lock held elsewhere (the evaluation's, a
// sink's) neither delays the game's call nor costs the capture.
TEST_F(VehicleBoost, LocksHeldByAnotherThreadNeitherDelayNorLoseTheCapture) {
  Standin::VehicleObject vehicle;
  vehicle.setBoost(10.0f);
  Orlendi::evaluationState.vehicleBoostValue = 55.0f;

  const RegisterArguments arguments = Arguments(vehicle.bytes);
  RegisterResults received;
  Standin::WhileHeldByAnotherThread(Orlendi::StateLock, [&] {
    Standin::WhileHeldByAnotherThread(Orlendi::PassLock,
                                      [&] { received = call(VehicleBoostFirstSite, arguments); });
  });

  ExpectSameArguments(Standin::LastRegisterGameFunctionCall().arguments, arguments);
  ExpectSameResults(received, Results);
  EXPECT_EQ(Orlendi::evaluationState.vehicleBoostValue, 10.0f);
}

// In the middle of the capture's read of the boost value (a guard page), the
// capture holds no lock of the plugin's: another thread takes each at once.
TEST_F(VehicleBoost, TheCaptureHoldsNoLockWhileItReads) {
  Standin::TrippedVehicleObject vehicle;
  vehicle.setBoost(63.5f);
  Orlendi::evaluationState.vehicleBoostValue = 0.0f;

  bool heldHere = true;
  bool freeElsewhere = false;
  vehicle.arm([&] {
    heldHere = Orlendi::StateLock.heldByThisThread() || Orlendi::PassLock.heldByThisThread();
    std::thread([&] {
      freeElsewhere = Orlendi::StateLock.try_lock();
      if (freeElsewhere) Orlendi::StateLock.unlock();
    }).join();
  });
  const RegisterArguments arguments = Arguments(vehicle.object());

  const RegisterResults received = call(VehicleBoostFirstSite, arguments);

  ASSERT_TRUE(vehicle.tripped());
  EXPECT_FALSE(heldHere);
  EXPECT_TRUE(freeElsewhere);
  ExpectSameArguments(Standin::LastRegisterGameFunctionCall().arguments, arguments);
  ExpectSameResults(received, Results);
  EXPECT_EQ(Orlendi::evaluationState.vehicleBoostValue, 63.5f);
}

TEST_F(VehicleBoost, WithoutASavedTargetReturnsZeroesAndStillCaptures) {
  Standin::VehicleObject vehicle;
  vehicle.setBoost(12.0f);
  Orlendi::evaluationState.vehicleBoostValue = 0.0f;
  // Cleared after the sites were hooked, so they still lead to the replacement, which now has
  // nothing to call. It must answer with zeroes in all four result registers and still read the
  // boost.
  Orlendi::savedVehicleBoostTarget = 0;

  const RegisterResults received = call(VehicleBoostSecondSite, Arguments(vehicle.bytes));

  EXPECT_EQ(Standin::RegisterGameFunctionCalls(), 0);
  ExpectSameResults(received, RegisterResults{});
  EXPECT_EQ(Orlendi::evaluationState.vehicleBoostValue, 12.0f);
}

// A debugger or the game's exception handling walks the stack from inside the
// game function: the walk must pass the replacement's frame and arrive at the
// return address of the hooked site, in the game's caller.
TEST_F(VehicleBoost, TheStackWalksFromTheGameFunctionThroughTheReplacementToTheSite) {
  // Switches to a game function that can run a callback. Changing the variable is enough, as the
  // replacement uses its value at the time of the call.
  Orlendi::savedVehicleBoostTarget = Standin::VehicleBoostSourceAddress();
  const auto entry = reinterpret_cast<DWORD64>(&Orlendi::CaptureVehicleBoost);
  // The hooked call is one opcode byte and a 4-byte displacement, so execution resumes 5 bytes
  // after the start of the site.
  const DWORD64 returnAddress = Orlendi::HostAddress(VehicleBoostFirstSite) + 5;
  bool passedTheReplacement = false;
  bool reachedTheSite = false;
  Standin::OnVehicleBoostSource([&] {
    CONTEXT context{};
    RtlCaptureContext(&context);
    // The limit of 32 frames keeps a walk that never meets the site from going on without end.
    for (int frame = 0; frame < 32 && !reachedTheSite; ++frame) {
      DWORD64 imageBase = 0;
      PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
      if (function == nullptr) break;  // no unwind information: the walk is lost
      // BeginAddress is relative to the image base, so the two are added before comparing with the
      // replacement's address.
      if (imageBase + function->BeginAddress == entry) passedTheReplacement = true;
      void* handlerData = nullptr;
      DWORD64 establisherFrame = 0;
      // Rewrites the context to that of the caller, so each turn moves one frame outwards and Rip
      // becomes the return address there.
      RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData,
                       &establisherFrame, nullptr);
      reachedTheSite = context.Rip == returnAddress;
    }
  });
  Standin::VehicleObject vehicle;
  call(VehicleBoostFirstSite, Arguments(vehicle.bytes));
  Standin::OnVehicleBoostSource(nullptr);

  EXPECT_EQ(Standin::VehicleBoostCalls(), 1);
  EXPECT_TRUE(passedTheReplacement);
  EXPECT_TRUE(reachedTheSite);
}

}  // namespace
