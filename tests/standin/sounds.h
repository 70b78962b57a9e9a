// The game's UI sounds: PlayUiSound records what it was asked to play.
// Safe to drive from several threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Standin {

struct SoundPlay {
  std::string name;                      // read through the fixed string; empty when the handle was not live
  bool nameLive = false;                 // the handle was a live fixed string
  std::uint32_t zeroValue = 0xFFFFFFFF;  // the 32-bit variable passed first
  bool emptyTextGiven = false;           // the third argument pointed at a text pointer
  std::string emptyText;                 // that text
  double volume = 0.0;
};

// Writes the PlayUiSound fake. Idempotent.
void InstallSounds();
std::vector<SoundPlay> PlayedSounds();
std::vector<std::string> PlayedSoundNames();
void ClearPlayedSounds();

}  // namespace Standin
