// Conversion rules from an ini value's text to a setting. Pure functions of the
// text, free of platform headers. Each is applied only to a non-empty value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orlendi {

bool ParseIniFlag(std::string_view text);
std::optional<std::uint32_t> ParseIniKeyCode(std::string_view text);
std::optional<std::int32_t> ParseIniDecimal(std::string_view text);
// A number in 0 to 100, or nothing when the text is unusable or out of range.
std::optional<float> ParseIniPercent(std::string_view text);
// A time in milliseconds: digits only (no sign, point or blank), at most
// MaxIniTimeMs; nothing when the text is anything else.
inline constexpr std::int32_t MaxIniTimeMs = 10000;
std::optional<std::int32_t> ParseIniTime(std::string_view text);
std::vector<std::string> SplitIniList(std::string_view text);

}  // namespace Orlendi
