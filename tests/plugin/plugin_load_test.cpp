// The load function against the stand-in loader: what it records, what it
// registers, and the two fatal reports that end the game before it registers.
#include "plugin/plugin_load.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/addresses.h"
#include "host/host_module.h"
#include "patching/branch_trampoline.h"
#include "plugin/startup.h"
#include "standin/iat.h"
#include "standin/loader.h"
#include "standin/platform.h"

namespace {

// Taken once: the tests below make GetModuleHandleA(nullptr) answer null.
HMODULE TestExe() {
  // The static keeps the first answer, and the fixture's SetUp asks before a test body swaps the
  // import.
  static const HMODULE exe = GetModuleHandleA(nullptr);
  return exe;
}

// --- library initialisation ---

TEST(LibraryInitialisation, HostAddressesFollowTheModuleBase) {
  // The load function is not called in this test, so the base and the three function pointers must
  // have been set already. Each pointer is the base plus a fixed offset.
  const auto base = reinterpret_cast<std::uintptr_t>(TestExe());
  EXPECT_EQ(Orlendi::hostModuleBase, base);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Orlendi::hostLookupFormById),
            base + Orlendi::HostOffset::LookupFormById);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Orlendi::hostFixedStringCreate),
            base + Orlendi::HostOffset::FixedStringCreate);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Orlendi::hostFixedStringRelease),
            base + Orlendi::HostOffset::FixedStringRelease);
}

// --- platform answers swapped into the test executable's imports ---

using GetModuleHandleAFn = HMODULE(WINAPI*)(LPCSTR);
using VirtualQueryFn = SIZE_T(WINAPI*)(LPCVOID, PMEMORY_BASIC_INFORMATION, SIZE_T);
// The system's own functions, kept so that the replacements can pass calls on and the import can
// be put back.
GetModuleHandleAFn systemGetModuleHandleA = nullptr;
VirtualQueryFn systemVirtualQuery = nullptr;
// Counts calls, which tells a search that found nothing from one that was not started.
int virtualQueries = 0;
int refusedAllocations = 0;

// The game's module cannot be found; named modules still can.
HMODULE WINAPI NoGameModule(LPCSTR name) { return name == nullptr ? nullptr : systemGetModuleHandleA(name); }

// Passes the call on unchanged, so the caller still sees the real memory map.
SIZE_T WINAPI CountingVirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION information, SIZE_T size) {
  ++virtualQueries;
  return systemVirtualQuery(address, information, size);
}

// Refuses every request. ERROR_INVALID_ADDRESS is 487, or 0x1E7, the code the output test looks
// for.
LPVOID WINAPI RefusingVirtualAlloc(LPVOID, SIZE_T, DWORD, DWORD) {
  ++refusedAllocations;
  SetLastError(ERROR_INVALID_ADDRESS);
  return nullptr;
}

// Replaces one kernel32 import of the test executable and returns the previous function. If the
// executable does not import that function there is nothing to replace, and the expectation
// reports it by name.
template <class Fn>
Fn Swap(const char* function, const void* replacement) {
  void* previous = Standin::SwapImport(TestExe(), "kernel32.dll", function, replacement);
  EXPECT_NE(previous, nullptr) << "the test executable does not import " << function;
  return reinterpret_cast<Fn>(previous);
}

class PluginLoad : public testing::Test {
 protected:
  void SetUp() override { Standin::AttachPlatform(TestExe()); }

  // Builds the report text exactly, its spelling included. The line is part of the text, so the
  // numbers in the tests must change together with those the load function reports.
  static std::string FatalReport(int line, const char* errorText) {
    return "Fatal error has occured in function KelvarPlugin_Load at line " + std::to_string(line) +
           "\n\n\nError text: \n -> " + errorText + "\n";
  }

  // Expects one box and one termination of the current process, with exit code 0 even though the
  // report is fatal. The ASSERTs guard the [0] accesses and leave just this helper, so the calling
  // test carries on.
  static void ExpectOneFatalReport(int line, const char* errorText) {
    const auto boxes = Standin::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, FatalReport(line, errorText));
    EXPECT_EQ(boxes[0].caption, "Orlendi v6.2");
    EXPECT_EQ(boxes[0].style, 0x00010000u);
    const auto ends = Standin::Terminations();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].currentProcess);
    EXPECT_EQ(ends[0].exitCode, 0u);
  }
};

