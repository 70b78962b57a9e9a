// Plays the built Orlendi.dll in the stand-in game and prints one table: per
// operation, the plugin's time per call beside its baseline's, the bare game
// calls the operation must make (through the same call sites, every look-up
// resolved beforehand), with the min / median / max of the per-round ratios
// over interleaved rounds, and the heap allocations the plugin made on the
// calling thread. Not a test: it only prints figures.
//
//   orlendi_bench.exe [--rounds N] [--dll WINDOWS-PATH]
//
// Fairness: both sides of a line are timed the same way (each call on its own
// with the processor's time-stamp counter, or both in batches), the stand-in's
// logs are cleared before every timed call on both sides, and the cost of an
// empty timed region is taken off both. Before the rounds, one call of each
// side runs with the stand-in's logs on and the two logs are compared: a line
// whose baseline makes other game calls than the plugin's pass says so.
#include <windows.h>
#include <x86intrin.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config/element_settings.h"
#include "config/menu_name_table.h"
#include "host/addresses.h"
#include "host/fixed_string.h"
#include "host/game_functions.h"
#include "host/game_layout.h"
#include "host/host_module.h"
#include "host/movie_value.h"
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

namespace Game = Orlendi::Game;
namespace HostOffset = Orlendi::HostOffset;
using Orlendi::ReadField;
using Orlendi::ReadHostData;

// --- time: the time-stamp counter, a few nanoseconds to read, in nanoseconds ---

double nsPerCycle = 0.0;

std::uint64_t Cycles() {
  _mm_lfence();
  const std::uint64_t now = __rdtsc();
  _mm_lfence();
  return now;
}

// Against the system's counter (the bench's own import: the plugin's is the virtual clock).
void CalibrateCycles() {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const std::uint64_t cyclesStart = Cycles();
  Sleep(200);
  QueryPerformanceCounter(&end);
  const std::uint64_t cyclesEnd = Cycles();
  const double ns =
      static_cast<double>(end.QuadPart - start.QuadPart) * 1e9 / static_cast<double>(frequency.QuadPart);
  nsPerCycle = ns / static_cast<double>(cyclesEnd - cyclesStart);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// --- the plugin's heap allocations: its imports of the C heap, counted on the measuring thread ---

std::atomic<long> allocations{0};
std::atomic<DWORD> countedThread{0};
using MallocFn = void* (*)(std::size_t);
using CallocFn = void* (*)(std::size_t, std::size_t);
using ReallocFn = void* (*)(void*, std::size_t);
MallocFn realMalloc = nullptr;
CallocFn realCalloc = nullptr;
ReallocFn realRealloc = nullptr;
void CountAllocation() {
  if (GetCurrentThreadId() == countedThread.load(std::memory_order_relaxed)) allocations.fetch_add(1);
}
void* CountingMalloc(std::size_t size) {
  CountAllocation();
  return realMalloc(size);
}
void* CountingCalloc(std::size_t count, std::size_t size) {
  CountAllocation();
  return realCalloc(count, size);
}
void* CountingRealloc(void* block, std::size_t size) {
  CountAllocation();
  return realRealloc(block, size);
}

// --- measuring one side ---

struct SideFigure {
  double ns = 0.0;           // per call, the empty region's cost taken off
  double allocations = 0.0;  // per call, on this thread
};

// The stand-in's logs, cleared before every timed call on both sides so that
// no side pays for a log the other left growing.
void ClearStandinLogs() {
  Standin::ClearFixedStringLog();
  Standin::InstallUi().clearLog();
  Standin::ClearPlayerQueryLog();
}

double emptyRegionCycles = 0.0;

// Each call timed on its own; `before` runs untimed ahead of it.
template <class Before, class Call>
SideFigure TimedEach(int calls, Before before, Call call) {
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(calls));
  const long allocationsBefore = allocations.load();
  long allocated = 0;
  for (int i = 0; i < calls; ++i) {
    before(i);
    ClearStandinLogs();
    const long counted = allocations.load();
    const std::uint64_t start = Cycles();
    call(i);
    const std::uint64_t end = Cycles();
    allocated += allocations.load() - counted;
    samples.push_back(static_cast<double>(end - start) - emptyRegionCycles);
  }
  (void)allocationsBefore;
  return {Median(samples) * nsPerCycle, static_cast<double>(allocated) / calls};
}

// Calls of a few nanoseconds, timed in batches: the counter's own cost would swamp one.
template <class Call>
SideFigure TimedBatches(int batches, int perBatch, Call call) {
  std::vector<double> samples;
  long allocated = 0;
  for (int batch = 0; batch < batches; ++batch) {
    ClearStandinLogs();
    const long counted = allocations.load();
    const std::uint64_t start = Cycles();
    for (int i = 0; i < perBatch; ++i) call();
    const std::uint64_t end = Cycles();
    allocated += allocations.load() - counted;
    samples.push_back((static_cast<double>(end - start) - emptyRegionCycles) / perBatch);
  }
  return {Median(samples) * nsPerCycle,
          static_cast<double>(allocated) / (static_cast<double>(batches) * perBatch)};
}

