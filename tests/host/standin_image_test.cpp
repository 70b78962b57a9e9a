// The stand-in image itself: the plugin's host addresses land in it, and its
// call sites behave as the game's calls.
#include <gtest/gtest.h>

#include "host/host_module.h"
#include "standin/fixed_strings.h"
#include "standin/game_calls.h"
#include "standin/image.h"
#include "standin/platform.h"

namespace {

// The sum makes a lost argument visible: 0x1000, 0x20 and 3 fill different hex digits, so the full
// result is 0x1023, and a call that dropped the second would give 0x1003.
std::uint64_t RecordingTarget(void* first, std::uint64_t second, std::uint8_t third) {
  return reinterpret_cast<std::uintptr_t>(first) + second + third;
}

TEST(StandinImage, HostModuleBaseIsTheTestImage) {
  Standin::InstallHostImage();
  EXPECT_EQ(Orlendi::hostModuleBase, Standin::ImageBase());
  EXPECT_EQ(Orlendi::HostAddress(Orlendi::HostOffset::PlayerSingleton),
            Standin::HostAddressOf(Orlendi::HostOffset::PlayerSingleton));
}

TEST(StandinImage, CallSiteFramePassesArgumentsAndResult) {
  // The target is set before the entry is called, since the frame calls on to whatever target its
  // site holds.
  Standin::SetCallSiteTarget(Orlendi::HostOffset::MenuTrackingSite,
                             reinterpret_cast<const void*>(&RecordingTarget));
  auto call = reinterpret_cast<std::uint64_t (*)(void*, std::uint64_t, std::uint8_t)>(
      Standin::CallSiteEntry(Orlendi::HostOffset::MenuTrackingSite));
  EXPECT_EQ(call(reinterpret_cast<void*>(0x1000), 0x20, 3), 0x1023u);
}

// The benchmark's baseline: the game's functions reached through frames no hook redirects.
TEST(StandinImage, UnhookedFramesCallTheGamesFunctionsDirectly) {
  Standin::InstallGameCalls();
  Standin::SetVehicleBoostResult(0x1234'5678'9ABC'DEF0ull);
  // The count is compared with a reading taken just before, so calls made earlier in the process
  // do not matter.
  const int before = Standin::VehicleBoostCalls();
  unsigned char vehicle[16] = {};
  // The result fills all 64 bits with differing digits, so a cut to 32 bits on the way back would
  // fail the comparison.
  EXPECT_EQ(Standin::CallUnhookedVehicleBoostSite(vehicle, 2, 3, 4), 0x1234'5678'9ABC'DEF0ull);
  EXPECT_EQ(Standin::VehicleBoostCalls(), before + 1);
  EXPECT_EQ(Standin::LastVehicleBoostCall().first, vehicle);
  EXPECT_EQ(Standin::LastVehicleBoostCall().fourth, 4u);
  Standin::SetMenuTrackingResult(0x0102'0304'0506'0708ull);
  EXPECT_EQ(Standin::CallUnhookedMenuTrackingSite(nullptr, 5, 6), 0x0102'0304'0506'0708ull);
  EXPECT_EQ(Standin::LastMenuTrackingCall().second, 5u);
}

TEST(StandinImage, FixedStringsCountLiveHandles) {
  Standin::InstallFixedStrings();
  Orlendi::FixedStringHandle handle = 0;
  // Create fills the handle through its address, and release takes the same address. The live
  // count goes to 1 between them and back to 0, which other tests rely on when they check for
  // leaked handles.
  Orlendi::hostFixedStringCreate(&handle, "HUDMenu", 0);
  EXPECT_EQ(Standin::LiveFixedStrings(), 1);
  EXPECT_EQ(Standin::FixedStringText(handle), "HUDMenu");
  Orlendi::hostFixedStringRelease(&handle);
  EXPECT_EQ(Standin::LiveFixedStrings(), 0);
}

TEST(StandinPlatform, VirtualClockDrivesSteadyClock) {
  Standin::AttachPlatform(GetModuleHandleA(nullptr));
  Standin::SetVirtualNow(5'000'000'123);
  // The count is compared as nanoseconds. Advancing by 25 ms adds 25,000,000, so 5,000,000,123
  // becomes 5,025,000,123; the trailing 123 shows that neither step rounds to a coarser unit.
  EXPECT_EQ(std::chrono::steady_clock::now().time_since_epoch().count(), 5'000'000'123);
  Standin::AdvanceClockMs(25);
  EXPECT_EQ(std::chrono::steady_clock::now().time_since_epoch().count(), 5'025'000'123);
}

}  // namespace
