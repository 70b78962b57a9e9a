#include "player.h"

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
constexpr std::uint64_t Word32Junk = 0xA5A5'A5A5'0000'0000ull;
// What BuildConditionParams writes after the player pointer, so a list check
// can tell a built block from a zeroed one.
constexpr std::uint64_t ParamsMarker = 0x5041'5241'4D53'0001ull;
constexpr std::size_t ParamsSize = 120;

std::recursive_mutex lock;  // recursive: an action may drive the player again
std::vector<std::unique_ptr<unsigned char[]>> objects;
void* player = nullptr;
void* hostileQuery = nullptr;
PlayerState state;
std::map<const void*, float> actorValues;
std::map<std::pair<const void*, std::int32_t>, bool> formNumberChecks;
std::map<std::string, std::function<void()>> actions;
std::vector<PlayerQueryCall> calls;
std::map<std::string, int> counts;
bool keepLog = true;
bool installed = false;

void Record(PlayerQueryCall call) {
  std::lock_guard guard(lock);
  ++counts[call.query];
  if (keepLog) calls.push_back(std::move(call));
}

void RunAction(const char* query) {
  std::function<void()> action;
  {
    std::lock_guard guard(lock);
    auto found = actions.find(query);
    if (found != actions.end()) action = found->second;
  }
  if (action) action();
}

std::uint64_t AnswerBool(bool value) { return BoolJunk | (value ? 1u : 0u); }

template <class Field>
std::uint64_t PlayerBoolQuery(const char* name, void* who, Field field) {
  PlayerQueryCall call{name};
  call.args[0] = reinterpret_cast<std::uintptr_t>(who);
  Record(std::move(call));
  bool answer;
  {
    std::lock_guard guard(lock);
    answer = state.*field;
  }
  NoteGameAnswer({name, reinterpret_cast<std::uintptr_t>(who), 0, {}, answer ? 1.0 : 0.0});
  RunAction(name);
  return AnswerBool(answer);
}

std::uint64_t FakeIsSneaking(void* who) { return PlayerBoolQuery("IsSneaking", who, &PlayerState::sneaking); }
std::uint64_t FakeIsInCombat(void* who) { return PlayerBoolQuery("IsInCombat", who, &PlayerState::inCombat); }
std::uint64_t FakeIsInLandVehicle(void* who) {
  return PlayerBoolQuery("IsInLandVehicle", who, &PlayerState::inLandVehicle);
}
std::uint64_t FakeIsOverencumbered(void* who) {
  return PlayerBoolQuery("IsOverencumbered", who, &PlayerState::overencumbered);
}
std::uint64_t FakeIsJumping(void* who) { return PlayerBoolQuery("IsJumping", who, &PlayerState::jumping); }
std::uint64_t FakeHasDamagingActiveEffect(void* part) {
  return PlayerBoolQuery("HasDamagingActiveEffect", part, &PlayerState::damagingActiveEffect);
}

std::uint64_t FakeAreHostilesNearby(void* object, std::uint64_t second) {
  PlayerQueryCall call{"AreHostilesNearby"};
  call.args[0] = reinterpret_cast<std::uintptr_t>(object);
  call.args[1] = second;
  Record(std::move(call));
  bool answer;
  {
    std::lock_guard guard(lock);
    answer = state.hostilesNearby;
  }
  NoteGameAnswer({"AreHostilesNearby", reinterpret_cast<std::uintptr_t>(object), 0, {}, answer ? 1.0 : 0.0});
  RunAction("AreHostilesNearby");
  return AnswerBool(answer);
}

std::uint64_t FakeGunStateQuery(void** playerVariable, std::uint64_t second, std::uint64_t third,
                                float* gunState) {
  PlayerQueryCall call{"GunStateQuery"};
  call.args[0] = reinterpret_cast<std::uintptr_t>(*playerVariable);
  call.args[1] = second;
  call.args[2] = third;
  call.args[3] = reinterpret_cast<std::uintptr_t>(gunState);
  call.presetValue = *gunState;
  Record(std::move(call));
  {
    std::lock_guard guard(lock);
    *gunState = state.gunState;
  }
  NoteGameAnswer({"GunStateQuery", reinterpret_cast<std::uintptr_t>(*playerVariable), 0, {}, *gunState});
  RunAction("GunStateQuery");
  return Word32Junk;
}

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

std::uint64_t ValueQuery(const char* name, void** playerVariable, void* form, std::uint64_t third,
                         float* value) {
  PlayerQueryCall call{name};
  call.args[0] = reinterpret_cast<std::uintptr_t>(*playerVariable);
  call.args[1] = reinterpret_cast<std::uintptr_t>(form);
  call.args[2] = third;
  call.args[3] = reinterpret_cast<std::uintptr_t>(value);
  call.presetValue = *value;
  Record(std::move(call));
  {
    std::lock_guard guard(lock);
    auto found = actorValues.find(form);
    *value = found == actorValues.end() ? 0.0f : found->second;
  }
  NoteGameAnswer({name, reinterpret_cast<std::uintptr_t>(form), 0, {}, *value});
  RunAction(name);
  return BoolJunk | 1u;
}

std::uint64_t FakeActorValuePercentQuery(void** playerVariable, void* form, std::uint64_t third,
                                         float* value) {
  const GameLockScope gameLock;
  return ValueQuery("ActorValuePercentQuery", playerVariable, form, third, value);
}
std::uint64_t FakeActorValueQuery(void** playerVariable, void* form, std::uint64_t third, float* value) {
  return ValueQuery("ActorValueQuery", playerVariable, form, third, value);
}

