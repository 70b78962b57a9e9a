// Every field the settings table fills, as text, one line a key, so that two
// loads compare whole, floats to the bit, with a readable difference. Taken
// from the table, so a new key is compared without a line here.
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>

#include "config/element_settings.h"
#include "config/global_settings.h"
#include "config/settings_table.h"

namespace OrlendiFuzz {

// The first member pointer set in the row picks both the field and the record it is read from,
// which is why both records are needed. A row with none set gives empty text.
inline std::string FieldText(const Orlendi::SettingKey& row, const Orlendi::GlobalSettings& g,
                             const Orlendi::ElementSettings& e) {
  // Hexadecimal form loses no bits, so neighbouring floats and the two zeros stay apart where six
  // decimals could print the same.
  const auto exact = [](float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
    return std::string(text);
  };
  // Each item ends in a comma, so an empty list differs from a list of one empty string: nothing
  // against '',.
  const auto list = [](const auto& values, const char* quote) {
    std::string text;
    for (const auto& value : values) {
      if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
        text += quote + value + quote + ",";
      } else {
        text += std::to_string(value) + ",";
      }
    }
    return text;
  };
  if (row.globalFlag != nullptr) return std::to_string(g.*row.globalFlag);
  if (row.globalNumber != nullptr) return std::to_string(g.*row.globalNumber);
  if (row.globalPercent != nullptr) return exact(g.*row.globalPercent);
  if (row.globalKeyList != nullptr) return list(g.*row.globalKeyList, "");
  if (row.flag != nullptr) return std::to_string(e.*row.flag);
  if (row.percent != nullptr) return exact(e.*row.percent);
  if (row.time != nullptr) return std::to_string(e.*row.time);
  if (row.menuList != nullptr) return list(e.*row.menuList, "'");
  if (row.gunStateList != nullptr) return list(e.*row.gunStateList, "");
  return {};
}

inline std::string Fields(const Orlendi::GlobalSettings& g) {
  std::string out;
  // Only fills FieldText's other parameter; the rows used here are those of global scope.
  const Orlendi::ElementSettings none;
  for (const Orlendi::SettingKey& row : Orlendi::SettingKeys()) {
    if (row.scope == Orlendi::SettingScope::Global)
      out += std::string(row.key) + "=" + FieldText(row, g, none) + "\n";
  }
  return out;
}

// The section name is not a row of the table, so it is written first. Rows of every scope but
// Global follow, in table order, so equal records give equal text.
inline std::string Fields(const Orlendi::ElementSettings& e) {
  std::string out = "[" + e.sectionName + "]\n";
  const Orlendi::GlobalSettings none;
  for (const Orlendi::SettingKey& row : Orlendi::SettingKeys()) {
    if (row.scope != Orlendi::SettingScope::Global)
      out += std::string(row.key) + "=" + FieldText(row, none, e) + "\n";
  }
  return out;
}

}  // namespace OrlendiFuzz
