/*
 * Turns the raw bytes of an ini file into ANSI text and reports which encoding they were in.
 * DecodeIniBytes looks at the leading mark first: marked text goes through UTF-16 to the ANSI code
 * page, unmarked bytes are copied unchanged and only classified. The check for control bytes runs
 * last, on the decoded text. The UTF-8 helpers serve the opposite direction, towards output, and
 * the functions share no state.
 */
#include "ini_encoding.h"

#include <windows.h>

#include <algorithm>

namespace Orlendi::Check {
namespace {

// Characters the reader's code page cannot hold become "?", as they do for the reader.
std::string ToAnsi(const std::wstring& wide) {
  // The conversion call fails on a length of zero, so empty text returns before it.
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  // The first call only measures. Since the length is passed explicitly, the size counts no
  // terminating NUL and an embedded NUL does not end the text.
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  // A failed measurement gives 0, which leaves an empty string and skips the second call.
  std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
  if (size > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
  return text;
}

std::wstring FromUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, wide.data(), size);
  return wide;
}

// An odd last byte cannot be a character; the reader drops it.
std::wstring FromUtf16(std::string_view bytes, bool bigEndian) {
  std::wstring wide;
  wide.reserve(bytes.size() / 2);
  // Testing at + 1 keeps the second byte of each pair inside the buffer: of 5 bytes, two pairs are
  // read.
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    // The bytes 41 00 give 0x0041 in little endian, and 00 41 gives the same in big endian.
    // Surrogate pairs pass through as two units.
    wide.push_back(static_cast<wchar_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  return wide;
}

// The strict flag makes the call return 0 at the first malformed sequence, where FromUtf8 would
// substitute a character. Empty input also returns false, but the caller has by then classed it as
// ASCII.
bool IsUtf8(std::string_view bytes) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                             nullptr, 0) > 0;
}

// Text files hold tabs, line ends, form feeds and perhaps an end-of-file mark;
// a NUL or any other control byte means the file is something else.
bool LooksBinary(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control bytes.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\v' && byte != '\f' &&
           byte != 0x1A;
  });
}

std::wstring FromAnsi(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, wide.data(), size);
  return wide;
}

}  // namespace

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}

// ASCII bytes are the same in UTF-8, so such text is copied without the detour through UTF-16.
std::string Utf8FromAnsi(std::string_view text) {
  const bool ascii =
      std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? std::string(text) : Utf8FromWide(FromAnsi(text));
}

std::wstring WideFromUtf8(std::string_view text) { return FromUtf8(text); }

DecodedIni DecodeIniBytes(std::string_view bytes) {
  DecodedIni decoded;
  // On input shorter than the mark, substr returns what there is and the comparison fails, so
  // short files need no length test.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    decoded.encoding = TextEncoding::Utf8;
    decoded.text = ToAnsi(FromUtf8(bytes.substr(3)));
  } else if (bytes.substr(0, 2) == "\xFF\xFE") {
    decoded.encoding = TextEncoding::Utf16Le;
    decoded.text = ToAnsi(FromUtf16(bytes.substr(2), false));
  } else if (bytes.substr(0, 2) == "\xFE\xFF") {
    decoded.encoding = TextEncoding::Utf16Be;
    decoded.text = ToAnsi(FromUtf16(bytes.substr(2), true));
  } else {
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // ASCII is tested first because it would also pass as valid UTF-8.
    decoded.encoding = ascii           ? TextEncoding::Ascii
                       : IsUtf8(bytes) ? TextEncoding::Utf8NoMark
                                       : TextEncoding::AnsiBytes;
    decoded.text = std::string(bytes);
  }
  // Decoding must come first, as the raw bytes of marked UTF-16 hold a NUL beside each ASCII
  // letter. UTF-16 without a mark keeps those NULs: 41 00 is classed as ASCII and flagged binary.
  decoded.binary = LooksBinary(decoded.text);
  return decoded;
}

const char* EncodingDescription(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Ascii:
      return "plain text (ASCII)";
    case TextEncoding::AnsiBytes:
      return "8-bit text in the system's ANSI code page";
    case TextEncoding::Utf8NoMark:
      return "UTF-8 without a byte-order mark, read byte for byte in the system's ANSI code page";
    case TextEncoding::Utf8:
      return "UTF-8 with a byte-order mark";
    case TextEncoding::Utf16Le:
      return "UTF-16 LE with a byte-order mark (Notepad's \"Unicode\")";
    case TextEncoding::Utf16Be:
      return "UTF-16 BE with a byte-order mark (Notepad's \"Unicode big endian\")";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

const char* EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Ascii:
      return "ascii";
    case TextEncoding::AnsiBytes:
      return "ansi";
    case TextEncoding::Utf8NoMark:
      return "utf-8-no-mark";
    case TextEncoding::Utf8:
      return "utf-8";
    case TextEncoding::Utf16Le:
      return "utf-16le";
    case TextEncoding::Utf16Be:
      return "utf-16be";
  }
  return "";
}

}  // namespace Orlendi::Check
