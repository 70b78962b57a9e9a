// The game objects the rules consult, looked up by Orlendi::LoadStaticVariables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "state/hud_element.h"

namespace Orlendi {

// The code a report box names for each game object a lookup did not find
// (Orlendi::LoadStaticVariables, line 931), and what the rules do without it:
// the value reads as none, so the rules that need it judge by that.
struct GameObjectCode {
  std::uint8_t code;
  const char* what;         // as a player knows it
  const char* whenMissing;  // what the plugin does meanwhile
};
namespace GameObjectCodes {
inline constexpr GameObjectCode Override{1, "the game's show-everything setting",
                                         "the plugin never sees the game show everything"};
inline constexpr GameObjectCode Readiness{2, "the HUD's readiness", "the whole HUD stays shown"};
// A missing value reads as 0, at or below every threshold, the default 0 too.
inline constexpr GameObjectCode Health{
    3, "health", "taken as 0, every health rule holds: every element of the HUD stays shown"};
inline constexpr GameObjectCode Oxygen{
    4, "oxygen", "taken as 0, every oxygen rule holds: every element of the HUD stays shown"};
inline constexpr GameObjectCode BoostPack{
    5, "the boost pack's fuel",
    "taken as 0, every boost-pack rule holds: every element of the HUD stays shown"};
inline constexpr GameObjectCode Activation{6, "what the player is about to activate",
                                           "the whole HUD stays shown"};
inline constexpr GameObjectCode HudWatch{7, "the HUD watch's environment reading",
                                         "the HUD-watch rule never holds"};
inline constexpr GameObjectCode PresenceCheck{8, "a value checked for presence only", "nothing changes"};
inline constexpr std::array<GameObjectCode, 8> All{Override,  Readiness,  Health,   Oxygen,
                                                   BoostPack, Activation, HudWatch, PresenceCheck};
}  // namespace GameObjectCodes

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
