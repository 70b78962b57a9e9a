// The plugin's ini conversions against the C library in the "C" locale, with
// Windows' 32-bit long: the plugin spells the rules out itself, so that they
// give the game's answer on every machine, and here they must agree with the
// functions whose rules they copy. The list split keeps every character but
// the blanks, in order; a time is digits only, up to 10000.
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "config/ini_values.h"

namespace {

[[noreturn]] void Disagree(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s disagrees for \"%s\"\n", what, text.c_str());
  std::abort();
}

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool StartsNegative(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && IsCSpace(text[at])) ++at;
  return at < text.size() && text[at] == '-';
}

// strtoul with base 16 as the Windows C library gives it: 32 bits, a magnitude
// beyond them out of range, a minus sign negating modulo 2^32.
std::optional<std::uint32_t> WindowsStrtoul(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long read = std::strtoull(text.c_str(), &end, 16);
  if (end == text.c_str() || errno == ERANGE) return std::nullopt;
  const bool negative = StartsNegative(text);
  const unsigned long long magnitude = negative ? 0ULL - read : read;
  if (magnitude > 0xFFFFFFFFULL) return std::nullopt;
  const auto value = static_cast<std::uint32_t>(magnitude);
  return negative ? static_cast<std::uint32_t>(0u - value) : value;
}

std::optional<std::int32_t> WindowsStrtol(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long long read = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || errno == ERANGE || read < INT32_MIN || read > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(read);
}

// The percentage rule: only "-", "." and digits, then strtof, then 0 to 100.
std::optional<float> PercentByStrtof(const std::string& text, bool& underflow) {
  underflow = false;
  for (const char c : text)
    if (c != '-' && c != '.' && (c < '0' || c > '9')) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(text.c_str(), &end);
  if (end == text.c_str()) return std::nullopt;
  if (errno == ERANGE && std::fabs(value) == HUGE_VALF) return std::nullopt;
  underflow = errno == ERANGE;
  if (!(value >= 0.0f && value <= 100.0f)) return std::nullopt;
  return value;
}

// A time: decimal digits only (no sign, point or blank), at most 10000 ms,
// leading zeros allowed.
std::optional<std::int32_t> TimeByDigits(const std::string& text) {
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min(value * 10 + (c - '0'), 1'000'000LL);
  }
  if (value > Orlendi::MaxIniTimeMs) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool cLocale = std::setlocale(LC_ALL, "C") != nullptr;
  (void)cLocale;
  // The reader delivers a value up to its first zero character.
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return 0;  // the conversions only ever see non-empty values

  if (Orlendi::ParseIniKeyCode(text) != WindowsStrtoul(text)) Disagree("ParseIniKeyCode", text);
  if (Orlendi::ParseIniDecimal(text) != WindowsStrtol(text)) Disagree("ParseIniDecimal", text);

  bool underflow = false;
  const std::optional<float> percent = Orlendi::ParseIniPercent(text);
  const std::optional<float> expected = PercentByStrtof(text, underflow);
  if (percent.has_value() != expected.has_value()) Disagree("ParseIniPercent", text);
  // A number below the smallest float reads as 0, or as the nearest tiny one.
  if (percent && *percent != *expected && !(underflow && *percent == 0.0f && *expected < FLT_MIN))
    Disagree("ParseIniPercent", text);
  if (percent && std::signbit(*percent)) Disagree("ParseIniPercent (negative zero)", text);

  if (Orlendi::ParseIniFlag(text) != (text == "1")) Disagree("ParseIniFlag", text);
  if (Orlendi::ParseIniTime(text) != TimeByDigits(text)) Disagree("ParseIniTime", text);

  std::string compact;
  for (const char c : text)
    if (c != ' ') compact += c;
  const std::vector<std::string> items = Orlendi::SplitIniList(text);
  std::string joined;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].find(',') != std::string::npos || items[i].find(' ') != std::string::npos)
      Disagree("SplitIniList (item with a comma or blank)", text);
    joined += (i == 0 ? "" : ",") + items[i];
  }
  if (joined != compact || (compact.empty() != items.empty())) Disagree("SplitIniList", text);
  return 0;
}
