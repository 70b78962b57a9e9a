// The system calls the plugin makes, as the workbench's build answers them.
// The page has no Windows under it: this header declares the few calls and
// types the plugin's sources (and the desk player's, which the page runs too)
// use, with the platform's widths (a DWORD is 32 bits, a LONG too), and the
// workbench's stand-in platform defines them (tests/standin/platform_wasm.cpp):
// its virtual clock, its keyboard, its report boxes, its files. Nothing else
// of the system is here, so a new system call in the plugin fails the
// workbench's build instead of passing unanswered.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = unsigned char;
using WORD = unsigned short;
using DWORD = unsigned long;
using UINT = unsigned int;
using LONG = long;
using LONGLONG = long long;
using SHORT = short;
using HANDLE = void*;
using HWND = void*;
using HMODULE = struct HINSTANCE__*;
using HINSTANCE = HMODULE;
using LPVOID = void*;
using PVOID = void*;
using LPCSTR = const char*;
using LPSTR = char*;
using SIZE_T = std::size_t;
static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4, "the platform's widths");

#define WINAPI
#define TRUE 1
#define FALSE 0

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
#define MAX_PATH 260
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// The clock.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void Sleep(DWORD milliseconds);
// The game's process and its module.
HMODULE GetModuleHandleA(LPCSTR moduleName);
HANDLE GetCurrentProcess();
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// The keyboard.
SHORT GetKeyState(int virtualKey);
// The report boxes.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The game folder's files: only its two ini files are there.
DWORD GetFileAttributesA(LPCSTR path);
DWORD GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size);
// The settings reader's sleep.
BOOL WaitOnAddress(volatile void* address, PVOID compare, SIZE_T size, DWORD milliseconds);
void WakeByAddressSingle(PVOID address);
