// The game's places in the workbench's build: no executable image holds the
// plugin's offsets there, so the stand-in game says where each of its
// functions, data cells and call sites is, by the offset the plugin uses.
#pragma once

#include <cstdint>

namespace Orlendi {

// From now on HostAddress(offset) is `address`. A function's address is its
// function pointer: the plugin calls it with the type host/game_functions.h
// gives it, so the stand-in's function must have exactly that type.
void SetHostPlace(std::uintptr_t offset, std::uintptr_t address);

}  // namespace Orlendi
