// The built Orlendi.dll loaded into the stand-in game as the loader loads it:
// its two exports, the version record, the load function's listener and
// trampoline block, and what a FreeLibrary leaves once start-up has hooked the
// game.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/addresses.h"
#include "host/loader.h"
#include "plugin/version_record_expectation.h"
#include "standin/game.h"
#include "standin/game_calls.h"
#include "standin/image.h"
#include "standin/loader.h"
#include "standin/platform.h"

namespace {

using LoadFn = bool (*)(const Orlendi::LoaderInterface*);

// Keeps a slot within the signed 32-bit reach of a call: 0x80000000 less this leaves 0x08000000
// for the site's offset inside the image.
constexpr std::uintptr_t MaxBlockDistance = 0x78000000;

std::uintptr_t GameImage() { return reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)); }

// State and protection are kept along with the base, because a base address alone does not tell a
// free region from a block later committed at its start.
struct RegionRecord {
  std::uintptr_t base;
  std::uint64_t size;
  DWORD state;
  DWORD protect;
};

// Every region the block may lie in: below the image, no further than its reach.
std::vector<RegionRecord> RegionsBelowImage() {
  const std::uintptr_t image = GameImage();
  // Clamped so that the subtraction cannot wrap: an image at 0x140000000 gives 0xC8000000, one at
  // 0x400000 gives 0.
  const std::uintptr_t lowest = image >= MaxBlockDistance ? image - MaxBlockDistance : 0;
  std::vector<RegionRecord> regions;
  for (std::uintptr_t address = lowest; address < image;) {
    MEMORY_BASIC_INFORMATION information{};
    if (VirtualQuery(reinterpret_cast<LPCVOID>(address), &information, sizeof(information)) == 0) break;
    const auto base = reinterpret_cast<std::uintptr_t>(information.BaseAddress);
    regions.push_back({base, information.RegionSize, information.State, information.Protect});
    // VirtualQuery reports free regions as well, so regions follow each other without gaps and the
    // end of one is where the next query starts.
    address = base + information.RegionSize;
  }
  return regions;
}

bool IsExecutableBlock(const RegionRecord& region) {
  return region.state == MEM_COMMIT && region.protect == PAGE_EXECUTE_READWRITE;
}

// The executable region below the image that was not there `before`: the trampoline block.
std::uintptr_t NewExecutableBlock(const std::vector<RegionRecord>& before) {
  std::uintptr_t block = 0;
  for (const RegionRecord& region : RegionsBelowImage()) {
    bool existed = false;
    for (const RegionRecord& old : before)
      existed = existed || (old.base == region.base && IsExecutableBlock(old));
    if (IsExecutableBlock(region) && !existed) block = region.base;
  }
  return block;
}

// Loads the DLL without a StandinGame, and its tests send no data-loaded message, so they look at
// the plugin before it hooks anything. A test that unloads the library itself sets plugin_ back to
// null.
class PluginDll : public testing::Test {
 protected:
  void SetUp() override {
    plugin_ = LoadLibraryA(ORLENDI_DLL_PATH);
    ASSERT_NE(plugin_, nullptr) << "cannot load " << ORLENDI_DLL_PATH << " (" << GetLastError() << ")";
    Standin::AttachPlatform(plugin_);
  }

  HMODULE plugin_ = nullptr;
};

TEST_F(PluginDll, ExportsTheVersionRecordAsTheLoaderReadsIt) {
  const void* record = reinterpret_cast<const void*>(GetProcAddress(plugin_, "KelvarPlugin_Version"));
  ASSERT_NE(record, nullptr);
  OrlendiTest::ExpectVersionRecordBytes(record);
  EXPECT_NE(GetProcAddress(plugin_, "KelvarPlugin_Load"), nullptr);
}

