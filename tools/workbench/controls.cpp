/*
 * Appends hand-built JSON to the caller's string: the fixed tables of what can be set, the present
 * values of one game state, and the key codes in one set of global settings. AddControlTables
 * writes bare members, so its caller supplies the braces around them, while AddControlValues
 * writes a whole object and AddKeySettings a whole array. Tables and values name things by the
 * same words, which is how a reader matches one to the other.
 */
#include "controls.h"

#include <algorithm>
#include <cstdio>

#include "config/menu_name_table.h"
#include "config/settings_table.h"
#include "host/game_values.h"
#include "hud_drawing.h"
#include "key_names.h"
#include "scenario.h"
#include "state/hud_element.h"
#include "timeline.h"

namespace Orlendi::Play {
namespace {

// The key goes out unescaped, so it must be plain text without quotes or backslashes; other text
// goes through AddJsonString.
void Key(std::string& out, const char* key) {
  out += '"';
  out += key;
  out += "\":";
}

void Number(std::string& out, double value) {
  char text[32];
  // Nine significant digits are enough to bring any float back exactly: 0.1f is written as
  // 0.100000001.
  std::snprintf(text, sizeof(text), "%.9g", value);
  out += text;
}

// What a value's control shows: its value in the game's state, -1 for none.
double ControlValue(const GameState& game, const GameValueInfo& value) {
  // The none flag is asked first, so a number still stored beside it does not show.
  return game.none[IndexOf(value.value)] ? -1.0 : static_cast<double>(game.Value(value.value));
}

const char* KindName(ValueKind kind) {
  // Any kind but the first two reads as "number", a newly added one included.
  return kind == ValueKind::Flag ? "flag" : kind == ValueKind::Percent ? "percent" : "number";
}

void Words(std::string& out, std::initializer_list<std::string_view> words) {
  out += '[';
  bool first = true;
  for (std::string_view word : words) {
    if (!first) out += ',';
    first = false;
    AddJsonString(out, word);
  }
  out += ']';
}

}  // namespace

void AddControlTables(std::string& out) {
  Key(out, "elements");
  out += '[';
  for (std::size_t element = 0; element < HudElementCount; ++element) {
    const HudElementInfo& info = HudElements[element];
    if (element > 0) out += ',';
    out += "{\"name\":";
    AddJsonString(out, info.name);
    out += ",\"shows\":";
    AddJsonString(out, info.shows);
    out += ",\"where\":";
    AddJsonString(out, WhereOnScreen(static_cast<HudElement>(element)));
    out += ",\"condition\":";
    // The elements with a condition come first in HudElements, so the index alone decides. The
    // conditions in AddControlValues cover the same range; reordering the table would break both.
    out += element < HudMenuElementCount ? "true" : "false";
    out += '}';
  }
  out += "],";
  Key(out, "values");
  out += '[';
  bool first = true;
  for (const GameValueInfo& value : GameValues) {
    if (!first) out += ',';
    first = false;
    out += "{\"word\":";
    AddJsonString(out, value.word);
    out += ",\"kind\":";
    AddJsonString(out, KindName(value.kind));
    out += ",\"on\":";
    AddJsonString(out, value.onWord);
    out += ",\"off\":";
    AddJsonString(out, value.offWord);
    out += ",\"none\":";
    // JSON null, not an empty string, marks a value that has no word for none.
    if (value.noneWord != nullptr) {
      AddJsonString(out, value.noneWord);
    } else {
      out += "null";
    }
    out += ",\"start\":";
    Number(out, value.start);
    out += '}';
  }
  out += "],";
  // The keys the player presses: every key code and key list of [Global].
  Key(out, "keys");
  out += '[';
  first = true;
  for (const SettingKey* row : ListedSettingKeys(SettingScope::Global)) {
    // The kind alone decides here. AddKeySettings also needs the row's pointer to its field, so a
    // key listed here can be absent there.
    if (row->kind != SettingKind::KeyCode && row->kind != SettingKind::KeyCodeList) continue;
    if (!first) out += ',';
    first = false;
    out += "{\"key\":";
    AddJsonString(out, row->key);
    out += ",\"meaning\":";
    AddJsonString(out, row->meaning);
    out += '}';
  }
  out += "],";
  // The keys' names, as the check names them.
  Key(out, "keyNames");
  out += '{';
  first = true;
  for (std::uint32_t code = 1; code <= 255; ++code) {
    const std::string name = Check::VirtualKeyName(code);
    // Codes without a name are skipped before the comma is written, so a gap leaves no stray
    // comma. The same order holds in the other loops that skip entries.
    if (name.empty()) continue;
    if (!first) out += ',';
    first = false;
    // JSON member names must be strings, so code 65 becomes "65":, while keysDown and codes carry
    // it as a bare number.
    out += '"' + std::to_string(code) + "\":";
    AddJsonString(out, name);
  }
  out += "},";
  Key(out, "menus");
  out += '[';
  first = true;
  for (const auto& [name, index] : MenuNameTable) {
    if (name.empty()) continue;
    if (!first) out += ',';
    first = false;
    out += "{\"name\":";
    AddJsonString(out, name);
    out += ",\"hidesAll\":";
    out += HidesAllOnOpen(index) ? "true" : "false";
    out += ",\"hidesAllOnClose\":";
    out += HidesAllOnClose(index) ? "true" : "false";
    out += '}';
  }
  out += "],";
  Key(out, "hud");
  // The same three flags, in the same order, are written with their states by AddControlValues; a
  // new flag has to be added in both places.
  Words(out, {HudFlagWord(HudFlag::Blocked), HudFlagWord(HudFlag::Suspended), HudFlagWord(HudFlag::Ready)});
  out += ',';
  Key(out, "forms");
  out += '[';
  for (int object = 0; object < GameObjectCount; ++object) {
    if (object > 0) out += ',';
    // The cast relies on GameObject's values running from 0 without gaps, as the loop over forms
    // below does too.
    AddJsonString(out, ObjectWord(static_cast<GameObject>(object)));
  }
  // The last member ends without a comma, so a caller that adds more must write one first.
  out += ']';
}

void AddControlValues(std::string& out, const GameState& game) {
  out += "{\"values\":{";
  bool first = true;
  for (const GameValueInfo& value : GameValues) {
    if (!first) out += ',';
    first = false;
    AddJsonString(out, value.word);
    out += ':';
    Number(out, ControlValue(game, value));
  }
  out += "},\"menus\":[";
  for (std::size_t at = 0; at < game.openMenus.size(); ++at) {
    if (at > 0) out += ',';
    AddJsonString(out, game.openMenus[at]);
  }
  out += "],\"keysDown\":[";
  for (std::size_t at = 0; at < game.keysDown.size(); ++at) {
    if (at > 0) out += ',';
    out += std::to_string(game.keysDown[at]);
  }
  out += "],\"hud\":{";
  // Pairing each flag with its field keeps word and state together, whatever order they are listed
  // in.
  const std::pair<HudFlag, bool> hud[] = {{HudFlag::Blocked, game.hudBlocked},
                                          {HudFlag::Suspended, game.hudSuspended},
                                          {HudFlag::Ready, game.hudReady}};
  for (std::size_t at = 0; at < std::size(hud); ++at) {
    if (at > 0) out += ',';
    AddJsonString(out, HudFlagWord(hud[at].first));
    out += hud[at].second ? ":true" : ":false";
  }
  out += "},\"forms\":{";
  for (int object = 0; object < GameObjectCount; ++object) {
    if (object > 0) out += ',';
    AddJsonString(out, ObjectWord(static_cast<GameObject>(object)));
    // The state records what is missing and the output says what is present, so the two words are
    // swapped on purpose.
    out += game.objectMissing[static_cast<std::size_t>(object)] ? ":false" : ":true";
  }
  out += "},\"conditions\":{";
  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    if (element > 0) out += ',';
    AddJsonString(out, HudElements[element].name);
    out += game.conditionHolds[element] ? ":true" : ":false";
  }
  out += "},\"state\":";
  AddJsonString(out, DescribeState(game));
  out += '}';
}

void AddKeySettings(std::string& out, const GlobalSettings& global) {
  out += '[';
  bool first = true;
  for (const SettingKey* row : ListedSettingKeys(SettingScope::Global)) {
    std::vector<std::uint32_t> codes;
    if (row->kind == SettingKind::KeyCode && row->globalNumber != nullptr) {
      // Code 0 counts as no key: the row is still written, with "codes":[], while 65 gives
      // "codes":[65].
      if (global.*row->globalNumber != 0)
        codes.push_back(static_cast<std::uint32_t>(global.*row->globalNumber));
    } else if (row->kind == SettingKind::KeyCodeList && row->globalKeyList != nullptr) {
      // A list is taken whole, in its own order, and zeros in it are not dropped as they are for a
      // single code.
      codes = global.*row->globalKeyList;
    } else {
      continue;
    }
    if (!first) out += ',';
    first = false;
    out += "{\"key\":";
    AddJsonString(out, row->key);
    out += ",\"codes\":[";
    for (std::size_t at = 0; at < codes.size(); ++at) {
      if (at > 0) out += ',';
      out += std::to_string(codes[at]);
    }
    out += "]}";
  }
  out += ']';
}

}  // namespace Orlendi::Play
