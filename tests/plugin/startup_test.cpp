#include "plugin/startup.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "config/element_settings.h"
#include "config/global_settings.h"
#include "hooks/menu_tracking.h"
#include "hooks/vehicle_boost.h"
#include "host/addresses.h"
#include "host/host_module.h"
#include "patching/branch_trampoline.h"
#include "patching/hook_install.h"
#include "report/error_report.h"
#include "standin/events.h"
#include "standin/fixed_strings.h"
#include "standin/forms.h"
#include "standin/game_calls.h"
#include "standin/iat.h"
#include "standin/image.h"
#include "standin/platform.h"
#include "standin/player.h"
#include "standin/sounds.h"
#include "standin/ui.h"
#include "state/evaluation_state.h"
#include "state/locks.h"
#include "visibility/event_sinks.h"

namespace {

using Orlendi::HostOffset::MenuTrackingSite;
using Orlendi::HostOffset::VehicleBoostFirstSite;
using Orlendi::HostOffset::VehicleBoostSecondSite;

// The first vehicle-boost site calls another function than the second, so a
// test sees which of the two the shared slot keeps.
std::uint64_t OtherVehicleBoostSource(void*, std::uintptr_t, std::uintptr_t, std::uintptr_t) { return 1; }

// As long as the near call it overwrites, but its first byte is not 0xE8, the opcode of such a
// call, so the hook installer answers code 5.
constexpr std::uint8_t NotACall[5] = {0xE9, 0x10, 0x00, 0x00, 0x00};

// The bytes the handler has no business with are filled with 0xEE, so that a handler which did use
// them would meet garbage instead of convenient zeros.
void DeliverMessage(std::uint32_t type) {
  Orlendi::LoaderMessage message{};
  std::memset(message.notRead, 0xEE, sizeof(message.notRead));
  message.messageType = type;
  Orlendi::HandleOnPostDataLoad(&message);
}

// Decodes the five-byte near call at a site: the displacement counts from the end of the
// instruction. A site at 0x1000 with displacement -0x20 calls 0x1005 - 0x20 = 0xFE5. The cast
// through intptr_t keeps the sign; without it a target below the site would come out 4 GiB too
// high.
std::uintptr_t CallTargetOf(std::uintptr_t siteOffset) {
  const std::uintptr_t site = Standin::HostAddressOf(siteOffset);
  std::int32_t displacement = 0;
  std::memcpy(&displacement, reinterpret_cast<const void*>(site + 1), sizeof(displacement));
  return site + 5 + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(displacement));
}

// A hooked site points into this block and not straight at the replacement, because a near call
// reaches only 2 GiB either way. The end address is already outside.
bool InTrampolineBlock(std::uintptr_t address) {
  const Orlendi::TrampolineBlock& block = Orlendi::trampolineBlock;
  return address >= block.blockBase && address < block.blockBase + block.blockSize;
}

// Builds the game around the plugin but sends no message, so each test can break or watch
// something first and then deliver it.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    Standin::InstallHostImage();
    Standin::AttachPlatform(GetModuleHandleA(nullptr));
    Standin::InstallFixedStrings();
    Standin::AddStandardHud(Standin::InstallUi());
    Standin::InstallForms();
    Standin::LoadGameForms();
    Standin::LoadPluginDataFile();
    Standin::InstallSounds();
    Standin::InstallPlayer();
    Standin::InstallEvents();
    Standin::InstallGameCalls();
    Standin::SetCallSiteTarget(VehicleBoostFirstSite,
                               reinterpret_cast<const void*>(&OtherVehicleBoostSource));
    // The hooks take their slots from this block, so it has to exist before the message arrives.
    ASSERT_TRUE(Orlendi::CreateTrampoline());
    // A mark that start-up overwrites with the current virtual time. Tests where start-up stops
    // early expect to find 123 still there.
    Orlendi::evaluationState.holdOffStart.store(123);
    Standin::AdvanceClockMs(5000);
  }

  // Composes the expected text with the plugin's own function, so these tests pin the reported
  // line and code, not the layout. Code 5 gives the detail "couldn't install, error code: 5".
  static std::string HookReport(std::int32_t line, int code) {
    return Orlendi::ComposeErrorReport(Orlendi::ReportKind::Fatal, "Orlendi::HandleOnPostDataLoad", line,
                                       "couldn't install, error code: " + std::to_string(code));
  }
  static bool KeyThreadRuns() { return Standin::RunKeyPollCycles(1, 1000); }
};

