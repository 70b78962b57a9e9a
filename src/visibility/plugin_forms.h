// The game objects the rules consult, looked up by Orlendi::LoadStaticVariables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "state/hud_element.h"

namespace Orlendi {

// Non-owning pointers into the game's data; null when absent.
struct PluginForms {
  void* overrideForm = nullptr;        // code 1
  void* readinessForm = nullptr;       // code 2
  void* healthValueForm = nullptr;     // code 3
  void* oxygenValueForm = nullptr;     // code 4
  void* boostPackValueForm = nullptr;  // code 5
  void** activationHolder = nullptr;   // code 6: cell holding the activation object or null
  void* hudWatchValueForm = nullptr;   // code 7
  void* presenceCheckForm = nullptr;   // code 8
};
// The forms passes read, under PassLock; replaced only by adoption.
extern PluginForms pluginForms;

// What one lookup found. Plain values: it is staged and copied without allocating.
struct FormsLookup {
  PluginForms forms;
  // Elements 0 to 8; looked up only when every game object was found.
  std::array<void*, HudMenuElementCount> conditionForms{};
  std::array<std::uint8_t, 8> missingCodes{};  // in lookup order
  std::size_t missingCount = 0;

  bool complete() const { return missingCount == 0; }
  std::span<const std::uint8_t> missing() const { return {missingCodes.data(), missingCount}; }
};

// The lookups, game calls only: no lock is held and nothing shared is written.
FormsLookup LookUpPluginForms();
// Publishes a lookup: every field of pluginForms is replaced (null where
// missing), the condition forms only by a complete lookup. `endManualOverride`
// also resets the manual toggle with `now`. Adopted at once when no pass runs,
// otherwise by the next pass.
void PublishForms(const FormsLookup& lookup, bool endManualOverride, std::int64_t now);
// For the holder of PassLock: makes a staged lookup current.
void AdoptStagedForms();
// The report box of a lookup that missed game objects. Shown with no lock held.
void ReportMissingForms(const FormsLookup& lookup);

// Looks up, publishes and reports; true when every game object was found.
bool LoadStaticVariables();

}  // namespace Orlendi
