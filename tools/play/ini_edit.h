// A key set in an ini file's text as a player sets it in an editor: the line
// the game's reader would find changed, or a line added where it would find it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Orlendi::Play {

// `bytes` with `key` of `section` given `value`. The first section and the
// first key of those names (in any letter case, blanks around them aside)
// are the ones the reader uses: that line gets the value; without it the key
// is added after the section's last line, and without the section both are
// added at the end. The file's own line ends are kept. Nothing for a UTF-16
// file (a byte-order mark of two bytes), which is not edited as text.
std::optional<std::string> SetIniKey(std::string_view bytes, std::string_view section, std::string_view key,
                                     std::string_view value);

}  // namespace Orlendi::Play
