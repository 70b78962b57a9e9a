// The game objects the rules consult, looked up by Orlendi::LoadStaticVariables.
#pragma once

namespace Orlendi {

// Non-owning pointers into the game's data; null when absent.
struct PluginForms {
  void* overrideForm = nullptr;        // code 1
  void* readinessForm = nullptr;       // code 2
  void* healthValueForm = nullptr;     // code 3
  void* oxygenValueForm = nullptr;     // code 4
  void* boostPackValueForm = nullptr;  // code 5
  void** activationHolder = nullptr;   // code 6: cell holding the activation object or null
  void* hudWatchValueForm = nullptr;   // code 7
  void* presenceCheckForm = nullptr;   // code 8
};
extern PluginForms pluginForms;

bool LoadStaticVariables();

// LoadStaticVariables under StateLock (taken waiting unless this thread holds
// it), for callers outside the evaluation and the save/load sink (start-up,
// the end of the credits).
bool LoadStaticVariablesLocked();

}  // namespace Orlendi
