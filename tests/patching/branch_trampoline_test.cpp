// The branch trampoline: the downward search over synthetic address-space maps,
// the real block below the test image, jump slots and rewritten calls, the log
// lines and the three checks that end the process.
#include "patching/branch_trampoline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/addresses.h"
#include "standin/iat.h"
#include "standin/image.h"

namespace {

using Orlendi::MemoryRegion;
using Orlendi::trampolineBlock;
using testing::HasSubstr;

// --- synthetic address-space maps ---

// The map answers as Windows does. VirtualQuery: BaseAddress is the page of
// the address asked, RegionSize runs from there to the end of the run of pages
// alike (same state, same reservation), AllocationBase is the reservation's
// start. VirtualAlloc with MEM_RESERVE rounds the address down to the 64 KiB
// granularity and takes every page up to the end of the size asked; it fails
// unless all of them are free, and below 64 KiB.
enum class State { Free, Reserved, Committed };

struct Region {
  std::uintptr_t base;
  std::uint64_t size;
  State state;
  std::uintptr_t allocationBase = 0;  // reserved or committed: the reservation's start; 0 means base
};

constexpr std::uint64_t Page = 0x1000;
constexpr std::uint64_t Granularity = 0x10000;
constexpr std::uintptr_t LowestUserAddress = 0x10000;
constexpr std::uint32_t InvalidAddress = 0x1E7;
constexpr std::uint32_t InvalidParameter = 0x57;
// Far more than any walk needs, and more than a walk of one query per page
// through a 512 MiB reservation makes, so such a walk shows its count.
constexpr std::size_t QueryLimit = 1 << 20;

struct SyntheticMap {
  std::vector<Region> regions;
  // Free, yet VirtualAlloc fails here: another thread took the block between
  // the query and the allocation.
  std::vector<std::uintptr_t> takenMeanwhile = {};
  std::vector<std::uintptr_t> queries = {};
  std::vector<std::uintptr_t> allocations = {};  // addresses asked of VirtualAlloc
};
SyntheticMap* currentMap = nullptr;

std::uintptr_t AllocationBaseOf(const Region& region) {
  if (region.state == State::Free) return 0;
  return region.allocationBase != 0 ? region.allocationBase : region.base;
}

const Region* RegionAt(std::uintptr_t address) {
  for (const Region& region : currentMap->regions)
    if (address >= region.base && address - region.base < region.size) return &region;
  return nullptr;
}

// The end of the run of pages like `region` that starts in it.
std::uintptr_t RunEnd(const Region& region) {
  std::uintptr_t end = region.base + region.size;
  while (const Region* next = RegionAt(end)) {
    if (next->state != region.state || AllocationBaseOf(*next) != AllocationBaseOf(region)) break;
    end = next->base + next->size;
  }
  return end;
}

// An address outside every region fails the query, as VirtualQuery does above
// the user address space.
bool QuerySynthetic(std::uintptr_t address, MemoryRegion& region, std::uint32_t& errorCode) {
  currentMap->queries.push_back(address);
  if (currentMap->queries.size() > QueryLimit) {
    ADD_FAILURE() << "the search does not end";
    errorCode = InvalidParameter;
    return false;
  }
  const Region* found = RegionAt(address);
  if (found == nullptr) {
    errorCode = InvalidParameter;
    return false;
  }
  const std::uintptr_t page = address / Page * Page;
  region.base = page;
  region.allocationBase = AllocationBaseOf(*found);
  region.size = RunEnd(*found) - page;
  region.state = found->state == State::Free       ? Orlendi::RegionState::Free
                 : found->state == State::Reserved ? Orlendi::RegionState::Reserved
                                                   : Orlendi::RegionState::Committed;
  return true;
}

// Whether [start, end) is free address space in the map.
bool AllFree(std::uintptr_t start, std::uintptr_t end) {
  const Region* region = RegionAt(start);
  return region != nullptr && region->state == State::Free && RunEnd(*region) >= end;
}

std::uintptr_t CommitSynthetic(std::uintptr_t address, std::uint64_t size, std::uint32_t& errorCode) {
  currentMap->allocations.push_back(address);
  EXPECT_EQ(size, 256u);
  // A null address lets the system choose any block, out of the image's reach.
  EXPECT_NE(address, 0u) << "the search asked for a block anywhere";
  const std::uintptr_t start = address / Granularity * Granularity;
  const std::uintptr_t end = (address + size + Page - 1) / Page * Page;
  if (address == 0 || start < LowestUserAddress) {
    errorCode = InvalidParameter;
    return 0;
  }
  const auto& taken = currentMap->takenMeanwhile;
  if (!AllFree(start, end) || std::find(taken.begin(), taken.end(), start) != taken.end()) {
    errorCode = InvalidAddress;
    return 0;
  }
  return start;
}

// What a system with 64 KiB allocation granularity binds.
constexpr Orlendi::TrampolineMemory SyntheticMemory{&QuerySynthetic, &CommitSynthetic, Granularity};

struct SearchResult {
  std::uintptr_t block;
  std::string output;
};

SearchResult Search(SyntheticMap& map, std::uintptr_t image) {
  currentMap = &map;
  testing::internal::CaptureStdout();
  const std::uintptr_t block = Orlendi::FindTrampolineBlock(image, SyntheticMemory);
  SearchResult result{block, testing::internal::GetCapturedStdout()};
  currentMap = nullptr;
  return result;
}

struct SearchCase {
  const char* name;
  std::uintptr_t image;
  SyntheticMap map;
  std::uintptr_t expectedBlock;               // 0: the search fails
  std::vector<std::uintptr_t> expectedTries;  // VirtualAlloc addresses, in order
  std::vector<std::string> expectedLines;     // standard output, line by line
};

// Test names stay readable: a case prints as its name.
void PrintTo(const SearchCase& row, std::ostream* out) { *out << row.name; }

constexpr std::uintptr_t Image = 0x140000000;
constexpr std::uintptr_t Lowest = Image - 0x78000000;  // 0xC8000000
constexpr std::uintptr_t LowImage = 0x10000000;        // below 0x78000000: lowest allowed is 0
constexpr std::uintptr_t UserSpaceTop = 0x7FFFFFFF0000;
const std::string NoSpaceLine = "couldn't allocate trampoline, no free space before image";

std::string RefusedLine(std::uintptr_t address) {
  char line[96];
  std::snprintf(line, sizeof(line), "trampoline alloc %016llXx0000000000000100 failed (000001E7)",
                static_cast<unsigned long long>(address));
  return line;
}

// Free space from the bottom of the address space up to `top`, under the regions given.
std::vector<Region> FreeUpTo(std::uintptr_t top, std::vector<Region> regions) {
  regions.push_back({0, top, State::Free});
  return regions;
}

std::vector<SearchCase> SearchCases() {
  return {
      {"TopGranuleOfTheFreeSpaceRightBelowTheImage",
       Image,
       {{{Image - 0x100000, 0x100000, State::Free}}},
       Image - 0x10000,
       {Image - 0x10000},
       {}},
      {"ReservedAndCommittedRegionsAreSkippedWhole",
       Image,
       {{{Image - 0x100000, 0x100000, State::Reserved},
         {Image - 0x200000, 0x100000, State::Committed},
         {Image - 0x300000, 0x100000, State::Free}}},
       Image - 0x210000,
       {Image - 0x210000},
       {}},
      {"AReservationOfCommittedAndReservedPagesIsSkippedWhole",
       Image,
       {{{Image - 0x10000, 0x10000, State::Committed, Image - 0x400000},
         {Image - 0x3F0000, 0x3E0000, State::Reserved, Image - 0x400000},
         {Image - 0x400000, 0x10000, State::Committed},
         {Image - 0x500000, 0x100000, State::Free}}},
       Image - 0x410000,
       {Image - 0x410000},
       {}},
      // A view mapped at a page boundary leaves a free run whose top is not a
      // granule: the block is the highest granule wholly below it.
      {"FreeRunWithAnUnalignedTopGivesTheGranuleBelowIt",
       Image,
       {{{Image - 0x23000, 0x23000, State::Committed}, {Image - 0x100000, 0x100000 - 0x23000, State::Free}}},
       Image - 0x30000,
       {Image - 0x30000},
       {}},
      {"FreeRunHoldingNoWholeGranuleIsPassedWithoutATry",
       Image,
       {{{Image - 0x23000, 0x23000, State::Committed},
         {Image - 0x2F000, 0xC000, State::Free},
         {Image - 0x40000, 0x11000, State::Reserved},
         {Image - 0x100000, 0xC0000, State::Free}}},
       Image - 0x50000,
       {Image - 0x50000},
       {}},
      {"FreeRunWithAnUnalignedBottomHoldsItsTopGranule",
       Image,
       {{{Image - 0x10000, 0x10000, State::Reserved},
         {Image - 0x21000, 0x11000, State::Free},
         {Image - 0x40000, 0x1F000, State::Committed}}},
       Image - 0x20000,
       {Image - 0x20000},
       {}},
      {"ABlockTakenMeanwhileIsLoggedAndTheNextGranuleTried",
       Image,
       {{{Image - 0x30000, 0x30000, State::Free}}, {Image - 0x10000}},
       Image - 0x20000,
       {Image - 0x10000, Image - 0x20000},
       {RefusedLine(Image - 0x10000)}},
      {"RefusalsAtSeveralCandidatesAcrossAReservation",
       Image,
       {{{Image - 0x20000, 0x20000, State::Free},
         {Image - 0x100000, 0xE0000, State::Reserved},
         {Image - 0x200000, 0x100000, State::Free}},
        {Image - 0x10000, Image - 0x20000, Image - 0x110000}},
       Image - 0x120000,
       {Image - 0x10000, Image - 0x20000, Image - 0x110000, Image - 0x120000},
       {RefusedLine(Image - 0x10000), RefusedLine(Image - 0x20000), RefusedLine(Image - 0x110000)}},
      {"FailedQueryStopsTheSearch",
       Image,
       {{{Image - 0x10000, 0x10000, State::Reserved}}},
       0,
       {},
       {"VirtualQuery failed: 00000057"}},
      {"SearchStopsAtTheLowestAllowedAddress",
       Image,
       {{{Lowest, Image - Lowest, State::Reserved}, {Lowest - 0x10000, 0x10000, State::Free}}},
       0,
       {},
       {NoSpaceLine}},
      {"TheLowestAllowedAddressIsTheLastOneTried",
       Image,
       {{{Lowest + 0x20000, Image - Lowest - 0x20000, State::Reserved},
         {Lowest - 0x10000, 0x30000, State::Free}},
        {Lowest + 0x10000, Lowest}},
       0,
       {Lowest + 0x10000, Lowest},
       {RefusedLine(Lowest + 0x10000), RefusedLine(Lowest), NoSpaceLine}},
      {"ImageBelowTheLimitSearchesDownToTheLowestGranule",
       LowImage,
       {FreeUpTo(0x20000, {{0x20000, LowImage - 0x20000, State::Committed}})},
       0x10000,
       {0x10000},
       {}},
      {"ImageBelowTheLimitNeverAsksForAddressZero",
       LowImage,
       {FreeUpTo(0x10000, {{0x10000, LowImage - 0x10000, State::Committed}})},
       0,
       {},
       {NoSpaceLine}},
      {"ImageAtZeroHasNothingBelowIt", 0, {{}}, 0, {}, {NoSpaceLine}},
  };
}

std::vector<std::string> SplitLines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(output.substr(start) + "<no line feed>");
      break;
    }
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class TrampolineSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(TrampolineSearch, FindsTheHighestGrantedFreeGranule) {
  const SearchCase& row = GetParam();
  SyntheticMap map = row.map;
  const std::vector<Region> before = map.regions;
  const SearchResult result = Search(map, row.image);

  EXPECT_EQ(result.block, row.expectedBlock);
  EXPECT_EQ(map.allocations, row.expectedTries);
  EXPECT_EQ(SplitLines(result.output), row.expectedLines);
  // Each try is a granule whose block lay wholly in free space, so the system
  // had nothing to round; the walk only goes down.
  currentMap = &map;
  map.regions = before;
  for (const std::uintptr_t tried : map.allocations) {
    EXPECT_EQ(tried % Granularity, 0u) << std::hex << tried;
    EXPECT_TRUE(AllFree(tried, tried + 256)) << std::hex << tried;
  }
  currentMap = nullptr;
  EXPECT_TRUE(std::is_sorted(map.queries.rbegin(), map.queries.rend()));
}