TEST_F(PluginDll, LoadRegistersTheListenerAndCommitsTheBlockBelowTheImage) {
  const auto load =
      reinterpret_cast<LoadFn>(reinterpret_cast<void*>(GetProcAddress(plugin_, "KelvarPlugin_Load")));
  ASSERT_NE(load, nullptr);
  const std::vector<RegionRecord> before = RegionsBelowImage();

  EXPECT_TRUE(load(Standin::LoaderRecord(0x77)));

  const auto listeners = Standin::Listeners();
  ASSERT_EQ(listeners.size(), 1u);
  EXPECT_EQ(listeners[0].pluginHandle, 0x77u);
  EXPECT_EQ(listeners[0].sender, "Kelvar");
  ASSERT_NE(listeners[0].callback, nullptr);
  HMODULE owner = nullptr;
  EXPECT_TRUE(GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(listeners[0].callback), &owner));
  EXPECT_EQ(owner, plugin_) << "the callback is not the plugin's";
  EXPECT_EQ(Standin::QueriedInterfaces(), (std::vector<std::uint32_t>{1}));
  EXPECT_TRUE(Standin::MessageBoxes().empty());

  // Exactly one new executable, writable, committed region: the trampoline block.
  std::vector<RegionRecord> added;
  for (const RegionRecord& region : RegionsBelowImage()) {
    if (!IsExecutableBlock(region)) continue;
    bool existed = false;
    for (const RegionRecord& old : before)
      existed = existed || (old.base == region.base && IsExecutableBlock(old));
    if (!existed) added.push_back(region);
  }
  ASSERT_EQ(added.size(), 1u);
  // VirtualQuery reports whole pages, so the size is checked as a minimum. The next two checks
  // keep the first 256 bytes entirely below the image and the base within reach of it.
  EXPECT_GE(added[0].size, 256u);
  EXPECT_LE(added[0].base + 256, GameImage());
  EXPECT_LE(GameImage() - added[0].base, MaxBlockDistance);
}

TEST_F(PluginDll, UnloadingTheLibraryGivesTheBlockBack) {
  const auto load =
      reinterpret_cast<LoadFn>(reinterpret_cast<void*>(GetProcAddress(plugin_, "KelvarPlugin_Load")));
  ASSERT_NE(load, nullptr);
  // The block is recognised by comparison, so this picture has to be taken after the DLL is mapped
  // and before load() commits anything.
  const std::vector<RegionRecord> before = RegionsBelowImage();
  ASSERT_TRUE(load(Standin::LoaderRecord()));
  const std::uintptr_t block = NewExecutableBlock(before);
  ASSERT_NE(block, 0u);

  // The library's static teardown runs on the last FreeLibrary.
  ASSERT_TRUE(FreeLibrary(plugin_));
  plugin_ = nullptr;
  MEMORY_BASIC_INFORMATION information{};
  // VirtualQuery also answers for freed addresses, with MEM_FREE as the state, so the check does
  // not touch memory that is gone.
  ASSERT_NE(VirtualQuery(reinterpret_cast<LPCVOID>(block), &information, sizeof(information)), 0u);
  EXPECT_EQ(information.State, static_cast<DWORD>(MEM_FREE));
}

// --- FreeLibrary after start-up ---

using Orlendi::HostOffset::MenuTrackingSite;
using Orlendi::HostOffset::VehicleBoostFirstSite;

// A relative jump (0xE9) in place of a call (0xE8). The site that gets it decides how far start-up
// comes: at the first boost site it fails after the menu hook is in, at the menu tracking site
// before any hook.
constexpr std::uint8_t NotACall[5] = {0xE9, 0x00, 0x01, 0x00, 0x00};

// At a hooked site the result is the slot's address in the trampoline block. The displacement
// counts from the end of the five-byte instruction and is signed, as the block lies below the
// image.
std::uintptr_t CallTargetOf(std::uintptr_t siteOffset) {
  const std::uintptr_t site = Standin::HostAddressOf(siteOffset);
  std::int32_t displacement = 0;
  std::memcpy(&displacement, reinterpret_cast<const void*>(site + 1), sizeof(displacement));
  return site + 5 + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(displacement));
}

MEMORY_BASIC_INFORMATION Query(std::uintptr_t address) {
  // Stays zeroed if the query fails, and a state of 0 equals neither MEM_COMMIT nor MEM_FREE, so a
  // failed query cannot pass for either.
  MEMORY_BASIC_INFORMATION information{};
  VirtualQuery(reinterpret_cast<LPCVOID>(address), &information, sizeof(information));
  return information;
}

// The module that holds `address`; null once nothing is mapped there.
HMODULE ModuleHolding(std::uintptr_t address) {
  HMODULE module = nullptr;
  // The first flag makes the call take an address instead of a name. The second adds no reference:
  // a counted one would keep the plugin mapped and spoil the very thing these tests measure.
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(address), &module))
    return nullptr;
  return module;
}

Standin::GameSetup WithBuiltPlugin() {
  Standin::GameSetup setup;
  setup.pluginDll = ORLENDI_DLL_PATH;
  return setup;
}

// One hooked site's slot and the plugin code it jumps to, as they were before
// the FreeLibrary; whether both are still there.
struct HookedPath {
  std::uintptr_t slot = 0;
  std::uint8_t slotBytes[14] = {};
  std::uintptr_t destination = 0;

