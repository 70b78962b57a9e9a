/*
 * Converts text between UTF-16 and the ANSI or UTF-8 code page with the Windows calls, each used
 * twice: once to measure the result and once to fill it. The public functions only pick the code
 * page or change the character type. A conversion that fails gives an empty text, and IsUtf8 is
 * the one that judges its input.
 */
#include "code_page.h"

#include <windows.h>

#include <algorithm>

namespace Orlendi::Check {
namespace {

// The pointer casts between the two character types below rest on this.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

const wchar_t* Wide(std::u16string_view text) { return reinterpret_cast<const wchar_t*>(text.data()); }

std::u16string FromBytes(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  // With no output buffer the call returns the length needed, without a terminator because the
  // input length is given.
  const int size = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
  std::u16string text(static_cast<std::size_t>(std::max(size, 0)), u'\0');
  if (size > 0)
    MultiByteToWideChar(codePage, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()), size);
  return text;
}

std::string ToBytes(UINT codePage, std::u16string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(codePage, 0, Wide(text), length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
  if (size > 0) WideCharToMultiByte(codePage, 0, Wide(text), length, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

}  // namespace

std::u16string Utf16FromAnsi(std::string_view text) { return FromBytes(CP_ACP, text); }
std::string AnsiFromUtf16(std::u16string_view text) { return ToBytes(CP_ACP, text); }
std::u16string Utf16FromUtf8(std::string_view text) { return FromBytes(CP_UTF8, text); }
std::string Utf8FromUtf16(std::u16string_view text) { return ToBytes(CP_UTF8, text); }

bool IsUtf8(std::string_view bytes) {
  // The flag makes the call return 0 at a malformed sequence. No bytes at all also give 0, so an
  // empty text is not UTF-8 here.
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                             nullptr, 0) > 0;
}

std::string Utf8FromWide(std::wstring_view text) {
  return Utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::wstring WideFromUtf8(std::string_view text) {
  const std::u16string wide = Utf16FromUtf8(text);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace Orlendi::Check
