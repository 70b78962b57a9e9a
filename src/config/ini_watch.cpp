#include "config/ini_watch.h"

#include <windows.h>

#include <string>

#include "config/ini_file.h"

namespace Orlendi {
namespace {

constexpr std::string_view IniBaseNames[] = {DefaultIniBaseName, CustomIniBaseName};

// A write, a new size, or a file made, removed or renamed (an editor's save
// by a temporary file renamed over the old one among them).
constexpr DWORD WatchedChanges =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

IniFileStamp Stamp(const std::string& path) {
  IniFileStamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return stamp;
  stamp.exists = true;
  stamp.attributes = data.dwFileAttributes;
  stamp.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  stamp.writeTime =
      (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
  return stamp;
}

}  // namespace

IniStamps StampIniFiles() {
  IniStamps stamps;
  for (std::size_t file = 0; file < stamps.size(); ++file)
    stamps[file] = Stamp(IniFilePath(IniBaseNames[file]));
  return stamps;
}

bool IniFilesOpenable() {
  for (const std::string_view baseName : IniBaseNames) {
    const std::string path = IniFilePath(baseName);
    if (path.empty()) continue;
    // Shared every way, as the profile reader opens it: only a program that
    // holds it locked makes this fail.
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      continue;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) continue;  // absent: nothing to read
    // A directory of that name has no keys, whatever is open in it.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    return false;
  }
  return true;
}

void* OpenIniFolderWatch() {
  const std::string folder(PluginIniFolder);
  const HANDLE watch = FindFirstChangeNotificationA(folder.c_str(), FALSE, WatchedChanges);
  return watch == INVALID_HANDLE_VALUE ? nullptr : watch;
}

bool RearmIniFolderWatch(void* watch) { return FindNextChangeNotification(watch) != FALSE; }

void CloseIniFolderWatch(void* watch) { FindCloseChangeNotification(watch); }

void* MakeReaderWake() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }
void SetReaderWake(void* wake) { SetEvent(wake); }
void ClearReaderWake(void* wake) { ResetEvent(wake); }

WatchWake WaitForWakeOrChange(void* wake, void* watch, std::uint32_t timeoutMs) {
  static_assert(NoTimeLimit == INFINITE);
  const HANDLE handles[] = {wake, watch};
  switch (WaitForMultipleObjects(2, handles, FALSE, timeoutMs)) {
    case WAIT_OBJECT_0:
      return WatchWake::Requested;
    case WAIT_OBJECT_0 + 1:
      return WatchWake::FolderChanged;
    case WAIT_TIMEOUT:
      return WatchWake::TimedOut;
    default:
      return WatchWake::Failed;
  }
}

}  // namespace Orlendi
