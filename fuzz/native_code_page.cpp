// The system's conversions for the natively built fuzz targets, in place of
// Windows' (tools/check/code_page.cpp): the ANSI code page is Windows-1252,
// the one of the test prefix, with the best fit that turns U+2000 to U+2006
// and U+3000 into spaces; every other character it lacks becomes "?".
#include <array>

#include "code_page.h"

namespace Orlendi::Check {
namespace {

// 0x80 to 0x9F; the five bytes 1252 leaves unassigned stand for themselves.
constexpr std::array<char16_t, 32> High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80 to 0x9F a byte of this code page is its own character number, so only that range
// goes through High: 0x80 reads as U+20AC, while 0xE9 stays U+00E9.
char16_t FromAnsi(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? High[byte - 0x80] : static_cast<char16_t>(byte);
}

// Gives back every byte that FromAnsi read. Exact characters are tried first, then the best fit to
// a space, then "?": U+20AC is High[0] and gives 0x80, U+2003 gives a space, U+0100 gives "?".
char ToAnsi(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (std::size_t at = 0; at < High.size(); ++at)
    if (High[at] == c) return static_cast<char>(0x80 + at);
  if ((c >= 0x2000 && c <= 0x2006) || c == 0x3000) return ' ';
  return '?';
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// One character of UTF-8 at `at`, or nothing when the bytes there form none.
bool DecodeOne(std::string_view text, std::size_t& at, char32_t& c) {
  // Where char is signed, a byte from 0x80 up would read as negative and fail the range tests
  // below, hence the cast.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  std::size_t length = 0;
  char32_t lowest = 0;
  if (first < 0x80) {
    c = first;
    ++at;
    return true;
  } else if (first >= 0xC2 && first < 0xE0) {
    // A lead of 0xC0 or 0xC1 could only begin an overlong form, so two-byte leads start at 0xC2.
    // `lowest` is the smallest character that needs the length.
    length = 2, c = first & 0x1F, lowest = 0x80;
  } else if (first >= 0xE0 && first < 0xF0) {
    length = 3, c = first & 0x0F, lowest = 0x800;
  } else if (first >= 0xF0 && first < 0xF5) {
    length = 4, c = first & 0x07, lowest = 0x10000;
  } else {
    return false;
  }
  // Must come before the loop, which reads up to byte at + length - 1.
  if (at + length > text.size()) return false;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // Refuses overlong forms, numbers past the last character and surrogates: E0 80 80 decodes to 0,
  // below 0x800, and F4 90 80 80 to 0x110000. `at` has not moved on any failure.
  if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
  at += length;
  return true;
}

}  // namespace

std::u16string Utf16FromAnsi(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  for (const char c : text) wide.push_back(FromAnsi(static_cast<unsigned char>(c)));
  return wide;
}

// A character beyond 16 bits has no place in the code page: one "?".
std::string AnsiFromUtf16(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (IsHigh(text[at]) && at + 1 < text.size() && IsLow(text[at + 1])) {
      bytes += '?';
      ++at;
      continue;
    }
    // Half a surrogate pair without its partner comes here too and becomes a "?" of its own.
    bytes += ToAnsi(text[at]);
  }
  return bytes;
}

std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string wide;
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = 0;
    // DecodeOne leaves `at` in place on failure, so the step of one byte keeps the loop going.
    // Each byte refused gives its own U+FFFD: a cut-off E2 82 at the end gives two.
    if (!DecodeOne(text, at, c)) {
      wide.push_back(0xFFFD);
      ++at;
      continue;
    }
    if (c >= 0x10000) {
      // The 20 bits above 0x10000 are split in two halves of ten: U+1F600 leaves 0xF600, which
      // gives 0xD83D and 0xDE00.
      wide.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      wide.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      wide.push_back(static_cast<char16_t>(c));
    }
  }
  return wide;
}

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string bytes;
  for (std::size_t at = 0; at < text.size(); ++at) {
    char32_t c = text[at];
    if (IsHigh(text[at]) && at + 1 < text.size() && IsLow(text[at + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[at + 1] - 0xDC00);
      ++at;
    } else if (IsHigh(text[at]) || IsLow(text[at])) {
      // An unpaired surrogate has no UTF-8 form. Replacing it keeps the result valid, so that
      // IsUtf8 accepts whatever this returns.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += static_cast<char>(0xC0 | (c >> 6));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes += static_cast<char>(0xE0 | (c >> 12));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (c >> 18));
      bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return bytes;
}

// Empty input counts as UTF-8. A successful DecodeOne moves `at` forward by at least one byte,
// which ends the loop.
bool IsUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t c = 0;
    if (!DecodeOne(bytes, at, c)) return false;
  }
  return true;
}

}  // namespace Orlendi::Check
