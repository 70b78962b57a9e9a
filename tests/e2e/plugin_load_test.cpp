// The built Orlendi.dll loaded into the stand-in game as the loader loads it:
// its two exports, the version record, and the load function's listener and
// trampoline block.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "host/loader.h"
#include "plugin/version_record_expectation.h"
#include "standin/loader.h"
#include "standin/platform.h"

namespace {

using LoadFn = bool (*)(const Orlendi::LoaderInterface*);

constexpr std::uintptr_t MaxBlockDistance = 0x78000000;

std::uintptr_t GameImage() { return reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)); }

struct RegionRecord {
  std::uintptr_t base;
  std::uint64_t size;
  DWORD state;
  DWORD protect;
};

// Every region the block may lie in: below the image, no further than its reach.
std::vector<RegionRecord> RegionsBelowImage() {
  const std::uintptr_t image = GameImage();
  const std::uintptr_t lowest = image >= MaxBlockDistance ? image - MaxBlockDistance : 0;
  std::vector<RegionRecord> regions;
  for (std::uintptr_t address = lowest; address < image;) {
    MEMORY_BASIC_INFORMATION information{};
    if (VirtualQuery(reinterpret_cast<LPCVOID>(address), &information, sizeof(information)) == 0) break;
    const auto base = reinterpret_cast<std::uintptr_t>(information.BaseAddress);
    regions.push_back({base, information.RegionSize, information.State, information.Protect});
    address = base + information.RegionSize;
  }
  return regions;
}

bool IsExecutableBlock(const RegionRecord& region) {
  return region.state == MEM_COMMIT && region.protect == PAGE_EXECUTE_READWRITE;
}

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
  EXPECT_GE(added[0].size, 256u);
  EXPECT_LE(added[0].base + 256, GameImage());
  EXPECT_LE(GameImage() - added[0].base, MaxBlockDistance);
}

TEST_F(PluginDll, UnloadingTheLibraryGivesTheBlockBack) {
  const auto load =
      reinterpret_cast<LoadFn>(reinterpret_cast<void*>(GetProcAddress(plugin_, "KelvarPlugin_Load")));
  ASSERT_NE(load, nullptr);
  const std::vector<RegionRecord> before = RegionsBelowImage();
  ASSERT_TRUE(load(Standin::LoaderRecord()));
  std::uintptr_t block = 0;
  for (const RegionRecord& region : RegionsBelowImage()) {
    bool existed = false;
    for (const RegionRecord& old : before)
      existed = existed || (old.base == region.base && IsExecutableBlock(old));
    if (IsExecutableBlock(region) && !existed) block = region.base;
  }
  ASSERT_NE(block, 0u);

  // The library's static teardown runs on the last FreeLibrary.
  ASSERT_TRUE(FreeLibrary(plugin_));
  plugin_ = nullptr;
  MEMORY_BASIC_INFORMATION information{};
  ASSERT_NE(VirtualQuery(reinterpret_cast<LPCVOID>(block), &information, sizeof(information)), 0u);
  EXPECT_EQ(information.State, static_cast<DWORD>(MEM_FREE));
}

}  // namespace
