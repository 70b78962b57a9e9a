// The whole stand-in game with the real Orlendi.dll loaded into it, as the
// loader loads it: a game folder as current directory whose plugin folder
// holds the DLL and the ini files, the library loaded from
// ".\Data\Kelvar\Plugins\Orlendi.dll", its version record read, its load
// function called with the stand-in loader's record and the data-loaded
// message delivered. Then the game is played on the virtual clock: player
// updates, saves and loads, resets, menus, keys and the game's calls at the
// three hooked sites.
//
//   StandinGame game({.pluginDll = ORLENDI_DLL_PATH});
//   game.writeIni("Orlendi", "[RightMeters]\nfShowBelowHealthPercent=40\n");
//   game.start();
//   game.saveLoad();
//   Standin::SetGameValue(Orlendi::GameValue::Health, 35);
//   game.advancePastHoldOff();
//   game.playerUpdates(2);  // evaluate, then apply
//   game.alpha(Orlendi::HudElement::RightMeters);  // 1.0
//
// One game per process: the modules behind it are process-wide.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events.h"
#include "player.h"
#include "state/evaluation_state.h"
#include "ui.h"

namespace Standin {

struct GameSetup {
  // The game's installation folder (Windows path, UTF-8). Empty: a fresh
  // folder under the temporary folder, made for this game.
  std::string gameFolder;
  // Windows path of a built Orlendi.dll to copy into the plugin folder.
  // Empty: the plugin folder already holds one.
  std::string pluginDll;
  // "HUDMenu" open and "SitWaitMenu" closed, every alpha at 1.0.
  bool standardHud = true;
  // The game's forms, the plugin's data file and a player who needs no HUD:
  // in the world, full health, oxygen and boost pack, the readiness check
  // passing, not in activate mode.
  bool gameData = true;
};

// Saves the file at `path` as an editor does: `bytes` written to a temporary
// file beside it and renamed over it, then the folder's watch told (see
// NotifyFolderChanged). Returns once a watching settings reader has looked.
void SaveAsEditor(const std::string& path, std::string_view bytes);

class StandinGame {
 public:
  explicit StandinGame(GameSetup setup = {});
  ~StandinGame();  // back to the previous current directory; the DLL stays loaded
  StandinGame(const StandinGame&) = delete;
  StandinGame& operator=(const StandinGame&) = delete;

  // --- the game folder ---
  const std::string& folder() const { return folder_; }  // ends with a backslash
  std::string pluginFolder() const;                      // folder() + "Data\Kelvar\Plugins\"
  void writeIni(std::string_view baseName, std::string_view text) const;
  // Saves <baseName>.ini as an editor does (SaveAsEditor).
  void saveIniAsEditor(std::string_view baseName, std::string_view text) const;
  void removeIni(std::string_view baseName) const;
  // The bytes of <baseName>.ini; nothing when there is no such file.
  std::optional<std::string> iniBytes(std::string_view baseName) const;
  // Copies <distFolder>\Orlendi.ini, the ini file as shipped.
  bool copyShippedIni(const std::string& distFolder) const;

  // --- start, step by step or at once ---
  bool loadLibrary();        // LoadLibraryA + the platform swaps on the DLL
  bool readVersionRecord();  // the exported record, as the loader reads it first
  bool callLoad();           // KelvarPlugin_Load(the stand-in loader's record)
  void sendLoaderMessage(std::uint32_t type);
  void dataLoaded() { sendLoaderMessage(2); }
  // All of the above; false with lastError() when a step failed.
  bool start();
  const std::string& lastError() const { return error_; }
  HMODULE module() const { return module_; }
  const std::uint8_t* versionRecord() const { return versionRecord_; }
  bool loadResult() const { return loadResult_; }

  // --- events ---
  // One player update as the game delivers it; the sinks' results. A player
  // update or a save/load returns once a settings reload it asked for is in
  // (WaitForSettingsReader).
  std::vector<std::uint64_t> playerUpdate();
  // `count` updates, the clock moving `stepMs` before each one.
  void playerUpdates(int count, std::int64_t stepMs = 25);
  std::vector<std::uint64_t> saveLoad();
  std::vector<std::uint64_t> gameReset(std::uint8_t firstByte = 1);

  // --- the game's calls at the hooked sites ---
  std::uint64_t menuTrackingCall(void* first = nullptr, std::uint64_t second = 0, std::uint64_t third = 0);
  // site 1: 0x12AA1C8, site 2: 0x1305C23.
  std::uint64_t vehicleBoostCall(int site, void* first, std::uintptr_t second = 0, std::uintptr_t third = 0,
                                 std::uintptr_t fourth = 0);
  // The land vehicle the game passes first; vehicleBoost() calls both sites with it.
  void setVehicleBoost(float percent);
  void vehicleBoost();

  // --- menus: the open state changes, then the game makes its tracking call ---
  void openMenu(const std::string& name, bool trackingCall = true);
  void closeMenu(const std::string& name, bool trackingCall = true);

  // --- keys: the key thread samples once per cycle ---
  void keyDown(int virtualKey, int pollCycles = 1);
  void keyUp(int virtualKey, int pollCycles = 1);
  bool pollKeys(int cycles = 1);

  // --- the clock ---
  void advanceMs(std::int64_t milliseconds);
  void advancePastHoldOff();  // 10 s, the start-up hold-off
  void advancePastGrace();    // 500 ms, the wait after a save or load
  std::int64_t now() const;

  // --- the player (its values: SetGameValue, player.h) ---
  PlayerState& player();

  // --- what the HUD shows ---
  Ui& ui();
  Menu& hudMenu();
  Menu& sitWaitMenu();
  // The element's alpha variable in its movie; NaN when it holds no number.
  double alpha(Orlendi::HudElement element);

 private:
  void installGame();  // every module of the game, as the setup asks

  GameSetup setup_;
  std::string folder_;
  std::wstring previousDirectory_;
  HMODULE module_ = nullptr;
  const std::uint8_t* versionRecord_ = nullptr;
  bool loadResult_ = false;
  std::string error_;
  alignas(16) unsigned char vehicle_[0x240] = {};
};

}  // namespace Standin
