// The platform calls the plugin makes, answered by the stand-in: message boxes,
// process end, key states, the monotonic clock, the key thread's sleep and the
// settings reader's waits and folder watch.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Standin {

struct MessageBoxRecord {
  std::string text;
  std::string caption;
  unsigned style = 0;
  int answer = 0;
};

struct TerminateRecord {
  bool currentProcess = false;
  unsigned exitCode = 0;
};

// Swaps MessageBoxA, TerminateProcess, GetKeyState, QueryPerformanceCounter,
// QueryPerformanceFrequency, Sleep, CreateThread, WaitOnAddress,
// WakeByAddressSingle, the folder watch's calls (FindFirstChangeNotificationA,
// FindNextChangeNotification, FindCloseChangeNotification,
// WaitForMultipleObjects) and the file calls GetFileAttributesExA and
// CreateFileA in the import table of `module` (the test executable for unit
// tests, the loaded Orlendi.dll end to end).
// From then on the clock is virtual: QueryPerformanceFrequency answers 1e9, so
// a steady_clock reading is the virtual time in nanoseconds.
void AttachPlatform(HMODULE module);

// Swaps WaitForSingleObject and WaitForMultipleObjects of `module` (the loaded
// Orlendi.dll) for ones that note, in the history, a blocking wait the plugin
// makes inside one of the game's calls (history.h), and then wait as the
// system does.
void WatchPluginWaits(HMODULE module);

// --- message boxes ---
// Answers are used in order; when none is queued, MB_OK boxes get IDOK and
// yes/no boxes IDNO.
void QueueMessageBoxAnswer(int answer);
std::vector<MessageBoxRecord> MessageBoxes();
void ClearMessageBoxes();
// Runs when a box opens, before the stand-in records it: the recording
// allocates, the system's box would not use the caller's heap. A plain
// function, so that calling it allocates nothing either.
void OnMessageBox(void (*handler)());

// --- process end ---
// TerminateProcess is recorded and returns TRUE, so the caller goes on (an
// in-process test can check what follows). A handler may instead end or unwind.
std::vector<TerminateRecord> Terminations();
void OnTerminate(std::function<void(unsigned exitCode)> handler);

// --- keys ---
void SetKeyDown(int virtualKey, bool down);
void ReleaseAllKeys();
std::vector<int> KeyStateQueries();  // every GetKeyState call, in order
void ClearKeyStateQueries();

// --- clock ---
inline constexpr std::int64_t VirtualClockStart = 1'000'000'000'000;  // 1000 s
std::int64_t VirtualNow();
// A move that reaches the end of the settings reader's timed wait (see the
// folder watch below) returns once the reader is asleep again: what it does
// then takes no game time.
void SetVirtualNow(std::int64_t nanoseconds);
void AdvanceClock(std::int64_t nanoseconds);
inline void AdvanceClockMs(std::int64_t milliseconds) { AdvanceClock(milliseconds * 1'000'000); }

// --- the key thread's sleep ---
// The key-polling thread sleeps 15 ms per cycle. Sleep(15) is gated: it blocks
// until the test lets one cycle run. Other sleeps pass through to the system.
// Lets `cycles` cycles run and returns once the thread is back asleep after
// the last one; false when no thread reached its sleep within `timeoutMs`.
bool RunKeyPollCycles(int cycles, unsigned timeoutMs = 5000);
// Sleep(15) then returns at once from here on (for free-running load tests).
void ReleaseKeyPollGate();
int KeyPollSleeps();  // how many times Sleep(15) was entered

// --- thread creation ---
// CreateThread passes through to the system. The next `count` calls fail as
// the system's do when it has no resources for a thread (null, with
// ERROR_NOT_ENOUGH_MEMORY), each after running `during` (if any) inside the
// call, before it answers: what other game threads do while it is made.
// GoogleTest makes a thread of its own through it at a thread's first scoped
// trace: arm this right before the plugin's call.
void FailThreadCreations(int count, std::function<void()> during = {});
int ThreadCreations();  // CreateThread calls, the failed ones too

// --- the settings reader's sleep ---
// The plugin's settings reader sleeps in WaitOnAddress until a reload is asked
// for (with WakeByAddressSingle); the wait passes through to the system, and
// the stand-in notes where the reader sleeps. Returns once the reader is
// asleep with nothing new to read (at once when no reload was ever asked of
// a reader); false when it is still reading after `timeoutMs` of real time.
// A play or test that waits here after each event lets every reload finish
// before the virtual clock moves on: the reads then take no game time.
bool WaitForSettingsReader(unsigned timeoutMs = 10000);
int SettingsReaderWakes();   // WakeByAddressSingle calls
int SettingsReaderSleeps();  // WaitOnAddress calls, and waits on a folder watch

// --- the plugin folder's watch ---
// A change notification the plugin asks for (FindFirstChangeNotificationA) is
// an event of the stand-in's own, signalled by NotifyFolderChanged as the
// system signals one when a file in the folder is written, made, removed or
// renamed; FindNextChangeNotification resets it. A WaitForMultipleObjects on
// one (the settings reader's: a watch and its request event) runs on the
// virtual clock: its time-out ends when the clock reaches it. Every other
// wait passes through to the system. The settings reader counts as asleep
// there while none of its handles is signalled and its time-out lies ahead.
struct FolderWatchRecord {
  std::string folder;  // as the plugin named it
  bool subtree = false;
  DWORD filter = 0;
  bool open = true;  // until FindCloseChangeNotification
};
std::vector<FolderWatchRecord> FolderWatches();
// Signals every open watch: the play or test has changed a file in the folder.
void NotifyFolderChanged();
// The virtual time at which the reader's timed wait on a watch ends, while it
// waits with a time-out.
std::optional<std::int64_t> SettingsReaderDeadline();
// The paths the plugin asked GetFileAttributesExA and CreateFileA about (both
// pass through to the system), in order.
std::vector<std::string> FileInfoQueries();
std::vector<std::string> FileOpens();
void ClearFileCalls();

}  // namespace Standin