  // The site must be hooked already: at an untouched one the slot would be the game's own
  // function, and the bytes from the sixth on no address. The copy is taken now because
  // expectIntact() needs something to compare with after the FreeLibrary.
  explicit HookedPath(std::uintptr_t siteOffset) : slot(CallTargetOf(siteOffset)) {
    std::memcpy(slotBytes, reinterpret_cast<const void*>(slot), sizeof(slotBytes));
    std::memcpy(&destination, slotBytes + 6, sizeof(destination));
  }
  void expectIntact(HMODULE plugin) const {
    EXPECT_EQ(ModuleHolding(destination), plugin) << "the plugin's code was unmapped";
    const MEMORY_BASIC_INFORMATION block = Query(slot);
    EXPECT_EQ(block.State, static_cast<DWORD>(MEM_COMMIT)) << "the trampoline block was freed";
    EXPECT_EQ(block.Protect, static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
    // Reading a slot that is no longer mapped would crash the test instead of failing it, so the
    // bytes are compared just when the block is committed.
    if (block.State == MEM_COMMIT) {
      EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(slot), slotBytes, sizeof(slotBytes)), 0);
    }
  }
};

TEST(PluginUnload, AfterStartUpFreeLibraryLeavesThePluginAndItsBlockMapped) {
  Standin::StandinGame game(WithBuiltPlugin());
  ASSERT_TRUE(game.start()) << game.lastError();
  ASSERT_TRUE(Standin::MessageBoxes().empty());
  const HookedPath path(MenuTrackingSite);
  ASSERT_EQ(ModuleHolding(path.destination), game.module());

  // The loader's one reference, and one too many: neither may unmap what the
  // game's code reaches.
  EXPECT_TRUE(FreeLibrary(game.module()));
  // The result is not checked, as what counts is what is still mapped afterwards.
  FreeLibrary(game.module());

  path.expectIntact(game.module());
  // The checks in expectIntact() record a failure without stopping, so the test has to stop here,
  // before the first hooked call.
  ASSERT_FALSE(testing::Test::HasFailure()) << "a hooked call would run into freed memory";
  // The game goes on: hooked calls, events and the key thread still run the plugin.
  Standin::SetMenuTrackingResult(0x1234);
  EXPECT_EQ(game.menuTrackingCall(), 0x1234u);
  Standin::VehicleObject vehicle;
  Standin::SetVehicleBoostResult(7);
  EXPECT_EQ(game.vehicleBoostCall(1, vehicle.bytes), 7u);
  game.saveLoad();
  game.advancePastHoldOff();
  game.playerUpdates(2);
  EXPECT_TRUE(game.pollKeys(1));
  EXPECT_TRUE(Standin::MessageBoxes().empty());
}

TEST(PluginUnload, AStartUpThatFailsAfterTheFirstHookStillKeepsThePluginMapped) {
  Standin::StandinGame game(WithBuiltPlugin());
  Standin::WriteSiteBytes(VehicleBoostFirstSite, NotACall);
  ASSERT_TRUE(game.start()) << game.lastError();
  ASSERT_EQ(Standin::MessageBoxes().size(), 1u);  // the fatal report; the stand-in's process goes on
  // The menu tracking site is hooked before the boost site fails, and that one hook is enough for
  // the game's code to reach the plugin.
  const HookedPath path(MenuTrackingSite);
  ASSERT_EQ(ModuleHolding(path.destination), game.module());

  EXPECT_TRUE(FreeLibrary(game.module()));

  path.expectIntact(game.module());
  ASSERT_FALSE(testing::Test::HasFailure()) << "a hooked call would run into freed memory";
  Standin::SetMenuTrackingResult(0x55);
  EXPECT_EQ(game.menuTrackingCall(), 0x55u);
}

TEST(PluginUnload, AStartUpThatFailsBeforeAnyHookGivesTheBlockBack) {
  Standin::StandinGame game(WithBuiltPlugin());
  Standin::WriteSiteBytes(MenuTrackingSite, NotACall);
  // The steps of start-up are called one by one here, so that the regions can be recorded just
  // before the load function commits the block.
  ASSERT_TRUE(game.readVersionRecord()) << game.lastError();
  const std::vector<RegionRecord> before = RegionsBelowImage();
  ASSERT_TRUE(game.callLoad()) << game.lastError();
  const std::uintptr_t block = NewExecutableBlock(before);
  ASSERT_NE(block, 0u);
  game.dataLoaded();
  ASSERT_EQ(Standin::MessageBoxes().size(), 1u);  // "couldn't install, error code: 5"
  // Kept as a number: after the unload the handle names no module, but the address can still be
  // asked about.
  const auto base = reinterpret_cast<std::uintptr_t>(game.module());

  ASSERT_TRUE(FreeLibrary(game.module()));

  EXPECT_EQ(ModuleHolding(base), nullptr) << "nothing hooked, yet the plugin stayed";
  EXPECT_EQ(Query(block).State, static_cast<DWORD>(MEM_FREE));
}

}  // namespace