TEST_F(Startup, OtherMessagesChangeNothing) {
  // Besides the neighbours of 2, the list has 0x102, whose low byte is 2: a comparison of that
  // byte alone would let it through.
  for (const std::uint32_t type : {0u, 1u, 3u, 4u, 0x102u, 0xFFFFFFFFu}) DeliverMessage(type);
  EXPECT_EQ(Orlendi::trampolineBlock.blockUsed, 0u);
  EXPECT_EQ(Orlendi::savedMenuTrackingTarget, 0u);
  EXPECT_EQ(Orlendi::savedVehicleBoostTarget, 0u);
  EXPECT_EQ(CallTargetOf(MenuTrackingSite), Standin::MenuTrackingTriggerAddress());
  EXPECT_TRUE(Standin::SinkRegistrations().empty());
  EXPECT_EQ(Orlendi::evaluationState.holdOffStart.load(), 123);
  EXPECT_TRUE(Standin::LookedUpFormIds().empty());
  EXPECT_FALSE(KeyThreadRuns());

  // The data-loaded message still starts everything afterwards.
  DeliverMessage(2);
  // An ignored message must not use up the one-time start.
  EXPECT_EQ(Standin::SinkRegistrations().size(), 3u);
}

// The system makes no thread for the key poll nor for the settings reader:
// start-up completes all the same, the plugin runs without keys, and a save's
// reload is read on the game thread that delivers it.
TEST_F(Startup, WithoutThreadsItStartsAndReadsEachReloadOnTheGameThread) {
  // Counted from here, because the check needs only the attempts that start-up makes.
  const int creations = Standin::ThreadCreations();
  Standin::FailThreadCreations(2);
  DeliverMessage(2);
  // Refused attempts count too. Two of them show that the failure of the first thread doesn't keep
  // start-up from trying the second.
  EXPECT_EQ(Standin::ThreadCreations(), creations + 2);
  EXPECT_EQ(Standin::SinkRegistrations().size(), 3u);
  EXPECT_TRUE(Standin::MessageBoxes().empty());
  EXPECT_TRUE(Standin::Terminations().empty());
  EXPECT_FALSE(KeyThreadRuns());

  static const Standin::SaveLoadEventRecord event;
  Standin::DeliverToSink(&Orlendi::OrlendiEvents::saveLoadSink, &event,
                         Standin::EventSource(Standin::EventKind::SaveLoad));
  // No reader thread exists to go to sleep, so the read has finished by the time the sink returns
  // and the next check needs no wait.
  EXPECT_EQ(Standin::SettingsReaderSleeps(), 0);
  EXPECT_TRUE(Orlendi::UnderStateLock([] { return Orlendi::SettingsStaged(); })) << "read here, whole";
}