void MeasureEmptyRegion() {
  std::vector<double> samples;
  for (int i = 0; i < 4000; ++i) {
    const std::uint64_t start = Cycles();
    const std::uint64_t end = Cycles();
    samples.push_back(static_cast<double>(end - start));
  }
  emptyRegionCycles = Median(samples);
}

// --- the bare game calls, through the plugin's own typed calls of host/game_functions.h ---

void* UiObject() { return ReadHostData<void*>(HostOffset::UiSingleton); }

bool IsMenuOpen(const char* name) {
  Orlendi::HostFixedString fixedName(name);
  return Game::UiIsMenuOpen(UiObject(), fixedName.get());
}

// The game's list of menus, scanned for one by name: a name call per entry up
// to it (an exact comparison: the least any scan must do).
void* FindMenu(const char* name) {
  void* ui = UiObject();
  const std::uint32_t count =
      std::min<std::uint32_t>(ReadField<std::uint32_t>(ui, Orlendi::UiField::MenuCount), 60);
  auto* const* menus = ReadField<void* const*>(ui, Orlendi::UiField::MenuArray);
  for (std::uint32_t index = 0; index < count; ++index) {
    void* menu = menus[index];
    if (menu == nullptr) continue;
    const char* menuName = Game::MenuGetName(menu);
    if (menuName != nullptr && std::strcmp(menuName, name) == 0) return menu;
  }
  return nullptr;
}

void* MovieOfMenu(void* menu) {
  return ReadField<void*>(ReadField<void*>(menu, Orlendi::MenuField::MovieHolder),
                          Orlendi::MovieHolderField::Movie);
}

double ReadNumber(void* movie, const char* path) {
  Orlendi::MovieValue value{};
  Game::MovieGetVariable(movie, &value, path);
  double number = 0.0;
  std::memcpy(&number, &value.payload, sizeof(number));
  return number;
}

// A write over a number just read: the set alone.
void WriteNumber(void* movie, const char* path, double number) {
  Orlendi::MovieValue value{};
  value.type = Orlendi::MovieValueType::Number;
  std::memcpy(&value.payload, &number, sizeof(number));
  Game::MovieSetVariable(movie, path, &value, 1);
}

// The virtual clock the plugin reads, through the pointer its import holds.
using QpcFn = BOOL(WINAPI*)(LARGE_INTEGER*);
QpcFn pluginClock = nullptr;
void ReadClock() {
  LARGE_INTEGER now;
  pluginClock(&now);
}

// A sink of the game's shape whose event only reads the clock: what a
// throttled update must do, reached through the game's dispatch to a sink.
std::uint64_t ClockOnlyEvent(void*, const void*, void*) {
  ReadClock();
  return 0;
}
const void* const clockOnlyTable[2] = {nullptr, reinterpret_cast<const void*>(&ClockOnlyEvent)};
struct {
  const void* const* table;
} clockOnlySink{clockOnlyTable};

constexpr const char* SuspendingMenus[] = {"PhotoModeMenu", "TakeoffMenu", "PlayBinkMenu",
                                           "EndGameCreditsMenu"};
constexpr std::size_t ApplyOrder[] = {0, 2, 1, 3, 4, 5, 6, 7, 8};

// What a pass must ask, resolved before the rounds from the settings in effect
// (read with the plugin's own reading code) and the stand-in's objects.
struct PassCalls {
  std::vector<std::string> listedMenus;  // rule 2: every name listed, in order (none is open)
  void* health = nullptr;
  void* oxygen = nullptr;
  void* boostPack = nullptr;
  void* hudWatch = nullptr;
  void* overrideForm = nullptr;
  void* readiness = nullptr;
  void* const* activationCell = nullptr;
  std::vector<void*> conditionForms;  // with a list
  std::vector<std::size_t> fading;    // elements whose alpha a fade step writes, in apply order
};

PassCalls ResolvePassCalls() {
  PassCalls calls;
  Orlendi::SettingsRecords settings;
  Orlendi::BuildSettings(settings);
  for (std::size_t element = 0; element < Orlendi::HudMenuElementCount; ++element) {
    for (const std::string& name : settings.elements[element].sShowWhileMenuOpen) {
      if (!name.empty()) calls.listedMenus.push_back(name);
    }
  }
  calls.health = Standin::GameForm(0x2D4);
  calls.oxygen = Standin::GameForm(0x2D5);
  calls.boostPack = Standin::GameForm(0x24021);
  calls.hudWatch = Standin::GameForm(0x24465D);
  calls.overrideForm = Standin::GameForm(0x24EF9C);
  calls.readiness = Standin::GameForm(0x3448);
  calls.activationCell = ReadHostData<void* const*>(HostOffset::ActivationHolderSlot);
  for (std::uint32_t id = 0; id < Standin::ConditionFormCount; ++id) {
    void* form = Standin::FileForm(Standin::PluginDataFile, Standin::FirstConditionFormId + id);
    if (form != nullptr && ReadField<std::uintptr_t>(form, Orlendi::ConditionFormField::Head) != 0)
      calls.conditionForms.push_back(form);
  }
  return calls;
}