INSTANTIATE_TEST_SUITE_P(SyntheticMaps, TrampolineSearch, testing::ValuesIn(SearchCases()),
                         [](const testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

// VirtualQuery answers a reserved page with that page, not the reservation's
// start: a walk that steps below each answer makes one query per page.
TEST(TrampolineSearchWalk, PassesA512MiBReservationBelowTheImageInAFewQueries) {
  constexpr std::uint64_t Reservation = 512ull << 20;
  SyntheticMap map{{{Image - 0x10000, 0x10000, State::Committed, Image - Reservation},
                    {Image - Reservation, Reservation - 0x10000, State::Reserved},
                    {Lowest, Image - Reservation - Lowest, State::Free},
                    {Image, 0x4000000, State::Committed},
                    {Image + 0x4000000, UserSpaceTop - Image - 0x4000000, State::Free}}};
  const SearchResult result = Search(map, Image);
  EXPECT_EQ(result.block, Image - Reservation - 0x10000);
  EXPECT_EQ(result.output, "");
  EXPECT_LE(map.queries.size(), 4u) << "queries: " << map.queries.size();
}

TEST(TrampolineSearchWalk, QueriesEachReservationOnceAndEachTriedGranule) {
  SyntheticMap map{{{Image - 0x10000, 0x10000, State::Committed},
                    {Image - 0x30000, 0x20000, State::Reserved},
                    {Image - 0x40000, 0x10000, State::Free},
                    {Image - 0x50000, 0x10000, State::Free}},
                   {Image - 0x40000}};
  EXPECT_EQ(Search(map, Image).block, Image - 0x50000);
  // The reservation is asked about at its top granule, then passed by its start.
  EXPECT_EQ(map.queries, (std::vector<std::uintptr_t>{Image - 0x10000, Image - 0x20000, Image - 0x40000,
                                                      Image - 0x50000}));
}

// --- the real block below the test image ---

std::uintptr_t TestImage() { return reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)); }

