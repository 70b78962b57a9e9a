// The game's side of the stand-in, in both builds: its modules, its events,
// calls, menus, keys, clock, player and HUD. Where the game folder and the
// plugin come from is each build's own (game.cpp, game_wasm.cpp).
#include <cmath>
#include <cstring>
#include <limits>

#include "fixed_strings.h"
#include "forms.h"
#include "game.h"
#include "game_calls.h"
#include "history.h"
#include "host/addresses.h"
#include "host/game_layout.h"
#include "image.h"
#include "loader.h"
#include "platform.h"
#include "sounds.h"

namespace Standin {
// The modules go in first, whatever the setup asks; without gameData they are installed but no
// forms or starting values are loaded.
void StandinGame::installGame() {
  InstallHostImage();
  InstallFixedStrings();
  Ui& theUi = InstallUi();
  if (setup_.standardHud) AddStandardHud(theUi);
  InstallForms();
  InstallSounds();
  InstallPlayer();
  InstallEvents();
  InstallGameCalls();
  if (setup_.gameData) {
    LoadGameForms();
    LoadPluginDataFile();
    // Comes after LoadGameForms because it looks up the readiness form; the check with number 0
    // then answers true.
    SetFormNumberCheck(GameForm(Orlendi::HostFormId::Readiness), 0, true);
    SetGameValuesToTheirStart();
  }
}

void StandinGame::sendLoaderMessage(std::uint32_t type) { DeliverLoaderMessage(type); }

// The data-loaded message goes out only after a successful load; otherwise the caller gets false
// and nothing is delivered.
bool StandinGame::start() {
  if (!callLoad()) return false;
  dataLoaded();
  return true;
}

// A reload that an event asks for is read on the plugin's own thread; the game
// plays on once it is in, so that it takes no game time, as a read that ended
// within the frame.
std::vector<std::uint64_t> StandinGame::playerUpdate() {
  std::vector<std::uint64_t> results;
  {
    // The scope closes before the wait below, so the wait for the settings reader is not counted
    // as part of the player update call.
    const GameCallScope call(GameCall::PlayerUpdate);
    results = SendPlayerUpdate();
  }
  WaitForSettingsReader();
  return results;
}

void StandinGame::playerUpdates(int count, std::int64_t stepMs) {
  for (int update = 0; update < count; ++update) {
    // The clock moves first: from time 0, two updates at 25 ms run at 25 and 50. A count of zero
    // or less does nothing.
    AdvanceClockMs(stepMs);
    playerUpdate();
  }
}

std::vector<std::uint64_t> StandinGame::saveLoad() {
  std::vector<std::uint64_t> results;
  {
    const GameCallScope call(GameCall::SaveLoad);
    results = SendSaveLoad();
  }
  WaitForSettingsReader();
  return results;
}

// Unlike playerUpdate and saveLoad, this does not wait for the settings reader before returning.
std::vector<std::uint64_t> StandinGame::gameReset(std::uint8_t firstByte) {
  const GameCallScope call(GameCall::GameReset);
  return SendGameReset(firstByte);
}

std::uint64_t StandinGame::menuTrackingCall(void* first, std::uint64_t second, std::uint64_t third) {
  const GameCallScope call(GameCall::MenuTracking);
  return CallMenuTrackingSite(first, second, third);
}

std::uint64_t StandinGame::vehicleBoostCall(int site, void* first, std::uintptr_t second,
                                            std::uintptr_t third, std::uintptr_t fourth) {
  // Any number other than 1 selects the second site.
  const std::uintptr_t offset =
      site == 1 ? Orlendi::HostOffset::VehicleBoostFirstSite : Orlendi::HostOffset::VehicleBoostSecondSite;
  return CallVehicleBoostSite(offset, first, second, third, fourth);
}

void StandinGame::setVehicleBoost(float percent) {
  // Only changes the stored value; the sites see it at the next vehicleBoost. Until the first set
  // it is 0.
  std::memcpy(vehicle_ + Orlendi::VehicleBoostArgField::BoostValue, &percent, sizeof(percent));
}

void StandinGame::vehicleBoost() {
  vehicleBoostCall(1, vehicle_);
  vehicleBoostCall(2, vehicle_);
}

// The state changes before the tracking call, so whatever runs inside that call already sees the
// menu open. With trackingCall false only the state changes.
void StandinGame::openMenu(const std::string& name, bool trackingCall) {
  ui().setOpen(name, true);
  if (trackingCall) menuTrackingCall();
}

void StandinGame::closeMenu(const std::string& name, bool trackingCall) {
  ui().setOpen(name, false);
  if (trackingCall) menuTrackingCall();
}

// The key goes down before the samples are taken, so they find it pressed; it stays down until
// keyUp.
void StandinGame::keyDown(int virtualKey, int pollCycles) {
  SetKeyDown(virtualKey, true);
  pollKeys(pollCycles);
}

void StandinGame::keyUp(int virtualKey, int pollCycles) {
  SetKeyDown(virtualKey, false);
  pollKeys(pollCycles);
}

void StandinGame::advanceMs(std::int64_t milliseconds) { AdvanceClockMs(milliseconds); }
// Moves the clock without playing any updates, so the caller still has to run playerUpdate for the
// plugin to act on the new time.
void StandinGame::advancePastHoldOff() { AdvanceClockMs(10'000); }
void StandinGame::advancePastGrace() { AdvanceClockMs(500); }
std::int64_t StandinGame::now() const { return VirtualNow(); }

PlayerState& StandinGame::player() { return Player(); }

// InstallUi serves as the accessor too: menus opened through one call must still be there at the
// next, so it has to keep returning the same Ui.
Ui& StandinGame::ui() { return InstallUi(); }

// Adds the menu when it is absent, so without the standard HUD even a read through alpha can
// create it.
Menu& StandinGame::hudMenu() {
  Menu* menu = ui().findMenu("HUDMenu");
  return menu != nullptr ? *menu : ui().addMenu("HUDMenu");
}

Menu& StandinGame::sitWaitMenu() {
  Menu* menu = ui().findMenu("SitWaitMenu");
  return menu != nullptr ? *menu : ui().addMenu("SitWaitMenu");
}

double StandinGame::alpha(Orlendi::HudElement element) {
  const auto index = static_cast<std::size_t>(element);
  // Elements numbered below HudMenuElementCount belong to HUDMenu, the rest to SitWaitMenu. The
  // index is not checked, so the element must have an entry in HudElements.
  Menu& menu = index < Orlendi::HudMenuElementCount ? hudMenu() : sitWaitMenu();
  const std::optional<double> value = menu.movie().number(Orlendi::HudElements[index].alphaPath);
  // NaN compares unequal even to itself, so a missing number needs std::isnan rather than an
  // equality test.
  return value.value_or(std::numeric_limits<double>::quiet_NaN());
}

}  // namespace Standin