// Whether the HUD may be written: asked by every accepted update before either
// phase, and again right before a write that follows other game calls.
void WriteGate() {
  Game::HudBlockingQuery();
  (void)ReadHostData<std::uint8_t>(HostOffset::HudSuspendFlag);
  (void)ReadHostData<std::uint8_t>(HostOffset::HudReadyFlag);
}

// The guards every accepted update asks before either phase.
void UpdateGuards() {
  WriteGate();
  for (const char* menu : SuspendingMenus) IsMenuOpen(menu);
}

// One step of each running fade after the rules' calls: the write's gate asked
// again, the HUD's menu found, each alpha read, then written, here with the value it holds, so the
// plugin's fades are left as they are. The movie is reached from the menu
// afresh at each call, as the game's objects must be.
void FadeSteps(const PassCalls& calls) {
  if (calls.fading.empty()) return;
  WriteGate();
  IsMenuOpen("HUDMenu");
  void* menu = FindMenu("HUDMenu");
  for (std::size_t element : calls.fading) {
    const double value = ReadNumber(MovieOfMenu(menu), Standin::HudMenuAlphaPaths[element]);
    WriteNumber(MovieOfMenu(menu), Standin::HudMenuAlphaPaths[element], value);
  }
}

// An evaluation: the clock, the guards, the nineteen rules' queries.
void BareEvaluation(const PassCalls& calls) {
  ReadClock();
  void* player = ReadHostData<void*>(HostOffset::PlayerSingleton);
  UpdateGuards();
  for (const std::string& menu : calls.listedMenus) IsMenuOpen(menu.c_str());
  float value = 0.0f;
  Game::GunStateQuery(player, &value);
  Game::IsSneaking(player);
  if ((ReadField<std::uint32_t>(player, Orlendi::PlayerField::WeaponStateBits) & 7u) - 1u < 3u)
    Game::WeaponDrawnExclusionQuery(player);
  Game::IsInCombat(ReadHostData<void*>(HostOffset::PlayerSingleton));
  Game::IsInLandVehicle(player);
  for (void* form : {calls.health, calls.oxygen, calls.boostPack}) {
    value = 0.0f;
    Game::ActorValuePercentQuery(player, form, &value);
  }
  Game::IsOverencumbered(player);
  Game::IsJumping(player);
  Game::AreHostilesNearby(ReadHostData<void*>(HostOffset::HostileQuerySingleton));
  Game::HasDamagingActiveEffect(static_cast<unsigned char*>(player) + Orlendi::PlayerField::ActiveEffectPart);
  value = 0.0f;
  Game::ActorValueQuery(player, calls.hudWatch, &value);
  Game::FormNumberCheck(calls.overrideForm, 2000);
  Game::FormNumberCheck(calls.readiness, 0);
  if (calls.activationCell != nullptr && *calls.activationCell != nullptr) {
    (void)ReadField<std::uintptr_t>(*calls.activationCell, Orlendi::ActivationField::Active);
    if (!calls.conditionForms.empty()) {
      alignas(16) unsigned char params[Game::ConditionParamsSize] = {};
      Game::BuildConditionParams(params, player);
      for (void* form : calls.conditionForms) {
        Game::EvaluateConditionList(static_cast<unsigned char*>(form) + Orlendi::ConditionFormField::List,
                                    params);
      }
    }
  }
  FadeSteps(calls);
  ReadClock();
}

// An apply: the clock, the guards, the HUD's menu found, each decided alpha
// read once, and the fading ones written (in the steady state nothing else
// differs: nothing more is written).
void BareApply(const PassCalls& calls) {
  ReadClock();
  UpdateGuards();
  WriteGate();
  IsMenuOpen("HUDMenu");
  void* menu = FindMenu("HUDMenu");
  for (std::size_t element : ApplyOrder) {
    const double value = ReadNumber(MovieOfMenu(menu), Standin::HudMenuAlphaPaths[element]);
    if (std::find(calls.fading.begin(), calls.fading.end(), element) != calls.fading.end()) {
      WriteNumber(MovieOfMenu(menu), Standin::HudMenuAlphaPaths[element], value);
    }
  }
  IsMenuOpen("SitWaitMenu");
  ReadClock();
}

// --- what the game calls of one side were, for comparing the two sides ---

