/*
 * Turns a virtual-key code into words for messages and decides whether a player would plausibly
 * bind it. Digits, letters, numeric-pad digits and function keys are worked out from their code
 * ranges; the remaining names come from a table. An empty name is the signal that no key has the
 * code, and both the bindable test and the printed description build on it. Nothing here changes
 * state, so the functions can be called in any order.
 */
#include "key_names.h"

#include <cstdio>
#include <utility>

namespace Orlendi::Check {
namespace {

// The codes that are not letters, digits, numeric-pad digits or function keys.
constexpr std::pair<std::uint32_t, const char*> NamedKeys[] = {
    {0x01, "Left mouse button"},
    {0x02, "Right mouse button"},
    {0x03, "Ctrl+Break"},
    {0x04, "Middle mouse button"},
    {0x05, "Mouse button 4"},
    {0x06, "Mouse button 5"},
    {0x08, "Backspace"},
    {0x09, "Tab"},
    {0x0C, "Clear"},
    {0x0D, "Enter"},
    {0x10, "Shift"},
    {0x11, "Ctrl"},
    {0x12, "Alt"},
    {0x13, "Pause"},
    {0x14, "Caps Lock"},
    {0x15, "IME Kana"},
    {0x16, "IME On"},
    {0x17, "IME Junja"},
    {0x18, "IME Final"},
    {0x19, "IME Kanji"},
    {0x1A, "IME Off"},
    {0x1B, "Esc"},
    {0x1C, "IME Convert"},
    {0x1D, "IME Nonconvert"},
    {0x1E, "IME Accept"},
    {0x1F, "IME Mode Change"},
    {0x20, "Space"},
    {0x21, "Page Up"},
    {0x22, "Page Down"},
    {0x23, "End"},
    {0x24, "Home"},
    {0x25, "Left Arrow"},
    {0x26, "Up Arrow"},
    {0x27, "Right Arrow"},
    {0x28, "Down Arrow"},
    {0x29, "Select"},
    {0x2A, "Print"},
    {0x2B, "Execute"},
    {0x2C, "Print Screen"},
    {0x2D, "Insert"},
    {0x2E, "Delete"},
    {0x2F, "Help"},
    {0x5B, "Left Windows"},
    {0x5C, "Right Windows"},
    {0x5D, "Menu"},
    {0x5F, "Sleep"},
    {0x6A, "Numpad *"},
    {0x6B, "Numpad +"},
    {0x6C, "Numpad Separator"},
    {0x6D, "Numpad -"},
    {0x6E, "Numpad ."},
    {0x6F, "Numpad /"},
    {0x90, "Num Lock"},
    {0x91, "Scroll Lock"},
    {0xA0, "Left Shift"},
    {0xA1, "Right Shift"},
    {0xA2, "Left Ctrl"},
    {0xA3, "Right Ctrl"},
    {0xA4, "Left Alt"},
    {0xA5, "Right Alt"},
    {0xA6, "Browser Back"},
    {0xA7, "Browser Forward"},
    {0xA8, "Browser Refresh"},
    {0xA9, "Browser Stop"},
    {0xAA, "Browser Search"},
    {0xAB, "Browser Favorites"},
    {0xAC, "Browser Home"},
    {0xAD, "Volume Mute"},
    {0xAE, "Volume Down"},
    {0xAF, "Volume Up"},
    {0xB0, "Next Track"},
    {0xB1, "Previous Track"},
    {0xB2, "Stop Media"},
    {0xB3, "Play/Pause Media"},
    {0xB4, "Start Mail"},
    {0xB5, "Select Media"},
    {0xB6, "Start Application 1"},
    {0xB7, "Start Application 2"},
    {0xBA, "; (semicolon)"},
    {0xBB, "= (equals)"},
    {0xBC, ", (comma)"},
    {0xBD, "- (minus)"},
    {0xBE, ". (period)"},
    {0xBF, "/ (slash)"},
    {0xC0, "` (grave accent)"},
    {0xDB, "[ (left bracket)"},
    {0xDC, "\\ (backslash)"},
    {0xDD, "] (right bracket)"},
    {0xDE, "' (apostrophe)"},
    {0xDF, "OEM 8"},
    {0xE2, "< > (102nd key)"},
    {0xE5, "IME Process"},
    {0xF6, "Attn"},
    {0xFA, "Play"},
    {0xFB, "Zoom"},
    {0xFE, "Clear (OEM)"},
    {0xF7, "CrSel"},
    {0xF8, "ExSel"},
};

}  // namespace

// The ranges are tested before the table, so a table row whose code lies inside one of them would
// never be reached. The table is searched from start to end because its rows are not in strict
// code order: 0xFE stands before 0xF7.
std::string VirtualKeyName(std::uint32_t code) {
  if (code >= '0' && code <= '9') return std::string(1, static_cast<char>(code));
  // Digit and letter codes equal their ASCII characters, but only in upper case: 0x61, an ASCII
  // "a", falls through to the next line and becomes "Numpad 1".
  if (code >= 'A' && code <= 'Z') return std::string(1, static_cast<char>(code));
  if (code >= 0x60 && code <= 0x69) return "Numpad " + std::to_string(code - 0x60);
  // Function keys count from 1, hence the + 1: 0x7B gives 11 + 1, "F12", and 0x87 gives "F24".
  if (code >= 0x70 && code <= 0x87) return "F" + std::to_string(code - 0x70 + 1);
  for (const auto& [named, name] : NamedKeys) {
    if (named == code) return name;
  }
  return {};
}

bool KeyAPlayerBinds(std::uint32_t code) {
  if (VirtualKeyName(code).empty()) return false;
  // The two ranges leave a gap at 0x1B, which is Esc and stays bindable.
  const bool ime = (code >= 0x15 && code <= 0x1A) || (code >= 0x1C && code <= 0x1F) || code == 0xE5;
  // Print Screen, Insert and Delete (0x2C to 0x2E) lie between the codes listed here and stay
  // bindable.
  const bool rare = code == 0x03 || code == 0x0C || (code >= 0x29 && code <= 0x2B) || code == 0x2F ||
                    code == 0x5F || code == 0x6C || code == 0xDF || (code >= 0xF6 && code <= 0xFE);
  return !ime && !rare;
}

std::string DescribeKeyCode(std::uint32_t code) {
  char hex[16];
  // Two digits at least, so 7 prints as 0x07; a full 32-bit code needs eleven bytes with prefix
  // and final zero, which fits.
  std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(code));
  const std::string name = VirtualKeyName(code);
  return std::string(hex) + " (" + (name.empty() ? std::string("no key") : name) + ")";
}

}  // namespace Orlendi::Check
