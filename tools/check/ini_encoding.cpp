#include "ini_encoding.h"

#include <algorithm>

namespace Orlendi::Check {
namespace {

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The reader takes the bytes after the mark two at a time. An odd last byte
// is no whole unit, and no rule says what it is; the game's reader reads it as
// one more character, U+0000 to U+00FF, in either byte order.
std::u16string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string text;
  text.reserve(bytes.size() / 2 + 1);
  std::size_t at = 0;
  for (; at + 1 < bytes.size(); at += 2) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    text.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  if (at < bytes.size()) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[at])));
  return text;
}

// Text files hold tabs, line ends, form feeds and perhaps an end-of-file mark;
// a NUL or any other control character means the file is something else.
bool LooksBinary(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) {
    return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\v' && c != u'\f' && c != 0x1A;
  });
}

}  // namespace

std::string Utf8FromAnsi(std::string_view text) {
  return IsAscii(text) ? std::string(text) : Utf8FromUtf16(Utf16FromAnsi(text));
}

// Only the first bytes of the file can be a mark: the characters of a second
// mark (U+FEFF), or "ï»¿" after a real one, are text to the reader, which
// then finds no header on line 1.
DecodedIni DecodeIniBytes(std::string_view bytes) {
  DecodedIni decoded;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    decoded.encoding = TextEncoding::Utf8;
    decoded.text = Utf16FromUtf8(bytes.substr(3));
  } else if (bytes.substr(0, 2) == "\xFF\xFE") {
    decoded.encoding = TextEncoding::Utf16Le;
    decoded.text = FromUtf16(bytes.substr(2), false);
  } else if (bytes.substr(0, 2) == "\xFE\xFF") {
    decoded.encoding = TextEncoding::Utf16Be;
    decoded.text = FromUtf16(bytes.substr(2), true);
  } else {
    decoded.encoding = IsAscii(bytes)  ? TextEncoding::Ascii
                       : IsUtf8(bytes) ? TextEncoding::Utf8NoMark
                                       : TextEncoding::AnsiBytes;
    decoded.text = Utf16FromAnsi(bytes);
  }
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
