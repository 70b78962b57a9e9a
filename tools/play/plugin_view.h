// What the loaded Orlendi.dll holds between two of the game's calls: its
// manual toggle, its lingers, its fades, the key states it took, the settings
// and forms it adopted. Read from the DLL's own records through its symbol
// table (in the DLL, or in the Orlendi.dll.debug file its debug link names),
// as a debugger reads them, so the player names what the plugin did without
// modelling it. The records are the plugin's own types, compiled from the same
// sources; a DLL of another version is not read.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/element_settings.h"
#include "config/global_settings.h"
#include "hud/element_fade.h"
#include "state/key_poll_state.h"
#include "visibility/linger.h"
#include "visibility/manual_toggle.h"
#include "visibility/plugin_forms.h"
#include "visibility/rules.h"

namespace Orlendi::Play {

struct PluginView {
  ManualToggleState toggle;
  LingerState linger;
  std::array<ElementFade, HudElementCount> fades{};
  KeyPollState keys;
  float vehicleBoost = 0.0f;
  // The set a pass decided and the motion stage has not yet taken, and the
  // count of the writes of that set: a new count with something decided is
  // a new set.
  std::array<VisibilityState, HudElementCount> decisions = [] {
    std::array<VisibilityState, HudElementCount> none;
    none.fill(VisibilityState::Undecided);
    return none;
  }();
  std::uint64_t decisionGeneration = 0;
  GlobalSettings global;
  std::array<ElementSettings, ElementSettingsCount> elements;
  PluginForms forms;
  RevealMemory reveals;
  FileChangeReloads fileReloads;  // the saved files' settings it adopted
};

class PluginReader {
 public:
  // Finds the records in `module`, loaded from `dllPath` (UTF-8) in the game
  // folder `gameFolder`: through the DLL's symbols, or those of the file its
  // debug link names, with the checksum the link asks for, looked for beside
  // orlendi-play (where its tools archive puts them), beside the DLL, in the
  // tools archive's example game folder and in the game folder. False, with
  // why() in one line that says what to do, when no such file is found, or
  // when the DLL is not of this tool's build.
  bool attach(HMODULE module, const std::string& dllPath, const std::string& gameFolder);
  const std::string& why() const { return why_; }
  // The DLL with its version and build, "Orlendi.dll 6.2.0.0, build 1a2b3c4d5e6f (2027-01-03)";
  // empty where the plugin is linked in.
  const std::string& plugin() const { return plugin_; }
  bool attached() const { return attached_; }
  // The records as they stand; call only while the plugin runs none of its code.
  PluginView read() const;
  // The boost value the plugin took from the game's last boost call, alone:
  // also while the plugin waits inside a game call of its own.
  float vehicleBoost() const;

 private:
  bool attached_ = false;
  std::string why_;
  std::string plugin_;
  const void* toggle_ = nullptr;
  const void* linger_ = nullptr;
  const void* fades_ = nullptr;
  const void* keys_ = nullptr;
  const void* evaluation_ = nullptr;
  const void* global_ = nullptr;
  const void* elements_ = nullptr;
  const void* forms_ = nullptr;
  const void* reveals_ = nullptr;
  const void* fileReloads_ = nullptr;
};

// Whether the file `path` (UTF-8) is there: in the game folder, as the system
// or the workbench's stand-in has it.
bool GameFileExists(const std::string& path);

}  // namespace Orlendi::Play
