#include "visibility/plugin_forms.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "config/element_settings.h"
#include "host/fixed_string.h"
#include "host/game_functions.h"
#include "report/error_report.h"
#include "state/hud_element.h"
#include "state/locks.h"

namespace Orlendi {

PluginForms pluginForms;

namespace {

constexpr const char* PluginDataFileName = "Orlendi.esm";

// Local ids of the condition forms of elements 0 to 8, in element order.
constexpr std::array<std::uint32_t, HudMenuElementCount> ConditionFormLocalIds{
    0x808, 0x809, 0x80A, 0x80B, 0x80C, 0x80D, 0x80E, 0x80F, 0x810};

// Serialises whole loads, whatever thread the caller runs on (start-up, the
// save/load sink, the evaluation, menu tracking). It is the innermost lock:
// nothing else is taken while it is held, and the report box is shown after
// it is released.
std::mutex formsLoadLock;

struct LookupErrors {
  std::array<std::uint8_t, 8> codes{};
  std::size_t count = 0;
  void Add(std::uint8_t code) { codes[count++] = code; }
  std::span<const std::uint8_t> List() const { return {codes.data(), count}; }
};

void StoreFormById(std::uint8_t code, std::uint32_t formId, void*& field, LookupErrors& errors) {
  field = Game::LookupFormById(formId);
  if (field == nullptr) errors.Add(code);
}

// Every field is overwritten, with null for a missing object; the codes of the
// missing ones are collected in lookup order.
LookupErrors LookUpGameObjects() {
  LookupErrors errors;
  StoreFormById(1, 0x24EF9C, pluginForms.overrideForm, errors);
  StoreFormById(2, 0x3448, pluginForms.readinessForm, errors);
  StoreFormById(3, 0x2D4, pluginForms.healthValueForm, errors);
  StoreFormById(4, 0x2D5, pluginForms.oxygenValueForm, errors);
  StoreFormById(5, 0x24021, pluginForms.boostPackValueForm, errors);
  pluginForms.activationHolder = ReadHostData<void**>(HostOffset::ActivationHolderSlot);
  if (pluginForms.activationHolder == nullptr) errors.Add(6);
  StoreFormById(7, 0x24465D, pluginForms.hudWatchValueForm, errors);
  StoreFormById(8, 0x5627, pluginForms.presenceCheckForm, errors);
  return errors;
}

void LookUpConditionForms() {
  for (std::size_t element = 0; element < ConditionFormLocalIds.size(); ++element) {
    // One fixed string per lookup, released right after it.
    HostFixedString fileName(PluginDataFileName);
    elementSettings[element].conditionForm =
        Game::GetFormFromFile(ConditionFormLocalIds[element], fileName.get());
  }
}

void ReportMissingObjects(const LookupErrors& errors) {
  // Composing the text allocates; a failure to allocate must not reach the game.
  try {
    const std::string text = ComposeErrorReport(ReportKind::NonFatal, ReportSites::MissingGameObjects,
                                                FormatErrorCodes(errors.List()));
    AskExitOnReport(text);
  } catch (...) {
  }
}

}  // namespace

bool LoadStaticVariables() {
  LookupErrors errors;
  try {
    std::lock_guard guard(formsLoadLock);
    errors = LookUpGameObjects();
    // The condition forms change only with a complete set of game objects;
    // otherwise they keep what the last good load found.
    if (errors.count == 0) LookUpConditionForms();
  } catch (...) {
    // Only the lock can throw, before anything was looked up.
    return false;
  }
  if (errors.count == 0) return true;
  ReportMissingObjects(errors);
  return false;
}

// Start-up and the end of the credits look the forms up beside running
// evaluations; under StateLock no evaluation reads them half-written.
bool LoadStaticVariablesLocked() {
  try {
    return UnderStateLock([] { return LoadStaticVariables(); });
  } catch (...) {
    return false;
  }
}

}  // namespace Orlendi
