// The stand-in game's image in the workbench's build. WebAssembly has no
// executable image to place the game's functions and data at their offsets:
// each function is its fake, each data cell and call site a block of the
// image below, and the plugin is told every place (host/wasm/host_places.h).
// A call site holds the function its call reaches; calling the site calls it
// (the build calls every function as the game's machine does, at the width
// the callee reads). The bytes around a data cell are the cell's block, so a
// neighbourhood written around a flag is there too.
#include <array>
#include <cstdlib>
#include <cstring>

#include "host/wasm/host_places.h"
#include "image.h"

namespace Standin {
namespace {

// Each data offset's block covers this much below and above it, aligned as
// the offset itself is within 16 bytes.
constexpr std::uintptr_t BlockReach = 32;
constexpr std::size_t BlockSize = 2 * BlockReach + 16;
constexpr std::size_t BlockCount = 24;

struct Block {
  std::uintptr_t firstOffset = 0;  // the offset at the block's first byte
  bool used = false;
  alignas(16) unsigned char bytes[BlockSize] = {};
};

// The header first: every place lies above the module's base, as in an image.
struct Image {
  alignas(16) unsigned char header[16] = {};
  std::array<Block, BlockCount> blocks;
};
Image image;

Block* BlockCovering(std::uintptr_t offset) {
  for (Block& block : image.blocks) {
    if (block.used && offset >= block.firstOffset && offset < block.firstOffset + BlockSize) return &block;
  }
  for (Block& block : image.blocks) {
    if (block.used) continue;
    block.used = true;
    block.firstOffset = (offset - BlockReach) & ~std::uintptr_t{15};
    return &block;
  }
  std::abort();  // more data places than the game has
}

}  // namespace

std::uintptr_t ImageBase() { return reinterpret_cast<std::uintptr_t>(image.header); }

std::uintptr_t HostAddressOf(std::uintptr_t offset) {
  Block& block = *BlockCovering(offset);
  const auto address = reinterpret_cast<std::uintptr_t>(block.bytes) + (offset - block.firstOffset);
  Orlendi::SetHostPlace(offset, address);
  return address;
}

void InstallHostImage() {}

void SetHostFunction(std::uintptr_t offset, const void* fake) {
  Orlendi::SetHostPlace(offset, reinterpret_cast<std::uintptr_t>(fake));
}

void SetCallSiteTarget(std::uintptr_t siteOffset, const void* target) {
  const auto value = reinterpret_cast<std::uintptr_t>(target);
  std::memcpy(reinterpret_cast<void*>(HostAddressOf(siteOffset)), &value, sizeof(value));
}

std::uintptr_t CallSiteEntry(std::uintptr_t siteOffset) {
  std::uintptr_t target = 0;
  std::memcpy(&target, reinterpret_cast<const void*>(HostAddressOf(siteOffset)), sizeof(target));
  return target;
}

}  // namespace Standin
