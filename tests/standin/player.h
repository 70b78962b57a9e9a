// The stand-in game's player and the queries the visibility rules ask about it:
// the player object behind PlayerSingleton, the hostile-query object, the
// player's state queries, actor values, form-number checks and condition lists.
// Every fake records its arguments (as the game received them) and, like MSVC
// code, answers with junk above the width of its result.
//
// The objects the plugin sees are raw zeroed blocks with the game's field
// offsets; they live until the process ends. One lock guards every record, so
// tests may drive the player from several threads while the plugin calls in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/game_values.h"

namespace Standin {

// One call of a player query, as the game saw it. For the queries that take
// the address of a player variable, args[0] is the pointer that variable held
// and `presetValue` the float the result variable held on entry.
struct PlayerQueryCall {
  std::string query;  // the host function's name, e.g. "GunStateQuery"
  std::uint64_t args[4] = {};
  float presetValue = 0.0f;
  bool paramsBlockZeroed = false;  // BuildConditionParams: all 120 bytes were 0
  bool paramsBlockBuilt = false;   // EvaluateConditionList: the block was filled by BuildConditionParams
};

// What the player's queries answer beside the values of host/game_values.h.
struct PlayerState {
  std::uint32_t weaponDrawnExclusion = 0;  // WeaponDrawnExclusionQuery's 32-bit answer
};

// Writes every player query at its host offset (each value of
// host/game_values.h with a call of its own gets a fake of its own, from its
// row), makes the player object (in
// the world, no weapon drawn) and the hostile-query object and points
// PlayerSingleton and HostileQuerySingleton at them. Idempotent.
void InstallPlayer();

void* PlayerObject();
// PlayerSingleton reads `player` (nullptr for none).
void SetPlayerSingleton(void* player);
void* HostileQueryObject();
void SetHostileQuerySingleton(void* object);

// The player's fields.
void SetPlayerInWorld(bool inWorld);          // the world field at +0xB0
void SetWeaponStateBits(std::uint32_t bits);  // the 32-bit word at +0xFC

// Answers of the state queries (read at every call).
PlayerState& Player();
// A value of host/game_values.h, as this game gives it from now on: its
// function's answer, the value of its form, or the field the plugin reads
// (the weapon's state bits, the world field, activate mode). A flag is 0 or 1.
// The vehicle's boost is the vehicle's the game passes (StandinGame::setVehicleBoost).
void SetGameValue(Orlendi::GameValue value, float to);
inline void SetGameFlag(Orlendi::GameValue value, bool on) { SetGameValue(value, on ? 1.0f : 0.0f); }
// Every value as at the start of a play (GameValueInfo::start).
void SetGameValuesToTheirStart();

// ActorValuePercentQuery and ActorValueQuery answer this value for `form`
// (0.0 for a form never set).
void SetActorValue(const void* form, float value);
// FormNumberCheck(form, number) answers this (false when never set).
void SetFormNumberCheck(const void* form, std::int32_t number, bool answer);

// A zeroed game object of `size` bytes, alive until the process ends (e.g. a
// second player).
void* NewGameObject(std::size_t size = 0x200);

// Runs inside the named fake just before it returns. nullptr removes it.
void OnPlayerQuery(const std::string& query, std::function<void()> action);

// --- records ---
std::vector<PlayerQueryCall> PlayerQueryCalls();  // every call, in order
std::vector<std::string> PlayerQueryNames();      // the names of every call, in order
int PlayerQueryCount(const std::string& query);
void ClearPlayerQueryLog();
// Off: calls are still counted but not kept (for long-running tests).
void SetPlayerQueryLogKept(bool keep);

}  // namespace Standin