MEMORY_BASIC_INFORMATION Query(std::uintptr_t address) {
  MEMORY_BASIC_INFORMATION information{};
  VirtualQuery(reinterpret_cast<LPCVOID>(address), &information, sizeof(information));
  return information;
}

TEST(TrampolineBlock, IsCommittedExecutableBelowTheImageWithinReach) {
  ASSERT_EQ(trampolineBlock.blockBase, 0u);
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  const std::uintptr_t base = trampolineBlock.blockBase;
  EXPECT_EQ(trampolineBlock.blockSize, 256u);
  EXPECT_EQ(trampolineBlock.blockUsed, 0u);
  EXPECT_LE(base + 256, TestImage());
  EXPECT_LE(TestImage() - base, 0x78000000u);
  const MEMORY_BASIC_INFORMATION information = Query(base);
  EXPECT_EQ(information.State, static_cast<DWORD>(MEM_COMMIT));
  EXPECT_EQ(information.Protect, static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
  EXPECT_GE(reinterpret_cast<std::uintptr_t>(information.BaseAddress) + information.RegionSize, base + 256);
}

TEST(TrampolineBlock, SecondCreateKeepsTheBlockAndItsUse) {
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  const std::uintptr_t base = trampolineBlock.blockBase;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Orlendi::AllocateTrampolineSlot(14)), base);
  EXPECT_TRUE(Orlendi::CreateTrampoline());
  EXPECT_EQ(trampolineBlock.blockBase, base);
  EXPECT_EQ(trampolineBlock.blockUsed, 14u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Orlendi::AllocateTrampolineSlot(14)), base + 14);
}

TEST(TrampolineBlock, EighteenSlotsFitInOrder) {
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  for (std::uintptr_t slot = 0; slot < 18; ++slot)
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Orlendi::AllocateTrampolineSlot(14)),
              trampolineBlock.blockBase + 14 * slot);
  EXPECT_EQ(trampolineBlock.blockUsed, 252u);
  // The four bytes left are still handed out exactly.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Orlendi::AllocateTrampolineSlot(4)),
            trampolineBlock.blockBase + 252);
}

TEST(TrampolineBlock, ReleaseGivesTheBlockBack) {
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  const std::uintptr_t base = trampolineBlock.blockBase;
  Orlendi::ReleaseTrampoline();
  EXPECT_EQ(trampolineBlock.blockBase, 0u);
  EXPECT_EQ(trampolineBlock.blockUsed, 0u);
  EXPECT_EQ(Query(base).State, static_cast<DWORD>(MEM_FREE));
  Orlendi::ReleaseTrampoline();  // a second release does nothing
  EXPECT_TRUE(Orlendi::CreateTrampoline());
  EXPECT_NE(trampolineBlock.blockBase, 0u);
}

// --- the system calls CreateTrampoline makes, swapped in the test's imports ---

using VirtualAllocFn = LPVOID(WINAPI*)(LPVOID, SIZE_T, DWORD, DWORD);
VirtualAllocFn systemVirtualAlloc = nullptr;
std::vector<std::uintptr_t> queriedAddresses;

struct AllocationCall {
  std::uintptr_t address;
  SIZE_T size;
  DWORD type;
  DWORD protect;
};
std::vector<AllocationCall> allocationCalls;

SIZE_T WINAPI FailingVirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION, SIZE_T) {
  queriedAddresses.push_back(reinterpret_cast<std::uintptr_t>(address));
  SetLastError(ERROR_GEN_FAILURE);
  return 0;
}

LPVOID WINAPI RecordingVirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect) {
  allocationCalls.push_back({reinterpret_cast<std::uintptr_t>(address), size, type, protect});
  return systemVirtualAlloc(address, size, type, protect);
}

void* SwapKernelImport(const char* function, const void* replacement) {
  void* previous = Standin::SwapImport(GetModuleHandleA(nullptr), "kernel32.dll", function, replacement);
  EXPECT_NE(previous, nullptr) << "the test executable does not import " << function;
  return previous;
}

