#include "visibility/plugin_forms.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "config/element_settings.h"
#include "host/fixed_string.h"
#include "host/host_module.h"
#include "plugin/error_report.h"
#include "visibility/evaluation_state.h"

namespace Orlendi {

PluginForms pluginForms;

namespace {

// The game's lookup of a form in a loaded data file: three unused zeros, the
// form's id local to the file, and the file's name as a host fixed string.
// The fifth argument goes on the stack (MS x64, which mingw keeps for plain
// function pointers).
using GetFormFromFileFn = void* (*)(std::uint64_t, std::uint64_t, std::uint64_t, std::uint32_t localFormId,
                                    FixedStringHandle* fileName);

constexpr const char* PluginDataFileName = "Orlendi.esm";

// Local ids of the condition forms of elements 0 to 8, in element order.
constexpr std::array<std::uint32_t, HudMenuElementCount> ConditionFormLocalIds{
    0x808, 0x809, 0x80A, 0x80B, 0x80C, 0x80D, 0x80E, 0x80F, 0x810};

constexpr int ReportLine = 931;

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
  field = hostLookupFormById(formId);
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
  const auto getFormFromFile = HostFunction<GetFormFromFileFn>(HostOffset::GetFormFromFile);
  for (std::size_t element = 0; element < ConditionFormLocalIds.size(); ++element) {
    // One fixed string per lookup, released right after it.
    HostFixedString fileName(PluginDataFileName);
    elementSettings[element].conditionForm =
        getFormFromFile(0, 0, 0, ConditionFormLocalIds[element], fileName.get());
  }
}

void ReportMissingObjects(const LookupErrors& errors) {
  // Composing the text allocates; a failure to allocate must not reach the game.
  try {
    const std::string text =
        ComposeErrorReport(ReportKind::NonFatal, "Orlendi::LoadStaticVariables", ReportLine,
                           "error when loading variables, error code: " + FormatErrorCodes(errors.List()));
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

}  // namespace Orlendi