std::uint64_t FakeFormNumberCheck(void* form, std::uint64_t number) {
  PlayerQueryCall call{"FormNumberCheck"};
  call.args[0] = reinterpret_cast<std::uintptr_t>(form);
  call.args[1] = static_cast<std::uint32_t>(number);  // a 32-bit parameter: the callee reads EDX
  Record(std::move(call));
  bool answer = false;
  {
    std::lock_guard guard(lock);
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
  for (std::size_t i = 0; i < ParamsSize; ++i)
    call.paramsBlockZeroed = call.paramsBlockZeroed && block[i] == 0;
  Record(std::move(call));
  // Fill the whole block, so a block shorter than 120 bytes would corrupt the caller's frame visibly.
  std::memset(block, 0x11, ParamsSize);
  std::memcpy(block, &who, sizeof(who));
  std::memcpy(block + 8, &ParamsMarker, sizeof(ParamsMarker));
  RunAction("BuildConditionParams");
  return reinterpret_cast<std::uintptr_t>(block);
}

std::uint64_t FakeEvaluateConditionList(unsigned char* list, const unsigned char* block) {
  PlayerQueryCall call{"EvaluateConditionList"};
  call.args[0] = reinterpret_cast<std::uintptr_t>(list);
  call.args[1] = reinterpret_cast<std::uintptr_t>(block);
  std::uint64_t marker = 0;
  std::memcpy(&marker, block + 8, sizeof(marker));
  call.paramsBlockBuilt = marker == ParamsMarker;
  Record(std::move(call));
  const bool answer = ConditionResult(ConditionFormOfList(list));
  NoteGameAnswer(
      {"EvaluateConditionList", reinterpret_cast<std::uintptr_t>(list), 0, {}, answer ? 1.0 : 0.0});
  RunAction("EvaluateConditionList");
  return AnswerBool(answer);
}

void* NewObjectLocked(std::size_t size) {
  objects.push_back(std::make_unique<unsigned char[]>(size));
  std::memset(objects.back().get(), 0, size);
  return objects.back().get();
}

}  // namespace

void InstallPlayer() {
  {
    std::lock_guard guard(lock);
    if (installed) return;
    installed = true;
    player = NewObjectLocked(0x200);
    hostileQuery = NewObjectLocked(0x40);
    // Any non-zero pointer-sized value means "in the world".
    const std::uintptr_t world = reinterpret_cast<std::uintptr_t>(hostileQuery);
    std::memcpy(static_cast<unsigned char*>(player) + Orlendi::PlayerField::WorldField, &world,
                sizeof(world));
  }
  using Orlendi::GameValue;
  using Orlendi::InfoOf;
  SetHostFunction(InfoOf(GameValue::GunState).offset, &FakeGunStateQuery);
  SetHostFunction(InfoOf(GameValue::Sneaking).offset, &FakeIsSneaking);
  SetHostFunction(Orlendi::HostOffset::WeaponDrawnExclusionQuery, &FakeWeaponDrawnExclusionQuery);
  SetHostFunction(InfoOf(GameValue::InCombat).offset, &FakeIsInCombat);
  SetHostFunction(InfoOf(GameValue::InLandVehicle).offset, &FakeIsInLandVehicle);
  SetHostFunction(InfoOf(GameValue::Health).offset, &FakeActorValuePercentQuery);
  SetHostFunction(InfoOf(GameValue::HudWatch).offset, &FakeActorValueQuery);
  SetHostFunction(InfoOf(GameValue::Overencumbered).offset, &FakeIsOverencumbered);
  SetHostFunction(InfoOf(GameValue::Jumping).offset, &FakeIsJumping);
  SetHostFunction(InfoOf(GameValue::HostilesNear).offset, &FakeAreHostilesNearby);
  SetHostFunction(InfoOf(GameValue::DamagingEffect).offset, &FakeHasDamagingActiveEffect);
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

void SetPlayerSingleton(void* object) { HostData<void*>(Orlendi::HostOffset::PlayerSingleton) = object; }

void* HostileQueryObject() {
  std::lock_guard guard(lock);
  return hostileQuery;
}

void SetHostileQuerySingleton(void* object) {
  HostData<void*>(Orlendi::HostOffset::HostileQuerySingleton) = object;
}

void SetPlayerInWorld(bool inWorld) {
  std::lock_guard guard(lock);
  const std::uintptr_t world = inWorld ? reinterpret_cast<std::uintptr_t>(hostileQuery) : 0;
  std::memcpy(static_cast<unsigned char*>(player) + Orlendi::PlayerField::WorldField, &world, sizeof(world));
}

void SetWeaponStateBits(std::uint32_t bits) {
  std::lock_guard guard(lock);
  std::memcpy(static_cast<unsigned char*>(player) + Orlendi::PlayerField::WeaponStateBits, &bits,
              sizeof(bits));
}

// Tests set the answers from their own thread while the plugin is not asking.
PlayerState& Player() { return state; }

void SetGunState(float value) {
  std::lock_guard guard(lock);
  state.gunState = value;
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

std::vector<std::string> PlayerQueryNames() {
  std::lock_guard guard(lock);
  std::vector<std::string> names;
  for (const auto& call : calls) names.push_back(call.query);
  return names;
}

int PlayerQueryCount(const std::string& query) {
  std::lock_guard guard(lock);
  auto found = counts.find(query);
  return found == counts.end() ? 0 : found->second;
}

void ClearPlayerQueryLog() {
  std::lock_guard guard(lock);
  calls.clear();
  counts.clear();
}

void SetPlayerQueryLogKept(bool keep) {
  std::lock_guard guard(lock);
  keepLog = keep;
}

}  // namespace Standin
