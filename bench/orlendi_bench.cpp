// Plays the built Orlendi.dll in the stand-in game and prints, per operation,
// the plugin's time per call, the heap allocations it made, and the time of
// the bare host calls the operation must make (the same stand-in calls made
// directly), as a ratio. Not a test: it only prints figures.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "host/addresses.h"
#include "host/game_layout.h"
#include "standin/events.h"
#include "standin/fixed_strings.h"
#include "standin/forms.h"
#include "standin/game.h"
#include "standin/game_calls.h"
#include "standin/iat.h"
#include "standin/image.h"
#include "standin/platform.h"
#include "standin/player.h"
#include "standin/ui.h"

namespace {

// --- allocations made by the plugin: its imports of the C heap, counted ---
std::atomic<long> allocations{0};
using MallocFn = void* (*)(std::size_t);
using CallocFn = void* (*)(std::size_t, std::size_t);
using ReallocFn = void* (*)(void*, std::size_t);
// The three real heap functions stay null until main looks them up in msvcrt.dll. They must be set
// before the plugin's imports are swapped, because an allocation arriving in between would call
// through null.
MallocFn realMalloc = nullptr;
CallocFn realCalloc = nullptr;
ReallocFn realRealloc = nullptr;
// Counts the request before passing it on, so a failed one counts too. Sizes and frees are not
// recorded. The counter is atomic and shared by all threads, so what the plugin allocates on
// another thread during a measurement lands in the same figure.
void* CountingMalloc(std::size_t size) {
  allocations.fetch_add(1);
  return realMalloc(size);
}
void* CountingCalloc(std::size_t count, std::size_t size) {
  allocations.fetch_add(1);
  return realCalloc(count, size);
}
// A realloc counts as one allocation whether the block moves, grows in place or shrinks.
void* CountingRealloc(void* block, std::size_t size) {
  allocations.fetch_add(1);
  return realRealloc(block, size);
}

// --- a real clock: the plugin's QueryPerformanceCounter is the virtual one ---
using QpcFn = BOOL(WINAPI*)(LARGE_INTEGER*);
QpcFn realQpc = nullptr;
// Ticks of the real clock per nanosecond, usually well below 1. At 10,000,000 ticks per second it
// is 0.01, so 500 ticks are 500 / 0.01 = 50,000 ns. Both this and realQpc must be set before
// anything is measured.
double ticksPerNs = 0.0;
std::int64_t Ticks() {
  LARGE_INTEGER value;
  realQpc(&value);
  return value.QuadPart;
}

template <class Fn>
Fn Host(std::uintptr_t offset) {
  return reinterpret_cast<Fn>(Standin::HostAddressOf(offset));
}

struct Figure {
  double nsPerCall = 0.0;
  double allocationsPerCall = 0.0;
};

// `before` runs untimed ahead of every call (e.g. moving the virtual clock).
// Without `before`, calls are timed in batches, so the real clock's own cost
// (tens of ns under Wine) does not swamp the short operations.
Figure Measure(int calls, const std::function<void()>& before, const std::function<void()>& call) {
  // The allocation count is taken once around the whole loop, unlike the time. Plugin allocations
  // made inside `before` would therefore show in the figure although its time does not.
  std::int64_t spent = 0;
  const long allocationsBefore = allocations.load();
  if (!before) {
    constexpr int Batch = 100;
    // Whole batches run, so a count that is no multiple of 100 is exceeded: 250 asked for gives
    // three batches, 300 calls.
    for (int done = 0; done < calls; done += Batch) {
      const std::int64_t start = Ticks();
      for (int i = 0; i < Batch; ++i) call();
      spent += Ticks() - start;
    }
    // Rounds the divisor up to the calls really made, matching the loop above: (250 + 99) / 100 *
    // 100 = 300 in integer arithmetic. Dividing by 250 would overstate both averages.
    calls = (calls + Batch - 1) / Batch * Batch;
  } else {
    for (int i = 0; i < calls; ++i) {
      before();
      const std::int64_t start = Ticks();
      call();
      spent += Ticks() - start;
    }
  }
  // Ticks become nanoseconds first, then an average. With 0.01 ticks per ns, 2,000,000 ticks over
  // 20,000 calls are 200,000,000 ns, or 10,000 ns per call.
  return {static_cast<double>(spent) / ticksPerNs / calls,
          static_cast<double>(allocations.load() - allocationsBefore) / calls};
}

void Print(const char* operation, const Figure& plugin, const Figure& bare) {
  std::printf("%-28s %10.1f ns/call %8.3f allocs/call   bare host calls %10.1f ns   ratio %5.2f\n", operation,
              plugin.nsPerCall, plugin.allocationsPerCall, bare.nsPerCall,
              bare.nsPerCall > 0 ? plugin.nsPerCall / bare.nsPerCall : 0.0);
}

// --- the bare host calls of each operation ---
using FixedCreateFn = void* (*)(std::uint64_t*, const char*, std::uint32_t);
using FixedReleaseFn = void (*)(std::uint64_t*);
using IsMenuOpenFn = std::uint64_t (*)(void*, std::uint64_t*);
using NoArgFn = std::uint64_t (*)();
using PlayerFn = std::uint64_t (*)(void*);

// One menu question as three host calls: make a fixed string, ask with its handle, release it. The
// release pairs with the create, so repeated runs do not pile up handles. Only the low byte of the
// answer is tested, since a function returning bool leaves the upper bits of the register
// undefined.
bool BareIsMenuOpen(const char* name) {
  std::uint64_t handle = 0;
  Host<FixedCreateFn>(Orlendi::HostOffset::FixedStringCreate)(&handle, name, 0);
  const bool open =
      (Host<IsMenuOpenFn>(Orlendi::HostOffset::UiIsMenuOpen)(Standin::InstallUi().object(), &handle) &
       0xFF) != 0;
  Host<FixedReleaseFn>(Orlendi::HostOffset::FixedStringRelease)(&handle);
  return open;
}

// Asks about each name in turn and then makes the trigger call once, the amount of host work one
// tracking pass is compared with.
void BareTrackingPass(const std::vector<std::string>& names) {
  for (const std::string& name : names) BareIsMenuOpen(name.c_str());
  reinterpret_cast<std::uint64_t (*)(void*, std::uint64_t, std::uint8_t)>(
      Standin::MenuTrackingTriggerAddress())(nullptr, 0, 0);
}

// Makes the calls for their cost alone and drops the answers. When an evaluation in the plugin
// gains or loses a host call, this list has to follow, or the ratio compares unequal work.
void BareEvaluation() {
  void* player = Standin::PlayerObject();
  Host<NoArgFn>(Orlendi::HostOffset::HudBlockingQuery)();
  for (const char* menu : {"PhotoModeMenu", "TakeoffMenu", "PlayBinkMenu", "EndGameCreditsMenu"})
    BareIsMenuOpen(menu);
  // The shipped ini's menu lists.
  for (const char* menu : {"MonocleMenu", "FavoritesMenu", "FavoritesMenu", "ScopeMenu", "ScopeMenu",
                           "ScopeMenu", "MonocleMenu"}) {
    // Repeated names are asked again each time, because the lists belong to separate settings. The
    // seven entries hold three different names but cost seven questions, eleven with the four
    // above.
    BareIsMenuOpen(menu);
  }
  float value = 0.0f;
  // The value queries take the address of a variable holding the player pointer, not the pointer
  // itself, so a local copy is needed to point at.
  void* playerVariable = player;
  reinterpret_cast<void (*)(void**, void*, void*, float*)>(
      Standin::HostAddressOf(Orlendi::HostOffset::GunStateQuery))(&playerVariable, nullptr, nullptr, &value);
  for (const std::uintptr_t query : {Orlendi::HostOffset::IsSneaking, Orlendi::HostOffset::IsInCombat,
                                     Orlendi::HostOffset::IsInLandVehicle,
                                     Orlendi::HostOffset::IsOverencumbered, Orlendi::HostOffset::IsJumping}) {
    Host<PlayerFn>(query)(player);
  }
  for (const std::uint32_t form : {0x2D4u, 0x2D5u, 0x24021u}) {
    value = 0.0f;
    reinterpret_cast<void (*)(void**, void*, void*, float*)>(
        Standin::HostAddressOf(Orlendi::HostOffset::ActorValuePercentQuery))(
        &playerVariable, Standin::GameForm(form), nullptr, &value);
  }
  reinterpret_cast<std::uint64_t (*)(void*, void*)>(
      Standin::HostAddressOf(Orlendi::HostOffset::AreHostilesNearby))(Standin::HostileQueryObject(), nullptr);
  Host<PlayerFn>(Orlendi::HostOffset::HasDamagingActiveEffect)(static_cast<unsigned char*>(player) + 0xD8);
  value = 0.0f;
  reinterpret_cast<void (*)(void**, void*, void*, float*)>(Standin::HostAddressOf(
      Orlendi::HostOffset::ActorValueQuery))(&playerVariable, Standin::GameForm(0x24465D), nullptr, &value);
  using CheckFn = std::uint64_t (*)(void*, std::int32_t);
  Host<CheckFn>(Orlendi::HostOffset::FormNumberCheck)(Standin::GameForm(0x24EF9C), 2000);
  Host<CheckFn>(Orlendi::HostOffset::FormNumberCheck)(Standin::GameForm(0x3448), 0);
  // Zeroed once and filled by the call below, then shared by all the condition evaluations. The
  // build must come before the loop, which passes the same block each time.
  alignas(16) unsigned char params[120] = {};
  reinterpret_cast<void (*)(void*, void*, void*, void*)>(
      Standin::HostAddressOf(Orlendi::HostOffset::BuildConditionParams))(params, player, nullptr, nullptr);
  for (std::uint32_t id = 0; id < Standin::ConditionFormCount; ++id) {
    auto* form = static_cast<unsigned char*>(
        Standin::FileForm(Standin::PluginDataFile, Standin::FirstConditionFormId + id));
    reinterpret_cast<std::uint64_t (*)(void*, void*)>(
        Standin::HostAddressOf(Orlendi::HostOffset::EvaluateConditionList))(form + 0x38, params);
  }
}

// Reads each alpha but writes none: in steady state the alphas already hold the decided values, so
// an apply pass has nothing to write.
void BareApply(Standin::Menu& hud) {
  Host<NoArgFn>(Orlendi::HostOffset::HudBlockingQuery)();
  BareIsMenuOpen("HUDMenu");
  void* movie = hud.movie().object();
  using GetFn = std::uint64_t (*)(void*, void*, const char*);
  for (const char* path : Standin::HudMenuAlphaPaths) {
    // A fresh zeroed record for each path, so no read starts with the result of the one before.
    Standin::UiValueRecord value{};
    Orlendi::VirtualSlot<GetFn>(movie, Orlendi::MovieSlot::GetVariable)(movie, &value, path);
  }
  BareIsMenuOpen("SitWaitMenu");
}

}  // namespace

