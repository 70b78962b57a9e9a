// Fields and virtual slots of game objects that the plugin reads, as the game
// (built with MSVC) lays them out. Only what the plugin relies on is named.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orlendi {

namespace PlayerField {
inline constexpr std::size_t WorldField = 0xB0;        // pointer-sized; zero: not in the world
inline constexpr std::size_t ActiveEffectPart = 0xD8;  // embedded part passed to HasDamagingActiveEffect
inline constexpr std::size_t WeaponStateBits = 0xFC;   // 32-bit; low 3 bits 1..3: weapon drawn
}  // namespace PlayerField

namespace UiField {
inline constexpr std::size_t MenuCount = 0x430;  // 32-bit unsigned
inline constexpr std::size_t MenuArray = 0x438;  // pointer to an array of menu pointers
}  // namespace UiField

namespace MenuField {
inline constexpr std::size_t MovieHolder = 0x88;  // pointer; null: no movie
}
namespace MenuSlot {
inline constexpr int GetName = 3;  // const char* (menu)
}

namespace MovieHolderField {
inline constexpr std::size_t Movie = 0x18;  // pointer to the Scaleform movie
}
namespace MovieSlot {
inline constexpr int SetVariable = 49;  // bool (movie, path, const MovieValue*, setMode)
inline constexpr int GetVariable = 50;  // bool (movie, MovieValue*, path)
}  // namespace MovieSlot

namespace ActivationField {
inline constexpr std::size_t Active = 0xD0;  // pointer-sized; non-zero: activate mode
}

namespace ConditionFormField {
inline constexpr std::size_t List = 0x38;  // the form's condition list
inline constexpr std::size_t Head = 0x40;  // pointer-sized; non-zero: the list has entries
}  // namespace ConditionFormField

namespace VehicleBoostArgField {
inline constexpr std::size_t BoostValue = 0x238;  // 32-bit float, a percentage
}

// Reads a field of a game object at a byte offset.
template <class T>
T ReadField(const void* object, std::size_t offset) {
  T value;
  __builtin_memcpy(&value, static_cast<const unsigned char*>(object) + offset, sizeof(T));
  return value;
}

// The raw entry of an MSVC-built vtable, as a typed function pointer.
template <class Fn>
Fn VirtualSlot(const void* object, int slot) {
  auto* table = *static_cast<void* const* const*>(object);
  return reinterpret_cast<Fn>(table[slot]);
}

}  // namespace Orlendi
