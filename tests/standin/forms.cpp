/*
 * Answers the plugin's two form lookups from two maps, one keyed by form id, the other by file
 * name and local id, and logs the calls, also those that find nothing. Tests fill the maps and may
 * take a form away again, but that only clears a flag: the block stays allocated, so a pointer the
 * plugin kept remains valid and a form that comes back has its old address. The activation state
 * is reached through two pointers, a slot in the host's data and a cell, and either can be made
 * null on its own. One mutex covers maps, logs and activation state.
 */
#include "forms.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "fixed_strings.h"
#include "host/addresses.h"
#include "host/game_layout.h"
#include "image.h"

namespace Standin {
namespace {

// forms.h spells these offsets as plain numbers; if the plugin's layout moves, the build stops
// here instead of WriteHead writing where the plugin does not look.
static_assert(ConditionListOffset == Orlendi::ConditionFormField::List);
static_assert(ConditionHeadOffset == Orlendi::ConditionFormField::Head);

// A form of the game: only the offsets the plugin reads mean anything.
struct alignas(16) FormBlock {
  // Zeroed, so a form added by id has a null head, an empty list, until SetConditionListEmpty
  // writes one.
  unsigned char bytes[0x100] = {};
};
struct FormEntry {
  std::unique_ptr<FormBlock> block = std::make_unique<FormBlock>();
  bool present = true;
  bool conditionsHold = false;
};

// The first entry of every non-empty condition list: what the head points at.
std::uint64_t conditionEntry = 0xC0DD;

struct ActivationObject {
  alignas(16) unsigned char bytes[0x100] = {};
};

std::mutex lock;  // guards everything below
std::map<std::uint32_t, FormEntry> gameForms;
std::map<std::pair<std::string, std::uint32_t>, FormEntry> fileForms;
std::vector<std::uint32_t> lookedUpIds;
std::vector<FileFormLookup> fileLookups;
ActivationObject activationObject;
void* activationCell = &activationObject;

// Finds the entry behind a block's address, in either map. The caller holds the lock, which is not
// recursive. Addresses are only compared, so an unknown pointer gives null.
FormEntry* EntryOf(const void* form) {
  for (auto& [id, entry] : gameForms)
    if (entry.block.get() == form) return &entry;
  for (auto& [key, entry] : fileForms)
    if (entry.block.get() == form) return &entry;
  return nullptr;
}

// Writes through `form` without looking it up: it must be a block handed out here. The caller
// holds the lock.
void WriteHead(void* form, bool empty) {
  const void* head = empty ? nullptr : &conditionEntry;
  std::memcpy(static_cast<unsigned char*>(form) + ConditionHeadOffset, &head, sizeof(head));
}

std::uint32_t actionFormId = 0;
std::function<void()> lookupAction;

// Results as the game leaves them: a pointer fills RAX, nothing to add.
void* FakeLookupFormById(std::uint32_t formId) {
  std::function<void()> action;
  {
    std::lock_guard guard(lock);
    // Taken and cleared under the lock, so that of two threads looking up the same id only one
    // runs the action. The explicit null is needed because a moved-from std::function may still
    // hold something.
    if (lookupAction && actionFormId == formId) {
      action = std::move(lookupAction);
      lookupAction = nullptr;
    }
  }
  // Run without the lock, since the action may call AddGameForm or RemoveGameForm, which take it.
  // The map is read afterwards: an action that removes this form makes this very lookup answer
  // null.
  if (action) action();
  std::lock_guard guard(lock);
  lookedUpIds.push_back(formId);
  auto found = gameForms.find(formId);
  return found != gameForms.end() && found->second.present ? found->second.block.get() : nullptr;
}

void* FakeGetFormFromFile(std::uint64_t first, std::uint64_t second, std::uint64_t third,
                          std::uint32_t localId, const std::uint64_t* fileName) {
  // The game reads the name through the handle; a dead one is a plugin fault.
  const std::string name = fileName ? FixedStringText(*fileName) : std::string();
  // A null name pointer ends here too, before the call is logged.
  if (name.empty()) {
    std::fprintf(stderr,
                 "stand-in: GetFormFromFile(local id %#x) got a file name that is not a live fixed string\n",
                 localId);
    std::fflush(stderr);
    std::abort();
  }
  std::lock_guard guard(lock);
  fileLookups.push_back({{first, second, third}, localId, name});
  auto found = fileForms.find({name, localId});
  return found != fileForms.end() && found->second.present ? found->second.block.get() : nullptr;
}

// Without the slot the plugin finds no holder; with the slot but an empty cell it finds a holder
// without an object.
void WriteActivationSlot(bool present) {
  HostData<void**>(Orlendi::HostOffset::ActivationHolderSlot) = present ? &activationCell : nullptr;
}

}  // namespace

void InstallForms() {
  SetHostFunction(Orlendi::HostOffset::LookupFormById, &FakeLookupFormById);
  SetHostFunction(Orlendi::HostOffset::GetFormFromFile, &FakeGetFormFromFile);
  std::lock_guard guard(lock);
  WriteActivationSlot(true);
}

void LoadGameForms() {
  for (std::uint32_t id : GameFormIds) AddGameForm(id);
}

void* AddGameForm(std::uint32_t formId) {
  std::lock_guard guard(lock);
  // The first add makes the block; a later one finds the same entry, with the list head and
  // condition result it had.
  FormEntry& entry = gameForms[formId];
  entry.present = true;
  return entry.block.get();
}

void RemoveGameForm(std::uint32_t formId) {
  std::lock_guard guard(lock);
  auto found = gameForms.find(formId);
  if (found != gameForms.end()) found->second.present = false;
}

void* GameForm(std::uint32_t formId) {
  std::lock_guard guard(lock);
  auto found = gameForms.find(formId);
  return found == gameForms.end() ? nullptr : found->second.block.get();
}

// One action waits at a time: a second call replaces the first, whatever its id, and an empty
// function cancels it.
void OnFormLookup(std::uint32_t formId, std::function<void()> action) {
  std::lock_guard guard(lock);
  actionFormId = formId;
  lookupAction = std::move(action);
}

std::vector<std::uint32_t> LookedUpFormIds() {
  std::lock_guard guard(lock);
  return lookedUpIds;
}

void LoadPluginDataFile() {
  // AddFileForm takes the lock for each form, so another thread's lookup may find the file half
  // loaded.
  for (std::uint32_t index = 0; index < ConditionFormCount; ++index)
    AddFileForm(PluginDataFile, FirstConditionFormId + index);
}

void* AddFileForm(const std::string& file, std::uint32_t localId) {
  std::lock_guard guard(lock);
  auto [found, added] = fileForms.try_emplace({file, localId});
  found->second.present = true;
  // Only a new form gets the non-empty list; one added again keeps what SetConditionListEmpty last
  // wrote.
  if (added) WriteHead(found->second.block.get(), false);
  return found->second.block.get();
}

void RemoveFileForm(const std::string& file, std::uint32_t localId) {
  std::lock_guard guard(lock);
  auto found = fileForms.find({file, localId});
  if (found != fileForms.end()) found->second.present = false;
}

void UnloadDataFile(const std::string& file) {
  std::lock_guard guard(lock);
  for (auto& [key, entry] : fileForms)
    if (key.first == file) entry.present = false;
}

void* FileForm(const std::string& file, std::uint32_t localId) {
  std::lock_guard guard(lock);
  auto found = fileForms.find({file, localId});
  return found == fileForms.end() ? nullptr : found->second.block.get();
}

std::vector<FileFormLookup> FileFormLookups() {
  std::lock_guard guard(lock);
  return fileLookups;
}

void ClearFormLookups() {
  std::lock_guard guard(lock);
  lookedUpIds.clear();
  fileLookups.clear();
}

void SetConditionListEmpty(void* form, bool empty) {
  std::lock_guard guard(lock);
  WriteHead(form, empty);
}

// The result is kept in the entry, outside the block, so it cannot be read from the form's memory.
// An unknown form is ignored here and answers false in ConditionResult; a removed one keeps its
// result.
void SetConditionResult(void* form, bool holds) {
  std::lock_guard guard(lock);
  if (FormEntry* entry = EntryOf(form)) entry->conditionsHold = holds;
}

bool ConditionResult(const void* form) {
  std::lock_guard guard(lock);
  const FormEntry* entry = EntryOf(form);
  return entry != nullptr && entry->conditionsHold;
}

void SetActivationHolderPresent(bool present) {
  std::lock_guard guard(lock);
  WriteActivationSlot(present);
}

void SetActivationObjectPresent(bool present) {
  std::lock_guard guard(lock);
  activationCell = present ? &activationObject : nullptr;
}

void SetActivateMode(bool active) {
  std::lock_guard guard(lock);
  // Eight bytes are written, so that switching the mode off clears the whole pointer-sized field.
  const std::uint64_t value = active ? 1 : 0;
  std::memcpy(activationObject.bytes + Orlendi::ActivationField::Active, &value, sizeof(value));
}

void** ActivationCell() { return &activationCell; }
void* ActivationObject() { return &activationObject; }

}  // namespace Standin
