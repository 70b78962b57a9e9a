// The value record of the game's UI library, as its movies' GetVariable and
// SetVariable fill and read it. It must be the game's whole record: GetVariable
// assigns a whole record to ours, so a shorter one would have the game write
// past it on our stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/game_width.h"

namespace Orlendi {

struct MovieValue {
  void* objectInterface;  // 00: non-null for a managed value
  std::uint32_t type;     // 08
  std::uint32_t pad;      // 0C
  std::uint64_t payload;  // 10: a double for numbers
  std::uint64_t dataAux;  // 18: the UI library's own pointer-sized word; never read here
};
static_assert(!GamePointerWidth || offsetof(MovieValue, objectInterface) == 0x00);
static_assert(!GamePointerWidth || offsetof(MovieValue, type) == 0x08);
static_assert(!GamePointerWidth || offsetof(MovieValue, payload) == 0x10);
static_assert(!GamePointerWidth || offsetof(MovieValue, dataAux) == 0x18);
static_assert(!GamePointerWidth || sizeof(MovieValue) == 0x20);

namespace MovieValueType {
inline constexpr std::uint32_t Number = 5;  // (type & KindMask) == Number
inline constexpr std::uint32_t KindMask = 0x8F;
inline constexpr std::uint32_t ManagedBit = 0x40;  // holds a reference through objectInterface
}  // namespace MovieValueType

}  // namespace Orlendi
