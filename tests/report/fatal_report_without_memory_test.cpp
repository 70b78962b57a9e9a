// Fatal reports while the heap refuses every allocation. This executable
// replaces the global operator new, so that the plugin's code linked into it
// meets an exhausted heap whenever a test says so; the box itself opens with
// the heap back (the system's box does not use ours, the stand-in's record does).
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "report/error_report.h"
#include "report/report_sites.h"
#include "standin/platform.h"

namespace {

std::atomic<bool> heapExhausted{false};
std::atomic<int> refusedAllocations{0};

void EndHeapExhaustion() { heapExhausted.store(false); }

}  // namespace

void* operator new(std::size_t size) {
  if (heapExhausted.load()) {
    refusedAllocations.fetch_add(1);
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size != 0 ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

namespace Sites = Orlendi::ReportSites;

class FatalReportWithoutMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    Standin::AttachPlatform(GetModuleHandleA(nullptr));
    Standin::OnMessageBox(&EndHeapExhaustion);
  }
  void TearDown() override {
    heapExhausted.store(false);
    Standin::OnMessageBox(nullptr);
  }

  // Shows the report of `site` with the heap exhausted from the call on.
  static void ShowWithoutMemory(const Orlendi::ReportSite& site, std::string_view detail) {
    refusedAllocations.store(0);
    heapExhausted.store(true);
    Orlendi::ShowFatalReport(site, detail);
    heapExhausted.store(false);
  }
};

struct SiteCase {
  const Orlendi::ReportSite& site;
  std::string_view detail;
};

TEST_F(FatalReportWithoutMemory, ShowsTheUsualTextAndCaptionThenEndsTheProcess) {
  const SiteCase cases[] = {
      {Sites::NoModuleHandle, {}},          {Sites::NoTrampoline, {}},
      {Sites::MenuTrackingHook, "5"},       {Sites::VehicleBoostFirstHook, "3"},
      {Sites::VehicleBoostSecondHook, "8"}, {Sites::MenuTrackingNoAddress, {}},
  };
  std::size_t shown = 0;
  for (const SiteCase& row : cases) {
    const std::string expected =
        Orlendi::ComposeErrorReport(Orlendi::ReportKind::Fatal, row.site, row.detail);
    ASSERT_FALSE(expected.empty());
    ShowWithoutMemory(row.site, row.detail);
    // The usual composition was tried and refused: the box came from the fallback.
    EXPECT_GT(refusedAllocations.load(), 0) << row.site.line;
    const auto boxes = Standin::MessageBoxes();
    ASSERT_EQ(boxes.size(), ++shown) << row.site.line;
    EXPECT_EQ(boxes.back().text, expected) << row.site.line;
    EXPECT_EQ(boxes.back().caption, "Orlendi v6.2") << row.site.line;
    EXPECT_EQ(boxes.back().style, 0x00010000u);  // MB_OK | MB_SETFOREGROUND, no icon
    const auto ends = Standin::Terminations();
    ASSERT_EQ(ends.size(), shown) << row.site.line;
    EXPECT_TRUE(ends.back().currentProcess);
    EXPECT_EQ(ends.back().exitCode, 0u);
  }
}

TEST_F(FatalReportWithoutMemory, ByteForByteTheLoadFunctionsAllocError) {
  ShowWithoutMemory(Sites::NoTrampoline, {});
  const auto boxes = Standin::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "Fatal error has occured in function KelvarPlugin_Load at line 2929\n\n\nError text: \n -> alloc "
            "error\n");
  EXPECT_EQ(boxes[0].caption, "Orlendi v6.2");
}

TEST_F(FatalReportWithoutMemory, ATextLongerThanTheFixedBufferShowsItsBeginning) {
  const std::string detail(2 * Orlendi::FixedReportTextSize, '7');
  const std::string whole =
      Orlendi::ComposeErrorReport(Orlendi::ReportKind::Fatal, Sites::MenuTrackingHook, detail);
  ShowWithoutMemory(Sites::MenuTrackingHook, detail);
  const auto boxes = Standin::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, whole.substr(0, Orlendi::FixedReportTextSize - 1));
}

TEST_F(FatalReportWithoutMemory, WithTheHeapAvailableTheUsualPathShowsTheWholeText) {
  const std::string detail(2 * Orlendi::FixedReportTextSize, '7');
  Orlendi::ShowFatalReport(Sites::MenuTrackingHook, detail);
  const auto boxes = Standin::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            Orlendi::ComposeErrorReport(Orlendi::ReportKind::Fatal, Sites::MenuTrackingHook, detail));
}

}  // namespace
