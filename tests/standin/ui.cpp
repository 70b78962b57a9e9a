/*
 * Plays the game's UI to the plugin: raw blocks with the game's field offsets lead from the UI
 * object through its menu list to each menu, its movie holder and its movie, and hand-filled call
 * tables and host functions bring the plugin's calls into the fakes. Tests work on the same
 * records through the facades, so a value set there is what the next plugin call reads, and each
 * plugin call leaves a log or counter behind. InstallUi must run before a facade is used, because
 * it creates the single state behind them. One non-recursive mutex guards that state, so test
 * actions run with it released, while helpers ending in Locked expect it held.
 */
#include "ui.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "fixed_strings.h"
#include "game_answers.h"
#include "game_lock.h"
#include "history.h"
#include "host/addresses.h"
#include "image.h"

namespace Standin {
namespace {

// Ends the process on a broken precondition, so the code after a failed check may assume the
// checked condition holds. The flush comes first because abort need not write out buffered
// streams.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "stand-in UI: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

// MSVC code defines only AL of a bool result; the rest of RAX is left over.
std::uint64_t BoolWithJunk(bool value) { return 0x5A5A'5A5A'5A5A'5A00ull | (value ? 1u : 0u); }

// Gives the key form of menu names in openNames, actionMenu and lastAnswers, which makes those
// lookups ignore case. The cast to unsigned char is needed because tolower is undefined for
// negative char values.
std::string Lowered(const std::string& text) {
  std::string lowered = text;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// The mask 0x8F ignores bits 4 to 6, so a type that differs from Number only there still counts as
// a number. FakeSetVariable depends on this to recognise a number that also carries the Managed
// bit.
bool IsNumberType(std::uint32_t type) { return (type & 0x8F) == UiValueType::Number; }
bool IsTextType(std::uint32_t type) { return (type & 0x8F) == UiValueType::Text; }

// Copies the bits instead of converting the value: 0x3FF0000000000000 becomes 1.0, and Bits turns
// it back. A pointer cast in place of memcpy would break the aliasing rules.
double AsDouble(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}
std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// --- the game's layouts (MSVC build); our own numbers, not the plugin's ---
constexpr std::size_t MenuGetNameSlot = 3;
// Larger than the one slot in use, so a call through a neighbouring slot lands in a trap that
// names it instead of reading past the table.
constexpr std::size_t MenuTableSlots = 8;
// With 8-byte pointers, slot 49 is the table entry at byte 0x188 and slot 50 the one at 0x190.
constexpr std::size_t MovieSetVariableSlot = 49;
constexpr std::size_t MovieGetVariableSlot = 50;
constexpr std::size_t MovieTableSlots = 64;
constexpr std::size_t MenuListCapacity = 256;
constexpr unsigned char Filler = 0xA5;        // unused bytes: a read at a wrong offset gives junk
constexpr std::size_t FlagNeighbourhood = 7;  // junk bytes on each side of a HUD flag

struct RawUi {
  unsigned char unused[0x430];
  std::uint32_t menuCount;  // 430
  std::uint32_t pad;
  void** menus;  // 438
};
static_assert(offsetof(RawUi, menuCount) == 0x430 && offsetof(RawUi, menus) == 0x438);

struct RawMovie {
  const void* const* table;  // 00
  Movie::State* owner;       // 08: the stand-in's own link back
};

struct RawMovieHolder {
  unsigned char unused[0x18];
  RawMovie* movie;  // 18
};
static_assert(offsetof(RawMovieHolder, movie) == 0x18);

// The plugin receives the address of this block as the menu object, so the table pointer must stay
// first. The filler makes up for the pointer size: 0x78 bytes after two 8-byte pointers, 0x80
// after two 4-byte ones, and movieHolder lands at 0x88 both times.
struct RawMenu {
  const void* const* table;  // 00
  Menu::State* owner;        // 08: the stand-in's own link back
  unsigned char unused[0x88 - 2 * sizeof(void*)];
  RawMovieHolder* movieHolder;  // 88, also where pointers are narrower (the workbench's build)
};
static_assert(offsetof(RawMenu, movieHolder) == 0x88);

// A text lives in its own string, and readers get a pointer into it. That pointer holds until this
// variable is written again or removed; changes to other variables do not move it, as map nodes
// stay in place.
struct Variable {
  std::uint32_t type = UiValueType::Undefined;
  std::uint64_t payload = 0;  // unused for texts
  std::string text;
};

// A managed reference handed out by GetVariable, until ReleaseManagedValue.
struct Handout {
  // Remembers which movie was read, so that the release, which carries no movie, can be credited
  // to it.
  Movie::State* movie;
  std::uint64_t payload;
};

}  // namespace

// Must stay at one address, because raw.owner and the facade point back to it. The transparent
// comparator lets a read look up its path without building a string.
struct Movie::State {
  RawMovie raw{};
  std::string menuName;  // the menu that holds it
  std::map<std::string, Variable, std::less<>> variables;
  bool refuseWrites = false;
  bool failReadsAfterFilling = false;
  std::string actionPath;
  std::function<void()> variableAction;
  std::vector<std::string> reads;
  int readCount = 0;
  std::vector<VariableWrite> writes;
  int releases = 0;
  int outstanding = 0;
  Movie facade{this};
};

// Holds the whole chain the plugin walks: raw.movieHolder points to holder, and holder.movie to
// movie.raw. These are pointers into the object itself, so it must not be copied or moved once
// AddMenuLocked has linked it.
struct Menu::State {
  RawMenu raw{};
  RawMovieHolder holder{};
  Movie::State movie;
  std::string name;
  bool hasName = true;
  bool open = false;
  int nameQueries = 0;
  Menu facade{this};
};

namespace {

// The number of used slots is kept in entries, apart from raw.menuCount, which the plugin reads
// and a test may falsify. Null entries take a slot in menuArray but have no element in menus, so
// the indexes of the two need not match.
struct UiState {
  RawUi raw{};
  void* menuArray[MenuListCapacity]{};
  std::uint32_t entries = 0;
  std::vector<std::unique_ptr<Menu::State>> menus;
  std::set<std::string> openNames;  // lower-cased
  std::vector<std::string> openQueries;
  int openQueryCount = 0;
  std::string actionMenu;  // lower-cased
  std::function<void()> openQueryAction;
  bool detailedLog = true;
  // What UiIsMenuOpen last told about each menu, lower-cased, apart for the tracking calls.
  std::map<std::string, bool> lastAnswers;
  bool hudBlocked = false;
  int hudBlockingQueries = 0;
  std::unordered_map<std::uint64_t, Handout> handouts;
  std::uint64_t nextHandout = 1;
  int releases = 0;
  int badReleases = 0;
  Ui facade;
};

// Guards every record of the stand-in UI: the UiState and every Menu::State
// and Movie::State (variables, flags, logs, counters) and the raw blocks'
// pointer fields. The fakes take it for the length of one call.
std::mutex uiLock;
// Null until InstallUi. The facades and most fakes use it unchecked; the totals at the end check
// it and answer 0 before installation.
UiState* ui = nullptr;

const void* menuTable[MenuTableSlots];
const void* movieTable[MovieTableSlots];

// Handed-out references carry a distinct, never-mapped interface address each,
// so a release can be matched to the read that handed it out.
constexpr std::uint64_t HandoutBase = 0x7E57'0000'0000ull;
// Id 1 becomes 0x7E5700000010, id 2 0x7E5700000020, and HandoutId reverses this. HandoutId gives 0
// for an address below the base or off the 16-byte grid; as ids start at 1, 0 is never found among
// the handouts.
void* HandoutAddress(std::uint64_t id) { return reinterpret_cast<void*>(HandoutBase + id * 0x10); }
std::uint64_t HandoutId(const void* address) {
  const auto value = reinterpret_cast<std::uint64_t>(address);
  if (value < HandoutBase || (value - HandoutBase) % 0x10 != 0) return 0;
  return (value - HandoutBase) / 0x10;
}

// Each pair of template arguments makes a function of its own, which is how the message can name
// the slot although the caller passes no slot number.
template <int Kind, std::size_t Slot>
void TrapSlot() {
  std::fprintf(stderr, "stand-in UI: unexpected call of %s table slot %zu\n", Kind == 0 ? "menu" : "movie",
               Slot);
  std::fflush(stderr);
  std::abort();
}
// Fills every slot, so the real fakes must be put in afterwards or the traps would replace them.
template <int Kind, std::size_t... Slots>
void FillTraps(const void** table, std::index_sequence<Slots...>) {
  ((table[Slots] = reinterpret_cast<const void*>(&TrapSlot<Kind, Slots>)), ...);
}

// The element whose alpha `path` is in the movie of `menuName`, in the plugin's order; -1 for none.
std::int32_t ElementOfPath(const std::string& menuName, const char* path) {
  // Any menu other than HUDMenu is looked up among the SitWait paths, and those elements are
  // numbered after the HUD's: the third SitWait path gives HudMenuElementCount + 2.
  const bool hud = menuName == "HUDMenu";
  const auto* begin = hud ? std::begin(HudMenuAlphaPaths) : std::begin(SitWaitAlphaPaths);
  const auto* end = hud ? std::end(HudMenuAlphaPaths) : std::end(SitWaitAlphaPaths);
  for (const auto* at = begin; at != end; ++at)
    if (std::strcmp(*at, path) == 0)
      return static_cast<std::int32_t>((at - begin) + (hud ? 0 : Orlendi::HudMenuElementCount));
  return -1;
}

// What a write of the plugin found: the HUD's flags and its menu's state. Under uiLock.
void NoteWriteLocked(const Movie::State* movie, const char* path, std::uint32_t type, double number) {
  // Leaves before any of the lookups when no history is kept. A value that is not a number is
  // noted as NaN, so it cannot pass for a real alpha.
  if (!HistoryKept()) return;
  HistoryEntry entry;
  entry.kind = HistoryKind::PluginWrite;
  entry.element = ElementOfPath(movie->menuName, path);
  entry.value = IsNumberType(type) ? number : std::numeric_limits<double>::quiet_NaN();
  entry.menu = movie->menuName;
  entry.hudBlocked = ui->hudBlocked;
  entry.hudSuspended = HostData<volatile std::uint8_t>(Orlendi::HostOffset::HudSuspendFlag) != 0;
  entry.hudReady = HostData<volatile std::uint8_t>(Orlendi::HostOffset::HudReadyFlag) != 0;
  entry.menuOpen = ui->openNames.count(Lowered(movie->menuName)) != 0;
  NoteHistory(std::move(entry));
}

// Notes every call, even one that leaves the flag as it was, unlike Ui::setOpen, which notes
// changes alone.
void NoteHudFlag(HudFlagKind flag, bool on) {
  HistoryEntry entry;
  entry.kind = HistoryKind::HudFlag;
  entry.flag = flag;
  entry.value = on ? 1.0 : 0.0;
  NoteHistory(std::move(entry));
}

// --- the game's functions and virtual operations ---

const char* FakeMenuGetName(void* self) {
  // The returned pointer outlives the lock. That works because a menu's name is set once, in
  // AddMenuLocked, and its state is never destroyed.
  auto* raw = static_cast<RawMenu*>(self);
  std::lock_guard guard(uiLock);
  Menu::State* menu = raw->owner;
  ++menu->nameQueries;
  return menu->hasName ? menu->name.c_str() : nullptr;
}

// The caller's record is a whole one, cleared: the word at 0x18 lies past a
// record that is too short, on whatever the caller's stack held there.
void CheckLibraryWord(const UiValueRecord* value, const char* what) {
  if (value->dataAux != 0) Fail(what);
}

// The action a test left for a call of `path`, run outside the lock.
void RunVariableAction(RawMovie* raw, const char* path) {
  // The action is taken out and cleared before it runs, so it fires once and may set a new one.
  // Running it under uiLock would deadlock as soon as it called a facade method. It runs before
  // the caller touches the variable, so what it changes is already seen by the same read or write.
  std::function<void()> action;
  {
    std::lock_guard guard(uiLock);
    Movie::State* movie = raw->owner;
    if (movie->variableAction && movie->actionPath == path) {
      action = std::move(movie->variableAction);
      movie->variableAction = nullptr;
    }
  }
  if (action) action();
}

// Checks the record, runs the test's action, then counts the read and looks the path up. A path
// that does not exist still counts as a read, and leaves the caller's record as it was.
std::uint64_t FakeGetVariable(void* self, UiValueRecord* value, const char* path) {
  if (value == nullptr || path == nullptr) Fail("GetVariable without a value record or a path");
  // The record is overwritten whole further down, so a managed reference still held in it would be
  // lost without a release.
  if (value->objectInterface != nullptr || value->type != 0 || value->payload != 0)
    Fail("GetVariable got a value record that was not cleared");
  CheckLibraryWord(value, "GetVariable got a value record whose word at 0x18 is not zero");
  auto* raw = static_cast<RawMovie*>(self);
  RunVariableAction(raw, path);
  std::lock_guard guard(uiLock);
  Movie::State* movie = raw->owner;
  ++movie->readCount;
  if (ui->detailedLog) movie->reads.emplace_back(path);
  auto found = movie->variables.find(std::string_view(path));
  if (found == movie->variables.end()) return BoolWithJunk(false);
  const Variable& variable = found->second;
  UiValueRecord filled{};
  filled.type = variable.type;
  filled.payload =
      IsTextType(variable.type) ? reinterpret_cast<std::uint64_t>(variable.text.c_str()) : variable.payload;
  // Each read of a managed variable hands out a reference of its own: two reads without a release
  // leave outstanding at 2. The payload is remembered because the release must bring the same one
  // back.
  if ((variable.type & UiValueType::Managed) != 0) {
    const std::uint64_t id = ui->nextHandout++;
    ui->handouts.emplace(id, Handout{movie, filled.payload});
    ++movie->outstanding;
    filled.objectInterface = HandoutAddress(id);
  }
  // The library assigns a whole record to the caller's: all 32 bytes.
  std::memcpy(value, &filled, sizeof(filled));
  // With failReadsAfterFilling the answer is false although the record is filled and a managed
  // reference may have been handed out, so the caller owes the release in spite of the failure.
  return BoolWithJunk(!movie->failReadsAfterFilling);
}

std::uint64_t FakeSetVariable(void* self, const char* path, const UiValueRecord* value,
                              std::uint32_t setMode) {
  if (value == nullptr || path == nullptr) Fail("SetVariable without a value record or a path");
  CheckLibraryWord(value, "SetVariable got a value record whose word at 0x18 is not zero");
  auto* raw = static_cast<RawMovie*>(self);
  RunVariableAction(raw, path);
  std::lock_guard guard(uiLock);
  Movie::State* movie = raw->owner;
  // Logged before the refusal check, so refused writes appear in the log and the history too. For
  // a text the logged number is merely the bits of its pointer; the type tells whether it means
  // anything.
  movie->writes.push_back(
      VariableWrite{path, value->type, AsDouble(value->payload), setMode, value->objectInterface});
  NoteWriteLocked(movie, path, value->type, AsDouble(value->payload));
  if (movie->refuseWrites) return BoolWithJunk(false);
  // A movie creates what it is told to set; the plugin must not rely on that.
  Variable& variable = movie->variables[path];
  // A number written over a managed number stays managed, so later reads keep handing out
  // references. Writing another type over it drops the kept bit.
  const std::uint32_t keptManaged =
      IsNumberType(value->type) && IsNumberType(variable.type) ? (variable.type & UiValueType::Managed) : 0;
  variable.type = value->type | keptManaged;
  if (IsTextType(value->type)) {
    // The text is copied, so the caller's buffer need not outlive the call. A null pointer is
    // stored as an empty text.
    const char* text = reinterpret_cast<const char*>(value->payload);
    variable.text = text != nullptr ? text : "";
    variable.payload = 0;
  } else {
    variable.payload = value->payload;
  }
  return BoolWithJunk(true);
}

// A release counts when the address is a live handout, the record still names it and the payload
// is the one handed out. Anything else, such as a second release of the same reference, adds to
// badReleases and changes nothing more, so a test can check the count afterwards.
void FakeReleaseManagedValue(void* objectInterface, UiValueRecord* value, std::uint64_t payload) {
  std::lock_guard guard(uiLock);
  auto found = ui->handouts.find(HandoutId(objectInterface));
  if (found == ui->handouts.end() || value == nullptr || value->objectInterface != objectInterface ||
      found->second.payload != payload) {
    ++ui->badReleases;
    return;
  }
  // The movie is copied out first, because erase invalidates the iterator.
  Movie::State* movie = found->second.movie;
  ui->handouts.erase(found);
  ++movie->releases;
  --movie->outstanding;
  ++ui->releases;
}

std::uint64_t FakeUiIsMenuOpen(void* uiObject, const std::uint64_t* handle) {
  if (ui == nullptr || uiObject != &ui->raw)
    Fail("UiIsMenuOpen called with something that is not the UI object");
  if (handle == nullptr) Fail("UiIsMenuOpen called without a fixed-string handle");
  const std::string name = FixedStringText(*handle);
  if (name.empty()) Fail("UiIsMenuOpen called with a handle that is not a live fixed string");
  // Built before uiLock is taken and kept to the end of the function, so it spans the test's
  // action as well as the answer. Taking the two in the opposite order elsewhere could deadlock.
  const GameLockScope gameLock(name);
  std::function<void()> action;
  {
    std::lock_guard guard(uiLock);
    if (ui->openQueryAction && ui->actionMenu == Lowered(name)) {
      // Fires once, and before the open state is read: an action that closes the menu makes this
      // very query answer false.
      action = std::move(ui->openQueryAction);
      ui->openQueryAction = nullptr;
    }
  }
  if (action) action();
  std::lock_guard guard(uiLock);
  ++ui->openQueryCount;
  if (ui->detailedLog) ui->openQueries.push_back(name);
  const bool open = ui->openNames.count(Lowered(name)) != 0;
  NoteGameAnswer({"UiIsMenuOpen", 0, 0, name, open ? 1.0 : 0.0});
  if (HistoryKept()) {
    // Kept apart for the tracking calls: what the menu tracking was told, and what the rest was.
    const bool tracking = InMenuTracking();
    // An answer enters the history when it is the first for its key or differs from the last one.
    // Answers of closed, closed, open to the same kind of caller give two entries. The prefixes
    // keep tracking calls from hiding a change that the other callers have not been told yet.
    const auto [last, first] = ui->lastAnswers.try_emplace((tracking ? "t:" : "u:") + Lowered(name), open);
    if (first || last->second != open) {
      last->second = open;
      HistoryEntry entry;
      entry.kind = HistoryKind::MenuAnswer;
      entry.menu = name;
      entry.value = open ? 1.0 : 0.0;
      entry.inTracking = tracking;
      NoteHistory(std::move(entry));
    }
  }
  return BoolWithJunk(open);
}

std::uint64_t FakeHudBlockingQuery() {
  std::lock_guard guard(uiLock);
  ++ui->hudBlockingQueries;
  return BoolWithJunk(ui->hudBlocked);
}

// Replaces type, payload and text together, so a Managed bit from an earlier set is lost, unlike
// with a plugin's number write. A path not yet there is created.
void SetVariableLocked(Movie::State* movie, const std::string& path, std::uint32_t type,
                       std::uint64_t payload, const std::string& text = {}) {
  Variable& variable = movie->variables[path];
  variable.type = type;
  variable.payload = payload;
  variable.text = text;
}

// Links a new menu completely before listing it. The state sits behind a unique_ptr, so the
// returned facade and the raw pointers stay valid when the menus vector grows.
Menu& AddMenuLocked(const std::string& name, bool hasName) {
  if (ui->entries == MenuListCapacity) Fail("the menu list is full");
  auto state = std::make_unique<Menu::State>();
  std::memset(state->raw.unused, Filler, sizeof(state->raw.unused));
  std::memset(state->holder.unused, Filler, sizeof(state->holder.unused));
  state->raw.table = menuTable;
  state->raw.owner = state.get();
  state->raw.movieHolder = &state->holder;
  state->holder.movie = &state->movie.raw;
  state->movie.raw.table = movieTable;
  state->movie.raw.owner = &state->movie;
  state->movie.menuName = name;
  state->name = name;
  state->hasName = hasName;
  Menu::State* menu = state.get();
  ui->menus.push_back(std::move(state));
  // The entry before the count: a plugin thread scanning now sees a complete list.
  ui->menuArray[ui->entries] = &menu->raw;
  std::atomic_thread_fence(std::memory_order_release);
  // Written from entries, which also ends a false count left by setListedCount.
  ui->raw.menuCount = ++ui->entries;
  return menu->facade;
}

}  // namespace

// --- Movie ---

void Movie::setNumber(const std::string& path, double value) {
  // The one setter that notes a GameWrite in the history; the other setters change the variable
  // without a trace there.
  std::lock_guard guard(uiLock);
  SetVariableLocked(state_, path, UiValueType::Number, Bits(value));
  if (HistoryKept()) {
    HistoryEntry entry;
    entry.kind = HistoryKind::GameWrite;
    entry.element = ElementOfPath(state_->menuName, path.c_str());
    entry.value = value;
    entry.menu = state_->menuName;
    NoteHistory(std::move(entry));
  }
}
void Movie::setManagedNumber(const std::string& path, double value) {
  std::lock_guard guard(uiLock);
  SetVariableLocked(state_, path, UiValueType::Number | UiValueType::Managed, Bits(value));
}
void Movie::setBoolean(const std::string& path, bool value) {
  std::lock_guard guard(uiLock);
  SetVariableLocked(state_, path, UiValueType::Boolean, value ? 1 : 0);
}
void Movie::setText(const std::string& path, const std::string& text) {
  std::lock_guard guard(uiLock);
  SetVariableLocked(state_, path, UiValueType::Text, 0, text);
}
void Movie::setManagedText(const std::string& path, const std::string& text) {
  std::lock_guard guard(uiLock);
  SetVariableLocked(state_, path, UiValueType::Text | UiValueType::Managed, 0, text);
}
void Movie::setUndefined(const std::string& path) {
  std::lock_guard guard(uiLock);
  SetVariableLocked(state_, path, UiValueType::Undefined, 0);
}
void Movie::setRaw(const std::string& path, std::uint32_t type, double payload) {
  // Stores any type with the payload's bits unchecked. If the type counts as text, a read ignores
  // the payload and gets the variable's empty text.
  std::lock_guard guard(uiLock);
  SetVariableLocked(state_, path, type, Bits(payload));
}
void Movie::remove(const std::string& path) {
  std::lock_guard guard(uiLock);
  state_->variables.erase(path);
}

bool Movie::has(const std::string& path) const {
  std::lock_guard guard(uiLock);
  return state_->variables.count(path) != 0;
}
std::optional<std::uint32_t> Movie::type(const std::string& path) const {
  std::lock_guard guard(uiLock);
  auto found = state_->variables.find(path);
  if (found == state_->variables.end()) return std::nullopt;
  return found->second.type;
}
std::optional<double> Movie::number(const std::string& path) const {
  std::lock_guard guard(uiLock);
  auto found = state_->variables.find(path);
  // Nothing is returned both for a missing path and for one that holds another type; type() tells
  // the two apart.
  if (found == state_->variables.end() || !IsNumberType(found->second.type)) return std::nullopt;
  return AsDouble(found->second.payload);
}

void Movie::refuseWrites(bool refuse) {
  std::lock_guard guard(uiLock);
  state_->refuseWrites = refuse;
}
void Movie::failReadsAfterFilling(bool fail) {
  std::lock_guard guard(uiLock);
  state_->failReadsAfterFilling = fail;
}
void Movie::onVariableCall(const std::string& path, std::function<void()> action) {
  // A movie holds one action at a time, so a second call replaces the first. The path must match
  // exactly, and a read or a write sets it off, whichever comes first.
  std::lock_guard guard(uiLock);
  state_->actionPath = path;
  state_->variableAction = std::move(action);
}

std::vector<std::string> Movie::reads() const {
  std::lock_guard guard(uiLock);
  return state_->reads;
}
int Movie::readCount() const {
  std::lock_guard guard(uiLock);
  return state_->readCount;
}
std::vector<VariableWrite> Movie::writes() const {
  std::lock_guard guard(uiLock);
  return state_->writes;
}
int Movie::releases() const {
  std::lock_guard guard(uiLock);
  return state_->releases;
}
int Movie::outstandingReferences() const {
  std::lock_guard guard(uiLock);
  return state_->outstanding;
}
void Movie::clearLog() {
  std::lock_guard guard(uiLock);
  // The outstanding count stays, because those references are still to be released; set to 0, it
  // would turn negative at the next release.
  state_->reads.clear();
  state_->readCount = 0;
  state_->writes.clear();
  state_->releases = 0;
}
void* Movie::object() const { return &state_->raw; }

// --- Menu ---

const std::string& Menu::name() const { return state_->name; }
// The open state belongs to the name, not to this object: menus with the same name open and close
// together, in whatever case the name is written.
void Menu::setOpen(bool open) { ui->facade.setOpen(state_->name, open); }
bool Menu::isOpen() const { return ui->facade.isOpen(state_->name); }
Movie& Menu::movie() { return state_->movie.facade; }
void Menu::setMovieHolderMissing(bool missing) {
  std::lock_guard guard(uiLock);
  // Cuts just the link the plugin follows. The movie and its variables remain, still reachable
  // through movie(), and come back unchanged with false.
  state_->raw.movieHolder = missing ? nullptr : &state_->holder;
}
void Menu::setMovieMissing(bool missing) {
  std::lock_guard guard(uiLock);
  state_->holder.movie = missing ? nullptr : &state_->movie.raw;
}
int Menu::nameQueries() const {
  std::lock_guard guard(uiLock);
  return state_->nameQueries;
}
void* Menu::object() const { return &state_->raw; }

// --- Ui ---

Menu& Ui::addMenu(const std::string& name) {
  std::lock_guard guard(uiLock);
  return AddMenuLocked(name, true);
}
Menu& Ui::addUnnamedMenu() {
  std::lock_guard guard(uiLock);
  return AddMenuLocked("", false);
}
void Ui::addNullEntry() {
  std::lock_guard guard(uiLock);
  if (ui->entries == MenuListCapacity) Fail("the menu list is full");
  ui->menuArray[ui->entries] = nullptr;
  ui->raw.menuCount = ++ui->entries;
}
void Ui::setListedCount(std::uint32_t count) {
  std::lock_guard guard(uiLock);
  // Changes the count the plugin reads, not the entries: with 3 menus listed as 1, the next
  // addMenu sets the count to 4. Slots past the real entries are null, so a larger count shows the
  // plugin null entries.
  if (count > MenuListCapacity) Fail("a listed count beyond the list's capacity");
  ui->raw.menuCount = count;
}
Menu* Ui::findMenu(const std::string& name) {
  std::lock_guard guard(uiLock);
  // Compares names exactly, unlike the open state, and returns the earliest of several menus with
  // the same name.
  for (auto& menu : ui->menus)
    if (menu->hasName && menu->name == name) return &menu->facade;
  return nullptr;
}

void Ui::setOpen(const std::string& menuName, bool open) {
  std::lock_guard guard(uiLock);
  // Both branches tell whether the set changed: insert reports a new name, erase the number
  // removed. Opening a menu that is already open therefore adds no history entry.
  const bool changed =
      open ? ui->openNames.insert(Lowered(menuName)).second : ui->openNames.erase(Lowered(menuName)) != 0;
  if (changed && HistoryKept()) {
    HistoryEntry entry;
    entry.kind = HistoryKind::MenuState;
    entry.menu = menuName;
    entry.value = open ? 1.0 : 0.0;
    NoteHistory(std::move(entry));
  }
}
bool Ui::isOpen(const std::string& menuName) const {
  std::lock_guard guard(uiLock);
  return ui->openNames.count(Lowered(menuName)) != 0;
}
void Ui::onOpenQuery(const std::string& menuName, std::function<void()> action) {
  std::lock_guard guard(uiLock);
  ui->actionMenu = Lowered(menuName);
  ui->openQueryAction = std::move(action);
}

std::vector<std::string> Ui::openQueries() const {
  std::lock_guard guard(uiLock);
  return ui->openQueries;
}
int Ui::openQueryCount() const {
  std::lock_guard guard(uiLock);
  return ui->openQueryCount;
}
void Ui::setDetailedLog(bool keep) {
  std::lock_guard guard(uiLock);
  // Turns off the lists of read paths and open queries. Their counters go on, and so does each
  // movie's list of writes.
  ui->detailedLog = keep;
}
void Ui::clearLog() {
  std::lock_guard guard(uiLock);
  // Clears the logs and counters of the UI and of every menu. Live handouts, the release totals
  // and lastAnswers stay, so an unchanged answer is not noted in the history again.
  ui->openQueries.clear();
  ui->openQueryCount = 0;
  ui->hudBlockingQueries = 0;
  for (auto& menu : ui->menus) {
    menu->nameQueries = 0;
    menu->movie.reads.clear();
    menu->movie.readCount = 0;
    menu->movie.writes.clear();
    menu->movie.releases = 0;
  }
}

void Ui::setPresent(bool present) {
  std::lock_guard guard(uiLock);
  // Changes the singleton alone. A pointer the plugin read earlier stays valid and is still
  // accepted by FakeUiIsMenuOpen.
  HostData<void*>(Orlendi::HostOffset::UiSingleton) = present ? &ui->raw : nullptr;
}
void* Ui::object() const { return &ui->raw; }

void Ui::setHudBlocked(bool blocked) {
  std::lock_guard guard(uiLock);
  ui->hudBlocked = blocked;
  NoteHudFlag(HudFlagKind::Blocked, blocked);
}
int Ui::hudBlockingQueries() const {
  std::lock_guard guard(uiLock);
  return ui->hudBlockingQueries;
}
void Ui::setHudSuspended(bool suspended) {
  std::lock_guard guard(uiLock);
  HostData<volatile std::uint8_t>(Orlendi::HostOffset::HudSuspendFlag) = suspended ? 1 : 0;
  NoteHudFlag(HudFlagKind::Suspended, suspended);
}
void Ui::setHudReady(bool ready) {
  std::lock_guard guard(uiLock);
  HostData<volatile std::uint8_t>(Orlendi::HostOffset::HudReadyFlag) = ready ? 1 : 0;
  NoteHudFlag(HudFlagKind::Ready, ready);
}

// --- installation and totals ---

Ui& InstallUi() {
  std::lock_guard guard(uiLock);
  // A repeated call keeps the existing menus, flags and logs.
  if (ui != nullptr) return ui->facade;
  InstallHostImage();
  InstallFixedStrings();

  // The tables are finished before any menu can point at them, with the real fakes placed over the
  // traps.
  FillTraps<0>(menuTable, std::make_index_sequence<MenuTableSlots>());
  menuTable[MenuGetNameSlot] = reinterpret_cast<const void*>(&FakeMenuGetName);
  FillTraps<1>(movieTable, std::make_index_sequence<MovieTableSlots>());
  movieTable[MovieSetVariableSlot] = reinterpret_cast<const void*>(&FakeSetVariable);
  movieTable[MovieGetVariableSlot] = reinterpret_cast<const void*>(&FakeGetVariable);

  ui = new UiState();
  std::memset(ui->raw.unused, Filler, sizeof(ui->raw.unused));
  ui->raw.menus = ui->menuArray;

  SetHostFunction(Orlendi::HostOffset::UiIsMenuOpen, &FakeUiIsMenuOpen);
  SetHostFunction(Orlendi::HostOffset::ReleaseManagedValue, &FakeReleaseManagedValue);
  SetHostFunction(Orlendi::HostOffset::HudBlockingQuery, &FakeHudBlockingQuery);
  // Published after the functions and the raw block are in place, so whoever finds the object here
  // can already use it.
  HostData<void*>(Orlendi::HostOffset::UiSingleton) = &ui->raw;
  // The two flags are single bytes among the game's other data: the bytes
  // around them hold junk, so a read wider than the byte shows.
  for (const std::uintptr_t flag : {Orlendi::HostOffset::HudReadyFlag, Orlendi::HostOffset::HudSuspendFlag}) {
    // Covers 15 bytes, from 7 before the flag to 7 after it, the flag included. The real values
    // must follow the loop, since each pass overwrites its flag with filler.
    std::memset(&HostData<std::uint8_t>(flag - FlagNeighbourhood), Filler, 2 * FlagNeighbourhood + 1);
  }
  HostData<std::uint8_t>(Orlendi::HostOffset::HudReadyFlag) = 1;
  HostData<std::uint8_t>(Orlendi::HostOffset::HudSuspendFlag) = 0;
  return ui->facade;
}

// Counts for the whole run: clearing the logs does not reset it, whereas Movie::releases starts
// again at 0.
int ManagedReleases() {
  std::lock_guard guard(uiLock);
  return ui != nullptr ? ui->releases : 0;
}
int BadManagedReleases() {
  std::lock_guard guard(uiLock);
  return ui != nullptr ? ui->badReleases : 0;
}
int OutstandingManagedReferences() {
  std::lock_guard guard(uiLock);
  return ui != nullptr ? static_cast<int>(ui->handouts.size()) : 0;
}

// Starts with the HUD open and the SitWait menu listed but closed, every alpha at 1.0. The facade
// calls take uiLock themselves, so the caller must not hold it. A second call adds two more menus,
// and findMenu goes on returning the first pair.
StandardHud AddStandardHud(Ui& ui) {
  Menu& hud = ui.addMenu("HUDMenu");
  for (const char* path : HudMenuAlphaPaths) hud.movie().setNumber(path, 1.0);
  hud.setOpen(true);
  Menu& sitWait = ui.addMenu("SitWaitMenu");
  for (const char* path : SitWaitAlphaPaths) sitWait.movie().setNumber(path, 1.0);
  return StandardHud{hud, sitWait};
}

}  // namespace Standin