struct CallLog {
  std::vector<std::string> fixedStrings;
  std::vector<std::string> openQueries;
  std::vector<std::string> movieReads;
  std::vector<std::string> movieWrites;
  std::vector<std::string> playerQueries;
  int hudBlockingQueries = 0;
  int nameQueries = 0;
  int trackingCalls = 0;
  int boostCalls = 0;
  bool operator==(const CallLog&) const = default;
};

CallLog Logged(const std::function<void()>& side) {
  Standin::Ui& ui = Standin::InstallUi();
  Standin::Menu* hud = ui.findMenu("HUDMenu");
  Standin::Menu* sitWait = ui.findMenu("SitWaitMenu");
  ui.setDetailedLog(true);
  Standin::SetPlayerQueryLogKept(true);
  ClearStandinLogs();
  const int tracking = Standin::MenuTrackingCalls();
  const int boost = Standin::VehicleBoostCalls();
  side();
  CallLog log;
  log.fixedStrings = Standin::CreatedFixedStrings();
  log.openQueries = ui.openQueries();
  for (Standin::Menu* menu : {hud, sitWait}) {
    for (const std::string& read : menu->movie().reads()) log.movieReads.push_back(read);
    for (const Standin::VariableWrite& write : menu->movie().writes()) log.movieWrites.push_back(write.path);
    log.nameQueries += menu->nameQueries();
  }
  log.playerQueries = Standin::PlayerQueryNames();
  log.hudBlockingQueries = ui.hudBlockingQueries();
  log.trackingCalls = Standin::MenuTrackingCalls() - tracking;
  log.boostCalls = Standin::VehicleBoostCalls() - boost;
  ui.setDetailedLog(false);
  Standin::SetPlayerQueryLogKept(false);
  ClearStandinLogs();
  return log;
}

// The same calls in any order: a pair of updates whose phases come either way round.
CallLog Sorted(CallLog log) {
  for (auto* list :
       {&log.fixedStrings, &log.openQueries, &log.movieReads, &log.movieWrites, &log.playerQueries})
    std::sort(list->begin(), list->end());
  return log;
}

std::string Difference(const CallLog& plugin, const CallLog& bare) {
  const auto list = [](const char* what, const std::vector<std::string>& a,
                       const std::vector<std::string>& b) {
    if (a == b) return std::string();
    return std::string(what) + " " + std::to_string(a.size()) + " vs " + std::to_string(b.size()) + "; ";
  };
  const auto count = [](const char* what, int a, int b) {
    if (a == b) return std::string();
    return std::string(what) + " " + std::to_string(a) + " vs " + std::to_string(b) + "; ";
  };
  return list("fixed strings", plugin.fixedStrings, bare.fixedStrings) +
         list("menu queries", plugin.openQueries, bare.openQueries) +
         list("movie reads", plugin.movieReads, bare.movieReads) +
         list("movie writes", plugin.movieWrites, bare.movieWrites) +
         list("player queries", plugin.playerQueries, bare.playerQueries) +
         count("HUD-blocking queries", plugin.hudBlockingQueries, bare.hudBlockingQueries) +
         count("menu name calls", plugin.nameQueries, bare.nameQueries) +
         count("menu-tracking calls", plugin.trackingCalls, bare.trackingCalls) +
         count("vehicle-boost calls", plugin.boostCalls, bare.boostCalls);
}

// --- the table ---

struct Line {
  explicit Line(std::string lineName) : name(std::move(lineName)) {}
  std::string name;
  std::vector<double> plugin, bare, ratio, allocations;  // one figure per round
};

std::string Time(double ns) {
  char text[32];
  if (ns >= 1e6) {
    std::snprintf(text, sizeof(text), "%.2f ms", ns / 1e6);
  } else if (ns >= 1e4) {
    std::snprintf(text, sizeof(text), "%.1f us", ns / 1e3);
  } else if (ns >= 1e3) {
    std::snprintf(text, sizeof(text), "%.2f us", ns / 1e3);
  } else {
    std::snprintf(text, sizeof(text), "%.1f ns", ns);
  }
  return text;
}

void PrintLine(const Line& line) {
  const auto [low, high] = std::minmax_element(line.ratio.begin(), line.ratio.end());
  std::printf("%-40s %11s %11s   %5.2f %6.2f %6.2f   %6.3f\n", line.name.c_str(),
              Time(Median(line.plugin)).c_str(), Time(Median(line.bare)).c_str(), *low, Median(line.ratio),
              *high, *std::max_element(line.allocations.begin(), line.allocations.end()));
}

void Add(Line& line, const SideFigure& plugin, const SideFigure& bare) {
  line.plugin.push_back(plugin.ns);
  line.bare.push_back(bare.ns);
  line.ratio.push_back(bare.ns > 0 ? plugin.ns / bare.ns : 0.0);
  line.allocations.push_back(plugin.allocations);
}