std::uint64_t SystemGranularity() {
  SYSTEM_INFO information{};
  GetSystemInfo(&information);
  return information.dwAllocationGranularity;
}

TEST(CreateTrampoline, FailedQueryOfTheFirstCandidateLogsTheSystemError) {
  void* system = SwapKernelImport("VirtualQuery", reinterpret_cast<const void*>(&FailingVirtualQuery));
  testing::internal::CaptureStdout();
  const bool created = Orlendi::CreateTrampoline();
  const std::string output = testing::internal::GetCapturedStdout();
  SwapKernelImport("VirtualQuery", system);

  EXPECT_FALSE(created);
  EXPECT_EQ(trampolineBlock.blockBase, 0u);
  // The image is a granule itself: the first block tried is the granule below it.
  EXPECT_EQ(queriedAddresses, (std::vector<std::uintptr_t>{TestImage() - SystemGranularity()}));
  EXPECT_EQ(output, "VirtualQuery failed: 0000001F\n");
}

TEST(CreateTrampoline, CommitsTheHighestFreeGranuleBelowTheImageExecutable) {
  // The free runs below the image, listed bottom up by the system itself;
  // the highest granule whose block lies wholly in one of them.
  const std::uintptr_t granularity = SystemGranularity();
  ASSERT_EQ(granularity, 0x10000u);
  const std::uintptr_t lowest = TestImage() > 0x78000000 ? TestImage() - 0x78000000 : 0;
  std::uintptr_t expected = 0;
  for (std::uintptr_t address = lowest; address < TestImage();) {
    const MEMORY_BASIC_INFORMATION region = Query(address);
    const auto base = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
    const std::uintptr_t top = std::min<std::uintptr_t>(base + region.RegionSize, TestImage());
    const std::uintptr_t granule = (top - 256) / granularity * granularity;
    if (region.State == MEM_FREE && top - base >= 256 && granule >= base && granule != 0) expected = granule;
    address = base + region.RegionSize;
  }
  ASSERT_NE(expected, 0u);

  systemVirtualAlloc = reinterpret_cast<VirtualAllocFn>(
      SwapKernelImport("VirtualAlloc", reinterpret_cast<const void*>(&RecordingVirtualAlloc)));
  const bool created = Orlendi::CreateTrampoline();
  SwapKernelImport("VirtualAlloc", reinterpret_cast<const void*>(systemVirtualAlloc));

  ASSERT_TRUE(created);
  ASSERT_EQ(allocationCalls.size(), 1u);
  EXPECT_EQ(allocationCalls[0].address, expected);
  EXPECT_EQ(allocationCalls[0].size, 256u);
  EXPECT_EQ(allocationCalls[0].type, static_cast<DWORD>(MEM_COMMIT | MEM_RESERVE));
  EXPECT_EQ(allocationCalls[0].protect, static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
  // A granule is not rounded: the block is where it was asked for.
  EXPECT_EQ(trampolineBlock.blockBase, expected);
}

// --- redirection ---

std::uint64_t FirstDestination() { return 0x1111; }
std::uint64_t SecondDestination() { return 0x2222; }

std::vector<std::uint8_t> BytesAt(std::uintptr_t address, std::size_t count) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(address);
  return {bytes, bytes + count};
}

std::vector<std::uint8_t> JumpSlotBytes(const void* destination) {
  std::vector<std::uint8_t> bytes{0xFF, 0x25, 0, 0, 0, 0};
  const auto target = reinterpret_cast<std::uint64_t>(destination);
  for (int shift = 0; shift < 64; shift += 8) bytes.push_back(static_cast<std::uint8_t>(target >> shift));
  return bytes;
}

std::vector<std::uint8_t> CallBytes(std::uintptr_t site, std::uintptr_t slot) {
  const auto displacement = static_cast<std::uint32_t>(
      static_cast<std::int32_t>(static_cast<std::int64_t>(slot) - static_cast<std::int64_t>(site + 5)));
  std::vector<std::uint8_t> bytes{0xE8};
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<std::uint8_t>(displacement >> shift));
  return bytes;
}

TEST(RedirectCall, WritesJumpSlotsInOrderAndCallsIntoThem) {
  Standin::InstallHostImage();
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  const std::uintptr_t block = trampolineBlock.blockBase;
  const std::uintptr_t first = Standin::HostAddressOf(Orlendi::HostOffset::MenuTrackingSite);
  const std::uintptr_t second = Standin::HostAddressOf(Orlendi::HostOffset::VehicleBoostFirstSite);

  EXPECT_TRUE(Orlendi::RedirectCall(first, reinterpret_cast<std::uintptr_t>(&FirstDestination)));
  EXPECT_TRUE(Orlendi::RedirectCall(second, reinterpret_cast<std::uintptr_t>(&SecondDestination)));

  EXPECT_EQ(BytesAt(block, 14), JumpSlotBytes(reinterpret_cast<const void*>(&FirstDestination)));
  EXPECT_EQ(BytesAt(block + 14, 14), JumpSlotBytes(reinterpret_cast<const void*>(&SecondDestination)));
  EXPECT_EQ(BytesAt(first, 5), CallBytes(first, block));
  EXPECT_EQ(BytesAt(second, 5), CallBytes(second, block + 14));
  EXPECT_EQ(trampolineBlock.blockUsed, 28u);

  // The game's calls now land in the destinations.
  using Call = std::uint64_t (*)();
  EXPECT_EQ(reinterpret_cast<Call>(Standin::CallSiteEntry(Orlendi::HostOffset::MenuTrackingSite))(), 0x1111u);
  EXPECT_EQ(reinterpret_cast<Call>(Standin::CallSiteEntry(Orlendi::HostOffset::VehicleBoostFirstSite))(),
            0x2222u);
}

TEST(RedirectCall, RestoresTheProtectionOfTheSite) {
  Standin::InstallHostImage();
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  const std::uintptr_t site = Standin::HostAddressOf(Orlendi::HostOffset::VehicleBoostSecondSite);
  DWORD previous = 0;
  // The game's code pages are execute-read.
  ASSERT_TRUE(VirtualProtect(reinterpret_cast<void*>(site), 5, PAGE_EXECUTE_READ, &previous));
  EXPECT_TRUE(Orlendi::RedirectCall(site, reinterpret_cast<std::uintptr_t>(&FirstDestination)));
  EXPECT_EQ(Query(site).Protect, static_cast<DWORD>(PAGE_EXECUTE_READ));
  EXPECT_EQ(BytesAt(site, 5), CallBytes(site, trampolineBlock.blockBase));
}