TEST_F(PluginLoad, RegistersOneListenerForTheLoaderWithItsHandle) {
  Orlendi::hostModuleBase = 0x1234;  // read again by the load function
  // The record answers with handle 0x51C3, which must turn up both in pluginHandle and in the
  // listener's registration.
  EXPECT_TRUE(KelvarPlugin_Load(Standin::LoaderRecord(0x51C3)));

  // The stand-in answers with junk above the 32-bit handle.
  EXPECT_EQ(Orlendi::pluginHandle, 0x51C3u);
  EXPECT_EQ(Standin::GetHandleCalls(), 1);
  EXPECT_EQ(Orlendi::hostModuleBase, reinterpret_cast<std::uintptr_t>(TestExe()));
  EXPECT_EQ(Standin::QueriedInterfaces(), (std::vector<std::uint32_t>{1}));
  const auto listeners = Standin::Listeners();
  ASSERT_EQ(listeners.size(), 1u);
  EXPECT_EQ(listeners[0].pluginHandle, 0x51C3u);
  EXPECT_EQ(listeners[0].sender, "Kelvar");
  EXPECT_EQ(listeners[0].callback, &Orlendi::HandleOnPostDataLoad);

  // The trampoline is ready for the start-up hooks; nothing was reported.
  EXPECT_NE(Orlendi::trampolineBlock.blockBase, 0u);
  // The block is reserved but still unused: 256 bytes, none handed out.
  EXPECT_EQ(Orlendi::trampolineBlock.blockSize, 256u);
  EXPECT_EQ(Orlendi::trampolineBlock.blockUsed, 0u);
  EXPECT_TRUE(Standin::MessageBoxes().empty());
  EXPECT_TRUE(Standin::Terminations().empty());
}

// Without the game's module there is no address to search from, so the load function must stop
// before it looks at memory or asks the loader for an interface.
TEST_F(PluginLoad, NoGameModuleEndsTheGameBeforeAnySearch) {
  const HMODULE exe = TestExe();
  systemGetModuleHandleA =
      Swap<GetModuleHandleAFn>("GetModuleHandleA", reinterpret_cast<const void*>(&NoGameModule));
  systemVirtualQuery =
      Swap<VirtualQueryFn>("VirtualQuery", reinterpret_cast<const void*>(&CountingVirtualQuery));
  // Output is captured around the load call alone, to show that this path prints nothing.
  testing::internal::CaptureStdout();
  const bool loaded = KelvarPlugin_Load(Standin::LoaderRecord());
  const std::string output = testing::internal::GetCapturedStdout();
  // Puts the real function back before the checks, so that later calls for the main module get an
  // answer again.
  Standin::SwapImport(exe, "kernel32.dll", "GetModuleHandleA",
                      reinterpret_cast<const void*>(systemGetModuleHandleA));

  EXPECT_FALSE(loaded);
  ExpectOneFatalReport(2919, "Installation error: Tavorin.exe handle couldn't be acquired");
  EXPECT_EQ(Orlendi::hostModuleBase, 0u);
  // Zero queries show that the search for trampoline space was not started.
  EXPECT_EQ(virtualQueries, 0);
  EXPECT_EQ(output, "");
  EXPECT_EQ(Orlendi::trampolineBlock.blockBase, 0u);
  EXPECT_TRUE(Standin::QueriedInterfaces().empty());
  EXPECT_TRUE(Standin::Listeners().empty());
  EXPECT_EQ(Orlendi::pluginHandle, Standin::DefaultPluginHandle);  // recorded before the check
}

