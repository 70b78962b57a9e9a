// The records as they stand, wherever attach found them: in the loaded DLL
// (plugin_view.cpp), or linked into the workbench's page (plugin_view_wasm.cpp).
#include <cstring>

#include "plugin_view.h"
#include "state/evaluation_state.h"

namespace Orlendi::Play {
namespace {

template <class T>
T Copy(const void* address) {
  T copy;
  std::memcpy(static_cast<void*>(&copy), address, sizeof(T));
  return copy;
}

}  // namespace

float PluginReader::vehicleBoost() const {
  if (!attached_) return 0.0f;
  return static_cast<const EvaluationState*>(evaluation_)->vehicleBoostValue.load();
}

PluginView PluginReader::read() const {
  PluginView view;
  if (!attached_) return view;
  view.toggle = Copy<ManualToggleState>(toggle_);
  view.linger = Copy<LingerState>(linger_);
  std::memcpy(static_cast<void*>(view.fades.data()), &static_cast<const FadeState*>(fades_)->elements,
              sizeof(view.fades));
  view.keys = Copy<KeyPollState>(keys_);
  const auto* evaluation = static_cast<const EvaluationState*>(evaluation_);
  view.vehicleBoost = vehicleBoost();
  for (std::size_t element = 0; element < HudElementCount; ++element)
    view.decisions[element] = evaluation->decisions[element].load();
  view.decisionGeneration = evaluation->decisionGeneration.load();
  // The records with lists are copied by their own copy: their texts and
  // lists stay where the plugin keeps them.
  view.global = *static_cast<const GlobalSettings*>(global_);
  view.elements = *static_cast<const std::array<ElementSettings, ElementSettingsCount>*>(elements_);
  view.forms = Copy<PluginForms>(forms_);
  view.reveals = Copy<RevealMemory>(reveals_);
  view.fileReloads = Copy<FileChangeReloads>(fileReloads_);
  return view;
}

}  // namespace Orlendi::Play
