// The version record as the loader reads it, and the version resource of the
// built library.
#include "report/version_record.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "orlendi_build.h"
#include "plugin/version_record_expectation.h"

namespace {

// Compares the exported object with the shared table, whose last word at offset 600 ends at byte
// 604. The size is asserted at compile time, because the comparison reads that many bytes from the
// record.
TEST(VersionRecord, BytesMatchTheLoaderLayout) {
  static_assert(sizeof(KelvarPlugin_Version) == OrlendiTest::VersionRecordSize);
  OrlendiTest::ExpectVersionRecordBytes(&KelvarPlugin_Version);
}

TEST(VersionRecord, IsConstantDataOfTheImage) {
  // Complete in the image and never written: it lives in a read-only page.
  MEMORY_BASIC_INFORMATION information{};
  // VirtualQuery returns the number of bytes it filled in, so 0 means failure. A record filled in
  // at run time would need a writable page and fail the protection check.
  ASSERT_NE(VirtualQuery(&KelvarPlugin_Version, &information, sizeof(information)), 0u);
  EXPECT_EQ(information.Type, static_cast<DWORD>(MEM_IMAGE));
  EXPECT_EQ(information.Protect, static_cast<DWORD>(PAGE_READONLY));
}

// Looks in the 040904B0 string table only. The value found points into the block, so it is
// returned as a copy; a missing entry gives a marker text that shows up in the failed comparison.
std::string QueryString(const std::vector<char>& block, const char* name) {
  char* value = nullptr;
  UINT length = 0;
  const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) ||
      value == nullptr)
    return "<missing>";
  return std::string(value);
}

TEST(VersionResource, CarriesVersion620TheNamesAndTheBuild) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(ORLENDI_DLL_PATH, &ignored);
  ASSERT_NE(size, 0u) << "no version resource in " << ORLENDI_DLL_PATH;
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(ORLENDI_DLL_PATH, 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00060002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00060002u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);

  const struct {
    const char* name;
    std::string value;
  } strings[] = {
      {"FileDescription", Orlendi::PluginDisplayName},
      {"InternalName", Orlendi::PluginDisplayName},
      {"OriginalFilename", Orlendi::PluginDisplayName},
      {"ProductName", Orlendi::PluginDisplayName},
      {"CompanyName", Orlendi::PluginAuthorName},
      {"FileVersion", "6.2.0.0"},
      {"ProductVersion", "6.2.0.0"},
      // The build, for a report to name: the commit and the day, as the tools say theirs.
      {"Comments", ORLENDI_BUILD_TEXT},
  };
  for (const auto& row : strings) EXPECT_EQ(QueryString(block, row.name), row.value) << row.name;
}

}  // namespace
