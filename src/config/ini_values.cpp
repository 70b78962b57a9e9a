// The conversions are written out by hand instead of calling the C library's
// strtoul/strtol/strtof: those depend on the process's locale (which the game
// may change) and on the width of the C library's long, and these must give the
// same answer everywhere, also in the native build of the config doctor.
#include "config/ini_values.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace Orlendi {
namespace {

// The white space that strtoul/strtol skip in the "C" locale.
constexpr bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

struct ScannedInteger {
  bool anyDigit = false;
  bool negative = false;
  bool tooLarge = false;        // the magnitude exceeded the limit given
  std::uint64_t magnitude = 0;  // meaningful only when !tooLarge
};

// The strtoul/strtol scan: white space, sign, for base 16 an optional "0x",
// then digits up to the first character that is not one. The magnitude
// saturates once it passes `limit`, so a value of 9999 digits cannot wrap.
ScannedInteger ScanInteger(std::string_view text, int base, std::uint64_t limit) {
  ScannedInteger result;
  std::size_t at = 0;
  while (at < text.size() && IsCSpace(text[at])) ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    result.negative = text[at] == '-';
    ++at;
  }
  // "0x" is a prefix only when a hexadecimal digit follows it; otherwise the
  // "0" alone is the number, as the C standard reads "0xg".
  if (base == 16 && at + 2 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
      DigitValue(text[at + 2]) < 16) {
    at += 2;
  }
  for (; at < text.size(); ++at) {
    const int digit = DigitValue(text[at]);
    if (digit >= base) break;
    result.anyDigit = true;
    if (result.tooLarge) continue;
    result.magnitude =
        result.magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (result.magnitude > limit) result.tooLarge = true;
  }
  return result;
}

}  // namespace

bool ParseIniFlag(std::string_view text) { return text == "1"; }

std::optional<std::uint32_t> ParseIniKeyCode(std::string_view text) {
  // The unsigned long of the Windows C library is 32 bits wide.
  constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
  const ScannedInteger scanned = ScanInteger(text, 16, limit);
  if (!scanned.anyDigit || scanned.tooLarge) return std::nullopt;
  auto value = static_cast<std::uint32_t>(scanned.magnitude);
  if (scanned.negative) value = static_cast<std::uint32_t>(0u - value);  // modulo 2^32, as strtoul
  return value;
}

std::optional<std::int32_t> ParseIniDecimal(std::string_view text) {
  constexpr std::uint64_t maxMagnitude = std::uint64_t{1} << 31;  // |INT32_MIN|
  const ScannedInteger scanned = ScanInteger(text, 10, maxMagnitude);
  if (!scanned.anyDigit || scanned.tooLarge) return std::nullopt;
  if (scanned.negative) {
    return static_cast<std::int32_t>(-static_cast<std::int64_t>(scanned.magnitude));
  }
  if (scanned.magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  return static_cast<std::int32_t>(scanned.magnitude);
}

std::optional<float> ParseIniPercent(std::string_view text) {
  for (const char c : text) {
    if (c != '-' && c != '.' && (c < '0' || c > '9')) return std::nullopt;
  }
  // Only a sign, digits and points are left, so from_chars' longest decimal
  // prefix is strtof's (no blanks, exponents, hexadecimal or "inf" possible).
  float value = 0.0f;
  const char* const first = text.data();
  const char* const last = first + text.size();
  const std::from_chars_result parsed = std::from_chars(first, last, value, std::chars_format::fixed);
  if (parsed.ptr == first) return std::nullopt;  // a lone "-" or ".", or "--5"
  if (parsed.ec == std::errc::result_out_of_range) {
    // Too large for a float is unusable. A number too small for one (many
    // zeros after the point) is as near to 0 as a float gets: strtof gives 0.
    bool wholePartNonZero = false;
    for (const char* at = first; at != parsed.ptr && *at != '.'; ++at) {
      if (*at >= '1' && *at <= '9') wholePartNonZero = true;
    }
    if (wholePartNonZero) return std::nullopt;
    value = 0.0f;
  } else if (parsed.ec != std::errc{}) {
    return std::nullopt;
  }
  if (!(value >= 0.0f && value <= 100.0f)) return std::nullopt;
  return value + 0.0f;  // "-0" reads as 0, not as negative zero
}

std::optional<std::int32_t> ParseIniTime(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Past the limit the value is unusable however many digits follow, so it
    // stops growing there and cannot overflow.
    if (value <= MaxIniTimeMs) value = value * 10 + (c - '0');
  }
  if (value > MaxIniTimeMs) return std::nullopt;
  return value;
}

std::vector<std::string> SplitIniList(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (const char c : text) {
    if (c != ' ') compact.push_back(c);
  }
  std::vector<std::string> items;
  if (compact.empty()) return items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = compact.find(',', start);
    if (comma == std::string::npos) {
      items.emplace_back(compact, start);
      break;
    }
    items.emplace_back(compact, start, comma - start);
    start = comma + 1;
  }
  return items;
}

}  // namespace Orlendi
