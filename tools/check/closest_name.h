// The likely intended name for a misspelt one: a known section, key or menu.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Orlendi::Check {

// The known name nearest to `written` (letter case counts least), or nothing
// when no known name is near enough to be a plausible typo.
std::optional<std::string> ClosestName(std::string_view written, std::span<const std::string_view> known);

}  // namespace Orlendi::Check
