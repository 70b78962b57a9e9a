// The fields of the settings records by their ini keys, taken from the
// plugin's settings table, so that tests walk every key of a kind instead of
// spelling each one out, and a new key is walked without a line here.
#pragma once

#include <string>
#include <vector>

#include "config/element_motion.h"
#include "config/element_settings.h"
#include "config/global_settings.h"
#include "config/settings_table.h"
#include "record_fields.h"

namespace OrlendiTest {

struct FlagField {
  const char* key;
  bool Orlendi::ElementSettings::*field;
};
struct PercentField {
  const char* key;
  float Orlendi::ElementSettings::*field;
};
struct TimeField {
  const char* key;
  // A pointer to member is bound to its class, which is why the element and global times need two
  // structs although their keys are the same.
  std::int32_t Orlendi::ElementSettings::*field;
};
struct GlobalTimeField {
  const char* key;
  std::int32_t Orlendi::GlobalSettings::*field;
};

// The flags of a scope: Element, read from the record's own section, or
// SitWaitMenu, the buttons' two, which every record holds.
inline std::vector<FlagField> FlagFields(Orlendi::SettingScope scope) {
  std::vector<FlagField> fields;
  for (const Orlendi::SettingKey* row : Orlendi::ListedSettingKeys(scope)) {
    if (row->flag != nullptr) fields.push_back({row->key, row->flag});
  }
  return fields;
}

// The thresholds of an element section: its percentages that are its own
// alone (no [Global] value stands in for them), 0 until a file sets one.
inline std::vector<PercentField> ThresholdFields() {
  std::vector<PercentField> fields;
  for (const Orlendi::SettingKey* row : Orlendi::ListedSettingKeys(Orlendi::SettingScope::Element)) {
    if (row->kind == Orlendi::SettingKind::Percent &&
        Orlendi::FindSettingKey(Orlendi::SettingScope::Global, row->key) == nullptr)
      fields.push_back({row->key, row->percent});
  }
  return fields;
}

// The times an element moves by (its fades and linger, as the plugin's motion
// reads them), each -1 (UseGlobalTime) until a file sets one; and [Global]'s
// of the same keys.
inline std::vector<TimeField> MotionTimeFields() {
  std::vector<TimeField> fields;
  for (const Orlendi::SettingKey* row : Orlendi::ListedSettingKeys(Orlendi::SettingScope::Element)) {
    if (row->time == nullptr) continue;
    Orlendi::ElementSettings probe;
    probe.*row->time = 1234;
    const Orlendi::ElementMotion plain =
        Orlendi::MotionOf(Orlendi::ElementSettings{}, Orlendi::GlobalSettings{});
    const Orlendi::ElementMotion moved = Orlendi::MotionOf(probe, Orlendi::GlobalSettings{});
    if (plain.fadeInMs != moved.fadeInMs || plain.fadeOutMs != moved.fadeOutMs ||
        plain.lingerMs != moved.lingerMs)
      fields.push_back({row->key, row->time});
  }
  return fields;
}
inline std::vector<GlobalTimeField> GlobalMotionTimeFields() {
  std::vector<GlobalTimeField> fields;
  for (const TimeField& time : MotionTimeFields()) {
    const Orlendi::SettingKey* row = Orlendi::FindSettingKey(Orlendi::SettingScope::Global, time.key);
    if (row != nullptr && row->globalNumber != nullptr) fields.push_back({row->key, row->globalNumber});
  }
  return fields;
}

// Every field of a record, key by key, for comparing whole records with a
// readable difference.
inline std::string Describe(const Orlendi::ElementSettings& record) {
  return OrlendiFuzz::Fields(record) + (record.conditionForm != nullptr ? "form\n" : "noform\n");
}
inline std::string Describe(const Orlendi::GlobalSettings& global) { return OrlendiFuzz::Fields(global); }

inline std::vector<std::string> DescribeAll() {
  std::vector<std::string> out{Describe(Orlendi::globalSettings)};
  for (const Orlendi::ElementSettings& record : Orlendi::elementSettings) out.push_back(Describe(record));
  return out;
}

}  // namespace OrlendiTest