TEST_F(Startup, DataLoadedHooksRegistersLooksUpAndStartsTheKeyThread) {
  DeliverMessage(2);

  for (const std::uintptr_t site : {MenuTrackingSite, VehicleBoostFirstSite, VehicleBoostSecondSite}) {
    EXPECT_TRUE(InTrampolineBlock(CallTargetOf(site))) << std::hex << site;
  }
  // One 14-byte slot for each site, 42 bytes in all, although two of the sites share a saved
  // target.
  EXPECT_EQ(Orlendi::trampolineBlock.blockUsed, 3u * 14u);
  EXPECT_EQ(Orlendi::savedMenuTrackingTarget, Standin::MenuTrackingTriggerAddress());
  // Both vehicle-boost sites share one slot; the later installation's target stays.
  EXPECT_EQ(Orlendi::savedVehicleBoostTarget, Standin::VehicleBoostSourceAddress());

  // The order counts as well: kinds and sinks are compared index by index.
  const auto registrations = Standin::SinkRegistrations();
  ASSERT_EQ(registrations.size(), 3u);
  const Standin::EventKind kinds[] = {Standin::EventKind::SaveLoad, Standin::EventKind::PlayerUpdate,
                                      Standin::EventKind::GameReset};
  const void* sinks[] = {&Orlendi::OrlendiEvents::saveLoadSink, &Orlendi::OrlendiEvents::playerUpdateSink,
                         &Orlendi::OrlendiEvents::gameResetSink};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(registrations[i].kind, kinds[i]) << i;
    EXPECT_EQ(registrations[i].source, Standin::EventSource(kinds[i])) << i;
    EXPECT_EQ(registrations[i].sink, sinks[i]) << i;
  }
  EXPECT_EQ(Orlendi::evaluationState.holdOffStart.load(), Standin::VirtualNow());
  EXPECT_FALSE(Standin::LookedUpFormIds().empty());
  EXPECT_EQ(Standin::FileFormLookups().size(), Standin::ConditionFormCount);
  EXPECT_TRUE(Standin::MessageBoxes().empty());
  EXPECT_TRUE(KeyThreadRuns());
  // The settings reader is up and asleep: no reload has been asked for.
  for (int waited = 0; waited < 1000 && Standin::SettingsReaderSleeps() == 0; waited += 5) Sleep(5);
  // The reader reaches its sleep at its own pace, so the loop before this looks every 5 ms for up
  // to about a second. Exactly one sleep means that it was not woken in between.
  EXPECT_EQ(Standin::SettingsReaderSleeps(), 1);
}

