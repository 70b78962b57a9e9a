// The game's 63 menu names with their fixed indices, ordered by the bytes of
// the names (so walking it yields indices 1 to 63 in sequence).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Orlendi {

extern const std::map<std::string, std::int32_t> MenuNameTable;

}  // namespace Orlendi
