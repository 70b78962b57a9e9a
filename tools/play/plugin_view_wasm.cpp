// The plugin's records in the workbench's build: the plugin is linked into the
// page, so its records are where its own code keeps them.
#include "hud/element_fade.h"
#include "plugin_view.h"
#include "state/evaluation_state.h"
#include "state/key_poll_state.h"
#include "visibility/evaluation.h"

namespace Orlendi::Play {

bool PluginReader::attach(HMODULE, const std::string&, const std::string&) {
  toggle_ = &manualToggleState;
  linger_ = &lingerState;
  fades_ = &fadeState;
  keys_ = &keyPollState;
  evaluation_ = &evaluationState;
  global_ = &globalSettings;
  elements_ = &elementSettings;
  forms_ = &pluginForms;
  reveals_ = &revealMemory;
  fileReloads_ = &fileChangeReloads;
  attached_ = true;
  return true;
}

bool GameFileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace Orlendi::Play
