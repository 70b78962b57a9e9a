#include "host/this_thread.h"

namespace Orlendi {

// Read through the gs segment, so the locks taken on every frame pay almost
// nothing for knowing their holder. This is what NtCurrentTeb() reads (the
// block's self pointer at gs:0x30); spelled out because GCC 12 misjudges the
// header's segment read as an out-of-bounds access.
std::uintptr_t ThisThreadId() {
  std::uintptr_t block;
  __asm__("movq %%gs:0x30, %0" : "=r"(block));
  return block;
}

}  // namespace Orlendi