TEST_F(Startup, TheSitesReachTheReplacementsWhichCallTheGame) {
  DeliverMessage(2);
  // All eight bytes differ, so a result cut to 32 bits would show up as 0x05060708.
  Standin::SetMenuTrackingResult(0x0102'0304'0506'0708ull);
  EXPECT_EQ(Standin::CallMenuTrackingSite(nullptr, 5, 6), 0x0102'0304'0506'0708ull);
  EXPECT_EQ(Standin::MenuTrackingCalls(), 1);
  EXPECT_GT(Standin::InstallUi().openQueryCount(), 0);  // the tracking pass ran

  Standin::VehicleObject vehicle;
  vehicle.setBoost(33.0f);
  Standin::SetVehicleBoostResult(0x0A0B'0C0D'0E0F'1011ull);
  for (const std::uintptr_t site : {VehicleBoostFirstSite, VehicleBoostSecondSite}) {
    // Cleared for each site, or the 33 left by the first call would hide a second site that stores
    // nothing.
    Orlendi::evaluationState.vehicleBoostValue = 0.0f;
    // The first site used to call OtherVehicleBoostSource, which returns 1. Getting this result
    // there too shows that both replacements forward to the target saved last.
    EXPECT_EQ(Standin::CallVehicleBoostSite(site, vehicle.bytes, 7, 8, 9), 0x0A0B'0C0D'0E0F'1011ull);
    EXPECT_EQ(Orlendi::evaluationState.vehicleBoostValue, 33.0f);
  }
  EXPECT_EQ(Standin::VehicleBoostCalls(), 2);
}

// What held each time start-up asked the game to add a sink: the game's own
// AddEventSink runs after this look.
struct SinkMoment {
  std::int64_t holdOffStart = 0;
  std::uintptr_t lastSiteTarget = 0;  // the second vehicle-boost site's call target
  std::size_t formLookups = 0;
  // Above zero only once the key thread has gone through a poll, so a value here would mean that
  // the thread came before the sinks.
  int keyPollSleeps = 0;
};
// One entry for each AddEventSink call, in call order. Nothing here clears it, so another test
// that uses it must do so first.
std::vector<SinkMoment> sinkMoments;
using AddEventSinkFn = void (*)(void* source, void* sink);
AddEventSinkFn gameAddEventSink = nullptr;

// Looks first and forwards afterwards, so the entry shows the state before the sink exists. The
// forwarding is needed for the registrations to be recorded as usual.
void WatchingAddEventSink(void* source, void* sink) {
  sinkMoments.push_back({Orlendi::evaluationState.holdOffStart.load(), CallTargetOf(VehicleBoostSecondSite),
                         Standin::LookedUpFormIds().size(), Standin::KeyPollSleeps()});
  gameAddEventSink(source, sink);
}

TEST_F(Startup, HooksAndHoldOffComeBeforeTheSinksAndTheFormsAfterThem) {
  // The stand-in's AddEventSink is a 14-byte absolute jump; its address follows the opcode.
  std::memcpy(&gameAddEventSink,
              reinterpret_cast<const void*>(Standin::HostAddressOf(Orlendi::HostOffset::AddEventSink) + 6),
              sizeof(gameAddEventSink));
  // Must come after the copy: this replaces the jump, and an address read from it now would be the
  // watcher's own, which would then call itself without end.
  Standin::SetHostFunction(Orlendi::HostOffset::AddEventSink, &WatchingAddEventSink);

  DeliverMessage(2);

  ASSERT_EQ(sinkMoments.size(), 3u);
  for (std::size_t i = 0; i < sinkMoments.size(); ++i) {
    SCOPED_TRACE(i);
    // Set before the first sink could deliver an event (it was 123 before start-up).
    EXPECT_EQ(sinkMoments[i].holdOffStart, Standin::VirtualNow());
    // Every hook, the last one included, is already in place.
    EXPECT_TRUE(InTrampolineBlock(sinkMoments[i].lastSiteTarget));
    // The lookup can stop at a message box, so the sinks are in place before it begins.
    EXPECT_EQ(sinkMoments[i].formLookups, 0u);
    EXPECT_EQ(sinkMoments[i].keyPollSleeps, 0);
  }
  EXPECT_EQ(Standin::SinkRegistrations().size(), 3u);
  EXPECT_FALSE(Standin::LookedUpFormIds().empty());
  EXPECT_TRUE(KeyThreadRuns());
}

void* NoEventSource() { return nullptr; }

// A null source drops just its own sink. The other two keep their relative order, and the form
// lookup and the key thread follow as usual.
TEST_F(Startup, AMissingEventSourceGetsNoSinkAndTheOthersStillDo) {
  Standin::SetHostFunction(Orlendi::HostOffset::GetPlayerUpdateEventSource, &NoEventSource);

  DeliverMessage(2);

  const auto registrations = Standin::SinkRegistrations();
  ASSERT_EQ(registrations.size(), 2u);
  EXPECT_EQ(registrations[0].kind, Standin::EventKind::SaveLoad);
  EXPECT_EQ(registrations[1].kind, Standin::EventKind::GameReset);
  EXPECT_FALSE(Standin::LookedUpFormIds().empty());
  EXPECT_TRUE(KeyThreadRuns());
}

// How a hook's site fails: it holds no call (code 5), or the system will not
// make its read-only page writable (code 8: the trampoline refused).
enum class Breakage { NotACall, PageRefused };

using VirtualProtectFn = BOOL(WINAPI*)(LPVOID, SIZE_T, DWORD, PDWORD);
// Null until a test swaps the import; TearDown reads that as nothing to put back.
VirtualProtectFn systemVirtualProtect = nullptr;
std::uintptr_t refusedPage = 0;

// Clears the low 12 bits, the offset within a 4 KiB page: 0x12345 becomes 0x12000. Protection
// applies to whole pages, so the refusal has to match any address within one.
std::uintptr_t PageOf(std::uintptr_t address) { return address & ~std::uintptr_t{0xFFF}; }

// Refuses just the page of the broken site. Calls for other pages reach the system, so the hooks
// before the failing one still install.
BOOL WINAPI RefusingVirtualProtect(LPVOID address, SIZE_T size, DWORD protect, PDWORD previous) {
  if (PageOf(reinterpret_cast<std::uintptr_t>(address)) == refusedPage) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return systemVirtualProtect(address, size, protect, previous);
}

struct HookFailure {
  const char* name;
  std::uintptr_t brokenSite;
  Breakage breakage;
  // The line number that the report names. It differs for each hook and so tells which one failed;
  // the kind of breakage doesn't change it.
  std::int32_t reportLine;
  int hooksInPlace;  // the hooks installed before the failing one
};

// GoogleTest finds this by its name and prints the row's name instead of its raw bytes.
void PrintTo(const HookFailure& row, std::ostream* out) { *out << row.name; }

class StartupHookFailure : public Startup, public ::testing::WithParamInterface<HookFailure> {
 protected:
  // The import table belongs to the whole process, so a replacement left in it would refuse pages
  // in later tests.
  void TearDown() override {
    if (systemVirtualProtect != nullptr) {
      Standin::SwapImport(GetModuleHandleA(nullptr), "kernel32.dll", "VirtualProtect",
                          reinterpret_cast<const void*>(systemVirtualProtect));
    }
  }
};

TEST_P(StartupHookFailure, ReportsAndStopsBeforeAnySink) {
  const HookFailure& row = GetParam();
  const std::uintptr_t site = Standin::HostAddressOf(row.brokenSite);
  if (row.breakage == Breakage::NotACall) {
    Standin::WriteSiteBytes(row.brokenSite, NotACall);
  } else {
    // Read-only, as the game's code is: a write into it would fault.
    DWORD previous = 0;
    // Has to run before the swap, because this call goes through the same import and would meet
    // the refusal itself.
    ASSERT_TRUE(VirtualProtect(reinterpret_cast<void*>(site), 5, PAGE_EXECUTE_READ, &previous));
    refusedPage = PageOf(site);
    systemVirtualProtect = reinterpret_cast<VirtualProtectFn>(
        Standin::SwapImport(GetModuleHandleA(nullptr), "kernel32.dll", "VirtualProtect",
                            reinterpret_cast<const void*>(&RefusingVirtualProtect)));
    ASSERT_NE(systemVirtualProtect, nullptr) << "the test executable does not import VirtualProtect";
  }
  // Copied after the breakage, so the later comparison shows that start-up left the site exactly
  // as it found it.
  std::uint8_t before[5];
  std::memcpy(before, reinterpret_cast<const void*>(site), sizeof(before));
  DeliverMessage(2);

  const int code = row.breakage == Breakage::NotACall ? 5 : 8;
  const auto boxes = Standin::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, HookReport(row.reportLine, code));
  ASSERT_EQ(Standin::Terminations().size(), 1u);
  EXPECT_EQ(Standin::Terminations()[0].exitCode, 0u);

  // The failing hook takes no room: when the third one fails, 2 * 14 = 28 bytes are used.
  EXPECT_EQ(Orlendi::trampolineBlock.blockUsed, static_cast<std::uint64_t>(row.hooksInPlace) * 14u);
  // A site whose call was read has its target saved, even when its rewrite was refused.
  const int hooksRead = row.hooksInPlace + (code == 8 ? 1 : 0);
  EXPECT_EQ(Orlendi::savedMenuTrackingTarget, hooksRead >= 1 ? Standin::MenuTrackingTriggerAddress() : 0u);
  // For the second vehicle-boost site, code 5 gives hooksRead = 2, so the first site's target is
  // still saved; code 8 gives 3, and the second site's target has replaced it.
  EXPECT_EQ(Orlendi::savedVehicleBoostTarget, hooksRead >= 3 ? Standin::VehicleBoostSourceAddress()
                                              : hooksRead >= 2
                                                  ? reinterpret_cast<std::uintptr_t>(&OtherVehicleBoostSource)
                                                  : 0u);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(site), before, 5), 0);
  EXPECT_TRUE(Standin::SinkRegistrations().empty());
  EXPECT_EQ(Orlendi::evaluationState.holdOffStart.load(), 123);
  EXPECT_TRUE(Standin::LookedUpFormIds().empty());
  EXPECT_FALSE(KeyThreadRuns());
}

// Each of the three hooks with each breakage, hooksInPlace following the order of installation.
// The names become parts of test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    EachHook, StartupHookFailure,
    ::testing::Values(
        HookFailure{"MenuTracking", MenuTrackingSite, Breakage::NotACall, 2813, 0},
        HookFailure{"FirstVehicleBoost", VehicleBoostFirstSite, Breakage::NotACall, 2828, 1},
        HookFailure{"SecondVehicleBoost", VehicleBoostSecondSite, Breakage::NotACall, 2839, 2},
        HookFailure{"MenuTrackingPageRefused", MenuTrackingSite, Breakage::PageRefused, 2813, 0},
        HookFailure{"FirstVehicleBoostPageRefused", VehicleBoostFirstSite, Breakage::PageRefused, 2828, 1},
        HookFailure{"SecondVehicleBoostPageRefused", VehicleBoostSecondSite, Breakage::PageRefused, 2839, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, NoModuleBaseReportsCodeThreeAtTheFirstHook) {
  const std::uintptr_t base = Orlendi::hostModuleBase;
  // Zero stands for a host that was not found. The first hook already fails on it, so a single box
  // with that hook's line is expected. The old value goes back right after delivery because the
  // variable is global.
  Orlendi::hostModuleBase = 0;
  DeliverMessage(2);
  Orlendi::hostModuleBase = base;
  const auto boxes = Standin::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, HookReport(2813, 3));
  EXPECT_TRUE(Standin::SinkRegistrations().empty());
}

TEST_F(Startup, ASecondDataLoadedMessageInstallsNothingTwice) {
  DeliverMessage(2);
  const std::uintptr_t menuSlot = CallTargetOf(MenuTrackingSite);
  const std::size_t lookups = Standin::LookedUpFormIds().size();
  const std::int64_t holdOff = Orlendi::evaluationState.holdOffStart.load();
  // Moves the clock so that a hold-off stamped a second time would differ from the saved one.
  Standin::AdvanceClockMs(1000);

  DeliverMessage(2);
  EXPECT_EQ(Orlendi::trampolineBlock.blockUsed, 3u * 14u);
  EXPECT_EQ(CallTargetOf(MenuTrackingSite), menuSlot);
  // Were the sites hooked again, the saved targets would be the plugin's own slots.
  EXPECT_EQ(Orlendi::savedMenuTrackingTarget, Standin::MenuTrackingTriggerAddress());
  EXPECT_EQ(Standin::SinkRegistrations().size(), 3u);
  EXPECT_EQ(Standin::LookedUpFormIds().size(), lookups);
  EXPECT_EQ(Orlendi::evaluationState.holdOffStart.load(), holdOff);
  Standin::SetMenuTrackingResult(0x77);
  // A replacement chained to its own slot would never get to the game, so the plain result and the
  // single call rule that out.
  EXPECT_EQ(Standin::CallMenuTrackingSite(nullptr, 0, 0), 0x77u);
  EXPECT_EQ(Standin::MenuTrackingCalls(), 1);
}

TEST_F(Startup, MissingGameFormsAnsweredNoStillStartTheKeyThread) {
  Standin::RemoveGameForm(0x2D5);
  // Queued beforehand, because the box opens and is answered while DeliverMessage is still
  // running.
  Standin::QueueMessageBoxAnswer(IDNO);
  DeliverMessage(2);
  const auto boxes = Standin::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("error code: 4"), std::string::npos);
  EXPECT_TRUE(Standin::Terminations().empty());
  // The sinks were added before the lookup, so the missing form can't affect them.
  EXPECT_EQ(Standin::SinkRegistrations().size(), 3u);
  EXPECT_TRUE(KeyThreadRuns());
}

