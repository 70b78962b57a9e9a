// The game's forms as the plugin finds them: forms by id (LookupFormById),
// forms of loaded data files by file name and local id (GetFormFromFile), the
// activation holder the game keeps in its data, and condition forms with their
// lists. Every lookup is recorded. Safe to drive from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/addresses.h"
#include "state/hud_element.h"

namespace Standin {

// Writes the LookupFormById and GetFormFromFile fakes and points the
// activation holder slot at its cell (holding the activation object, not in
// activate mode). Idempotent.
void InstallForms();

// --- game forms by id ---
// The forms the game's own data holds that the plugin looks up.
inline constexpr std::uint32_t GameFormIds[] = {
    Orlendi::HostFormId::Override,     Orlendi::HostFormId::Readiness, Orlendi::HostFormId::Health,
    Orlendi::HostFormId::Oxygen,       Orlendi::HostFormId::BoostPack, Orlendi::HostFormId::HudWatch,
    Orlendi::HostFormId::PresenceCheck};
// Adds every form of GameFormIds.
void LoadGameForms();
// A form LookupFormById answers from now on. A form keeps its address for
// the whole process, also while it is removed.
void* AddGameForm(std::uint32_t formId);
void RemoveGameForm(std::uint32_t formId);  // LookupFormById answers null for it
// The form's block, present or not; null when it was never added.
void* GameForm(std::uint32_t formId);
std::vector<std::uint32_t> LookedUpFormIds();  // every LookupFormById call, in order
// Runs `action` once, inside the next LookupFormById of `formId` (before it
// answers, with no lock of the stand-in held): what other game threads do
// while the plugin looks its forms up.
void OnFormLookup(std::uint32_t formId, std::function<void()> action);

// --- forms of data files ---
inline constexpr const char* PluginDataFile = Orlendi::PluginDataForm::FileName;
// One a HUD element, in element order (0x808 to 0x810 for the nine).
inline constexpr std::uint32_t FirstConditionFormId = Orlendi::PluginDataForm::FirstConditionForm;
inline constexpr std::size_t ConditionFormCount = Orlendi::HudMenuElementCount;
// Adds the nine condition forms of the plugin's data file, each with a
// non-empty list whose conditions do not hold.
void LoadPluginDataFile();
// A condition form of `file`: a block laid out as the game's, the list at
// +0x38, its first entry (non-null: the list is not empty) at +0x40.
void* AddFileForm(const std::string& file, std::uint32_t localId);
void RemoveFileForm(const std::string& file, std::uint32_t localId);
void UnloadDataFile(const std::string& file);                    // every form of the file is absent
void* FileForm(const std::string& file, std::uint32_t localId);  // present or not; null when never added

struct FileFormLookup {
  std::uint64_t leading[3] = {};  // the three arguments before the local id
  std::uint32_t localId = 0;
  std::string fileName;  // read through the live fixed string
};
std::vector<FileFormLookup> FileFormLookups();  // every GetFormFromFile call, in order
void ClearFormLookups();

// --- condition lists ---
inline constexpr std::size_t ConditionListOffset = 0x38;
inline constexpr std::size_t ConditionHeadOffset = 0x40;
void SetConditionListEmpty(void* form, bool empty);
// What an evaluation of the form's list answers; false until set.
void SetConditionResult(void* form, bool holds);
bool ConditionResult(const void* form);
// The form whose list lies at `list` (the game passes form + 0x38).
inline void* ConditionFormOfList(const void* list) {
  return const_cast<unsigned char*>(static_cast<const unsigned char*>(list) - ConditionListOffset);
}

// --- the activation holder ---
// The pointer at HostOffset::ActivationHolderSlot: null, or the holder's cell.
void SetActivationHolderPresent(bool present);
// The cell holds the activation object, or null.
void SetActivationObjectPresent(bool present);
// The object's pointer-sized field at +0xD0: non-zero in activate mode.
void SetActivateMode(bool active);
void** ActivationCell();
void* ActivationObject();

}  // namespace Standin
