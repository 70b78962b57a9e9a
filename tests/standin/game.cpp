// The stand-in game of the Windows build: its game folder on disk, the DLL
// loaded from it. The game's side is game_play.cpp.
#include "game.h"

#include <atomic>
#include <fstream>
#include <iterator>

#include "host/loader.h"
#include "loader.h"
#include "platform.h"

namespace Standin {
namespace {

// Joined to folder_, which therefore has to end in a separator. The library's path below is
// relative instead and resolves only while the game folder is the current directory.
constexpr const char* PluginFolderName = "Data\\Kelvar\\Plugins\\";
constexpr const char* PluginLibraryPath = ".\\Data\\Kelvar\\Plugins\\Orlendi.dll";

std::atomic<int> foldersMade{0};

// A game folder's name may hold any character: paths are UTF-8 here, and the
// system is asked in UTF-16.
std::wstring Wide(const std::string& utf8) {
  // The length is passed explicitly, so no terminator is counted and the string ends up exactly as
  // long as its text. An empty name gives 0 and stays empty.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::wstring CurrentDirectory() {
  // Asked with no buffer, the system counts the terminator; once it has copied, it does not. For
  // C:\game the buffer is 8 long, then cut to 7.
  std::wstring buffer(GetCurrentDirectoryW(0, nullptr), L'\0');
  buffer.resize(GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data()));
  return buffer;
}

// The process id keeps test processes running side by side apart, the tick count a later process
// that gets the same id, and the counter two games made within one tick.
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
  // CreateDirectoryW makes one level at a time, so parents come first. A level that exists makes
  // the call fail without effect, so a folder given in the setup may already hold them.
  for (const wchar_t* part : {L"Data\\", L"Kelvar\\", L"Plugins\\"}) {
    path += part;
    CreateDirectoryW(path.c_str(), nullptr);
  }
}

// The system's file clock moves in steps of milliseconds, and a test or a play
// saves faster than any editor: the new file is made later than the one it
// replaces, as an editor's save always is, so that its write time tells them
// apart. Wide calls: the narrow ones may be the plugin's, swapped and counted.
void KeepWrittenAfter(const std::string& file, const std::string& replaced) {
  WIN32_FILE_ATTRIBUTE_DATA old;
  // With no file to replace there is no time to be later than.
  if (!GetFileAttributesExW(Wide(replaced).c_str(), GetFileExInfoStandard, &old)) return;
  const HANDLE handle = CreateFileW(Wide(file).c_str(), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  FILETIME written;
  const auto ticks = [](const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  };
  // Times are compared as whole 64-bit ticks. If the old file has 1000 and the new one 1000 or
  // less, the new one becomes 1001; a new one at 1005 is left alone. Adding to the joined value
  // also carries from the low half into the high one.
  if (GetFileTime(handle, nullptr, nullptr, &written) && ticks(written) <= ticks(old.ftLastWriteTime)) {
    const std::uint64_t later = ticks(old.ftLastWriteTime) + 1;
    written.dwLowDateTime = static_cast<DWORD>(later);
    written.dwHighDateTime = static_cast<DWORD>(later >> 32);
    SetFileTime(handle, nullptr, nullptr, &written);
  }
  CloseHandle(handle);
}

}  // namespace

void SaveAsEditor(const std::string& path, std::string_view bytes) {
  // Beside the target, so the move stays on one volume and is a rename: a reader opening the path
  // does not meet a half-written file.
  const std::string temporary = path + ".saving";
  {
    // The block closes the stream before the time is set: bytes flushed later would move the write
    // time again, and an open handle could stop the rename.
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Has to precede the move, which replaces the file whose time it reads.
  KeepWrittenAfter(temporary, path);
  MoveFileExW(Wide(temporary).c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING);
  // Announced once the new file is in place, so that a read this sets off finds the new bytes.
  NotifyFolderChanged();
  WaitForSettingsReader();
}

StandinGame::StandinGame(GameSetup setup) : setup_(std::move(setup)) {
  installGame();

  folder_ = setup_.gameFolder.empty() ? MakeFreshFolder() : setup_.gameFolder;
  // pluginFolder() appends to folder_ directly: without this, D:\game would give D:\gameData.
  if (!folder_.empty() && folder_.back() != '\\' && folder_.back() != '/') folder_ += '\\';
  MakePluginFolder(folder_);
  previousDirectory_ = CurrentDirectory();
  // The current directory belongs to the whole process. Of two games alive together the later
  // one's folder holds, and destroying them in reverse order brings back the first one's.
  SetCurrentDirectoryW(Wide(folder_).c_str());
}

StandinGame::~StandinGame() {
  // The library stays: its hooks, sinks and key thread live until the process ends.
  if (!previousDirectory_.empty()) SetCurrentDirectoryW(previousDirectory_.c_str());
}

std::string StandinGame::pluginFolder() const { return folder_ + PluginFolderName; }

// Writes in place, with no care for the write time and no notice of a change; saveIniAsEditor is
// for a save while the plugin runs. Binary mode keeps line ends as given.
void StandinGame::writeIni(std::string_view baseName, std::string_view text) const {
  std::ofstream file(pluginFolder() + std::string(baseName) + ".ini", std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void StandinGame::saveIniAsEditor(std::string_view baseName, std::string_view text) const {
  SaveAsEditor(pluginFolder() + std::string(baseName) + ".ini", text);
}

// A missing file gives nullopt, an empty one an empty string.
std::optional<std::string> StandinGame::iniBytes(std::string_view baseName) const {
  std::ifstream file(pluginFolder() + std::string(baseName) + ".ini", std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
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

// callLoad goes through readVersionRecord, and that through here, so a test may start with any of
// the three. Once module_ is set, nothing is copied or loaded again.
bool StandinGame::loadLibrary() {
  if (module_ != nullptr) return true;
  // An empty pluginDll means the library already lies in the plugin folder.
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
  // Both need the module's handle, so they follow LoadLibraryA; callLoad reaches the plugin's load
  // function only after them.
  AttachPlatform(module_);
  WatchPluginWaits(module_);
  return true;
}

bool StandinGame::readVersionRecord() {
  if (!loadLibrary()) return false;
  // Points into the loaded module rather than at a copy; it stays valid because the library is not
  // freed.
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
  // GetProcAddress knows no signature: LoadFn must match the plugin's export, as nothing checks
  // it.
  const auto load =
      reinterpret_cast<LoadFn>(reinterpret_cast<void*>(GetProcAddress(module_, "KelvarPlugin_Load")));
  if (load == nullptr) {
    error_ = "the plugin exports no KelvarPlugin_Load";
    return false;
  }
  // Not guarded as loadLibrary is: a second callLoad runs the plugin's load function again.
  loadResult_ = load(LoaderRecord());
  if (!loadResult_) {
    error_ = "KelvarPlugin_Load returned false";
    return false;
  }
  return true;
}

bool StandinGame::pollKeys(int cycles) { return RunKeyPollCycles(cycles); }

}  // namespace Standin
