// The page's controls, made from the plugin's own tables and the desk
// player's: one for each value of the game the rules read (host/game_values.h),
// each key the settings table reads, each menu of the game's, each element;
// and what each control shows in the game's state. A value, key, menu or
// element added to those tables is a control of the page with no change here.
#pragma once

#include <string>

#include "config/global_settings.h"
#include "game_state.h"

namespace Orlendi::Play {

// "elements", "values", "keys", "menus", "hud", "forms" and "conditions", as
// members of the object being written: each control's scenario word (the
// page sets the game's state with the desk player's own commands), its kind,
// and its words.
void AddControlTables(std::string& out);
// The game's state as the controls show it: {"values": {word: value},
// "menus": [open], "keysDown": [codes], "hud": {word: on}, "forms":
// {word: present}, "conditions": {element: holds}, "state": its description}.
void AddControlValues(std::string& out, const GameState& game);
// The key codes each key setting holds in the plugin's settings:
// [{"key", "codes": [...]}], in the settings table's order.
void AddKeySettings(std::string& out, const GlobalSettings& global);

}  // namespace Orlendi::Play
