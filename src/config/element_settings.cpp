#include "config/element_settings.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "config/element_motion.h"
#include "config/global_settings.h"
#include "config/ini_file.h"
#include "config/ini_values.h"
#include "config/settings_file.h"
#include "config/settings_table.h"
#include "state/locks.h"

namespace Orlendi {

std::array<ElementSettings, ElementSettingsCount> elementSettings;
FileChangeReloads fileChangeReloads;

namespace {

// Back to the defaults, but for the section's name and the condition form,
// which the settings load does not own.
void ResetElementSettings(ElementSettings& record) {
  ElementSettings defaults;
  defaults.sectionName.swap(record.sectionName);
  defaults.conditionForm = record.conditionForm;
  record = std::move(defaults);
}

}  // namespace

void LoadElementSettings(ElementSettings& record, bool resetToDefaults, const SettingsFile& file,
                         const GlobalSettings& global) {
  if (resetToDefaults) ResetElementSettings(record);
  if (!file.Present()) return;

  const IniValueReader read = [&file](std::string_view section, std::string_view key) {
    return file.Value(section, key);
  };
  // The element rows fill only `record`; [Global]'s levels stand in where a
  // section leaves one of its pair unset.
  GlobalSettings levels;
  levels.fShownOpacityPercent = global.fShownOpacityPercent;
  levels.fHiddenOpacityPercent = global.fHiddenOpacityPercent;
  for (const SettingKey& key : SettingKeys()) {
    if (key.scope != SettingScope::Global) ReadSettingKey(key, record.sectionName, levels, record, read);
  }
}

void BuildSettings(SettingsRecords& records) {
  for (std::size_t index = 0; index < ElementSettingsCount; ++index) {
    records.elements[index].sectionName = ElementSectionNames[index];
  }
  const SettingsFile defaults = SettingsFile::Read(DefaultIniBaseName);
  const SettingsFile custom = SettingsFile::Read(CustomIniBaseName);
  LoadGlobalSettings(records.global, true, defaults);
  LoadGlobalSettings(records.global, false, custom);
  for (ElementSettings& record : records.elements)
    LoadElementSettings(record, true, defaults, records.global);
  for (ElementSettings& record : records.elements) LoadElementSettings(record, false, custom, records.global);
}

namespace {
// The last reload not yet adopted. Guarded by StateLock.
std::unique_ptr<SettingsRecords> stagedSettings;
// Whether one is: every pass looks, and only takes the locks when there is.
// Written under StateLock; a pass that misses a set staged meanwhile finds it
// under StateLock as a reload not yet in.
std::atomic<bool> settingsStaged{false};
}  // namespace

void StageSettings(std::unique_ptr<SettingsRecords>& records) {
  stagedSettings.swap(records);
  settingsStaged.store(stagedSettings != nullptr, std::memory_order_release);
}

// A saved file's set holds nothing back: the pass adopts it or goes on with
// the current settings.
bool SettingsStaged() { return stagedSettings != nullptr && stagedSettings->changedFiles == 0; }

bool AdoptStagedSettings() {
  if (!settingsStaged.load(std::memory_order_acquire)) return true;
  std::unique_ptr<SettingsRecords> staged;  // after the swaps: the old records, freed last
  // The polling thread reads the key settings under its lock. Both locks are
  // only tried, so neither a game thread nor the evaluation waits: busy ones
  // leave the settings staged for the next pass.
  std::unique_lock keys(KeyPollLock, std::try_to_lock);
  if (!keys.owns_lock()) return false;
  if (!TryUnderStateLock([&] {
        staged.swap(stagedSettings);
        settingsStaged.store(false, std::memory_order_relaxed);
      })) {
    return false;
  }
  if (!staged) return true;
  for (std::size_t index = 0; index < ElementSettingsCount; ++index) {
    staged->elements[index].conditionForm = elementSettings[index].conditionForm;
    std::swap(elementSettings[index], staged->elements[index]);
  }
  std::swap(globalSettings, staged->global);
  keys.unlock();
  if (staged->changedFiles != 0) {
    ++fileChangeReloads.adopted;
    fileChangeReloads.changedFiles = staged->changedFiles;
  }
  PublishMotions();
  return true;
}

void LoadSettings() {
  // The load runs on a game thread; an allocation failure must not unwind into
  // the game. The current records then stay as they are.
  try {
    auto records = std::make_unique<SettingsRecords>();
    BuildSettings(*records);
    UnderStateLock([&] { StageSettings(records); });
    records.reset();  // an older reload nobody adopted
    if (const TryLockGuard pass(PassLock); pass) AdoptStagedSettings();
  } catch (const std::exception&) {
  }
}

}  // namespace Orlendi
