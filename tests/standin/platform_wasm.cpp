// The platform's calls in the workbench's build: the plugin calls them
// directly (host/wasm/windows.h declares them), and the stand-in answers each
// as its swapped imports answer the DLL under Wine (platform.cpp), from the
// same records. The page has one thread: the plugin's key thread and settings
// reader cannot start (host/wasm/thread_start makes no thread), so no call
// sleeps or waits here; the game's clock runs the key samples (game_wasm.cpp)
// and each reload is read on the thread that asks for it, as the plugin does
// without a thread.
#include <windows.h>

#include <string_view>

#include "config/ini_file.h"
#include "image.h"
#include "platform.h"
#include "platform_answers.h"

namespace {
const auto ThisProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
}  // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  count->QuadPart = Standin::VirtualNow();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = 1'000'000'000;
  return TRUE;
}

void Sleep(DWORD) {}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  return moduleName == nullptr ? reinterpret_cast<HMODULE>(Standin::ImageBase()) : nullptr;
}

HANDLE GetCurrentProcess() { return ThisProcess; }

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  Standin::PlatformAnswers::Terminate(process == ThisProcess, exitCode);
  return TRUE;
}

SHORT GetKeyState(int virtualKey) {
  return static_cast<SHORT>(Standin::PlatformAnswers::KeyDown(virtualKey) ? 0xFF80 : 0);
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  return Standin::PlatformAnswers::MessageBox(text, caption, type);
}

// The game folder is the two ini files in memory (game_wasm.cpp), found by
// their names wherever a path puts them; the program itself is no file.
DWORD GetFileAttributesA(LPCSTR path) {
  std::string_view name = path == nullptr ? std::string_view() : std::string_view(path);
  if (const std::size_t slash = name.find_last_of("\\/"); slash != std::string_view::npos)
    name.remove_prefix(slash + 1);
  constexpr std::string_view Extension = ".ini";
  if (name.size() <= Extension.size() || name.substr(name.size() - Extension.size()) != Extension)
    return INVALID_FILE_ATTRIBUTES;
  return Orlendi::IniFileExists(name.substr(0, name.size() - Extension.size())) ? FILE_ATTRIBUTE_NORMAL
                                                                                : INVALID_FILE_ATTRIBUTES;
}

DWORD GetModuleFileNameA(HMODULE, LPSTR path, DWORD size) {
  if (size > 0) path[0] = '\0';
  return 0;
}

// Only a reader thread sleeps, and none runs here.
BOOL WaitOnAddress(volatile void*, PVOID, SIZE_T, DWORD) { return TRUE; }
void WakeByAddressSingle(PVOID) {}

namespace Standin {

void AttachPlatform(HMODULE) {}

// No reader thread, so no folder watch: a clock move wakes nobody.
void PlatformAnswers::ClockMoved(std::int64_t) {}
std::vector<FolderWatchRecord> FolderWatches() { return {}; }
void NotifyFolderChanged() {}
std::optional<std::int64_t> SettingsReaderDeadline() { return std::nullopt; }

// Every reload is read before the call that asked for it returns.
bool WaitForSettingsReader(unsigned) { return true; }

}  // namespace Standin
