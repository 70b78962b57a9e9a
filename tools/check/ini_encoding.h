// The text of an ini file as the game's profile reader sees it. The reader
// tells the encoding by the byte-order mark alone: UTF-8 with its mark, UTF-16
// in either byte order with its mark; any other file, also UTF-8 without a
// mark, is read byte for byte in the system's ANSI code page. It reads the
// file into UTF-16 and hands each value to the plugin in the ANSI code page.
#pragma once

#include <string>
#include <string_view>

#include "code_page.h"

namespace Orlendi::Check {

enum class TextEncoding {
  Ascii,       // no mark, only 7-bit bytes
  AnsiBytes,   // no mark, 8-bit bytes that are not UTF-8: the system code page
  Utf8NoMark,  // no mark, 8-bit bytes that form UTF-8: still read byte for byte
  Utf8,        // UTF-8 with its mark
  Utf16Le,     // UTF-16 little endian with its mark (Notepad's "Unicode")
  Utf16Be,     // UTF-16 big endian with its mark
};

struct DecodedIni {
  TextEncoding encoding = TextEncoding::Ascii;
  std::u16string text;  // as the reader holds it, without the mark
  bool binary = false;  // holds NUL or other control characters that no text file has
};

DecodedIni DecodeIniBytes(std::string_view bytes);

// One line for the player, e.g. "UTF-16 LE with a byte-order mark (Notepad's \"Unicode\")".
const char* EncodingDescription(TextEncoding encoding);
// The stable name used in --json, e.g. "utf-16le".
const char* EncodingName(TextEncoding encoding);

// The tool's own output is UTF-8; ini text arrives in the ANSI code page.
std::string Utf8FromAnsi(std::string_view text);

}  // namespace Orlendi::Check