// --- how a call site is rewritten while game threads may run it ---

using VirtualProtectFn = BOOL(WINAPI*)(LPVOID, SIZE_T, DWORD, PDWORD);
using FlushInstructionCacheFn = BOOL(WINAPI*)(HANDLE, LPCVOID, SIZE_T);
using FlushProcessWriteBuffersFn = VOID(WINAPI*)();
using SiteBytes = std::array<std::uint8_t, 5>;

SiteBytes ReadSite(std::uintptr_t site) {
  SiteBytes bytes{};
  std::memcpy(bytes.data(), reinterpret_cast<const void*>(site), bytes.size());
  return bytes;
}

std::uintptr_t PageOf(std::uintptr_t address) { return address & ~std::uintptr_t{0xFFF}; }

// Every store into the site's page, one instruction at a time. The page stays
// execute-read while RedirectCall believes it writable; each write fault opens
// it for a single step of the storing instruction, and the site's bytes are
// kept after every store. A store is atomic for other cores' instruction
// fetch only when all the bytes it changes lie in one cache line.
struct StoreTrace {
  std::uintptr_t site = 0;
  SiteBytes before{};
  bool stepping = false;
  std::vector<SiteBytes> after;                            // the site after each store
  std::vector<std::uintptr_t> cacheLinesTouched;           // lines whose bytes each store changed
  std::vector<std::size_t> flushesAfterStores;             // stores done when each flush came
  std::vector<std::size_t> writeBufferFlushesAfterStores;  // the same for FlushProcessWriteBuffers
  std::vector<std::uintptr_t> flushedFrom;
  std::vector<SIZE_T> flushedSizes;
  std::vector<HANDLE> flushedProcesses;
};
StoreTrace storeTrace;
VirtualProtectFn systemVirtualProtect = nullptr;
FlushInstructionCacheFn systemFlushInstructionCache = nullptr;
FlushProcessWriteBuffersFn systemFlushProcessWriteBuffers = nullptr;

BOOL WINAPI KeepSiteReadOnly(LPVOID address, SIZE_T size, DWORD protect, PDWORD previous) {
  if (PageOf(reinterpret_cast<std::uintptr_t>(address)) == PageOf(storeTrace.site) &&
      protect == PAGE_EXECUTE_READWRITE)
    protect = PAGE_EXECUTE_READ;
  return systemVirtualProtect(address, size, protect, previous);
}

BOOL WINAPI RecordingFlushInstructionCache(HANDLE process, LPCVOID address, SIZE_T size) {
  storeTrace.flushesAfterStores.push_back(storeTrace.after.size());
  storeTrace.flushedFrom.push_back(reinterpret_cast<std::uintptr_t>(address));
  storeTrace.flushedSizes.push_back(size);
  storeTrace.flushedProcesses.push_back(process);
  return systemFlushInstructionCache(process, address, size);
}

VOID WINAPI RecordingFlushProcessWriteBuffers() {
  storeTrace.writeBufferFlushesAfterStores.push_back(storeTrace.after.size());
  systemFlushProcessWriteBuffers();
}

