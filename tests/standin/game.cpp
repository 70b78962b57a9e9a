#include "game.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "fixed_strings.h"
#include "forms.h"
#include "game_calls.h"
#include "host/addresses.h"
#include "host/game_layout.h"
#include "host/loader.h"
#include "image.h"
#include "loader.h"
#include "platform.h"
#include "sounds.h"

namespace Standin {
namespace {

constexpr const char* PluginFolderName = "Data\\Kelvar\\Plugins\\";
constexpr const char* PluginLibraryPath = ".\\Data\\Kelvar\\Plugins\\Orlendi.dll";

// The game forms the rules read values from.
constexpr std::uint32_t ReadinessFormId = 0x3448;
constexpr std::uint32_t HealthFormId = 0x2D4;
constexpr std::uint32_t OxygenFormId = 0x2D5;
constexpr std::uint32_t BoostPackFormId = 0x24021;
constexpr std::uint32_t HudWatchFormId = 0x24465D;

std::atomic<int> foldersMade{0};

// A game folder's name may hold any character: it is UTF-8 here, and the
// system is asked in UTF-16.
std::wstring Wide(const std::string& utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::wstring CurrentDirectory() {
  std::wstring buffer(GetCurrentDirectoryW(0, nullptr), L'\0');
  buffer.resize(GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data()));
  return buffer;
}

std::string MakeFreshFolder() {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "orlendi-game-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(GetTickCount64()) + "-" + std::to_string(foldersMade.fetch_add(1)) +
                       "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

void MakePluginFolder(const std::string& root) {
  std::wstring path = Wide(root);
  for (const wchar_t* part : {L"Data\\", L"Kelvar\\", L"Plugins\\"}) {
    path += part;
    CreateDirectoryW(path.c_str(), nullptr);
  }
}

}  // namespace

StandinGame::StandinGame(GameSetup setup) : setup_(std::move(setup)) {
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
    SetFormNumberCheck(GameForm(ReadinessFormId), 0, true);
    setHealthPercent(100.0f);
    setOxygenPercent(100.0f);
    setBoostPackPercent(100.0f);
  }

