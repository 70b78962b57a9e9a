// The plugin folder watched for a change to either ini file, for the settings
// reader: the system's change notification on the folder, and each file's
// stamp (what the folder says of it, without opening it) to tell a change to
// one of ours from one to another file there, and to see a file change under
// a read.
#pragma once

#include <array>
#include <cstdint>

namespace Orlendi {

struct IniFileStamp {
  bool exists = false;
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;
  std::uint64_t writeTime = 0;  // the file system's time of the last write
  bool operator==(const IniFileStamp&) const = default;
};

// The default file's stamp, then the custom file's.
using IniStamps = std::array<IniFileStamp, 2>;

// Which of the two files a change concerns, as bits.
inline constexpr std::uint8_t DefaultIniChanged = 1;
inline constexpr std::uint8_t CustomIniChanged = 2;

IniStamps StampIniFiles();
inline std::uint8_t ChangedIniFiles(const IniStamps& before, const IniStamps& after) {
  return static_cast<std::uint8_t>((before[0] != after[0] ? DefaultIniChanged : 0) |
                                   (before[1] != after[1] ? CustomIniChanged : 0));
}

// Whether each file that is there can be opened for reading now. False while
// another program holds one locked (a sharing violation) or reading is
// refused: the profile reader would then see no keys in it.
bool IniFilesOpenable();

// The folder's change notification: a waitable handle, signalled when a file
// in the folder is made, removed, renamed or written, until it is rearmed.
// Null when the folder cannot be watched (it does not exist).
void* OpenIniFolderWatch();
// Rearms it after a signal; false when it no longer can be.
bool RearmIniFolderWatch(void* watch);
void CloseIniFolderWatch(void* watch);

// The watching reader's other wake-up: an event that a reload request sets
// (manual-reset: set until the reader clears it). Null when none can be made.
void* MakeReaderWake();
void SetReaderWake(void* wake);
void ClearReaderWake(void* wake);

enum class WatchWake { Requested, FolderChanged, TimedOut, Failed };
inline constexpr std::uint32_t NoTimeLimit = 0xFFFFFFFF;
// Sleeps until the wake is set, the folder changes or `timeoutMs` pass.
WatchWake WaitForWakeOrChange(void* wake, void* watch, std::uint32_t timeoutMs);

}  // namespace Orlendi
