// Every game function the plugin calls, typed once. The game is built with
// MSVC: a bool result is defined only in AL and a 32-bit result only in EAX;
// the rest of RAX is whatever the function left there. So each raw type
// returns the whole register, and each wrapper reads the result at its real
// width, here and nowhere else.
#pragma once

#include <cstdint>

#include "host/addresses.h"
#include "host/game_layout.h"
#include "host/game_values.h"
#include "host/host_module.h"
#include "host/movie_value.h"

namespace Orlendi::Game {

inline bool LowByte(std::uint64_t result) { return static_cast<std::uint8_t>(result) != 0; }
inline std::uint32_t LowHalf(std::uint64_t result) { return static_cast<std::uint32_t>(result); }

// Forms.

inline void* LookupFormById(std::uint32_t formId) { return hostLookupFormById(formId); }

// A form of a loaded data file: three unused zeros, the form's id local to the
// file, and the file's name as a fixed string. The fifth argument goes on the
// stack (MS x64, which mingw keeps for plain function pointers).
inline void* GetFormFromFile(std::uint32_t localFormId, FixedStringHandle* fileName) {
  using Fn = void* (*)(std::uint64_t, std::uint64_t, std::uint64_t, std::uint32_t, FixedStringHandle*);
  return HostFunction<Fn>(HostOffset::GetFormFromFile)(0, 0, 0, localFormId, fileName);
}

// Whether a number-carrying form holds `number` (the override and readiness checks).
inline bool FormNumberCheck(void* form, std::int32_t number) {
  using Fn = std::uint64_t (*)(void*, std::int32_t);
  return LowByte(HostFunction<Fn>(HostOffset::FormNumberCheck)(form, number));
}

// Fixed strings (see host/fixed_string.h for the owning wrapper).

inline void FixedStringCreate(FixedStringHandle* handle, const char* text) {
  hostFixedStringCreate(handle, text, 0);
}
inline void FixedStringRelease(FixedStringHandle* handle) { hostFixedStringRelease(handle); }

// Event sources and sinks.

inline void* GetEventSource(std::uintptr_t sourceFunctionOffset) {
  using Fn = void* (*)();
  return HostFunction<Fn>(sourceFunctionOffset)();
}
inline void AddEventSink(void* source, void* sink) {
  using Fn = void (*)(void*, void*);
  HostFunction<Fn>(HostOffset::AddEventSink)(source, sink);
}

// The UI: menus, movies and their values.

inline bool UiIsMenuOpen(void* ui, const FixedStringHandle* name) {
  using Fn = std::uint64_t (*)(void*, const FixedStringHandle*);
  return LowByte(HostFunction<Fn>(HostOffset::UiIsMenuOpen)(ui, name));
}

// True while the game keeps the HUD from being written.
inline bool HudBlockingQuery() {
  using Fn = std::uint64_t (*)();
  return LowByte(HostFunction<Fn>(HostOffset::HudBlockingQuery)());
}

inline const char* MenuGetName(void* menu) {
  using Fn = const char* (*)(void*);
  return VirtualSlot<Fn>(menu, MenuSlot::GetName)(menu);
}

inline bool MovieGetVariable(void* movie, MovieValue* value, const char* path) {
  using Fn = std::uint64_t (*)(void*, MovieValue*, const char*);
  return LowByte(VirtualSlot<Fn>(movie, MovieSlot::GetVariable)(movie, value, path));
}

inline bool MovieSetVariable(void* movie, const char* path, const MovieValue* value, std::uint32_t setMode) {
  using Fn = std::uint64_t (*)(void*, const char*, const MovieValue*, std::uint32_t);
  return LowByte(VirtualSlot<Fn>(movie, MovieSlot::SetVariable)(movie, path, value, setMode));
}

// Gives back the reference a managed movie value holds.
inline void ReleaseManagedValue(void* objectInterface, MovieValue* value, std::uint64_t payload) {
  using Fn = void (*)(void*, MovieValue*, std::uint64_t);
  // Computed the first time a managed value comes back; the guard makes the
  // first use from two game threads at once safe.
  static const Fn release = HostFunction<Fn>(HostOffset::ReleaseManagedValue);
  release(objectInterface, value, payload);
}

// The UI sound: a 32-bit variable preset to 0, the sound's name, a variable
// holding a pointer to an empty text, the volume. The result is not looked at.
inline void PlayUiSound(std::uint32_t* zero, FixedStringHandle* soundName, const char* const* emptyText,
                        double volume) {
  using Fn = void (*)(std::uint32_t*, FixedStringHandle*, const char* const*, double);
  HostFunction<Fn>(HostOffset::PlayUiSound)(zero, soundName, emptyText, volume);
}

// The values the rules read (host/game_values.h), each at its own function.

namespace Detail {
inline bool ObjectBool(std::uintptr_t offset, void* object) {
  using Fn = std::uint64_t (*)(void*);
  return LowByte(HostFunction<Fn>(offset)(object));
}
// The value queries take the address of a variable holding the player, and
// write over a float preset to 0.
inline float ValueQuery(std::uintptr_t offset, void* player, void* form) {
  using Fn = std::uint64_t (*)(void**, void*, std::uintptr_t, float*);
  void* playerVariable = player;
  float value = 0.0f;
  HostFunction<Fn>(offset)(&playerVariable, form, 0, &value);
  return value;
}
}  // namespace Detail

// The value asked of `object` (the player, or what its GameRead names) and,
// for a form's value, of `form`: a flag as 1 or 0, a number as the game wrote
// it. Not for GameRead::ByHand.
inline float AskGameValue(const GameValueInfo& value, void* object, void* form = nullptr) {
  switch (value.read) {
    case GameRead::PlayerNumber:
    case GameRead::FormNumber:
      return Detail::ValueQuery(value.offset, object, form);
    case GameRead::HostileFlag: {
      using Fn = std::uint64_t (*)(void*, std::uintptr_t);
      return LowByte(HostFunction<Fn>(value.offset)(object, 0)) ? 1.0f : 0.0f;
    }
    case GameRead::PlayerFlag:
    case GameRead::CurrentPlayerFlag:
    case GameRead::ActiveEffectFlag:
      return Detail::ObjectBool(value.offset, object) ? 1.0f : 0.0f;
    case GameRead::ByHand:
      break;
  }
  return 0.0f;
}

// A 32-bit result: non-zero when something keeps a drawn weapon from counting.
inline std::uint32_t WeaponDrawnExclusionQuery(void* player) {
  using Fn = std::uint64_t (*)(std::uintptr_t, std::uintptr_t, void*);
  return LowHalf(HostFunction<Fn>(HostOffset::WeaponDrawnExclusionQuery)(0, 0, player));
}

// Condition lists: the parameter block is built once for the player, then
// each list is evaluated against it.
inline constexpr std::size_t ConditionParamsSize = 120;
inline void BuildConditionParams(void* block, void* player) {
  using Fn = std::uint64_t (*)(void*, void*, std::uintptr_t, std::uintptr_t);
  HostFunction<Fn>(HostOffset::BuildConditionParams)(block, player, 0, 0);
}
inline bool EvaluateConditionList(void* conditionList, void* block) {
  using Fn = std::uint64_t (*)(void*, void*);
  return LowByte(HostFunction<Fn>(HostOffset::EvaluateConditionList)(conditionList, block));
}

// The game function behind the menu-tracking site, called through its saved
// address. Its result is handed back to the game unchanged, so it is the whole register.
inline std::uint64_t MenuTrackingTrigger(std::uintptr_t target, void* first, std::uint64_t second,
                                         std::uint8_t third) {
  using Fn = std::uint64_t (*)(void*, std::uint64_t, std::uint8_t);
  return reinterpret_cast<Fn>(target)(first, second, third);
}

}  // namespace Orlendi::Game
