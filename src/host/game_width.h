// The game and its loader are 64-bit programs: the records of host/ are laid
// out for 8-byte pointers, and their offsets are checked where pointers have
// that width. The workbench builds the plugin for a 32-bit machine (wasm32)
// with a stand-in game that shares these declarations: there both sides lay
// every record out alike, at offsets of their own.
#pragma once

namespace Orlendi {

inline constexpr bool GamePointerWidth = sizeof(void*) == 8;

}  // namespace Orlendi
