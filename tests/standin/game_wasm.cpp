// The stand-in game of the workbench's build: the plugin is linked into the
// page rather than loaded from a folder, so "loading" it is taking its two
// exports; the game folder's ini files are bytes in memory, read through the
// model of the game's profile reader (fuzz/native_ini_file.h); the plugin's
// key thread cannot start on the page, so the game's clock runs its samples.
#include <string>

#include "config/ini_file.h"
#include "game.h"
#include "hud/key_poll.h"
#include "loader.h"
#include "memory_folder.h"
#include "native_ini_file.h"
#include "plugin/plugin_load.h"
#include "report/version_record.h"

namespace Standin {
namespace {

constexpr const char* PluginFolderName = "Data\\Kelvar\\Plugins\\";

OrlendiFuzz::IniFiles& Files() {
  static OrlendiFuzz::IniFiles files;
  return files;
}

std::optional<OrlendiFuzz::ReaderFile>& FileOf(std::string_view baseName) {
  return baseName == Orlendi::CustomIniBaseName ? Files().customFile : Files().defaultFile;
}

std::string& BytesOf(std::string_view baseName) {
  return baseName == Orlendi::CustomIniBaseName ? Files().customBytes : Files().defaultBytes;
}

}  // namespace

void WriteFolderIni(std::string_view baseName, std::string_view bytes) {
  FileOf(baseName).emplace(bytes);
  BytesOf(baseName) = bytes;
  OrlendiFuzz::UseIniFiles(Files());
}

void RemoveFolderIni(std::string_view baseName) { FileOf(baseName).reset(); }

StandinGame::StandinGame(GameSetup setup) : setup_(std::move(setup)) {
  installGame();
  folder_ = setup_.gameFolder.empty() ? std::string("C:\\Games\\Tavorin\\") : setup_.gameFolder;
  if (folder_.back() != '\\' && folder_.back() != '/') folder_ += '\\';
  OrlendiFuzz::UseIniFiles(Files());
}

StandinGame::~StandinGame() = default;

std::string StandinGame::pluginFolder() const { return folder_ + PluginFolderName; }

void StandinGame::writeIni(std::string_view baseName, std::string_view text) const {
  WriteFolderIni(baseName, text);
}

// No settings reader runs on the page to watch the files: a save is a write.
void StandinGame::saveIniAsEditor(std::string_view baseName, std::string_view text) const {
  WriteFolderIni(baseName, text);
}

void StandinGame::removeIni(std::string_view baseName) const { RemoveFolderIni(baseName); }

std::optional<std::string> StandinGame::iniBytes(std::string_view baseName) const {
  if (!FileOf(baseName)) return std::nullopt;
  return BytesOf(baseName);
}

bool StandinGame::copyShippedIni(const std::string&) const { return false; }

bool StandinGame::loadLibrary() { return true; }

bool StandinGame::readVersionRecord() {
  versionRecord_ = reinterpret_cast<const std::uint8_t*>(&KelvarPlugin_Version);
  return true;
}

bool StandinGame::callLoad() {
  readVersionRecord();
  loadResult_ = KelvarPlugin_Load(LoaderRecord());
  if (!loadResult_) {
    error_ = "KelvarPlugin_Load returned false";
    return false;
  }
  return true;
}

// One sample of the plugin's key thread each cycle, as its 15 ms sleep ends.
bool StandinGame::pollKeys(int cycles) {
  for (int cycle = 0; cycle < cycles; ++cycle) Orlendi::KeyPollCycle();
  return true;
}

}  // namespace Standin
