#include "visibility/plugin_forms.h"

#include <atomic>
#include <string>

#include "config/element_settings.h"
#include "host/fixed_string.h"
#include "host/game_functions.h"
#include "report/error_report.h"
#include "state/locks.h"
#include "visibility/manual_toggle.h"

namespace Orlendi {

PluginForms pluginForms;

namespace {

constexpr const char* PluginDataFileName = PluginDataForm::FileName;

// Local ids of the condition forms of elements 0 to 8, in element order.
constexpr std::array<std::uint32_t, HudMenuElementCount> ConditionFormLocalIds = [] {
  std::array<std::uint32_t, HudMenuElementCount> ids{};
  for (std::size_t element = 0; element < HudMenuElementCount; ++element)
    ids[element] = PluginDataForm::FirstConditionForm + static_cast<std::uint32_t>(element);
  return ids;
}();

void AddMissing(FormsLookup& lookup, std::uint8_t code) { lookup.missingCodes[lookup.missingCount++] = code; }

void StoreFormById(FormsLookup& lookup, std::uint8_t code, std::uint32_t formId, void*& field) {
  field = Game::LookupFormById(formId);
  if (field == nullptr) AddMissing(lookup, code);
}

// The lookup not yet adopted. Guarded by StateLock.
struct StagedForms {
  bool present = false;
  FormsLookup lookup;
  bool endManualOverride = false;
  std::int64_t now = 0;
};
StagedForms stagedForms;
// Whether a lookup is staged: every pass looks, and only takes the lock when
// one is. Written under StateLock.
std::atomic<bool> formsStaged{false};

}  // namespace

FormsLookup LookUpPluginForms() {
  FormsLookup lookup;
  PluginForms& forms = lookup.forms;
  StoreFormById(lookup, GameObjectCodes::Override.code, HostFormId::Override, forms.overrideForm);
  StoreFormById(lookup, GameObjectCodes::Readiness.code, HostFormId::Readiness, forms.readinessForm);
  StoreFormById(lookup, GameObjectCodes::Health.code, HostFormId::Health, forms.healthValueForm);
  StoreFormById(lookup, GameObjectCodes::Oxygen.code, HostFormId::Oxygen, forms.oxygenValueForm);
  StoreFormById(lookup, GameObjectCodes::BoostPack.code, HostFormId::BoostPack, forms.boostPackValueForm);
  forms.activationHolder = ReadHostData<void**>(HostOffset::ActivationHolderSlot);
  if (forms.activationHolder == nullptr) AddMissing(lookup, GameObjectCodes::Activation.code);
  StoreFormById(lookup, GameObjectCodes::HudWatch.code, HostFormId::HudWatch, forms.hudWatchValueForm);
  StoreFormById(lookup, GameObjectCodes::PresenceCheck.code, HostFormId::PresenceCheck,
                forms.presenceCheckForm);
  // The condition forms change only with a complete set of game objects;
  // otherwise they keep what the last good load found.
  if (!lookup.complete()) return lookup;
  for (std::size_t element = 0; element < ConditionFormLocalIds.size(); ++element) {
    // One fixed string per lookup, released right after it.
    HostFixedString fileName(PluginDataFileName);
    lookup.conditionForms[element] = Game::GetFormFromFile(ConditionFormLocalIds[element], fileName.get());
  }
  return lookup;
}

void AdoptStagedForms() {
  if (!formsStaged.load(std::memory_order_acquire)) return;
  StagedForms staged;
  // Only tried, as the evaluation adopts; a busy lock leaves them for the next pass.
  TryUnderStateLock([&] {
    staged = stagedForms;
    stagedForms.present = false;
    formsStaged.store(false, std::memory_order_relaxed);
  });
  if (!staged.present) return;
  pluginForms = staged.lookup.forms;
  if (staged.lookup.complete()) {
    for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
      elementSettings[element].conditionForm = staged.lookup.conditionForms[element];
    }
  }
  if (staged.endManualOverride) ResetManualToggle(staged.now);
}

void PublishForms(const FormsLookup& lookup, bool endManualOverride, std::int64_t now) {
  try {
    UnderStateLock([&] {
      // A newer lookup replaces an older one; an override ended by either stays ended.
      const bool ended = stagedForms.present && stagedForms.endManualOverride;
      stagedForms.present = true;
      stagedForms.lookup = lookup;
      stagedForms.endManualOverride = endManualOverride || ended;
      if (endManualOverride) stagedForms.now = now;
      formsStaged.store(true, std::memory_order_release);
    });
    if (const TryLockGuard pass(PassLock); pass) AdoptStagedForms();
  } catch (...) {
    // Only a lock can throw; the lookup is lost and the next one makes it good.
  }
}

void ReportMissingForms(const FormsLookup& lookup) {
  if (lookup.complete()) return;
  // Composing the text allocates; a failure to allocate must not reach the game.
  try {
    const std::string text = ComposeErrorReport(ReportKind::NonFatal, ReportSites::MissingGameObjects,
                                                FormatErrorCodes(lookup.missing()));
    AskExitOnReport(text);
  } catch (...) {
  }
}

bool LoadStaticVariables() {
  const FormsLookup lookup = LookUpPluginForms();
  PublishForms(lookup, false, 0);
  ReportMissingForms(lookup);
  return lookup.complete();
}

}  // namespace Orlendi
