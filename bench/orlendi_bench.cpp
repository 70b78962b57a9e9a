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
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "config/element_settings.h"
#include "config/ini_file.h"
#include "config/menu_name_table.h"
#include "config/settings_table.h"
#include "host/addresses.h"
#include "host/fixed_string.h"
#include "host/game_functions.h"
#include "host/game_layout.h"
#include "host/game_values.h"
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

// Updates in pairs, each timed on its own: the first of a pair an evaluation,
// the second an apply, 25 ms of game time before each; `before` runs untimed
// ahead of each pair.
struct PhaseFigures {
  SideFigure evaluation;
  SideFigure apply;
};
template <class Before, class Evaluation, class Apply>
PhaseFigures TimedPhases(int pairs, Before before, Evaluation evaluation, Apply apply) {
  std::vector<double> samples[2];
  long allocated[2] = {0, 0};
  for (int pair = 0; pair < pairs; ++pair) {
    before(pair);
    for (int phase = 0; phase < 2; ++phase) {
      Standin::AdvanceClockMs(25);
      ClearStandinLogs();
      const long counted = allocations.load();
      const std::uint64_t start = Cycles();
      if (phase == 0) {
        evaluation();
      } else {
        apply();
      }
      const std::uint64_t end = Cycles();
      allocated[phase] += allocations.load() - counted;
      samples[phase].push_back(static_cast<double>(end - start) - emptyRegionCycles);
    }
  }
  return {{Median(samples[0]) * nsPerCycle, static_cast<double>(allocated[0]) / pairs},
          {Median(samples[1]) * nsPerCycle, static_cast<double>(allocated[1]) / pairs}};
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

constexpr std::size_t ApplyOrder[] = {0, 2, 1, 3, 4, 5, 6, 7, 8};

// What a pass must ask, resolved before the rounds from the settings in effect
// (read with the plugin's own reading code) and the stand-in's objects.
struct PassCalls {
  std::vector<std::string> listedMenus;  // rule 2: every name listed, in order (none is open)
  std::array<void*, Orlendi::GameValueCount> valueForms{};  // a form's value: its form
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
  for (const Orlendi::GameValueInfo& value : Orlendi::GameValues) {
    if (value.read == Orlendi::GameRead::FormNumber)
      calls.valueForms[Orlendi::IndexOf(value.value)] = Standin::GameForm(value.formId);
  }
  calls.overrideForm = Standin::GameForm(Orlendi::HostFormId::Override);
  calls.readiness = Standin::GameForm(Orlendi::HostFormId::Readiness);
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
  for (const char* menu : Orlendi::SuspendingMenus) IsMenuOpen(menu);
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
  // The values, each asked as its declaration says.
  for (const Orlendi::GameValueInfo& value : Orlendi::GameValues) {
    switch (value.read) {
      case Orlendi::GameRead::PlayerFlag:
      case Orlendi::GameRead::PlayerNumber:
        Game::AskGameValue(value, player);
        break;
      case Orlendi::GameRead::CurrentPlayerFlag:
        Game::AskGameValue(value, ReadHostData<void*>(HostOffset::PlayerSingleton));
        break;
      case Orlendi::GameRead::HostileFlag:
        Game::AskGameValue(value, ReadHostData<void*>(HostOffset::HostileQuerySingleton));
        break;
      case Orlendi::GameRead::ActiveEffectFlag:
        Game::AskGameValue(value,
                           static_cast<unsigned char*>(player) + Orlendi::PlayerField::ActiveEffectPart);
        break;
      case Orlendi::GameRead::FormNumber:
        Game::AskGameValue(value, player, calls.valueForms[Orlendi::IndexOf(value.value)]);
        break;
      case Orlendi::GameRead::ByHand:
        if (value.value == Orlendi::GameValue::WeaponDrawn &&
            (ReadField<std::uint32_t>(player, Orlendi::PlayerField::WeaponStateBits) & 7u) - 1u < 3u)
          Game::WeaponDrawnExclusionQuery(player);
        break;
    }
  }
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

// --- a reload's file calls: the plugin's, and the ones its reads need ---

// A file's existence test, the list of its sections or of a section's keys,
// whether a section holds entries, the read of one key; and, while the folder
// is watched, a file's stamp (its size and time) and whether it can be opened.
struct FileCall {
  enum Kind { Exists, Sections, Keys, Entries, Read, Stamp, Open } kind = Exists;
  std::string path, section, key;
  auto operator<=>(const FileCall&) const = default;
};

std::vector<FileCall> recordedFileCalls;
decltype(&GetPrivateProfileStringA) realProfileReader = nullptr;
decltype(&GetFileAttributesA) realAttributes = nullptr;
decltype(&GetPrivateProfileSectionA) realSectionReader = nullptr;
decltype(&GetFileAttributesExA) realStamp = nullptr;
decltype(&CreateFileA) realOpen = nullptr;

DWORD WINAPI RecordingProfileReader(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size,
                                    LPCSTR path) {
  const FileCall::Kind kind = section == nullptr ? FileCall::Sections
                              : key == nullptr   ? FileCall::Keys
                                                 : FileCall::Read;
  recordedFileCalls.push_back({kind, path, section != nullptr ? section : "", key != nullptr ? key : ""});
  return realProfileReader(section, key, fallback, buffer, size, path);
}

DWORD WINAPI RecordingSectionReader(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR path) {
  recordedFileCalls.push_back({FileCall::Entries, path, section, ""});
  return realSectionReader(section, buffer, size, path);
}

BOOL WINAPI RecordingStamp(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
  recordedFileCalls.push_back({FileCall::Stamp, path, "", ""});
  return realStamp(path, level, data);
}

HANDLE WINAPI RecordingOpen(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                            DWORD disposition, DWORD flags, HANDLE model) {
  recordedFileCalls.push_back({FileCall::Open, path, "", ""});
  return realOpen(path, access, share, security, disposition, flags, model);
}

DWORD WINAPI RecordingAttributes(LPCSTR path) {
  recordedFileCalls.push_back({FileCall::Exists, path, "", ""});
  return realAttributes(path);
}

// The file calls the plugin makes while `reload` runs, through its imports.
std::vector<FileCall> PluginFileCalls(HMODULE plugin, const std::function<void()>& reload) {
  const struct {
    const char* name;
    const void* recording;
    void* real;
  } imports[] = {
      {"GetPrivateProfileStringA", reinterpret_cast<const void*>(&RecordingProfileReader),
       &realProfileReader},
      {"GetPrivateProfileSectionA", reinterpret_cast<const void*>(&RecordingSectionReader),
       &realSectionReader},
      {"GetFileAttributesA", reinterpret_cast<const void*>(&RecordingAttributes), &realAttributes},
      {"GetFileAttributesExA", reinterpret_cast<const void*>(&RecordingStamp), &realStamp},
      {"CreateFileA", reinterpret_cast<const void*>(&RecordingOpen), &realOpen},
  };
  recordedFileCalls.clear();
  for (const auto& import : imports) {
    const void* real = Standin::SwapImport(plugin, "kernel32.dll", import.name, import.recording);
    std::memcpy(import.real, &real, sizeof(real));
  }
  reload();
  for (const auto& import : imports) {
    const void* real = nullptr;
    std::memcpy(&real, import.real, sizeof(real));
    Standin::SwapImport(plugin, "kernel32.dll", import.name, real);
  }
  return std::exchange(recordedFileCalls, {});
}

char listBuffer[1 << 20];
char valueBuffer[10000];

std::vector<std::string> ListedNames(const char* section, const std::string& path) {
  const DWORD length =
      GetPrivateProfileStringA(section, nullptr, "", listBuffer, sizeof(listBuffer), path.c_str());
  std::vector<std::string> names;
  for (DWORD at = 0; at < length; at += static_cast<DWORD>(names.back().size()) + 1)
    names.emplace_back(listBuffer + at);
  return names;
}

// The calls a reload's reads need, from what the two files hold: each file's
// existence test; of a file that is there, the list of its sections, the list
// of the keys of each section the settings come from (and for one that lists
// none, whether it holds entries: the reader lists no key when the first has
// no name), and the read of each key of the settings table found there.
// Resolved from the files with the profile reader itself, before the rounds.
// While the folder is watched, each file is also stamped before and after the
// reads and tried for opening, so that a file written or locked meanwhile is
// read again.
std::string IniPath(std::string_view baseName) {
  return std::string(Orlendi::PluginIniFolder) + std::string(baseName) + ".ini";
}
constexpr std::string_view IniBaseNames[] = {Orlendi::DefaultIniBaseName, Orlendi::CustomIniBaseName};

std::vector<FileCall> NeededFileCalls(bool watched) {
  std::vector<FileCall> calls;
  for (const std::string_view baseName : IniBaseNames) {
    if (watched) {
      calls.push_back({FileCall::Stamp, IniPath(baseName), "", ""});
      calls.push_back({FileCall::Stamp, IniPath(baseName), "", ""});
      calls.push_back({FileCall::Open, IniPath(baseName), "", ""});
    }
  }
  for (const std::string_view baseName : IniBaseNames) {
    const std::string path = IniPath(baseName);
    calls.push_back({FileCall::Exists, path, "", ""});
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    calls.push_back({FileCall::Sections, path, "", ""});
    for (const std::string& listed : ListedNames(nullptr, path)) {
      Orlendi::SettingScope scope = Orlendi::SettingScope::Global;
      std::size_t record = 0;
      if (!Orlendi::FindSettingSection(listed, scope, record)) continue;
      const std::string section = scope == Orlendi::SettingScope::Element
                                      ? Orlendi::ElementSectionNames[record]
                                      : Orlendi::ScopeSection(scope);
      calls.push_back({FileCall::Keys, path, section, ""});
      const std::vector<std::string> keys = ListedNames(section.c_str(), path);
      if (keys.empty()) calls.push_back({FileCall::Entries, path, section, ""});
      for (const std::string& key : keys) {
        if (const Orlendi::SettingKey* row = Orlendi::FindSettingKey(scope, key))
          calls.push_back({FileCall::Read, path, section, row->key});
      }
    }
  }
  return calls;
}

void MakeFileCalls(const std::vector<FileCall>& calls) {
  for (const FileCall& call : calls) {
    switch (call.kind) {
      case FileCall::Exists:
        GetFileAttributesA(call.path.c_str());
        break;
      case FileCall::Sections:
        GetPrivateProfileStringA(nullptr, nullptr, "", listBuffer, sizeof(listBuffer), call.path.c_str());
        break;
      case FileCall::Keys:
        GetPrivateProfileStringA(call.section.c_str(), nullptr, "", listBuffer, sizeof(listBuffer),
                                 call.path.c_str());
        break;
      case FileCall::Entries:
        GetPrivateProfileSectionA(call.section.c_str(), listBuffer, sizeof(listBuffer), call.path.c_str());
        break;
      case FileCall::Read:
        GetPrivateProfileStringA(call.section.c_str(), call.key.c_str(), "", valueBuffer, sizeof(valueBuffer),
                                 call.path.c_str());
        break;
      case FileCall::Stamp: {
        WIN32_FILE_ATTRIBUTE_DATA data;
        GetFileAttributesExA(call.path.c_str(), GetFileExInfoStandard, &data);
        break;
      }
      case FileCall::Open: {
        const HANDLE file = CreateFileA(call.path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        break;
      }
    }
  }
}

// "" when both make the same calls (in any order), else what differs.
std::string FileCallDifference(std::vector<FileCall> plugin, std::vector<FileCall> needed) {
  std::sort(plugin.begin(), plugin.end());
  std::sort(needed.begin(), needed.end());
  if (plugin == needed) return {};
  std::string text;
  const char* kinds[] = {"existence tests", "section lists", "key lists", "entry tests",
                         "reads",           "stamps",        "opens"};
  for (const FileCall::Kind kind : {FileCall::Exists, FileCall::Sections, FileCall::Keys, FileCall::Entries,
                                    FileCall::Read, FileCall::Stamp, FileCall::Open}) {
    const auto count = [kind](const std::vector<FileCall>& calls) {
      return std::count_if(calls.begin(), calls.end(),
                           [kind](const FileCall& call) { return call.kind == kind; });
    };
    text += std::string(kinds[kind]) + " " + std::to_string(count(plugin)) + " vs " +
            std::to_string(count(needed)) + "; ";
  }
  return text;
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
  // The vehicle boost's game function costs only its count: what the hook adds stands out.
  Standin::UseCountingVehicleBoostSource();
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
  Standin::SetGameFlag(Orlendi::GameValue::InCombat, true);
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
  // with 10 s fades; no change of a value reveals it (the shipped file reveals
  // the health bar on every change of health).
  std::string fadingIni = "[Global]\ntFadeIn=10000\ntFadeOut=10000\ntLinger=0\n";
  for (std::size_t element = 0; element < Orlendi::HudMenuElementCount; ++element) {
    fadingIni += std::string("[") + Orlendi::ElementSectionNames[element] +
                 "]\nbShowInCombat=0\nfShowBelowHealthPercent=" + std::to_string(90 - 10 * element) +
                 "\nbRevealOnHealthChange=0\nbRevealOnOxygenChange=0\nbRevealOnBoostPackChange=0\n"
                 "bRevealOnVehicleBoostChange=0\n";
  }
  // A player's small OrlendiCustom.ini of 12 keys, for the reload.
  const std::string reloadIni =
      "[Global]\niHUDToggle=0x2D\ntFadeIn=100\ntFadeOut=1500\ntLinger=2000\n"
      "[TopCenterGroup]\nbShowWhileSneaking=1\n"
      "[BottomLeftGroup]\nfHiddenOpacityPercent=20\nfShownOpacityPercent=90\nbRevealOnOxygenChange=1\n"
      "bRevealOnDropOnly=1\ntRevealTime=4000\n"
      "[CenterGroup]\ntFadeIn=0\ntFadeOut=0\n";
  // A menu that hides everything at once: every fade ends where it is. The
  // update after it applies what the menu decided, then a pair: the next
  // update evaluates.
  const auto hideAllAtOnce = [&] {
    game.openMenu("InventoryMenu");
    game.closeMenu("InventoryMenu");
    game.playerUpdates(3);
  };

  // The menus a tracking pass asks, in the table's order.
  std::vector<std::string> trackedMenus;
  for (const auto& [name, index] : Orlendi::MenuNameTable) {
    if (!name.empty()) trackedMenus.push_back(name);
  }
  Standin::VehicleObject vehicle;
  vehicle.setBoost(40.0f);

  // The reload's file calls, the plugin's (recorded once through its imports)
  // and the ones its reads need, with the shipped file alone and with the
  // small custom file beside it.
  const auto reloadOnce = [&] {
    game.saveLoad();
    Standin::WaitForSettingsReader();
  };
  // A first reload: the reader watches the folder from then on when the
  // settings say bReloadOnFileChange (the shipped file does).
  game.removeIni("OrlendiCustom");
  reloadOnce();
  const std::size_t shippedAloneCalls = PluginFileCalls(game.module(), reloadOnce).size();
  game.writeIni("OrlendiCustom", reloadIni);
  const std::vector<FileCall> reloadCalls = PluginFileCalls(game.module(), reloadOnce);
  Orlendi::SettingsRecords reloaded;
  Orlendi::BuildSettings(reloaded);
  const std::vector<FileCall> neededCalls = NeededFileCalls(reloaded.global.bReloadOnFileChange);

  Line throttled{"throttled player update"};
  Line evaluationOff{"evaluation pass, fades off"};
  Line applyOff{"apply pass, fades off"};
  Line evaluationFading{"evaluation pass, 7 fades running"};
  Line applyFading{"apply pass, 7 fades running"};
  Line fadeStep{"fade step (slope over 0 to 7 fades)"};
  Line tracking{"menu tracking pass"};
  Line boost{"vehicle boost call"};
  Line saveLoadReturn{"save/load sink, event to return"};
  Line saveLoadInEffect{"save/load reload, event to in effect"};
  // Not against the bare game calls: the plugin's update pair with the plugin
  // folder watched (as shipped) against the same pair with it not watched.
  Line watchedPair{"update pair, the folder watched"};
  std::vector<std::string> notes;
  if (const std::string difference = FileCallDifference(reloadCalls, neededCalls); !difference.empty())
    notes.push_back(saveLoadInEffect.name +
                    ": the plugin's file calls differ from the reads' needs: " + difference);

  constexpr int Pairs = 400;
  constexpr int FadingPairs = 300;
  constexpr int Saves = 4;
  for (int round = 0; round < rounds; ++round) {
    MeasureEmptyRegion();
    const bool pluginFirst = round % 2 == 0;
    // Both sides, in turn; which goes first alternates from round to round.
    const auto inTurn = [&](const auto& plugin, const auto& bare) {
      decltype(plugin()) pluginFigure, bareFigure;
      if (pluginFirst) {
        pluginFigure = plugin();
        bareFigure = bare();
      } else {
        bareFigure = bare();
        pluginFigure = plugin();
      }
      return std::pair{pluginFigure, bareFigure};
    };
    const auto bothSides = [&](Line& line, const auto& plugin, const auto& bare) {
      const auto [pluginFigure, bareFigure] = inTurn(plugin, bare);
      Add(line, pluginFigure, bareFigure);
    };
    const auto check = [&](const std::string& name, const std::function<void()>& plugin,
                           const std::function<void()>& bare) {
      if (round != 0) return;
      const std::string difference = Difference(Logged(plugin), Logged(bare));
      if (!difference.empty()) notes.push_back(name + ": the baseline's game calls differ: " + difference);
    };

    // Evaluation and apply in the steady state of the shipped file with fades
    // off: the decisions already hold what the alphas show.
    hideAllAtOnce();
    settle(fadesOff);
    {
      const PassCalls calls = ResolvePassCalls();
      check(
          evaluationOff.name, [&] { advanceAndUpdate(0); }, [&] { BareEvaluation(calls); });
      check(
          applyOff.name, [&] { advanceAndUpdate(0); }, [&] { BareApply(calls); });
      const auto [plugin, bare] = inTurn(
          [&] {
            return TimedPhases(
                Pairs, [](int) {}, update, update);
          },
          [&] {
            return TimedPhases(
                Pairs, [](int) {}, [&] { BareEvaluation(calls); }, [&] { BareApply(calls); });
          });
      Add(evaluationOff, plugin.evaluation, bare.evaluation);
      Add(applyOff, plugin.apply, bare.apply);
    }

    // The folder watch costs an update nothing: the same pairs, fades off, with
    // the folder watched and with bReloadOnFileChange=0 in OrlendiCustom.ini.
    {
      const auto pairsWatched = [&](bool watched) {
        settle(watched ? fadesOff : fadesOff + "bReloadOnFileChange=0\n");
        const std::vector<Standin::FolderWatchRecord> watches = Standin::FolderWatches();
        if (round == 0 && (watches.empty() || watches.back().open != watched))
          notes.push_back(watchedPair.name + ": the folder is " + (watched ? "not " : "") +
                          "watched where it " + (watched ? "should be" : "should not be"));
        const PhaseFigures figures = TimedPhases(
            Pairs, [](int) {}, update, update);
        return SideFigure{figures.evaluation.ns + figures.apply.ns,
                          std::max(figures.evaluation.allocations, figures.apply.allocations)};
      };
      const auto [watched, unwatched] =
          inTurn([&] { return pairsWatched(true); }, [&] { return pairsWatched(false); });
      Add(watchedPair, watched, unwatched);
    }

    // The throttled update: no time has passed since the last evaluation.
    bothSides(
        throttled, [&] { return TimedBatches(200, 100, update); },
        [&] {
          return TimedBatches(200, 100,
                              [&] { Standin::DeliverToSink(&clockOnlySink, &updateEvent, playerSource); });
        });

    // Fades: k elements fading on every update, k = 0 to 7, each update timed
    // on its own. Element i shows below a health of 90 - 10 i percent, so a
    // health of 95 - 10 k shows the first k; the health turns between that
    // and 100 every 100 pairs (5 s), and with 10 s fades exactly k fades run
    // on every update. The game calls are compared at every k.
    settle(fadingIni);
    std::vector<double> pluginPairNs, barePairNs;
    double pluginAllocations = 0.0;
    for (int k = 0; k <= 7; ++k) {
      hideAllAtOnce();  // every fade of the last k ended, every alpha at rest
      const float lowHealth = 95.0f - 10.0f * static_cast<float>(k);
      Standin::SetGameValue(Orlendi::GameValue::Health, lowHealth);
      game.playerUpdates(4);  // the k fades begin
      PassCalls calls = ResolvePassCalls();
      for (std::size_t element : ApplyOrder) {
        if (static_cast<int>(element) < k) calls.fading.push_back(element);
      }
      bool low = true;
      const auto turnHealth = [&](int pair) {
        if (pair % 100 != 99) return;
        low = !low;
        Standin::SetGameValue(Orlendi::GameValue::Health, low ? lowHealth : 100.0f);
      };
      const std::string at = std::to_string(k) + " fades running";
      check(
          "evaluation pass, " + at, [&] { advanceAndUpdate(0); }, [&] { BareEvaluation(calls); });
      check(
          "apply pass, " + at, [&] { advanceAndUpdate(0); }, [&] { BareApply(calls); });
      const auto [plugin, bare] =
          inTurn([&] { return TimedPhases(FadingPairs, turnHealth, update, update); },
                 [&] {
                   return TimedPhases(
                       FadingPairs, turnHealth, [&] { BareEvaluation(calls); }, [&] { BareApply(calls); });
                 });
      pluginPairNs.push_back(plugin.evaluation.ns + plugin.apply.ns);
      barePairNs.push_back(bare.evaluation.ns + bare.apply.ns);
      pluginAllocations =
          std::max({pluginAllocations, plugin.evaluation.allocations, plugin.apply.allocations});
      if (k == 7) {
        Add(evaluationFading, plugin.evaluation, bare.evaluation);
        Add(applyFading, plugin.apply, bare.apply);
      }
    }
    // Per running fade and update: a pair is two updates.
    Add(fadeStep, {Slope(pluginPairNs) / 2.0, pluginAllocations}, {Slope(barePairNs) / 2.0, 0.0});
    hideAllAtOnce();
    Standin::SetGameValue(Orlendi::GameValue::Health, 100.0f);

    // Menu tracking: the 63 menu queries of a pass and the game's own call.
    const auto bareTracking = [&] {
      (void)ReadHostData<std::uint8_t>(HostOffset::HudReadyFlag);
      for (const std::string& name : trackedMenus) IsMenuOpen(name.c_str());
      Standin::CallUnhookedMenuTrackingSite(nullptr, 0, 0);
    };
    check(
        tracking.name, [&] { game.menuTrackingCall(); }, bareTracking);
    bothSides(
        tracking,
        [&] {
          return TimedEach(
              500, [](int) {}, [&](int) { game.menuTrackingCall(); });
        },
        [&] {
          return TimedEach(
              500, [](int) {}, [&](int) { bareTracking(); });
        });

    // The vehicle boost: the game's call at its site, hooked or not, to a game
    // function that only counts.
    check(
        boost.name, [&] { game.vehicleBoostCall(1, vehicle.bytes); },
        [&] { Standin::CallUnhookedVehicleBoostSite(vehicle.bytes); });
    bothSides(
        boost, [&] { return TimedBatches(200, 100, [&] { game.vehicleBoostCall(1, vehicle.bytes); }); },
        [&] {
          return TimedBatches(200, 100, [&] { Standin::CallUnhookedVehicleBoostSite(vehicle.bytes); });
        });

    // Save/load outside the menus, with the shipped file and the small custom
    // file: the sink from the event's arrival to its return (its game calls:
    // two menu queries and the clock), and to the reload being in effect (staged
    // for the next pass) against the file calls its reads need, made directly.
    game.writeIni("OrlendiCustom", reloadIni);
    check(
        saveLoadReturn.name,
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
              Saves, [](int) {}, [&](int) { MakeFileCalls(neededCalls); });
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
  const Line* const lines[] = {&throttled, &evaluationOff, &applyOff, &evaluationFading, &applyFading,
                               &fadeStep,  &tracking,      &boost,    &saveLoadReturn,   &saveLoadInEffect};
  for (const Line* line : lines) PrintLine(*line);
  std::printf("\n%-40s %11s %11s   %5s %6s %6s   %s\n", "the plugin folder's watch", "watched", "not", "min",
              "ratio", "max", "allocs");
  PrintLine(watchedPair);

  // What the hook adds to the vehicle boost's game function, per round.
  std::vector<double> boostAdded;
  for (std::size_t round = 0; round < boost.plugin.size(); ++round)
    boostAdded.push_back(boost.plugin[round] - boost.bare[round]);
  const double boostAddedNs = Median(boostAdded);
  std::printf(
      "\nfades running: 10 s fades, 7 elements fading on every update (no value reveals any); the fade step\n"
      "is the cost per running fade and update (its alpha read once, and written over).\n"
      "vehicle boost: the hook adds %.1f ns a call (%.1f to %.1f over the rounds), against a game function\n"
      "that only counts its calls.\n"
      "save/load: outside the menus; its baseline is its two menu queries and the clock. In effect: until "
      "the\n"
      "reader has staged the settings for the next pass, against the file calls the reads need, made\n"
      "directly: each file's existence test; the list of its sections and of each section's keys (for one\n"
      "that lists none, whether it holds entries); each key of the table found there read; while the folder\n"
      "is watched, each file stamped before and after and tried for opening. %zu with the shipped file and\n"
      "a 12-key OrlendiCustom.ini (the plugin's: %zu; %zu with the shipped file alone).\n",
      boostAddedNs, *std::min_element(boostAdded.begin(), boostAdded.end()),
      *std::max_element(boostAdded.begin(), boostAdded.end()), neededCalls.size(), reloadCalls.size(),
      shippedAloneCalls);
  for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
  if (notes.empty()) {
    std::printf(
        "Every baseline makes the same game calls as the plugin's pass (compared in round 1, at every k of "
        "the fades),\n"
        "and the reload the file calls its reads need.\n");
  }

  // The targets, by the medians.
  double allocated = 0.0;
  for (const Line* line : lines) {
    allocated = std::max(allocated, *std::max_element(line->allocations.begin(), line->allocations.end()));
  }
  allocated =
      std::max(allocated, *std::max_element(watchedPair.allocations.begin(), watchedPair.allocations.end()));
  const auto ratioAtMost = [](const Line& line, double limit) { return Median(line.ratio) <= limit; };
  const auto met = [](bool holds) { return holds ? "met" : "NOT met"; };
  constexpr double ThrottledNs = 100.0, BoostAddedNs = 5.0, SinkNs = 1e6, GraceNs = 500e6;
  constexpr std::size_t ReloadCalls = 400;
  const bool passes = ratioAtMost(evaluationOff, 1.15) && ratioAtMost(applyOff, 1.15) &&
                      ratioAtMost(evaluationFading, 1.15) && ratioAtMost(applyFading, 1.15);
  std::printf(
      "Targets: a throttled update under %.0f ns: %s; evaluation and apply passes, fades off and running, "
      "at most\n"
      "1.15 x their baselines: %s; a menu-tracking pass at most 2 x: %s; the vehicle-boost hook adding at "
      "most %.0f ns: %s;\n"
      "no allocation: %s; the save/load sink under 1 ms: %s; the reload in effect within the 500 ms grace: "
      "%s,\n"
      "in under %zu file calls with the shipped file and a 12-key OrlendiCustom.ini: %s; an update pair with "
      "the\n"
      "folder watched at most 1.05 x one without: %s.\n",
      ThrottledNs, met(Median(throttled.plugin) < ThrottledNs), met(passes), met(ratioAtMost(tracking, 2.0)),
      BoostAddedNs, met(boostAddedNs <= BoostAddedNs), met(allocated == 0.0),
      met(Median(saveLoadReturn.plugin) < SinkNs), met(Median(saveLoadInEffect.plugin) < GraceNs),
      ReloadCalls, met(reloadCalls.size() < ReloadCalls), met(ratioAtMost(watchedPair, 1.05)));
  return 0;
}