  folder_ = setup_.gameFolder.empty() ? MakeFreshFolder() : setup_.gameFolder;
  if (!folder_.empty() && folder_.back() != '\\' && folder_.back() != '/') folder_ += '\\';
  MakePluginFolder(folder_);
  previousDirectory_ = CurrentDirectory();
  SetCurrentDirectoryW(Wide(folder_).c_str());
}

StandinGame::~StandinGame() {
  // The library stays: its hooks, sinks and key thread live until the process ends.
  if (!previousDirectory_.empty()) SetCurrentDirectoryW(previousDirectory_.c_str());
}

std::string StandinGame::pluginFolder() const { return folder_ + PluginFolderName; }

void StandinGame::writeIni(std::string_view baseName, std::string_view text) const {
  std::ofstream file(pluginFolder() + std::string(baseName) + ".ini", std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void StandinGame::removeIni(std::string_view baseName) const {
  DeleteFileA((pluginFolder() + std::string(baseName) + ".ini").c_str());
}

bool StandinGame::copyShippedIni(const std::string& distFolder) const {
  std::string source = distFolder;
  if (!source.empty() && source.back() != '\\' && source.back() != '/') source += '\\';
  source += "Orlendi.ini";
  return CopyFileA(source.c_str(), (pluginFolder() + "Orlendi.ini").c_str(), FALSE) != 0;
}

bool StandinGame::loadLibrary() {
  if (module_ != nullptr) return true;
  if (!setup_.pluginDll.empty() &&
      !CopyFileA(setup_.pluginDll.c_str(), (pluginFolder() + "Orlendi.dll").c_str(), FALSE)) {
    error_ = "cannot copy " + setup_.pluginDll + " into " + pluginFolder() + " (error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  module_ = LoadLibraryA(PluginLibraryPath);
  if (module_ == nullptr) {
    error_ = std::string("cannot load ") + PluginLibraryPath + " from " + folder_ + " (error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  AttachPlatform(module_);
  return true;
}

bool StandinGame::readVersionRecord() {
  if (!loadLibrary()) return false;
  versionRecord_ = reinterpret_cast<const std::uint8_t*>(GetProcAddress(module_, "KelvarPlugin_Version"));
  if (versionRecord_ == nullptr) {
    error_ = "the plugin exports no KelvarPlugin_Version";
    return false;
  }
  return true;
}

bool StandinGame::callLoad() {
  if (!readVersionRecord()) return false;
  using LoadFn = bool (*)(const Orlendi::LoaderInterface*);
  const auto load =
      reinterpret_cast<LoadFn>(reinterpret_cast<void*>(GetProcAddress(module_, "KelvarPlugin_Load")));
  if (load == nullptr) {
    error_ = "the plugin exports no KelvarPlugin_Load";
    return false;
  }
  loadResult_ = load(LoaderRecord());
  if (!loadResult_) {
    error_ = "KelvarPlugin_Load returned false";
    return false;
  }
  return true;
}

void StandinGame::sendLoaderMessage(std::uint32_t type) { DeliverLoaderMessage(type); }

bool StandinGame::start() {
  if (!callLoad()) return false;
  dataLoaded();
  return true;
}

// A reload that an event asks for is read on the plugin's own thread; the game
// plays on once it is in, so that it takes no game time, as a read that ended
// within the frame.
std::vector<std::uint64_t> StandinGame::playerUpdate() {
  std::vector<std::uint64_t> results = SendPlayerUpdate();
  WaitForSettingsReader();
  return results;
}

void StandinGame::playerUpdates(int count, std::int64_t stepMs) {
  for (int update = 0; update < count; ++update) {
    AdvanceClockMs(stepMs);
    playerUpdate();
  }
}

std::vector<std::uint64_t> StandinGame::saveLoad() {
  std::vector<std::uint64_t> results = SendSaveLoad();
  WaitForSettingsReader();
  return results;
}

std::vector<std::uint64_t> StandinGame::gameReset(std::uint8_t firstByte) { return SendGameReset(firstByte); }

std::uint64_t StandinGame::menuTrackingCall(void* first, std::uint64_t second, std::uint64_t third) {
  return CallMenuTrackingSite(first, second, third);
}

std::uint64_t StandinGame::vehicleBoostCall(int site, void* first, std::uintptr_t second,
                                            std::uintptr_t third, std::uintptr_t fourth) {
  const std::uintptr_t offset =
      site == 1 ? Orlendi::HostOffset::VehicleBoostFirstSite : Orlendi::HostOffset::VehicleBoostSecondSite;
  return CallVehicleBoostSite(offset, first, second, third, fourth);
}

void StandinGame::setVehicleBoost(float percent) {
  std::memcpy(vehicle_ + Orlendi::VehicleBoostArgField::BoostValue, &percent, sizeof(percent));
}

void StandinGame::vehicleBoost() {
  vehicleBoostCall(1, vehicle_);
  vehicleBoostCall(2, vehicle_);
}

void StandinGame::openMenu(const std::string& name, bool trackingCall) {
  ui().setOpen(name, true);
  if (trackingCall) menuTrackingCall();
}

void StandinGame::closeMenu(const std::string& name, bool trackingCall) {
  ui().setOpen(name, false);
  if (trackingCall) menuTrackingCall();
}

void StandinGame::keyDown(int virtualKey, int pollCycles) {
  SetKeyDown(virtualKey, true);
  pollKeys(pollCycles);
}

void StandinGame::keyUp(int virtualKey, int pollCycles) {
  SetKeyDown(virtualKey, false);
  pollKeys(pollCycles);
}

bool StandinGame::pollKeys(int cycles) { return RunKeyPollCycles(cycles); }

void StandinGame::advanceMs(std::int64_t milliseconds) { AdvanceClockMs(milliseconds); }
void StandinGame::advancePastHoldOff() { AdvanceClockMs(10'000); }
void StandinGame::advancePastGrace() { AdvanceClockMs(500); }
std::int64_t StandinGame::now() const { return VirtualNow(); }

PlayerState& StandinGame::player() { return Player(); }
void StandinGame::setHealthPercent(float percent) { SetActorValue(GameForm(HealthFormId), percent); }
void StandinGame::setOxygenPercent(float percent) { SetActorValue(GameForm(OxygenFormId), percent); }
void StandinGame::setBoostPackPercent(float percent) { SetActorValue(GameForm(BoostPackFormId), percent); }
void StandinGame::setHudWatchEffect(bool shown) {
  SetActorValue(GameForm(HudWatchFormId), shown ? 1.0f : 0.0f);
}
void StandinGame::setWeaponDrawn(bool drawn) { SetWeaponStateBits(drawn ? 1u : 0u); }

Ui& StandinGame::ui() { return InstallUi(); }

Menu& StandinGame::hudMenu() {
  Menu* menu = ui().findMenu("HUDMenu");
  return menu != nullptr ? *menu : ui().addMenu("HUDMenu");
}

Menu& StandinGame::sitWaitMenu() {
  Menu* menu = ui().findMenu("SitWaitMenu");
  return menu != nullptr ? *menu : ui().addMenu("SitWaitMenu");
}

double StandinGame::alpha(Orlendi::HudElement element) {
  const int index = static_cast<int>(element);
  const std::optional<double> value = index < 9 ? hudMenu().movie().number(HudMenuAlphaPaths[index])
                                                : sitWaitMenu().movie().number(SitWaitAlphaPaths[index - 9]);
  return value.value_or(std::numeric_limits<double>::quiet_NaN());
}

}  // namespace Standin