int main() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  // Looked up as the export of kernel32.dll itself, so it stays the real clock whatever the
  // plugin's own import points to.
  realQpc =
      reinterpret_cast<QpcFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "QueryPerformanceCounter")));
  LARGE_INTEGER frequency;
  reinterpret_cast<BOOL(WINAPI*)(LARGE_INTEGER*)>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "QueryPerformanceFrequency")))(&frequency);
  ticksPerNs = static_cast<double>(frequency.QuadPart) / 1e9;

  Standin::GameSetup setup;
  setup.pluginDll = ORLENDI_DLL_PATH;
  Standin::StandinGame game(setup);
  if (!game.copyShippedIni(ORLENDI_DIST_PATH)) {
    std::fprintf(stderr, "cannot copy the shipped Orlendi.ini from %s\n", ORLENDI_DIST_PATH);
    return 1;
  }
  if (!game.start()) {
    std::fprintf(stderr, "%s\n", game.lastError().c_str());
    return 1;
  }
  HMODULE msvcrt = GetModuleHandleA("msvcrt.dll");
  realMalloc = reinterpret_cast<MallocFn>(reinterpret_cast<void*>(GetProcAddress(msvcrt, "malloc")));
  realCalloc = reinterpret_cast<CallocFn>(reinterpret_cast<void*>(GetProcAddress(msvcrt, "calloc")));
  realRealloc = reinterpret_cast<ReallocFn>(reinterpret_cast<void*>(GetProcAddress(msvcrt, "realloc")));
  Standin::SwapImport(game.module(), "msvcrt.dll", "malloc", reinterpret_cast<const void*>(&CountingMalloc));
  Standin::SwapImport(game.module(), "msvcrt.dll", "calloc", reinterpret_cast<const void*>(&CountingCalloc));
  Standin::SwapImport(game.module(), "msvcrt.dll", "realloc",
                      reinterpret_cast<const void*>(&CountingRealloc));

  game.ui().setDetailedLog(false);
  Standin::SetPlayerQueryLogKept(false);
  // Every fade and linger off, as before they existed: the figures below are
  // comparable with earlier runs. The fading figures come at the end.
  game.writeIni("OrlendiCustom", "[Global]\ntFadeIn=0\ntFadeOut=0\ntLinger=0\n");
  game.saveLoad();
  game.advancePastHoldOff();
  game.player().inCombat = true;
  game.menuTrackingCall();
  game.playerUpdates(6);  // steady state: the alphas already hold what the rules decide

  const auto sinks = Standin::SinkRegistrations();
  void* playerSink = nullptr;
  for (const auto& registration : sinks) {
    if (registration.kind == Standin::EventKind::PlayerUpdate) playerSink = registration.sink;
  }
  void* playerSource = Standin::EventSource(Standin::EventKind::PlayerUpdate);
  const Standin::PlayerUpdateEventRecord event{};
  // Hands the event straight to the plugin's sink without moving the virtual clock. Repeated calls
  // therefore see no time pass and stay throttled; a caller that wants a working update must
  // advance the clock first.
  auto update = [&] { Standin::DeliverToSink(playerSink, &event, playerSource); };

  // The clock read, the only host call of a throttled update.
  const void* virtualQpc = Standin::SwapImport(game.module(), "kernel32.dll", "QueryPerformanceCounter",
                                               reinterpret_cast<const void*>(realQpc));
  // SwapImport returns the address it replaced. The first swap was made just to learn the virtual
  // clock's address, and this one puts it back. The plugin must not run in between, or it would
  // read real time.
  Standin::SwapImport(game.module(), "kernel32.dll", "QueryPerformanceCounter", virtualQpc);
  const auto clockRead = reinterpret_cast<QpcFn>(const_cast<void*>(virtualQpc));

  constexpr int Calls = 20000;
  std::printf(
      "Orlendi benchmark: %d calls per operation, shipped Orlendi.ini with fades and linger off, player in "
      "combat\n",
      Calls);
  Standin::ClearFixedStringLog();
  Print("throttled player update", Measure(Calls * 10, nullptr, update), Measure(Calls * 10, nullptr, [&] {
          LARGE_INTEGER now;
          clockRead(&now);
        }));

  // Evaluations and applications alternate: time each update into its phase.
  // `between` runs before each pair of updates, outside the timing.
  const auto phases = [&](const std::function<void(int)>& between) {
    std::int64_t evaluationTicks = 0, applyTicks = 0;
    long evaluationAllocations = 0, applyAllocations = 0;
    for (int i = 0; i < Calls; ++i) {
      if (between) between(i);
      // The split goes by position alone: the first update of a pair is booked as evaluation, the
      // second as apply. The warm-ups before each run deliver even numbers of updates (6, 120 and
      // 2), which keeps the pairs aligned.
      for (int phase = 0; phase < 2; ++phase) {
        // Moves the virtual clock far enough that the update is not throttled, and does so before
        // the timing starts. A pair takes 2 * 25 = 50 ms of game time.
        Standin::AdvanceClockMs(25);
        const long allocationsBefore = allocations.load();
        const std::int64_t start = Ticks();
        update();
        const std::int64_t spent = Ticks() - start;
        (phase == 0 ? evaluationTicks : applyTicks) += spent;
        (phase == 0 ? evaluationAllocations : applyAllocations) += allocations.load() - allocationsBefore;
      }
      // Keeps the string log from growing through the run; it happens after both timed spans of
      // the pair.
      if (i % 1000 == 0) Standin::ClearFixedStringLog();
    }
    // Each phase ran once per pair, so each sum is divided by Calls, not by twice that.
    return std::pair{Figure{static_cast<double>(evaluationTicks) / ticksPerNs / Calls,
                            static_cast<double>(evaluationAllocations) / Calls},
                     Figure{static_cast<double>(applyTicks) / ticksPerNs / Calls,
                            static_cast<double>(applyAllocations) / Calls}};
  };
  const auto [evaluation, apply] = phases(nullptr);
  // Measured once and reused as the yardstick for the later evaluation figures, so their ratios
  // differ by the plugin's time alone.
  const Figure bareEvaluation = Measure(Calls, nullptr, BareEvaluation);
  Print("evaluation pass", evaluation, bareEvaluation);
  Standin::Menu& hud = game.hudMenu();
  const Figure bareApply = Measure(Calls, nullptr, [&] { BareApply(hud); });
  Print("apply pass", apply, bareApply);
  Standin::ClearFixedStringLog();

  // The shipped fades and linger on, in the same steady state: no fade runs.
  game.writeIni("OrlendiCustom", "");
  // The reload builds its records from the defaults, then the shipped file, then the custom one,
  // so the zeros written earlier vanish with the emptied custom file.
  game.saveLoad();
  game.advancePastGrace();
  game.playerUpdates(120);  // every linger and fade of the reload over
  const auto [shippedEvaluation, shippedApply] = phases(nullptr);
  Print("evaluation pass, shipped", shippedEvaluation, bareEvaluation);
  Print("apply pass, shipped", shippedApply, bareApply);

  // Seven elements fading all the time: 10 s fades, turned around by combat
  // every 5 s, so a fade always runs and each update steps all seven.
  game.writeIni("OrlendiCustom", "[Global]\ntFadeIn=10000\ntFadeOut=10000\ntLinger=0\n");
  game.saveLoad();
  game.advancePastGrace();
  game.player().inCombat = false;
  game.playerUpdates(2);
  // The flip comes before the pair, at i = 0, 100, 200 and so on. With 50 ms a pair that is 5,000
  // ms apart, 200 flips in 20,000 pairs.
  const auto [fadingEvaluation, fadingApply] = phases([&](int i) {
    if (i % 100 == 0) game.player().inCombat = !game.player().inCombat;
  });
  Print("evaluation pass, 7 fading", fadingEvaluation, bareEvaluation);
  Print("apply pass, 7 fading", fadingApply, bareApply);
  // The extra time of a fading pair over a steady one, shared between its two updates and seven
  // elements. Steady 3,000 + 2,000 ns against fading 4,400 + 3,400 ns leaves 2,800; halved that is
  // 1,400, and a seventh is 200 ns per step.
  const double perStep = (fadingEvaluation.nsPerCall + fadingApply.nsPerCall - shippedEvaluation.nsPerCall -
                          shippedApply.nsPerCall) /
                         2.0 / 7.0;
  std::printf("%-28s %10.1f ns per running fade and update (a read and a write of its alpha included)\n",
              "fade step", perStep);
  game.player().inCombat = true;
  Standin::ClearFixedStringLog();

  // Built ahead of the measurement, so making the strings is not charged to the bare pass.
  std::vector<std::string> names;
  for (const char* name : {"ArmorCraftingMenu",
                           "BSMissionMenu",
                           "BarterMenu",
                           "BookMenu",
                           "BoundaryMenu",
                           "ChargenMenu",
                           "Console",
                           "ConsoleNativeUIMenu",
                           "ContainerMenu",
                           "CreditsMenu",
                           "CursorMenu",
                           "DataMenu",
                           "DataSlateButtons",
                           "DataSlateMenu",
                           "DialogueMenu",
                           "DocAcceptMenu",
                           "DrugsCraftingMenu",
                           "EndGameCreditsMenu",
                           "FaderMenu",
                           "FanfareMenu",
                           "FavoritesMenu",
                           "FoodCraftingMenu",
                           "GalaxyStarMapMenu",
                           "GenesisTerminalMenu",
                           "HUDMenu",
                           "HUDMessagesMenu",
                           "IndustrialCraftingMenu",
                           "InventoryMenu",
                           "LoadingMenu",
                           "MainMenu",
                           "MessageBoxMenu",
                           "MissionBoard",
                           "MonocleMenu",
                           "PauseMenu",
                           "PhotoGalleryMenu",
                           "PhotoModeMenu",
                           "PickpocketMenu",
                           "PlayBinkMenu",
                           "PowersMenu",
                           "ResearchMenu",
                           "ScopeMenu",
                           "SecurityMenu",
                           "ShipCrewAssignMenu",
                           "ShipCrewMenu",
                           "ShipRefuelMenu",
                           "SitWaitMenu",
                           "SkillsMenu",
                           "SleepWaitMenu",
                           "SpaceshipEditorMenu",
                           "SpaceshipHudMenu",
                           "StatusMenu",
                           "StreamingInstallMenu",
                           "TakeoffMenu",
                           "TestMenu",
                           "TextInputMenu",
                           "TitleSequenceMenu",
                           "WeaponGroupAssignmentMenu",
                           "WeaponsCraftingMenu",
                           "WorkshopBuilderMenu",
                           "WorkshopMenu",
                           "WorkshopQuickMenu",
                           "WorkshopTargetMenu",
                           "Workshop_BlueprintMenu"}) {
    names.emplace_back(name);
  }
  // Shared by both measurements below. C++ does not fix which argument of Print is evaluated
  // first, but that only shifts where the clears fall.
  int tracked = 0;
  auto clearNow = [&] {
    if (++tracked % 500 == 0) Standin::ClearFixedStringLog();
  };
  // Passing clearNow makes Measure time each call singly, which keeps the log clearing out of the
  // figure.
  Print("menu tracking pass", Measure(Calls / 4, clearNow, [&] { game.menuTrackingCall(); }),
        Measure(Calls / 4, clearNow, [&] { BareTrackingPass(names); }));

  Standin::VehicleObject vehicle;
  vehicle.setBoost(40.0f);
  const auto boostSource =
      reinterpret_cast<std::uint64_t (*)(void*, std::uintptr_t, std::uintptr_t, std::uintptr_t)>(
          Standin::VehicleBoostSourceAddress());
  Print("vehicle boost call", Measure(Calls * 10, nullptr, [&] { game.vehicleBoostCall(2, vehicle.bytes); }),
        Measure(Calls * 10, nullptr, [&] { boostSource(vehicle.bytes, 0, 0, 0); }));
  // The targets are printed for the reader and compared with nothing. The exit code is 0 whatever
  // the figures; 1 means the ini could not be copied or the game did not start.
  std::printf("targets: no allocation in steady state, throttled update under 100 ns, ratio at most 2\n");
  return 0;
}