LONG WINAPI StepThroughSiteStores(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  constexpr DWORD TrapFlag = 0x100;
  DWORD unused = 0;
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2 &&
      record.ExceptionInformation[0] == 1 &&
      PageOf(record.ExceptionInformation[1]) == PageOf(storeTrace.site)) {
    storeTrace.before = ReadSite(storeTrace.site);
    systemVirtualProtect(reinterpret_cast<void*>(PageOf(storeTrace.site)), 0x1000, PAGE_EXECUTE_READWRITE,
                         &unused);
    storeTrace.stepping = true;
    pointers->ContextRecord->EFlags |= TrapFlag;
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  if (record.ExceptionCode == EXCEPTION_SINGLE_STEP && storeTrace.stepping) {
    const SiteBytes now = ReadSite(storeTrace.site);
    std::uintptr_t lines = 0;
    for (std::size_t byte = 0; byte < now.size(); ++byte)
      if (now[byte] != storeTrace.before[byte])
        lines |= std::uintptr_t{1} << ((storeTrace.site + byte) / 64 % 2);
    storeTrace.after.push_back(now);
    storeTrace.cacheLinesTouched.push_back(lines == 3 ? 2 : lines == 0 ? 0 : 1);
    systemVirtualProtect(reinterpret_cast<void*>(PageOf(storeTrace.site)), 0x1000, PAGE_EXECUTE_READ,
                         &unused);
    storeTrace.stepping = false;
    pointers->ContextRecord->EFlags &= ~TrapFlag;
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

struct SiteCase {
  const char* name;
  std::uintptr_t offset;      // host offset of the site
  std::uintptr_t lineOffset;  // of its E8 within the 64-byte cache line
};
void PrintTo(const SiteCase& row, std::ostream* out) { *out << row.name; }

class RedirectCallStores : public testing::TestWithParam<SiteCase> {};

TEST_P(RedirectCallStores, NoOtherCoreCanFetchAHalfWrittenCall) {
  Standin::InstallHostImage();
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  const SiteCase& row = GetParam();
  const std::uintptr_t site = Standin::HostAddressOf(row.offset);
  ASSERT_EQ(site % 64, row.lineOffset);
  const std::uintptr_t slot = trampolineBlock.blockBase + trampolineBlock.blockUsed;
  const SiteBytes newCall = [&] {
    const std::vector<std::uint8_t> bytes = CallBytes(site, slot);
    return SiteBytes{bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]};
  }();
  // The game's call before: every displacement byte differs from the new one.
  const SiteBytes oldCall{0xE8, static_cast<std::uint8_t>(~newCall[1]),
                          static_cast<std::uint8_t>(~newCall[2]), static_cast<std::uint8_t>(~newCall[3]),
                          static_cast<std::uint8_t>(~newCall[4])};
  Standin::SetCallSiteTarget(row.offset, reinterpret_cast<const void*>(&SecondDestination));  // its frame
  std::memcpy(reinterpret_cast<void*>(site), oldCall.data(), oldCall.size());
  DWORD previous = 0;
  ASSERT_TRUE(VirtualProtect(reinterpret_cast<void*>(site), 5, PAGE_EXECUTE_READ, &previous));  // game code

  storeTrace.site = site;
  systemVirtualProtect = reinterpret_cast<VirtualProtectFn>(
      SwapKernelImport("VirtualProtect", reinterpret_cast<const void*>(&KeepSiteReadOnly)));
  systemFlushInstructionCache = reinterpret_cast<FlushInstructionCacheFn>(SwapKernelImport(
      "FlushInstructionCache", reinterpret_cast<const void*>(&RecordingFlushInstructionCache)));
  systemFlushProcessWriteBuffers = reinterpret_cast<FlushProcessWriteBuffersFn>(SwapKernelImport(
      "FlushProcessWriteBuffers", reinterpret_cast<const void*>(&RecordingFlushProcessWriteBuffers)));
  void* handler = AddVectoredExceptionHandler(1, &StepThroughSiteStores);
  const bool redirected = Orlendi::RedirectCall(site, reinterpret_cast<std::uintptr_t>(&FirstDestination));
  RemoveVectoredExceptionHandler(handler);
  SwapKernelImport("FlushProcessWriteBuffers", reinterpret_cast<const void*>(systemFlushProcessWriteBuffers));
  SwapKernelImport("FlushInstructionCache", reinterpret_cast<const void*>(systemFlushInstructionCache));
  SwapKernelImport("VirtualProtect", reinterpret_cast<const void*>(systemVirtualProtect));

  ASSERT_TRUE(redirected);
  EXPECT_EQ(ReadSite(site), newCall);
  EXPECT_EQ(Query(site).Protect, static_cast<DWORD>(PAGE_EXECUTE_READ));
  ASSERT_FALSE(storeTrace.after.empty());
  for (std::size_t store = 0; store < storeTrace.after.size(); ++store) {
    const SiteBytes& state = storeTrace.after[store];
    EXPECT_LE(storeTrace.cacheLinesTouched[store], 1u)
        << "store " << store << " changed bytes in two cache lines";
    const bool parked = state[0] == 0xEB && state[1] == 0xFE;  // jmp $: a thread waits there
    EXPECT_TRUE(state == oldCall || state == newCall || parked) << "store " << store << " left a mixed call";
  }
  // A displacement across two lines is written while the site is parked. A
  // core may still run the old call from a fetch made before the park: every
  // core must be past the park before the tail changes, and past the tail
  // before the call comes back.
  const bool straddles = (site + 1) % 64 > 60;
  const auto parkedAt = [](const SiteBytes& state) { return state[0] == 0xEB && state[1] == 0xFE; };
  const auto park = std::find_if(storeTrace.after.begin(), storeTrace.after.end(), parkedAt);
  ASSERT_EQ(park != storeTrace.after.end(), straddles) << "the site was parked only if its field straddles";
  if (straddles) {
    const auto parkStores = static_cast<std::size_t>(park - storeTrace.after.begin()) + 1;
    const auto unpark = std::find_if_not(park, storeTrace.after.end(), parkedAt);
    ASSERT_NE(unpark, storeTrace.after.end()) << "the site stays parked";
    const auto tailStores = static_cast<std::size_t>(unpark - storeTrace.after.begin());
    const std::vector<std::size_t>& flushes = storeTrace.writeBufferFlushesAfterStores;
    EXPECT_THAT(flushes, testing::Contains(parkStores))
        << "no FlushProcessWriteBuffers between parking the site and writing its tail";
    EXPECT_THAT(flushes, testing::Contains(tailStores))
        << "no FlushProcessWriteBuffers between writing the tail and putting the call back";
  }
  // Windows asks for a flush of the changed code once it is written.
  ASSERT_FALSE(storeTrace.flushedFrom.empty()) << "no FlushInstructionCache";
  EXPECT_EQ(storeTrace.flushesAfterStores.back(), storeTrace.after.size());
  EXPECT_LE(storeTrace.flushedFrom.back(), site);
  EXPECT_GE(storeTrace.flushedFrom.back() + storeTrace.flushedSizes.back(), site + 5);
  EXPECT_EQ(GetProcessId(storeTrace.flushedProcesses.back()), GetCurrentProcessId());
  // The game's call now reaches the destination.
  using Call = std::uint64_t (*)();
  EXPECT_EQ(reinterpret_cast<Call>(Standin::CallSiteEntry(row.offset))(), 0x1111u);
}

INSTANTIATE_TEST_SUITE_P(SiteInItsCacheLine, RedirectCallStores,
                         testing::Values(SiteCase{"AtTheLineStart", 0x700100, 0},
                                         SiteCase{"DisplacementEndsTheLine", 0x70013B, 59},
                                         SiteCase{"DisplacementAcrossTheLineAfterThreeBytes", 0x70017C, 60},
                                         SiteCase{"DisplacementAcrossTheLineAfterTwoBytes", 0x7001BD, 61},
                                         SiteCase{"DisplacementAcrossTheLineAfterOneByte", 0x7001FE, 62},
                                         SiteCase{"OnlyTheOpcodeBeforeTheLine", 0x70023F, 63}),
                         [](const testing::TestParamInfo<SiteCase>& info) { return info.param.name; });

TEST(RedirectCall, LeavesASiteWithoutACallAlone) {
  Standin::InstallHostImage();
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  const std::uint8_t jump[5] = {0xE9, 0x10, 0x20, 0x30, 0x40};
  Standin::WriteSiteBytes(0x700000, jump);
  const std::uintptr_t site = Standin::HostAddressOf(0x700000);
  EXPECT_FALSE(Orlendi::RedirectCall(site, reinterpret_cast<std::uintptr_t>(&FirstDestination)));
  EXPECT_EQ(BytesAt(site, 5), std::vector<std::uint8_t>(jump, jump + 5));
  // No slot was used: the next redirection gets the block's first.
  EXPECT_EQ(trampolineBlock.blockUsed, 0u);
  const std::uintptr_t call = Standin::HostAddressOf(Orlendi::HostOffset::MenuTrackingSite);
  EXPECT_TRUE(Orlendi::RedirectCall(call, reinterpret_cast<std::uintptr_t>(&FirstDestination)));
  EXPECT_EQ(BytesAt(call, 5), CallBytes(call, trampolineBlock.blockBase));
}

// The system may refuse to make the game's code writable (a protected or
// locked page): the site stays as it was, read-only, and is never written.
struct ProtectionRequest {
  std::uintptr_t address;
  DWORD protect;
};
std::vector<ProtectionRequest> protectionRequests;
std::uintptr_t refusedPage = 0;

BOOL WINAPI RefusingVirtualProtect(LPVOID address, SIZE_T size, DWORD protect, PDWORD previous) {
  // Other pages pass: putting the import back opens the import table with it.
  if (PageOf(reinterpret_cast<std::uintptr_t>(address)) == refusedPage) {
    protectionRequests.push_back({reinterpret_cast<std::uintptr_t>(address), protect});
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return systemVirtualProtect(address, size, protect, previous);
}

TEST(RedirectCall, ASiteTheSystemWillNotMakeWritableFailsUnwritten) {
  Standin::InstallHostImage();
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  const std::uintptr_t site = Standin::HostAddressOf(Orlendi::HostOffset::VehicleBoostSecondSite);
  const SiteBytes before = ReadSite(site);
  DWORD previous = 0;
  // Read-only, as the game's code is: a write into it would fault.
  ASSERT_TRUE(VirtualProtect(reinterpret_cast<void*>(site), 5, PAGE_EXECUTE_READ, &previous));
  refusedPage = PageOf(site);
  systemVirtualProtect = reinterpret_cast<VirtualProtectFn>(
      SwapKernelImport("VirtualProtect", reinterpret_cast<const void*>(&RefusingVirtualProtect)));
  const bool redirected = Orlendi::RedirectCall(site, reinterpret_cast<std::uintptr_t>(&FirstDestination));
  SwapKernelImport("VirtualProtect", reinterpret_cast<const void*>(systemVirtualProtect));

  EXPECT_FALSE(redirected);
  ASSERT_EQ(protectionRequests.size(), 1u);
  EXPECT_EQ(protectionRequests[0].address, site);
  EXPECT_EQ(protectionRequests[0].protect, static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
  EXPECT_EQ(ReadSite(site), before);
  EXPECT_EQ(Query(site).Protect, static_cast<DWORD>(PAGE_EXECUTE_READ));
  EXPECT_EQ(trampolineBlock.blockUsed, 0u);
}

// --- what stays once a call site reaches the block ---

using GetModuleHandleExWFn = BOOL(WINAPI*)(DWORD, LPCWSTR, HMODULE*);
GetModuleHandleExWFn systemGetModuleHandleExW = nullptr;
struct PinCall {
  DWORD flags;
  std::uintptr_t address;
  SiteBytes firstSite;  // what the first site held at the time
};
std::vector<PinCall> pinCalls;
std::uintptr_t firstSiteWatched = 0;

BOOL WINAPI RecordingGetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module) {
  pinCalls.push_back({flags, reinterpret_cast<std::uintptr_t>(name), ReadSite(firstSiteWatched)});
  return systemGetModuleHandleExW(flags, name, module);
}

TEST(RedirectCall, PinsThePluginsModuleBeforeTheFirstSiteReachesIt) {
  Standin::InstallHostImage();
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  const std::uintptr_t first = Standin::HostAddressOf(Orlendi::HostOffset::MenuTrackingSite);
  const std::uintptr_t second = Standin::HostAddressOf(Orlendi::HostOffset::VehicleBoostFirstSite);
  firstSiteWatched = first;
  const SiteBytes before = ReadSite(first);
  systemGetModuleHandleExW = reinterpret_cast<GetModuleHandleExWFn>(
      SwapKernelImport("GetModuleHandleExW", reinterpret_cast<const void*>(&RecordingGetModuleHandleExW)));
  EXPECT_TRUE(Orlendi::RedirectCall(first, reinterpret_cast<std::uintptr_t>(&FirstDestination)));
  EXPECT_TRUE(Orlendi::RedirectCall(second, reinterpret_cast<std::uintptr_t>(&SecondDestination)));
  SwapKernelImport("GetModuleHandleExW", reinterpret_cast<const void*>(systemGetModuleHandleExW));

  ASSERT_EQ(pinCalls.size(), 1u);
  EXPECT_EQ(pinCalls[0].flags,
            static_cast<DWORD>(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS));
  // Here the plugin's code is linked into the test executable.
  HMODULE owner = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(pinCalls[0].address), &owner));
  EXPECT_EQ(owner, GetModuleHandleA(nullptr));
  EXPECT_EQ(pinCalls[0].firstSite, before);
}

