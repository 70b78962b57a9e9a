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
#include "state/locks.h"

namespace Orlendi {

std::array<ElementSettings, ElementSettingsCount> elementSettings;

namespace {

// The two button keys are shared by all records and stand in this section.
constexpr const char* SitWaitMenuSection = "SitWaitMenu";

struct ElementIniReader {
  std::string_view baseName;
  std::string_view section;

  void Flag(const char* key, bool& field) const { FlagFrom(section, key, field); }

  void FlagFrom(std::string_view fromSection, const char* key, bool& field) const {
    const std::string text = ReadIniString(baseName, fromSection, key);
    if (!text.empty()) field = ParseIniFlag(text);
  }

  void Percent(const char* key, float& field) const {
    const std::string text = ReadIniString(baseName, section, key);
    if (text.empty()) return;
    if (const std::optional<float> value = ParseIniPercent(text)) field = *value;
  }

  void Time(const char* key, std::int32_t& field) const {
    if (const std::optional<std::int32_t> value = ParseIniTime(ReadIniString(baseName, section, key))) {
      field = *value;
    }
  }

  // The two opacities of one file are taken together: a pair that would show
  // the element fainter than it rests is ignored as a whole, so that neither
  // file's order of keys nor the other file's values can half-apply it.
  void Opacities(float& shown, float& hidden) const {
    std::optional<float> newShown;
    std::optional<float> newHidden;
    if (const std::string text = ReadIniString(baseName, section, "fShownOpacityPercent"); !text.empty()) {
      newShown = ParseIniPercent(text);
    }
    if (const std::string text = ReadIniString(baseName, section, "fHiddenOpacityPercent"); !text.empty()) {
      newHidden = ParseIniPercent(text);
    }
    const float pairShown = newShown.value_or(shown);
    const float pairHidden = newHidden.value_or(hidden);
    if (pairShown < pairHidden) return;
    shown = pairShown;
    hidden = pairHidden;
  }

  // A value replaces the whole list, so a custom file's list wins outright.
  void MenuNames(const char* key, std::vector<std::string>& field) const {
    const std::string text = ReadIniString(baseName, section, key);
    if (!text.empty()) field = SplitIniList(text);
  }

  // Values add to the list, so both files' gun states apply.
  void GunStates(const char* key, std::vector<std::int32_t>& field) const {
    const std::string text = ReadIniString(baseName, section, key);
    if (text.empty()) return;
    for (const std::string& item : SplitIniList(text)) {
      const std::optional<std::int32_t> value = ParseIniDecimal(item);
      if (!value || *value == -1) continue;
      if (std::find(field.begin(), field.end(), *value) != field.end()) continue;
      field.push_back(*value);
    }
  }
};

void ResetElementSettings(ElementSettings& record) {
  record.bShowAlways = false;
  record.bShowInCombat = false;
  record.bShowWhileSneaking = false;
  record.bShowWhileWeaponDrawn = false;
  record.bShowWhenHostilesAreNearby = false;
  record.bShowIfOverencumbered = false;
  record.bShowIfJumping = false;
  record.bShowInLandVehicle = false;
  record.bShowInActivateMode = false;
  record.bShowWhileVehicleAim = false;
  record.bShowOnWeaponUsageEvents = false;
  record.fShowBelowHealthPercent = 0.0f;
  record.fShowBelowOxygenPercent = 0.0f;
  record.fShowBelowBoostPackPercent = 0.0f;
  record.fShowBelowVehicleBoostPackPercent = 0.0f;
  record.bShowButtonBar = false;
  record.bShowButtonBackground = false;
  record.bShowIfTakingHealthDamageFromActiveEffect = false;
  record.bShowIfHUDWatchShowsEnvironmentEffect = false;
  record.sShowWhileMenuOpen.clear();
  record.eShowInGunState.clear();
  record.tFadeIn = UseGlobalTime;
  record.tFadeOut = UseGlobalTime;
  record.tLinger = UseGlobalTime;
  record.fShownOpacityPercent = 100.0f;
  record.fHiddenOpacityPercent = 0.0f;
}

}  // namespace

void LoadElementSettings(ElementSettings& record, bool resetToDefaults, bool fromCustomFile) {
  if (resetToDefaults) ResetElementSettings(record);

  const std::string_view baseName = fromCustomFile ? CustomIniBaseName : DefaultIniBaseName;
  if (!IniFileExists(baseName)) return;

  const ElementIniReader ini{baseName, record.sectionName};
  ini.Flag("bShowInCombat", record.bShowInCombat);
  ini.Flag("bShowAlways", record.bShowAlways);
  ini.Flag("bShowWhileSneaking", record.bShowWhileSneaking);
  ini.Flag("bShowWhileWeaponDrawn", record.bShowWhileWeaponDrawn);
  ini.Flag("bShowIfOverencumbered", record.bShowIfOverencumbered);
  ini.Flag("bShowIfJumping", record.bShowIfJumping);
  ini.Flag("bShowWhenHostilesAreNearby", record.bShowWhenHostilesAreNearby);
  ini.Flag("bShowInLandVehicle", record.bShowInLandVehicle);
  ini.Flag("bShowInActivateMode", record.bShowInActivateMode);
  ini.Flag("bShowWhileVehicleAim", record.bShowWhileVehicleAim);
  ini.Flag("bShowOnWeaponUsageEvents", record.bShowOnWeaponUsageEvents);
  ini.Percent("fShowBelowHealthPercent", record.fShowBelowHealthPercent);
  ini.Percent("fShowBelowOxygenPercent", record.fShowBelowOxygenPercent);
  ini.Percent("fShowBelowBoostPackPercent", record.fShowBelowBoostPackPercent);
  ini.Percent("fShowBelowVehicleBoostPackPercent", record.fShowBelowVehicleBoostPackPercent);
  ini.MenuNames("sShowWhileMenuOpen", record.sShowWhileMenuOpen);
  ini.GunStates("eShowInGunState", record.eShowInGunState);
  ini.FlagFrom(SitWaitMenuSection, "bShowButtonBar", record.bShowButtonBar);
  ini.FlagFrom(SitWaitMenuSection, "bShowButtonBackground", record.bShowButtonBackground);
  ini.Flag("bShowIfTakingHealthDamageFromActiveEffect", record.bShowIfTakingHealthDamageFromActiveEffect);
  ini.Flag("bShowIfHUDWatchShowsEnvironmentEffect", record.bShowIfHUDWatchShowsEnvironmentEffect);
  ini.Time("tFadeIn", record.tFadeIn);
  ini.Time("tFadeOut", record.tFadeOut);
  ini.Time("tLinger", record.tLinger);
  ini.Opacities(record.fShownOpacityPercent, record.fHiddenOpacityPercent);
}

void BuildSettings(SettingsRecords& records) {
  for (std::size_t index = 0; index < ElementSettingsCount; ++index) {
    records.elements[index].sectionName = ElementSectionNames[index];
  }
  LoadGlobalSettings(records.global, true, false);
  LoadGlobalSettings(records.global, false, true);
  for (ElementSettings& record : records.elements) LoadElementSettings(record, true, false);
  for (ElementSettings& record : records.elements) LoadElementSettings(record, false, true);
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

bool SettingsStaged() { return stagedSettings != nullptr; }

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
  PublishRestingAlphas();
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
    if (TryLockUnlessHeld(PassLock)) {
      AdoptStagedSettings();
      PassLock.unlock();
    }
  } catch (const std::exception&) {
  }
}

}  // namespace Orlendi
