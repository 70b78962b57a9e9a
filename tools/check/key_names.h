// Names of the platform's virtual-key codes, so a player sees which key a
// code in the ini selects.
#pragma once

#include <cstdint>
#include <string>

namespace Orlendi::Check {

// The key's name, e.g. "Insert" for 0x2D; empty when no key has this code.
std::string VirtualKeyName(std::uint32_t code);

// Whether a player would bind the key to a hot key: not one for typing East
// Asian scripts, nor one keyboards hardly have (Select, Execute, Attn, ...).
bool KeyAPlayerBinds(std::uint32_t code);

// "0x2D (Insert)", or "0x07 (no key)" for a code no key has.
std::string DescribeKeyCode(std::uint32_t code);

}  // namespace Orlendi::Check
