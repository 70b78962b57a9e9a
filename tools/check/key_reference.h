// Every key the plugin reads, as a markdown table for the README: section,
// key, kind in words, default and meaning, all from the plugin's settings
// table ("orlendi-check --keys" prints it).
#pragma once

#include <string>

#include "config/settings_table.h"

namespace Orlendi::Check {

// What a kind takes, in a player's words: "flag: on only when written 1".
std::string SettingKindWords(SettingKind kind);

std::string KeyReferenceMarkdown();

}  // namespace Orlendi::Check