// Every allocation is refused, so the search runs through its candidate regions and gives up. The
// box holds a short text, and the details go to standard output.
TEST_F(PluginLoad, FailedTrampolineSearchEndsTheGameWithAllocError) {
  // The previous function is not kept, as the replacement does not pass calls on.
  Swap<void*>("VirtualAlloc", reinterpret_cast<const void*>(&RefusingVirtualAlloc));
  testing::internal::CaptureStdout();
  const bool loaded = KelvarPlugin_Load(Standin::LoaderRecord());
  const std::string output = testing::internal::GetCapturedStdout();

  EXPECT_FALSE(loaded);
  ExpectOneFatalReport(2929, "alloc error");
  EXPECT_EQ(Orlendi::trampolineBlock.blockBase, 0u);
  EXPECT_TRUE(Standin::QueriedInterfaces().empty());
  EXPECT_TRUE(Standin::Listeners().empty());

  // The details stay on standard output: one line per refused region, then the end of the search.
  const std::string last = "couldn't allocate trampoline, no free space before image\n";
  // Without this check, a short output would make the subtraction below wrap around.
  ASSERT_GE(output.size(), last.size());
  EXPECT_EQ(output.substr(output.size() - last.size()), last);
  int refusedLines = 0;
  for (std::size_t at = output.find("trampoline alloc "); at != std::string::npos;
       at = output.find("trampoline alloc ", at + 1)) {
    ++refusedLines;
    // The prefix "trampoline alloc " has 17 characters and the address 16 hex digits, so the x
    // stands at offset 33. The size after it is 0x100, the same 256 bytes as in the successful
    // load.
    EXPECT_EQ(output.compare(at + 17 + 16, 1, "x"), 0);
    EXPECT_EQ(output.compare(at + 17 + 17, 35, "0000000000000100 failed (000001E7)\n"), 0);
  }
  // One line for each refusal: none lost and none printed twice.
  EXPECT_EQ(refusedLines, refusedAllocations);
  // Without a single attempt the loop and the comparison above would pass with nothing tested.
  EXPECT_GE(refusedAllocations, 1) << "no free region below the test image was tried";
}

// A loader of the test's own that logs each call the load function makes on it.
std::vector<std::string> loaderCalls;
Orlendi::LoaderMessaging loggedMessaging{};
// No test sets its listener function, so it plays a loader whose messaging interface lacks that
// entry.
Orlendi::LoaderMessaging messagingWithoutListener{};

// 0x99 is 153 in decimal, the form in which the log shows it.
std::uint32_t LoggedGetHandle() {
  loaderCalls.push_back("getHandle");
  return 0x99;
}
void* LoggedQuery(std::uint32_t interfaceId) {
  loaderCalls.push_back("query " + std::to_string(interfaceId));
  return &loggedMessaging;
}
void* QueryWithoutListener(std::uint32_t interfaceId) {
  loaderCalls.push_back("query " + std::to_string(interfaceId));
  return &messagingWithoutListener;
}
// Plays a loader that does not know the interface asked for.
void* QueryWithoutMessaging(std::uint32_t interfaceId) {
  loaderCalls.push_back("query " + std::to_string(interfaceId));
  return nullptr;
}
// Logs the handle and the sender; the callback is unnamed because it is not looked at.
bool LoggedAddMessageListener(std::uint32_t handle, const char* sender, Orlendi::LoaderMessageCallback) {
  loaderCalls.push_back("addMessageListener " + std::to_string(handle) + " " + sender);
  return true;
}

// The handle has to be fetched before the listener is added, because that call passes it on: the
// 153 in the last entry is the 0x99 from the first.
TEST_F(PluginLoad, CallsTheLoaderInOrderHandleQueryListener) {
  Orlendi::LoaderInterface loader{};
  loader.getHandle = &LoggedGetHandle;
  loader.query = &LoggedQuery;
  loggedMessaging.addMessageListener = &LoggedAddMessageListener;
  EXPECT_TRUE(KelvarPlugin_Load(&loader));
  EXPECT_EQ(loaderCalls, (std::vector<std::string>{"getHandle", "query 1", "addMessageListener 153 Kelvar"}));
}

// A null interface and an interface without the listener function must both make the load return
// false, with nothing called through a null pointer. The handle is recorded all the same, and no
// box is shown, unlike in the two fatal cases.
TEST_F(PluginLoad, LoaderWithoutMessagingIsNotCalledThrough) {
  using QueryFn = void* (*)(std::uint32_t);
  for (const QueryFn query : {&QueryWithoutMessaging, &QueryWithoutListener}) {
    // Emptied for each loader, so that the expected log is a single query.
    loaderCalls.clear();
    Orlendi::LoaderInterface bare{};
    // This handle function does not log, which is why "getHandle" is missing from the expected
    // calls.
    bare.getHandle = []() -> std::uint32_t { return 7; };
    bare.query = query;
    EXPECT_FALSE(KelvarPlugin_Load(&bare));
    EXPECT_EQ(Orlendi::pluginHandle, 7u);
    EXPECT_EQ(loaderCalls, (std::vector<std::string>{"query 1"}));
  }
  EXPECT_TRUE(Standin::MessageBoxes().empty());
}

}  // namespace
