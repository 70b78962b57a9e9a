/*
 * Plays the game's side of the player: fakes set at host offsets log each call, answer from values
 * a test has set, and then run the test's action for that query, if there is one. InstallPlayer
 * makes the player's object and sets the fakes, so it comes before the setters that write into
 * that object. The recursive lock guards the answers, the log and the actions, but Player() hands
 * out its state without it. Results narrower than a register come back with junk above them, so a
 * caller that reads too wide gets a wrong answer.
 */
#include "player.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "forms.h"
#include "game_answers.h"
#include "game_lock.h"
#include "host/addresses.h"
#include "host/game_layout.h"
#include "host/game_values.h"
#include "image.h"

namespace Standin {
namespace {

// Junk above each result's width, as MSVC code leaves in RAX.
constexpr std::uint64_t BoolJunk = 0x5A5A'5A5A'5A5A'5A00ull;
// The low half is left zero so that a 32-bit answer can be or-ed in.
constexpr std::uint64_t Word32Junk = 0xA5A5'A5A5'0000'0000ull;
// What BuildConditionParams writes after the player pointer, so a list check
// can tell a built block from a zeroed one.
constexpr std::uint64_t ParamsMarker = 0x5041'5241'4D53'0001ull;
// Bytes of the caller's block that the fake checks for zero and then overwrites.
constexpr std::size_t ParamsSize = 120;

std::recursive_mutex lock;  // recursive: an action may drive the player again
// Owns the memory handed out as game objects. Entries are never removed, and growth moves only the
// owning pointers, so the raw addresses given out stay valid.
std::vector<std::unique_ptr<unsigned char[]>> objects;
void* player = nullptr;
void* hostileQuery = nullptr;
PlayerState state;
// The answers of the values with a call of their own, by GameValue.
std::array<float, Orlendi::GameValueCount> answers = [] {
  // The array starts at zero and each table row then puts its own start at its index.
  std::array<float, Orlendi::GameValueCount> start{};
  for (const Orlendi::GameValueInfo& value : Orlendi::GameValues)
    start[Orlendi::IndexOf(value.value)] = value.start;
  return start;
}();
std::map<const void*, float> actorValues;
// Keyed by form and number together, so one form can answer differently for each number.
std::map<std::pair<const void*, std::int32_t>, bool> formNumberChecks;
std::map<std::string, std::function<void()>> actions;
std::vector<PlayerQueryCall> calls;
// Kept apart from `calls`, so that counting works while the log is off.
std::map<std::string, int> counts;
bool keepLog = true;
bool installed = false;

void Record(PlayerQueryCall call) {
  std::lock_guard guard(lock);
  // Counted before the log switch is looked at: with keepLog false, three calls still raise the
  // count by three while `calls` stays as it was.
  ++counts[call.query];
  if (keepLog) calls.push_back(std::move(call));
}

// Runs on the thread that made the query. The action is copied and called after this guard ends,
// so it may replace or remove itself through OnPlayerQuery without destroying the function being
// run.
void RunAction(const char* query) {
  std::function<void()> action;
  {
    std::lock_guard guard(lock);
    auto found = actions.find(query);
    if (found != actions.end()) action = found->second;
  }
  if (action) action();
}

// Only the low byte carries the answer. False returns 0x5A5A5A5A5A5A5A00, which is not zero as a
// whole, so a caller that tests more than that byte takes false for true.
std::uint64_t AnswerBool(bool value) { return BoolJunk | (value ? 1u : 0u); }

// The values of host/game_values.h this game answers with a call: each row's
// fake is its own function, at the row's offset, answering the row's value.
float AnswerOf(std::size_t value) {
  std::lock_guard guard(lock);
  return answers[value];
}

// A flag asked of one object: the player, the current player or the player's
// active-effect part (GameRead::PlayerFlag, CurrentPlayerFlag, ActiveEffectFlag).
template <std::size_t Value>
std::uint64_t FakeObjectFlag(void* who) {
  constexpr const char* name = Orlendi::GameValues[Value].function;
  PlayerQueryCall call{name};
  call.args[0] = reinterpret_cast<std::uintptr_t>(who);
  Record(std::move(call));
  // Any non-zero value counts as true. The answer is fixed before the action runs, so a value the
  // action sets shows from the next query on.
  const bool answer = AnswerOf(Value) != 0.0f;
  NoteGameAnswer({name, reinterpret_cast<std::uintptr_t>(who), 0, {}, answer ? 1.0 : 0.0});
  RunAction(name);
  return AnswerBool(answer);
}

// A flag asked of an object with a second argument (GameRead::HostileFlag).
template <std::size_t Value>
std::uint64_t FakeObjectFlagWithSecond(void* object, std::uint64_t second) {
  constexpr const char* name = Orlendi::GameValues[Value].function;
  PlayerQueryCall call{name};
  call.args[0] = reinterpret_cast<std::uintptr_t>(object);
  call.args[1] = second;
  Record(std::move(call));
  const bool answer = AnswerOf(Value) != 0.0f;
  NoteGameAnswer({name, reinterpret_cast<std::uintptr_t>(object), 0, {}, answer ? 1.0 : 0.0});
  RunAction(name);
  return AnswerBool(answer);
}

// A number of the player, written over the caller's float (GameRead::PlayerNumber).
template <std::size_t Value>
std::uint64_t FakePlayerNumber(void** playerVariable, std::uint64_t second, std::uint64_t third,
                               float* value) {
  constexpr const char* name = Orlendi::GameValues[Value].function;
  PlayerQueryCall call{name};
  // The caller passes the address of a variable that holds the player, so the log keeps the object
  // it points to, not the variable's address.
  call.args[0] = reinterpret_cast<std::uintptr_t>(*playerVariable);
  call.args[1] = second;
  call.args[2] = third;
  call.args[3] = reinterpret_cast<std::uintptr_t>(value);
  // Must be read before the answer is written over it, as it is the only trace of what the caller
  // had put there.
  call.presetValue = *value;
  Record(std::move(call));
  *value = AnswerOf(Value);
  NoteGameAnswer({name, reinterpret_cast<std::uintptr_t>(*playerVariable), 0, {}, *value});
  RunAction(name);
  // The number went out through `value`; the returned register holds nothing but junk, with a zero
  // low half.
  return Word32Junk;
}

// The value of a form for the player (GameRead::FormNumber): every form's own,
// 0.0 for a form never set. The game's actor code holds the game's lock for it.
template <std::size_t Value>
std::uint64_t FakeFormNumber(void** playerVariable, void* form, std::uint64_t third, float* value) {
  constexpr const char* name = Orlendi::GameValues[Value].function;
  // Lives until the function returns, so the lookup and the test's action both run inside this
  // scope.
  const GameLockScope gameLock;
  PlayerQueryCall call{name};
  call.args[0] = reinterpret_cast<std::uintptr_t>(*playerVariable);
  call.args[1] = reinterpret_cast<std::uintptr_t>(form);
  call.args[2] = third;
  call.args[3] = reinterpret_cast<std::uintptr_t>(value);
  call.presetValue = *value;
  Record(std::move(call));
  {
    std::lock_guard guard(lock);
    // find, unlike operator[], adds no entry for a form that was never set.
    auto found = actorValues.find(form);
    *value = found == actorValues.end() ? 0.0f : found->second;
  }
  NoteGameAnswer({name, reinterpret_cast<std::uintptr_t>(form), 0, {}, *value});
  RunAction(name);
  // Reports success even for a form that was never set, so the caller cannot tell that case from a
  // form set to 0.0.
  return BoolJunk | 1u;
}

// Chooses the fake at compile time by how the row is read. The row number is a template argument
// because the host calls a plain function with no room for extra data. A row of another kind, such
// as ByHand, gets no fake here.
template <std::size_t Value>
void InstallValueFake() {
  constexpr Orlendi::GameValueInfo info = Orlendi::GameValues[Value];
  using Orlendi::GameRead;
  if constexpr (info.read == GameRead::PlayerFlag || info.read == GameRead::CurrentPlayerFlag ||
                info.read == GameRead::ActiveEffectFlag) {
    SetHostFunction(info.offset, &FakeObjectFlag<Value>);
  } else if constexpr (info.read == GameRead::HostileFlag) {
    SetHostFunction(info.offset, &FakeObjectFlagWithSecond<Value>);
  } else if constexpr (info.read == GameRead::PlayerNumber) {
    SetHostFunction(info.offset, &FakePlayerNumber<Value>);
  } else if constexpr (info.read == GameRead::FormNumber) {
    SetHostFunction(info.offset, &FakeFormNumber<Value>);
  }
}

// Expands to one call for each index, in order: indices 0, 1 and 2 give InstallValueFake<0>, <1>
// and <2>.
template <std::size_t... Values>
void InstallValueFakes(std::index_sequence<Values...>) {
  (InstallValueFake<Values>(), ...);
}

// Answers a 32-bit number, not a flag, so the low half of the register counts in full: a state of
// 3 returns 0xA5A5A5A500000003. The object asked about is the third argument here.
std::uint64_t FakeWeaponDrawnExclusionQuery(std::uint64_t first, std::uint64_t second, void* who) {
  PlayerQueryCall call{"WeaponDrawnExclusionQuery"};
  call.args[0] = first;
  call.args[1] = second;
  call.args[2] = reinterpret_cast<std::uintptr_t>(who);
  Record(std::move(call));
  std::uint32_t answer;
  {
    std::lock_guard guard(lock);
    answer = state.weaponDrawnExclusion;
  }
  NoteGameAnswer({"WeaponDrawnExclusionQuery",
                  reinterpret_cast<std::uintptr_t>(who),
                  0,
                  {},
                  static_cast<double>(answer)});
  RunAction("WeaponDrawnExclusionQuery");
  return Word32Junk | answer;
}

std::uint64_t FakeFormNumberCheck(void* form, std::uint64_t number) {
  PlayerQueryCall call{"FormNumberCheck"};
  call.args[0] = reinterpret_cast<std::uintptr_t>(form);
  call.args[1] = static_cast<std::uint32_t>(number);  // a 32-bit parameter: the callee reads EDX
  Record(std::move(call));
  bool answer = false;
  {
    std::lock_guard guard(lock);
    // The key uses the low 32 bits as a signed number, to match SetFormNumberCheck: 0xFFFFFFFF
    // finds the entry for -1. A pair that was never set answers false.
    auto found = formNumberChecks.find({form, static_cast<std::int32_t>(number)});
    if (found != formNumberChecks.end()) answer = found->second;
  }
  NoteGameAnswer({"FormNumberCheck",
                  reinterpret_cast<std::uintptr_t>(form),
                  static_cast<std::int32_t>(number),
                  {},
                  answer ? 1.0 : 0.0});
  RunAction("FormNumberCheck");
  return AnswerBool(answer);
}

std::uint64_t FakeBuildConditionParams(unsigned char* block, void* who, std::uint64_t third,
                                       std::uint64_t fourth) {
  PlayerQueryCall call{"BuildConditionParams"};
  call.args[0] = reinterpret_cast<std::uintptr_t>(block);
  call.args[1] = reinterpret_cast<std::uintptr_t>(who);
  call.args[2] = third;
  call.args[3] = fourth;
  call.paramsBlockZeroed = true;
  // Has to look before the memset below overwrites the block. A single non-zero byte makes the
  // result false, and the && keeps it false for the remaining bytes.
  for (std::size_t i = 0; i < ParamsSize; ++i)
    call.paramsBlockZeroed = call.paramsBlockZeroed && block[i] == 0;
  Record(std::move(call));
  // Fill the whole block, so a block shorter than 120 bytes would corrupt the caller's frame visibly.
  std::memset(block, 0x11, ParamsSize);
  // Written after the fill, which would otherwise wipe them: the player pointer takes bytes 0 to
  // 7, the marker bytes 8 to 15, and the rest stays 0x11.
  std::memcpy(block, &who, sizeof(who));
  std::memcpy(block + 8, &ParamsMarker, sizeof(ParamsMarker));
  RunAction("BuildConditionParams");
  // A pointer fills the whole register, so there is no junk to add.
  return reinterpret_cast<std::uintptr_t>(block);
}

std::uint64_t FakeEvaluateConditionList(unsigned char* list, const unsigned char* block) {
  PlayerQueryCall call{"EvaluateConditionList"};
  call.args[0] = reinterpret_cast<std::uintptr_t>(list);
  call.args[1] = reinterpret_cast<std::uintptr_t>(block);
  std::uint64_t marker = 0;
  std::memcpy(&marker, block + 8, sizeof(marker));
  // This is only noted for the test. The answer below comes from the list's condition form and
  // does not depend on the block.
  call.paramsBlockBuilt = marker == ParamsMarker;
  Record(std::move(call));
  const bool answer = ConditionResult(ConditionFormOfList(list));
  NoteGameAnswer(
      {"EvaluateConditionList", reinterpret_cast<std::uintptr_t>(list), 0, {}, answer ? 1.0 : 0.0});
  RunAction("EvaluateConditionList");
  return AnswerBool(answer);
}

// The caller must hold `lock`, because this changes `objects`. The memory starts as zeros and
// stays owned by that vector.
void* NewObjectLocked(std::size_t size) {
  objects.push_back(std::make_unique<unsigned char[]>(size));
  std::memset(objects.back().get(), 0, size);
  return objects.back().get();
}

}  // namespace

// Works once: a later call returns at the check, so it neither makes new objects nor restores
// singletons that a test has changed. The guard covers only the making of the objects; the fakes
// and singletons are set after it is released.
void InstallPlayer() {
  {
    std::lock_guard guard(lock);
    if (installed) return;
    installed = true;
    player = NewObjectLocked(0x200);
    hostileQuery = NewObjectLocked(0x40);
    // Any non-zero pointer-sized value means "in the world".
    const std::uintptr_t world = reinterpret_cast<std::uintptr_t>(hostileQuery);
    // The player therefore starts in the world, until SetPlayerInWorld(false) writes zero here.
    std::memcpy(static_cast<unsigned char*>(player) + Orlendi::PlayerField::WorldField, &world,
                sizeof(world));
  }
  InstallValueFakes(std::make_index_sequence<Orlendi::GameValueCount>());
  SetHostFunction(Orlendi::HostOffset::WeaponDrawnExclusionQuery, &FakeWeaponDrawnExclusionQuery);
  SetHostFunction(Orlendi::HostOffset::FormNumberCheck, &FakeFormNumberCheck);
  SetHostFunction(Orlendi::HostOffset::BuildConditionParams, &FakeBuildConditionParams);
  SetHostFunction(Orlendi::HostOffset::EvaluateConditionList, &FakeEvaluateConditionList);
  SetPlayerSingleton(player);
  SetHostileQuerySingleton(hostileQuery);
}

void* PlayerObject() {
  std::lock_guard guard(lock);
  return player;
}

// Changes only the slot in the host's data. PlayerObject and the setters that write into the
// player keep using the object made by InstallPlayer.
void SetPlayerSingleton(void* object) { HostData<void*>(Orlendi::HostOffset::PlayerSingleton) = object; }

void* HostileQueryObject() {
  std::lock_guard guard(lock);
  return hostileQuery;
}

void SetHostileQuerySingleton(void* object) {
  HostData<void*>(Orlendi::HostOffset::HostileQuerySingleton) = object;
}

// Writes into the player's object, so InstallPlayer must have run. The address of the hostile
// query object serves merely as a handy non-zero value.
void SetPlayerInWorld(bool inWorld) {
  std::lock_guard guard(lock);
  const std::uintptr_t world = inWorld ? reinterpret_cast<std::uintptr_t>(hostileQuery) : 0;
  std::memcpy(static_cast<unsigned char*>(player) + Orlendi::PlayerField::WorldField, &world, sizeof(world));
}

// Replaces the whole 32-bit field, so bits missing from `bits` are cleared.
void SetWeaponStateBits(std::uint32_t bits) {
  std::lock_guard guard(lock);
  std::memcpy(static_cast<unsigned char*>(player) + Orlendi::PlayerField::WeaponStateBits, &bits,
              sizeof(bits));
}

// Tests set the answers from their own thread while the plugin is not asking.
PlayerState& Player() { return state; }

void SetGameValue(Orlendi::GameValue value, float to) {
  using Orlendi::GameValue;
  const Orlendi::GameValueInfo& info = Orlendi::InfoOf(value);
  // A value is stored where its reader will look: by form address for form numbers, in the game's
  // own data for values read by hand, and in `answers` for those with a fake that returns them.
  switch (info.read) {
    case Orlendi::GameRead::FormNumber:
      SetActorValue(GameForm(info.formId), to);
      return;
    case Orlendi::GameRead::ByHand:
      // What the game holds where the plugin reads it.
      if (value == GameValue::WeaponDrawn) SetWeaponStateBits(to != 0.0f ? 1u : 0u);
      if (value == GameValue::InWorld) SetPlayerInWorld(to != 0.0f);
      if (value == GameValue::ActivateMode) SetActivateMode(to != 0.0f);
      // The vehicle's boost: the vehicle the game passes at its boost calls holds it
      // (StandinGame::setVehicleBoost).
      return;
    default: {
      std::lock_guard guard(lock);
      answers[Orlendi::IndexOf(value)] = to;
      return;
    }
  }
}

// Goes through SetGameValue, so values held in the player's object are reset too, which needs
// InstallPlayer first. Form number checks, the Player() state and forms outside the table keep
// what they have.
void SetGameValuesToTheirStart() {
  for (const Orlendi::GameValueInfo& value : Orlendi::GameValues) SetGameValue(value.value, value.start);
}

void SetActorValue(const void* form, float value) {
  std::lock_guard guard(lock);
  actorValues[form] = value;
}

void SetFormNumberCheck(const void* form, std::int32_t number, bool answer) {
  std::lock_guard guard(lock);
  formNumberChecks[{form, number}] = answer;
}

void* NewGameObject(std::size_t size) {
  std::lock_guard guard(lock);
  return NewObjectLocked(size);
}

// Each query name has at most one action: a new one replaces the old, and an empty function
// removes it.
void OnPlayerQuery(const std::string& query, std::function<void()> action) {
  std::lock_guard guard(lock);
  if (action) {
    actions[query] = std::move(action);
  } else {
    actions.erase(query);
  }
}

std::vector<PlayerQueryCall> PlayerQueryCalls() {
  std::lock_guard guard(lock);
  return calls;
}

// Names come in call order with repeats, and only for calls made while the log was kept.
std::vector<std::string> PlayerQueryNames() {
  std::lock_guard guard(lock);
  std::vector<std::string> names;
  for (const auto& call : calls) names.push_back(call.query);
  return names;
}

// Counts calls since the last clear, including those the log did not keep.
int PlayerQueryCount(const std::string& query) {
  std::lock_guard guard(lock);
  auto found = counts.find(query);
  return found == counts.end() ? 0 : found->second;
}

// Resets the counts along with the log; answers and actions stay set.
void ClearPlayerQueryLog() {
  std::lock_guard guard(lock);
  calls.clear();
  counts.clear();
}

// Switching the log off stops new entries but leaves those already there.
void SetPlayerQueryLogKept(bool keep) {
  std::lock_guard guard(lock);
  keepLog = keep;
}

}  // namespace Standin
