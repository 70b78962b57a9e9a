// Which thread runs: what the locks that know their holder compare.
#pragma once

#include <cstdint>

namespace Orlendi {

// The thread's own environment block: unique among running threads, never 0.
std::uintptr_t ThisThreadId();

}  // namespace Orlendi
