/*
 * Replaces the host's PlayUiSound with a fake that copies its arguments into a SoundPlay and
 * appends it to one list, which the query functions copy out and ClearPlayedSounds empties, all
 * under one mutex.
 */
#include "sounds.h"

#include <mutex>

#include "fixed_strings.h"
#include "host/addresses.h"
#include "image.h"

namespace Standin {
namespace {

std::mutex lock;
std::vector<SoundPlay> played;

// Returns junk, as the plugin must not rely on the result.
std::uint64_t FakePlayUiSound(std::uint32_t* zero, const std::uint64_t* name, const char* const* emptyText,
                              double volume) {
  SoundPlay play;
  if (name != nullptr) {
    // The handle is turned into text during the call, so the record does not depend on it staying
    // live.
    play.name = FixedStringText(*name);
    play.nameLive = !play.name.empty();
  }
  if (zero != nullptr) play.zeroValue = *zero;
  if (emptyText != nullptr && *emptyText != nullptr) {
    play.emptyTextGiven = true;
    play.emptyText = *emptyText;
  }
  play.volume = volume;
  // Taken only for the append; the arguments are read before it.
  std::lock_guard guard(lock);
  played.push_back(play);
  return 0xDEAD'BEEF'0000'0001ull;
}

}  // namespace

void InstallSounds() { SetHostFunction(Orlendi::HostOffset::PlayUiSound, &FakePlayUiSound); }

std::vector<SoundPlay> PlayedSounds() {
  std::lock_guard guard(lock);
  return played;
}

std::vector<std::string> PlayedSoundNames() {
  std::lock_guard guard(lock);
  std::vector<std::string> names;
  for (const SoundPlay& play : played) names.push_back(play.name);
  return names;
}

void ClearPlayedSounds() {
  std::lock_guard guard(lock);
  played.clear();
}

}  // namespace Standin
