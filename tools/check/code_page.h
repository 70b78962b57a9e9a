// The text conversions of the system, as the game's profile reader makes
// them: it reads a whole file into UTF-16 (from the ANSI code page, or from
// UTF-8 or UTF-16 after a byte-order mark) and hands each value to the plugin
// in the ANSI code page. These are the platform's conversions (code_page.cpp);
// the check itself is plain C++ over their results.
#pragma once

#include <string>
#include <string_view>

namespace Orlendi::Check {

// Bytes in the system's ANSI code page, as the reader reads a file without a mark.
std::u16string Utf16FromAnsi(std::string_view text);
// A value as the reader delivers it: a character the code page lacks becomes
// the one the system maps it to ("best fit", often "?").
std::string AnsiFromUtf16(std::u16string_view text);
// A byte that is no part of a character becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);
bool IsUtf8(std::string_view bytes);

// Windows' own names (wchar_t is UTF-16 there): paths and the command line,
// which may hold any character.
std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view text);

}  // namespace Orlendi::Check