// The key-polling thread starts last: after the form lookup and after its
// report box has been answered. The thread's creation is seen where the C
// runtime's thread start is imported; the first sample only after it.
struct StartupSequence {
  // Atomic, since threads may be created from more than one thread. The plain fields are written
  // once, by the first box or the first creation.
  static inline std::atomic<int> threadsCreated{0};
  static inline std::atomic<int> boxes{0};
  static inline std::size_t lookupsAtBox = 0;
  // -1 means that no box was seen, which a true count of zero could not tell apart.
  static inline int threadsAtBox = -1;
  static inline std::size_t lookupsAtThreadStart = 0;
  static inline int boxesAtThreadStart = -1;
  static inline int samplesAtThreadStart = -1;
  using BeginThread = decltype(&CreateThread);
  static inline BeginThread real = nullptr;

  // Takes its notes before calling the real function, when the new thread can't have sampled a key
  // yet. Only the first creation, the key thread's, is noted; later ones just pass through.
  static HANDLE WINAPI Begin(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                             LPVOID argument, DWORD flags, LPDWORD id) {
    if (threadsCreated++ == 0) {
      lookupsAtThreadStart = Standin::LookedUpFormIds().size();
      boxesAtThreadStart = boxes;
      samplesAtThreadStart = static_cast<int>(Standin::KeyStateQueries().size());
    }
    return real(security, stack, start, argument, flags, id);
  }
  static void Box() {
    if (boxes++ == 0) {
      lookupsAtBox = Standin::LookedUpFormIds().size();
      threadsAtBox = threadsCreated;
    }
  }
};