TEST(TrampolineBlock, StaysOnceASlotIsHandedOut) {
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  const std::uintptr_t base = trampolineBlock.blockBase;
  Orlendi::AllocateTrampolineSlot(14);
  Orlendi::ReleaseTrampoline();  // what the static teardown runs at process exit
  EXPECT_EQ(trampolineBlock.blockBase, base);
  EXPECT_EQ(trampolineBlock.blockUsed, 14u);
  EXPECT_EQ(Query(base).State, static_cast<DWORD>(MEM_COMMIT));
  EXPECT_EQ(Query(base).Protect, static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
}

// --- log lines ---

TEST(WriteLogLine, FormatsWithTheSystemRuntime) {
  testing::internal::CaptureStdout();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
  Orlendi::WriteLogLine("trampoline alloc %016I64Xx%016I64X failed (%08X)", 0x13FFFFF00ull, 256ull, 0x1E7u);
#pragma GCC diagnostic pop
  Orlendi::WriteLogLine("VirtualQuery failed: %08X", 0xDEADBEEFu);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "trampoline alloc 000000013FFFFF00x0000000000000100 failed (000001E7)\n"
            "VirtualQuery failed: DEADBEEF\n");
}

TEST(WriteLogLine, CutsTheTextAt8191Characters) {
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{8190}, std::size_t{8191},
                             std::size_t{8192}, std::size_t{20000}}) {
    const std::string text(length, 'x');
    testing::internal::CaptureStdout();
    Orlendi::WriteLogLine("%s", text.c_str());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, std::string(std::min<std::size_t>(length, 8191), 'x') + "\n") << "text of " << length;
  }
}

