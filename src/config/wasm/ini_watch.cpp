// The folder watch in the workbench's build. The page's two files are the
// stand-in's, in memory, and it has one thread: no settings reader runs to
// watch them, so there is no folder to watch and nothing to wake.
#include "config/ini_watch.h"

namespace Orlendi {

IniStamps StampIniFiles() { return {}; }

bool IniFilesOpenable() { return true; }
void* OpenIniFolderWatch() { return nullptr; }
bool RearmIniFolderWatch(void*) { return false; }
void CloseIniFolderWatch(void*) {}
void* MakeReaderWake() { return nullptr; }
void SetReaderWake(void*) {}
void ClearReaderWake(void*) {}
WatchWake WaitForWakeOrChange(void*, void*, std::uint32_t) { return WatchWake::Failed; }

}  // namespace Orlendi