TEST_F(Startup, TheKeyThreadStartsAfterTheLookupAndItsAnsweredBoxThenSamples) {
  StartupSequence::real = reinterpret_cast<StartupSequence::BeginThread>(
      Standin::SwapImport(GetModuleHandleA(nullptr), "kernel32.dll", "CreateThread",
                          reinterpret_cast<const void*>(&StartupSequence::Begin)));
  ASSERT_NE(StartupSequence::real, nullptr) << "the test executable does not import CreateThread";
  Standin::RemoveGameForm(0x2D5);
  Standin::QueueMessageBoxAnswer(IDNO);
  Standin::OnMessageBox(&StartupSequence::Box);
  Orlendi::globalSettings.iHUDToggle = 0x24;  // a sample asks for this key
  // The baseline for two checks: no new query when the thread is created, and at least one after a
  // poll cycle.
  const int samplesBefore = static_cast<int>(Standin::KeyStateQueries().size());

  DeliverMessage(2);
  // Waits for a poll cycle, without which the last check could run before the first sample.
  ASSERT_TRUE(KeyThreadRuns());
  Standin::OnMessageBox(nullptr);

  // Lookups, then the box, then the thread, then its first sample.
  EXPECT_EQ(StartupSequence::lookupsAtBox, std::size(Standin::GameFormIds));
  EXPECT_EQ(StartupSequence::threadsAtBox, 0);
  EXPECT_EQ(StartupSequence::threadsCreated, 2);  // the key thread, then the settings reader
  // The same count as at the box: every form had been asked for by then, the missing one included,
  // and the answer started no further lookups.
  EXPECT_EQ(StartupSequence::lookupsAtThreadStart, std::size(Standin::GameFormIds));
  EXPECT_EQ(StartupSequence::boxesAtThreadStart, 1);
  EXPECT_EQ(StartupSequence::samplesAtThreadStart, samplesBefore);
  EXPECT_GT(static_cast<int>(Standin::KeyStateQueries().size()), samplesBefore);
}

}  // namespace