// The process's standard-output handle, swapped for one test and put back.
class StandardOutputSwap {
 public:
  explicit StandardOutputSwap(HANDLE handle) : previous_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    std::fflush(stdout);
    SetStdHandle(STD_OUTPUT_HANDLE, handle);
  }
  ~StandardOutputSwap() { SetStdHandle(STD_OUTPUT_HANDLE, previous_); }
  StandardOutputSwap(const StandardOutputSwap&) = delete;
  StandardOutputSwap& operator=(const StandardOutputSwap&) = delete;

 private:
  HANDLE previous_;
};

// The game or loader may hand the process any standard output, such as a pipe
// it reads, while the C runtime's stdout still writes where it began.
TEST(WriteLogLine, GoesToTheStandardOutputHandle) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 1 << 16));
  testing::internal::CaptureStdout();
  {
    StandardOutputSwap swap(writeEnd);
    Orlendi::WriteLogLine("VirtualQuery failed: %08X", 0x57u);
    Orlendi::WriteLogLine("%s", std::string(8191, 'y').c_str());
  }
  const std::string runtimeStream = testing::internal::GetCapturedStdout();
  CloseHandle(writeEnd);
  std::string piped;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(readEnd, chunk, sizeof(chunk), &read, nullptr) && read > 0) piped.append(chunk, read);
  CloseHandle(readEnd);

  // The longest line arrives whole.
  const std::string expected = "VirtualQuery failed: 00000057\n" + std::string(8191, 'y') + "\n";
  EXPECT_TRUE(piped == expected) << "the pipe got " << piped.size() << " bytes: " << piped.substr(0, 40);
  EXPECT_TRUE(runtimeStream.empty()) << "the C runtime's stdout got " << runtimeStream.substr(0, 40);
}

TEST(WriteLogLine, WritesNothingWithoutAStandardOutput) {
  for (const HANDLE none : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    testing::internal::CaptureStdout();
    {
      StandardOutputSwap swap(none);
      Orlendi::WriteLogLine("couldn't allocate trampoline, no free space before image");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "handle " << none;
  }
}

// --- the checks: each ends the process with its line ---

// Death tests capture the child's standard error; the checks write standard output.
void StdoutToStderr() {
  std::fflush(stdout);
  _dup2(_fileno(stderr), _fileno(stdout));
}

TEST(TrampolineChecksDeathTest, SlotWithoutBlock) {
  EXPECT_DEATH(
      {
        StdoutToStderr();
        Orlendi::AllocateTrampolineSlot(1);
      },
      HasSubstr("Assertion failed in branch_trampoline.cpp (255): result\n"));
}

TEST(TrampolineChecksDeathTest, NineteenthSlotDoesNotFit) {
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  for (int slot = 0; slot < 18; ++slot) Orlendi::AllocateTrampolineSlot(14);
  EXPECT_DEATH(
      {
        StdoutToStderr();
        Orlendi::AllocateTrampolineSlot(14);
      },
      HasSubstr("Assertion failed in branch_trampoline.cpp (255): result\n"));
}

TEST(TrampolineChecksDeathTest, RedirectWithoutBlock) {
  Standin::InstallHostImage();
  const std::uintptr_t site = Standin::HostAddressOf(Orlendi::HostOffset::MenuTrackingSite);
  EXPECT_DEATH(
      {
        StdoutToStderr();
        Orlendi::RedirectCall(site, reinterpret_cast<std::uintptr_t>(&FirstDestination));
      },
      HasSubstr("Assertion failed in branch_trampoline.cpp (125): m_base\n"));
}

TEST(TrampolineChecksDeathTest, SiteOutOfReachOfTheBlock) {
  ASSERT_TRUE(Orlendi::CreateTrampoline());
  // A page far above the image: more than 2 GiB from the block.
  void* farPage =
      VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE | MEM_TOP_DOWN, PAGE_EXECUTE_READWRITE);
  ASSERT_NE(farPage, nullptr);
  const auto site = reinterpret_cast<std::uintptr_t>(farPage);
  ASSERT_GT(site - trampolineBlock.blockBase, 0x80000000u);
  const std::uint8_t call[5] = {0xE8, 0x00, 0x00, 0x00, 0x00};  // a site that is a call
  std::memcpy(farPage, call, sizeof(call));
  EXPECT_DEATH(
      {
        StdoutToStderr();
        Orlendi::RedirectCall(site, reinterpret_cast<std::uintptr_t>(&FirstDestination));
      },
      HasSubstr("Assertion failed in branch_trampoline.cpp (245): "
                "(trampolineDispl >= _I32_MIN) && (trampolineDispl <= _I32_MAX)\n"));
}

// A handler of the kind a game's crash logger installs: it resumes after any
// two-byte trap instruction it is shown, and says so. A failed check must end
// the process without giving it that chance; resuming would hand out bytes
// past the block or write a cut displacement into the game's code.
LONG WINAPI ResumePastTraps(EXCEPTION_POINTERS* pointers) {
  const auto* at = reinterpret_cast<const std::uint8_t*>(pointers->ContextRecord->Rip);
  const bool ud2 = at[0] == 0x0F && at[1] == 0x0B;
  const bool interrupt = at[0] == 0xCD;
  if (!ud2 && !interrupt) return EXCEPTION_CONTINUE_SEARCH;
  std::fputs("handler resumed past the trap\n", stderr);
  std::fflush(stderr);
  pointers->ContextRecord->Rip += 2;
  return EXCEPTION_CONTINUE_EXECUTION;
}

TEST(TrampolineChecksDeathTest, NoExceptionHandlerCanResumeAFailedCheck) {
  EXPECT_DEATH(
      {
        StdoutToStderr();
        AddVectoredExceptionHandler(1, &ResumePastTraps);
        Orlendi::AllocateTrampolineSlot(1);
      },
      testing::AllOf(HasSubstr("Assertion failed in branch_trampoline.cpp (255): result\n"),
                     testing::Not(HasSubstr("handler resumed"))));
}

}  // namespace