// The slope of y over x = 0, 1, ...: the median of the slopes between every
// two points (Theil and Sen), so that one disturbed point does not tilt it.
double Slope(const std::vector<double>& y) {
  std::vector<double> slopes;
  for (std::size_t from = 0; from < y.size(); ++from) {
    for (std::size_t to = from + 1; to < y.size(); ++to) {
      slopes.push_back((y[to] - y[from]) / static_cast<double>(to - from));
    }
  }
  return Median(slopes);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  std::string dll = ORLENDI_DLL_PATH;
  for (int arg = 1; arg < argc; ++arg) {
    const std::string word = argv[arg];
    if (word == "--rounds" && arg + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++arg]));
    } else if (word == "--dll" && arg + 1 < argc) {
      dll = argv[++arg];
    } else {
      std::fprintf(stderr, "usage: orlendi_bench.exe [--rounds N] [--dll WINDOWS-PATH]\n");
      return 2;
    }
  }
  CalibrateCycles();
  countedThread = GetCurrentThreadId();

  Standin::GameSetup setup;
  setup.pluginDll = dll;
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
  // The clock the plugin reads: the stand-in's virtual one, as its import holds it.
  const void* virtualClock = Standin::SwapImport(game.module(), "kernel32.dll", "QueryPerformanceCounter",
                                                 reinterpret_cast<const void*>(&QueryPerformanceCounter));
  Standin::SwapImport(game.module(), "kernel32.dll", "QueryPerformanceCounter", virtualClock);
  pluginClock = reinterpret_cast<QpcFn>(const_cast<void*>(virtualClock));

  Standin::Ui& ui = game.ui();
  ui.setDetailedLog(false);
  Standin::SetPlayerQueryLogKept(false);
  game.player().inCombat = true;
  game.menuTrackingCall();
  game.advancePastHoldOff();

  void* playerSink = nullptr;
  void* saveLoadSink = nullptr;
  for (const auto& registration : Standin::SinkRegistrations()) {
    if (registration.kind == Standin::EventKind::PlayerUpdate) playerSink = registration.sink;
    if (registration.kind == Standin::EventKind::SaveLoad) saveLoadSink = registration.sink;
  }
  void* playerSource = Standin::EventSource(Standin::EventKind::PlayerUpdate);
  void* saveLoadSource = Standin::EventSource(Standin::EventKind::SaveLoad);
  const Standin::PlayerUpdateEventRecord updateEvent{};
  const Standin::SaveLoadEventRecord saveLoadEvent{};
  const auto update = [&] { Standin::DeliverToSink(playerSink, &updateEvent, playerSource); };
  const auto advanceAndUpdate = [&](int) {
    Standin::AdvanceClockMs(25);
    update();
  };

  // The settings of each state, in OrlendiCustom.ini over the shipped file.
  const auto settle = [&](const std::string& custom) {
    game.writeIni("OrlendiCustom", custom);
    game.saveLoad();
    game.advancePastGrace();
    game.playerUpdates(120);  // every linger and fade of the reload over
  };
  const std::string fadesOff = "[Global]\ntFadeIn=0\ntFadeOut=0\ntLinger=0\n";
  // Element i shown below a health of 90 - 10 i percent and by nothing else,
  // with 10 s fades.
  std::string fadingIni = "[Global]\ntFadeIn=10000\ntFadeOut=10000\ntLinger=0\n";
  for (std::size_t element = 0; element < Orlendi::HudMenuElementCount; ++element) {
    fadingIni += std::string("[") + Orlendi::ElementSectionNames[element] +
                 "]\nbShowInCombat=0\nfShowBelowHealthPercent=" + std::to_string(90 - 10 * element) + "\n";
  }
  // A menu that hides everything at once: every fade ends where it is.
  const auto hideAllAtOnce = [&] {
    game.openMenu("InventoryMenu");
    game.closeMenu("InventoryMenu");
    game.playerUpdates(2);
  };

  // The menus a tracking pass asks, in the table's order.
  std::vector<std::string> trackedMenus;
  for (const auto& [name, index] : Orlendi::MenuNameTable) {
    if (!name.empty()) trackedMenus.push_back(name);
  }
  Standin::VehicleObject vehicle;
  vehicle.setBoost(40.0f);

  // The save/load's reads, as the plugin makes them (recorded once through
  // its import of the profile reader), for the reload's baseline.
  struct ProfileRead {
    bool attributes = false;  // GetFileAttributesA, else GetPrivateProfileStringA
    std::string path, section, key;
  };
  static std::vector<ProfileRead> profileReads;
  static decltype(&GetPrivateProfileStringA) realProfileReader = nullptr;
  static decltype(&GetFileAttributesA) realAttributes = nullptr;
  const auto recordReads = [&] {
    profileReads.clear();
    realProfileReader = reinterpret_cast<decltype(realProfileReader)>(Standin::SwapImport(
        game.module(), "kernel32.dll", "GetPrivateProfileStringA",
        reinterpret_cast<const void*>(
            +[](LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size, LPCSTR path) -> DWORD {
              profileReads.push_back({false, path, section, key});
              return realProfileReader(section, key, fallback, buffer, size, path);
            })));
    realAttributes = reinterpret_cast<decltype(realAttributes)>(
        Standin::SwapImport(game.module(), "kernel32.dll", "GetFileAttributesA",
                            reinterpret_cast<const void*>(+[](LPCSTR path) -> DWORD {
                              profileReads.push_back({true, path, "", ""});
                              return realAttributes(path);
                            })));
    game.saveLoad();
    Standin::SwapImport(game.module(), "kernel32.dll", "GetPrivateProfileStringA",
                        reinterpret_cast<const void*>(realProfileReader));
    Standin::SwapImport(game.module(), "kernel32.dll", "GetFileAttributesA",
                        reinterpret_cast<const void*>(realAttributes));
  };
  const auto bareReads = [&] {
    static char buffer[10000];
    for (const ProfileRead& read : profileReads) {
      if (read.attributes) {
        GetFileAttributesA(read.path.c_str());
      } else {
        GetPrivateProfileStringA(read.section.c_str(), read.key.c_str(), "", buffer, sizeof(buffer),
                                 read.path.c_str());
      }
    }
  };

  Line throttled{"throttled player update"};
  Line evaluationOff{"evaluation pass, fades off"};
  Line applyOff{"apply pass, fades off"};
  Line evaluationShipped{"evaluation pass, shipped fades"};
  Line applyShipped{"apply pass, shipped fades"};
  Line pairFading{"update pair, 7 fades running"};
  Line fadeStep{"fade step (slope over 0 to 7 fades)"};
  Line tracking{"menu tracking pass"};
  Line boost{"vehicle boost call"};
  Line saveLoadReturn{"save/load sink, event to return"};
  Line saveLoadInEffect{"save/load reload, event to in effect"};
  std::vector<std::string> notes;

  constexpr int Pairs = 400;
  constexpr int FadingPairs = 300;
  constexpr int Saves = 4;
  for (int round = 0; round < rounds; ++round) {
    MeasureEmptyRegion();
    const bool pluginFirst = round % 2 == 0;
    // Both sides, in turn; which goes first alternates from round to round.
    const auto bothSides = [&](Line& line, const std::function<SideFigure()>& plugin,
                               const std::function<SideFigure()>& bare) {
      SideFigure pluginFigure, bareFigure;
      if (pluginFirst) {
        pluginFigure = plugin();
        bareFigure = bare();
      } else {
        bareFigure = bare();
        pluginFigure = plugin();
      }
      Add(line, pluginFigure, bareFigure);
    };
    const auto check = [&](Line& line, const std::function<void()>& plugin, const std::function<void()>& bare,
                           bool inAnyOrder = false) {
      if (round != 0) return;
      const CallLog pluginLog = Logged(plugin);
      const CallLog bareLog = Logged(bare);
      const std::string difference =
          inAnyOrder ? Difference(Sorted(pluginLog), Sorted(bareLog)) : Difference(pluginLog, bareLog);
      if (!difference.empty())
        notes.push_back(line.name + ": the baseline's game calls differ: " + difference);
    };

    // Evaluation and apply, in the two steady states: the decisions already
    // hold what the alphas show, no fade runs.
    for (const bool shipped : {false, true}) {
      hideAllAtOnce();
      settle(shipped ? "" : fadesOff);
      const PassCalls calls = ResolvePassCalls();
      Line& evaluationLine = shipped ? evaluationShipped : evaluationOff;
      Line& applyLine = shipped ? applyShipped : applyOff;
      check(
          evaluationLine, [&] { advanceAndUpdate(0); }, [&] { BareEvaluation(calls); });
      check(
          applyLine, [&] { advanceAndUpdate(0); }, [&] { BareApply(calls); });
      SideFigure pluginEvaluation, pluginApply, bareEvaluation, bareApply;
      // Both sides time each update in the same loop: the other phase runs untimed between.
      const auto pluginPairs = [&] {
        std::vector<double> evaluations, applies;
        long evaluationAllocations = 0, applyAllocations = 0;
        for (int pair = 0; pair < Pairs; ++pair) {
          for (int phase = 0; phase < 2; ++phase) {
            Standin::AdvanceClockMs(25);
            ClearStandinLogs();
            const long counted = allocations.load();
            const std::uint64_t start = Cycles();
            update();
            const std::uint64_t end = Cycles();
            (phase == 0 ? evaluationAllocations : applyAllocations) += allocations.load() - counted;
            (phase == 0 ? evaluations : applies)
                .push_back(static_cast<double>(end - start) - emptyRegionCycles);
          }
        }
        pluginEvaluation = {Median(evaluations) * nsPerCycle,
                            static_cast<double>(evaluationAllocations) / Pairs};
        pluginApply = {Median(applies) * nsPerCycle, static_cast<double>(applyAllocations) / Pairs};
      };
      const auto barePairs = [&] {
        std::vector<double> evaluations, applies;
        for (int pair = 0; pair < Pairs; ++pair) {
          for (int phase = 0; phase < 2; ++phase) {
            Standin::AdvanceClockMs(25);
            ClearStandinLogs();
            const std::uint64_t start = Cycles();
            if (phase == 0) {
              BareEvaluation(calls);
            } else {
              BareApply(calls);
            }
            const std::uint64_t end = Cycles();
            (phase == 0 ? evaluations : applies)
                .push_back(static_cast<double>(end - start) - emptyRegionCycles);
          }
        }
        bareEvaluation = {Median(evaluations) * nsPerCycle, 0.0};
        bareApply = {Median(applies) * nsPerCycle, 0.0};
      };
      if (pluginFirst) {
        pluginPairs();
        barePairs();
      } else {
        barePairs();
        pluginPairs();
      }
      Add(evaluationLine, pluginEvaluation, bareEvaluation);
      Add(applyLine, pluginApply, bareApply);
    }

    // The throttled update: no time has passed since the last evaluation.
    bothSides(
        throttled, [&] { return TimedBatches(200, 100, update); },
        [&] {
          return TimedBatches(200, 100,
                              [&] { Standin::DeliverToSink(&clockOnlySink, &updateEvent, playerSource); });
        });

    // Fades: k elements fading on every update, k = 0 to 7; a pair of updates
    // (evaluation and apply) timed as one. Element i shows below a health of
    // 90 - 10 i percent, so a health of 95 - 10 k shows the first k; the
    // health turns between that and 100 every 100 pairs (5 s), and with 10 s
    // fades exactly k fades run on every update.
    settle(fadingIni);
    std::vector<double> pluginPairNs, barePairNs;
    double pluginAllocations = 0.0;
    for (int k = 0; k <= 7; ++k) {
      hideAllAtOnce();  // every fade of the last k ended, every alpha at rest
      const float lowHealth = 95.0f - 10.0f * static_cast<float>(k);
      game.setHealthPercent(lowHealth);
      game.playerUpdates(4);  // the k fades begin
      PassCalls calls = ResolvePassCalls();
      for (std::size_t element : ApplyOrder) {
        if (static_cast<int>(element) < k) calls.fading.push_back(element);
      }
      bool low = true;
      const auto turnHealth = [&](int pair) {
        if (pair % 100 != 99) return;
        low = !low;
        game.setHealthPercent(low ? lowHealth : 100.0f);
      };
      const auto pluginPair = [&](int) {
        advanceAndUpdate(0);
        advanceAndUpdate(0);
      };
      const auto barePair = [&](int) {
        Standin::AdvanceClockMs(25);
        BareEvaluation(calls);
        Standin::AdvanceClockMs(25);
        BareApply(calls);
      };
      if (k == 7)
        check(
            pairFading, [&] { pluginPair(0); }, [&] { barePair(0); }, true);
      SideFigure pluginFigure, bareFigure;
      if (pluginFirst) {
        pluginFigure = TimedEach(FadingPairs, turnHealth, pluginPair);
        bareFigure = TimedEach(FadingPairs, turnHealth, barePair);
      } else {
        bareFigure = TimedEach(FadingPairs, turnHealth, barePair);
        pluginFigure = TimedEach(FadingPairs, turnHealth, pluginPair);
      }
      pluginPairNs.push_back(pluginFigure.ns);
      barePairNs.push_back(bareFigure.ns);
      pluginAllocations = std::max(pluginAllocations, pluginFigure.allocations);
      if (k == 7) Add(pairFading, pluginFigure, bareFigure);
    }
    // Per running fade and update: a pair is two updates.
    Add(fadeStep, {Slope(pluginPairNs) / 2.0, pluginAllocations}, {Slope(barePairNs) / 2.0, 0.0});
    hideAllAtOnce();
    game.setHealthPercent(100.0f);

    // Menu tracking: the 63 menu queries of a pass and the game's own call.
    check(
        tracking, [&] { game.menuTrackingCall(); },
        [&] {
          (void)ReadHostData<std::uint8_t>(HostOffset::HudReadyFlag);
          for (const std::string& name : trackedMenus) IsMenuOpen(name.c_str());
          Standin::CallUnhookedMenuTrackingSite(nullptr, 0, 0);
        });
    bothSides(
        tracking,
        [&] {
          return TimedEach(
              500, [](int) {}, [&](int) { game.menuTrackingCall(); });
        },
        [&] {
          return TimedEach(
              500, [](int) {},
              [&](int) {
                (void)ReadHostData<std::uint8_t>(HostOffset::HudReadyFlag);
                for (const std::string& name : trackedMenus) IsMenuOpen(name.c_str());
                Standin::CallUnhookedMenuTrackingSite(nullptr, 0, 0);
              });
        });

    // The vehicle boost: the game's call at its site, hooked or not.
    check(
        boost, [&] { game.vehicleBoostCall(1, vehicle.bytes); },
        [&] { Standin::CallUnhookedVehicleBoostSite(vehicle.bytes); });
    bothSides(
        boost, [&] { return TimedBatches(200, 100, [&] { game.vehicleBoostCall(1, vehicle.bytes); }); },
        [&] {
          return TimedBatches(200, 100, [&] { Standin::CallUnhookedVehicleBoostSite(vehicle.bytes); });
        });

    // Save/load outside the menus: the sink from the event's arrival to its
    // return (its game calls: two menu queries and the clock), and to the
    // reload being in effect: staged for the next pass (its reads made directly).
    if (round == 0) recordReads();
    check(
        saveLoadReturn,
        [&] {
          Standin::DeliverToSink(saveLoadSink, &saveLoadEvent, saveLoadSource);
          Standin::WaitForSettingsReader();
        },
        [&] {
          IsMenuOpen("PauseMenu");
          IsMenuOpen("MainMenu");
          ReadClock();
        });
    SideFigure inEffect, reads;
    bothSides(
        saveLoadReturn,
        [&] {
          std::vector<double> returns, effects;
          long allocated = 0;
          for (int save = 0; save < Saves; ++save) {
            Standin::WaitForSettingsReader();
            game.advancePastGrace();
            ClearStandinLogs();
            const long counted = allocations.load();
            const std::uint64_t start = Cycles();
            Standin::DeliverToSink(saveLoadSink, &saveLoadEvent, saveLoadSource);
            const std::uint64_t returned = Cycles();
            allocated += allocations.load() - counted;
            Standin::WaitForSettingsReader();
            const std::uint64_t adopted = Cycles();
            returns.push_back(static_cast<double>(returned - start) - emptyRegionCycles);
            effects.push_back(static_cast<double>(adopted - start) - emptyRegionCycles);
          }
          inEffect = {Median(effects) * nsPerCycle, 0.0};
          return SideFigure{Median(returns) * nsPerCycle, static_cast<double>(allocated) / Saves};
        },
        [&] {
          reads = TimedEach(
              Saves, [](int) {}, [&](int) { bareReads(); });
          return TimedEach(
              Saves * 25, [](int) {},
              [&](int) {
                IsMenuOpen("PauseMenu");
                IsMenuOpen("MainMenu");
                ReadClock();
              });
        });
    Add(saveLoadInEffect, inEffect, reads);
    game.advancePastGrace();
    game.playerUpdates(4);
  }

  std::printf(
      "Orlendi benchmark: %d interleaved rounds, the shipped Orlendi.ini, the player in combat. Per "
      "operation:\n"
      "the plugin's time per call beside its baseline's (the bare game calls the operation must make, "
      "through\n"
      "the same call sites), each the median over the rounds; their ratio in each round, as min / median /\n"
      "max; the heap allocations the plugin makes per call on the calling thread.\n\n",
      rounds);
  std::printf("%-40s %11s %11s   %5s %6s %6s   %s\n", "operation", "plugin", "baseline", "min", "ratio",
              "max", "allocs");
  const Line* const lines[] = {&throttled,    &evaluationOff,  &applyOff,        &evaluationShipped,
                               &applyShipped, &pairFading,     &fadeStep,        &tracking,
                               &boost,        &saveLoadReturn, &saveLoadInEffect};
  for (const Line* line : lines) PrintLine(*line);
  std::printf(
      "\nfade step: per running fade and update (its alpha read once, and written over).\n"
      "save/load: outside the menus; its baseline is its two menu queries and the clock. In effect: until "
      "the\n"
      "reader has staged the settings for the next pass, against the same %zu file calls made directly.\n",
      profileReads.size());
  for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
  if (notes.empty())
    std::printf("Every baseline makes the same game calls as the plugin's pass (compared in round 1).\n");

  // The targets, by the medians.
  double allocated = 0.0;
  for (const Line* line : lines) {
    allocated = std::max(allocated, *std::max_element(line->allocations.begin(), line->allocations.end()));
  }
  const auto within = [](const Line& line, double limit) { return Median(line.ratio) <= limit; };
  const bool passes = within(evaluationOff, 1.15) && within(applyOff, 1.15) &&
                      within(evaluationShipped, 1.15) && within(applyShipped, 1.15);
  std::printf(
      "Targets: evaluation and apply passes at most 1.15 x their baselines: %s; no allocation: %s; the "
      "save/load sink under 1 ms: %s.\n",
      passes ? "met" : "NOT met", allocated == 0.0 ? "met" : "NOT met",
      Median(saveLoadReturn.plugin) < 1e6 ? "met" : "NOT met");
  return 0;
}
