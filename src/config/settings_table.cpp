/*
 * Holds the ordered table of setting rows and the functions that find a row and carry its text
 * from an ini reader into the settings records. A row names its target by pointer to member, so
 * ReadSettingKey needs no code per key: it picks the section, reads the text, converts it by the
 * row's kind and writes through the pointer. The records belong to the caller and are updated in
 * place, so with two files the order of the calls decides the result: single values overwrite, key
 * code and gun state lists grow. DropTakenKeyCodes completes the key code check after a file's
 * [Global].
 */
#include "config/settings_table.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "config/ini_values.h"

namespace Orlendi {
namespace {

using Scope = SettingScope;
using Kind = SettingKind;
using G = GlobalSettings;
using E = ElementSettings;

// Serves both key codes and times, which share the globalNumber pointer; only the kind tells them
// apart when the row is read. ReadSettingKey follows globalNumber without a null check for a
// KeyCode row, so such a row has to get its field here.
constexpr SettingKey GlobalKey(const char* key, Kind kind, std::int32_t G::*number, const char* meaning) {
  SettingKey row{Scope::Global, key, kind};
  row.globalNumber = number;
  row.meaning = meaning;
  return row;
}

// The field is in ElementSettings even when the scope is SitWaitMenu. Such a row is read from one
// fixed section but written into whichever element record the caller passes.
constexpr SettingKey ElementFlag(const char* key, bool E::*field, const char* meaning,
                                 Scope scope = Scope::Element) {
  SettingKey row{scope, key, Kind::Flag};
  row.flag = field;
  row.meaning = meaning;
  return row;
}

// Passing OpacityPair as the kind takes the row out of the plain percentage path, and
// ReadOpacities then judges it together with its partner.
constexpr SettingKey ElementPercent(const char* key, float E::*field, const char* meaning,
                                    Kind kind = Kind::Percent) {
  SettingKey row{Scope::Element, key, kind};
  row.percent = field;
  row.meaning = meaning;
  return row;
}

// The row of the other key has to stand earlier in the table. The clash test compares with what
// the record holds at that moment, so iHUDToggle must already be read from the same file when
// iHUDPeekKey is judged.
constexpr SettingKey GlobalKeyBeside(const char* key, std::int32_t G::*number, std::int32_t G::*other,
                                     const char* meaning) {
  SettingKey row = GlobalKey(key, Kind::KeyCode, number, meaning);
  row.differentFrom = other;
  return row;
}

// Fills globalPercent, whereas ElementPercent fills percent. ReadSettingKey tells the two records
// apart by which of these pointers is not null, so a row sets just one.
constexpr SettingKey GlobalPercent(const char* key, float G::*field, const char* meaning,
                                   Kind kind = Kind::Percent) {
  SettingKey row{Scope::Global, key, kind};
  row.globalPercent = field;
  row.meaning = meaning;
  return row;
}

constexpr SettingKey ElementTime(const char* key, std::int32_t E::*field, const char* meaning) {
  SettingKey row{Scope::Element, key, Kind::Time};
  row.time = field;
  row.meaning = meaning;
  return row;
}

constexpr SettingKey GlobalFlag(const char* key, bool G::*field, const char* meaning) {
  SettingKey row{Scope::Global, key, Kind::Flag};
  row.globalFlag = field;
  row.meaning = meaning;
  return row;
}

// ReadSettingKey follows globalKeyList unchecked for this kind, so a KeyCodeList row without the
// field would dereference a null member pointer.
constexpr SettingKey GlobalKeyList(const char* key, std::vector<std::uint32_t> G::*field,
                                   const char* meaning) {
  SettingKey row{Scope::Global, key, Kind::KeyCodeList};
  row.globalKeyList = field;
  row.meaning = meaning;
  return row;
}

constexpr SettingKey ElementMenus(const char* key, std::vector<std::string> E::*field, const char* meaning) {
  SettingKey row{Scope::Element, key, Kind::MenuList};
  row.menuList = field;
  row.meaning = meaning;
  return row;
}

// As with the other list kinds, the pointer is followed unchecked when a value is read, so the
// kind and gunStateList have to be set together.
constexpr SettingKey ElementGunStates(const char* key, std::vector<std::int32_t> E::*field,
                                      const char* meaning) {
  SettingKey row{Scope::Element, key, Kind::GunStateList};
  row.gunStateList = field;
  row.meaning = meaning;
  return row;
}

// In the order the player sees them, section by section: the shipped
// Orlendi.ini's and every listing's. Each row: the key, (its kind,) its field
// and the line the shipped Orlendi.ini explains it with.
constexpr SettingKey Keys[] = {
    GlobalKey("iHUDToggle", Kind::KeyCode, &G::iHUDToggle,
              "The hot key that shows or hides the whole HUD by hand."),
    GlobalKeyBeside("iHUDPeekKey", &G::iHUDPeekKey, &G::iHUDToggle,
                    "The key that, while you hold it, shows the whole HUD."),
    GlobalKey("iVehicleAimKeyDown", Kind::KeyCode, &G::iVehicleAimKeyDown,
              "The key you hold to aim a land vehicle's weapon."),
    GlobalFlag("bPlayUIFeedbackSounds", &G::bPlayUIFeedbackSounds,
               "1 plays a UI sound when holding the hot key hands the HUD back to the rules"),
    GlobalKeyList("ePlayerWeaponUsageKeys", &G::ePlayerWeaponUsageKeys,
                  "Keys whose press counts as using a weapon, as a comma-separated list of hexadecimal "
                  "key codes"),
    GlobalKey("tFadeIn", Kind::Time, &G::tFadeIn, "the time an element takes to fade in when it is shown."),
    GlobalKey("tFadeOut", Kind::Time, &G::tFadeOut,
              "the time an element takes to fade out when it is hidden."),
    GlobalKey("tLinger", Kind::Time, &G::tLinger,
              "how long an element stays shown after its conditions stop holding"),
    GlobalPercent("fShownOpacityPercent", &G::fShownOpacityPercent,
                  "how opaque every element is when shown, unless its section says otherwise",
                  Kind::OpacityPair),
    GlobalPercent("fHiddenOpacityPercent", &G::fHiddenOpacityPercent,
                  "how opaque every element rests when hidden, unless its section says otherwise",
                  Kind::OpacityPair),
    GlobalPercent("fRevealChangePercent", &G::fRevealChangePercent,
                  "how many percentage points a watched value must change by to reveal its element"),
    GlobalKey("tRevealTime", Kind::Time, &G::tRevealTime, "how long a change keeps its element revealed"),
    GlobalFlag("bReloadOnFileChange", &G::bReloadOnFileChange,
               "1 reads both files again as soon as either is saved, without a save or load"),

    ElementFlag("bShowAlways", &E::bShowAlways, "1: always shown."),
    ElementFlag("bShowInCombat", &E::bShowInCombat, "1: shown while you are in combat."),
    ElementFlag("bShowWhileSneaking", &E::bShowWhileSneaking, "1: shown while sneaking."),
    ElementFlag("bShowWhileWeaponDrawn", &E::bShowWhileWeaponDrawn, "1: shown while a weapon is drawn."),
    ElementFlag("bShowWhenHostilesAreNearby", &E::bShowWhenHostilesAreNearby,
                "1: shown while hostiles are near."),
    ElementFlag("bShowIfOverencumbered", &E::bShowIfOverencumbered, "1: shown while over-encumbered."),
    ElementFlag("bShowIfJumping", &E::bShowIfJumping, "1: shown while jumping."),
    ElementFlag("bShowInLandVehicle", &E::bShowInLandVehicle, "1: shown while riding a land vehicle."),
    ElementFlag("bShowInActivateMode", &E::bShowInActivateMode, "1: shown while you can activate something"),
    ElementFlag("bShowWhileVehicleAim", &E::bShowWhileVehicleAim,
                "1: shown in a land vehicle while the iVehicleAimKeyDown key of [Global] is held."),
    ElementFlag("bShowOnWeaponUsageEvents", &E::bShowOnWeaponUsageEvents,
                "1: shown for 3 seconds after a key of ePlayerWeaponUsageKeys in [Global] is pressed"),
    ElementFlag("bShowIfTakingHealthDamageFromActiveEffect", &E::bShowIfTakingHealthDamageFromActiveEffect,
                "1: shown while an effect damages your health."),
    ElementFlag("bShowIfHUDWatchShowsEnvironmentEffect", &E::bShowIfHUDWatchShowsEnvironmentEffect,
                "1: shown while the HUD watch shows an environment effect."),
    ElementPercent("fShowBelowHealthPercent", &E::fShowBelowHealthPercent,
                   "shown while health is at or below this percentage."),
    ElementPercent("fShowBelowOxygenPercent", &E::fShowBelowOxygenPercent, "the same for oxygen"),
    ElementPercent("fShowBelowBoostPackPercent", &E::fShowBelowBoostPackPercent,
                   "the same for the boost pack's fuel"),
    ElementPercent("fShowBelowVehicleBoostPackPercent", &E::fShowBelowVehicleBoostPackPercent,
                   "shown in a land vehicle while its boost is at or below this percentage."),
    ElementMenus("sShowWhileMenuOpen", &E::sShowWhileMenuOpen, "shown while any of these menus is open"),
    ElementGunStates("eShowInGunState", &E::eShowInGunState,
                     "shown while the player's gun state is one of these whole numbers"),
    ElementTime("tFadeIn", &E::tFadeIn, "this element's own times, in place of the ones of [Global]"),
    ElementTime("tFadeOut", &E::tFadeOut, "this element's own times, in place of the ones of [Global]"),
    ElementTime("tLinger", &E::tLinger, "this element's own times, in place of the ones of [Global]"),
    ElementPercent("fShownOpacityPercent", &E::fShownOpacityPercent, "how opaque the element is when shown",
                   Kind::OpacityPair),
    ElementPercent("fHiddenOpacityPercent", &E::fHiddenOpacityPercent, "how opaque it rests when hidden",
                   Kind::OpacityPair),
    ElementFlag("bRevealOnHealthChange", &E::bRevealOnHealthChange,
                "1: shown for a while when your health changes."),
    ElementFlag("bRevealOnOxygenChange", &E::bRevealOnOxygenChange, "1: the same when your oxygen changes."),
    ElementFlag("bRevealOnBoostPackChange", &E::bRevealOnBoostPackChange,
                "1: the same when the boost pack's fuel changes."),
    ElementFlag("bRevealOnVehicleBoostChange", &E::bRevealOnVehicleBoostChange,
                "1: the same when a land vehicle's boost changes."),
    ElementFlag("bRevealOnDropOnly", &E::bRevealOnDropOnly, "1: only a fall reveals, not a rise."),
    ElementPercent("fRevealChangePercent", &E::fRevealChangePercent,
                   "this element's own change in points, in place of the one of [Global]"),
    ElementTime("tRevealTime", &E::tRevealTime,
                "this element's own reveal time, in place of the one of [Global]"),

    ElementFlag("bShowButtonBar", &E::bShowButtonBar,
                "1: show the menu's button bar (the buttons to stand up or wait).", Scope::SitWaitMenu),
    ElementFlag("bShowButtonBackground", &E::bShowButtonBackground,
                "1: show the background behind those buttons.", Scope::SitWaitMenu),
};

// The lengths are compared first because this form of std::equal takes no end for the second
// range: a shorter b would be read past its end.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: std::tolower is undefined for a negative value other than EOF,
           // which a plain char above 127 can become.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Appends to what the list already holds, so codes from an earlier file stay. The result of each
// item is ignored: one that is refused or already listed is skipped and the rest still count.
void AddKeyCodes(std::vector<std::uint32_t>& keys, const std::string& text) {
  for (const std::string& item : SplitIniList(text)) AddListedKeyCode(keys, item);
}

void AddGunStates(std::vector<std::int32_t>& states, const std::string& text) {
  for (const std::string& item : SplitIniList(text)) AddListedGunState(states, item);
}

// The two opacities of one file and section are taken together: a pair that
// would show the element fainter than it rests is ignored as a whole, so that
// neither file's order of keys nor the other file's values can half-apply it.
// Where a section leaves one unset, [Global]'s stands in for it.
void ReadOpacities(std::string_view section, float& shown, float& hidden, float globalShown,
                   float globalHidden, const IniValueReader& read) {
  // Both stay empty when the key is absent and also when its text is not an accepted percentage.
  // An unusable value therefore counts as not given, and its partner can still be taken alone.
  std::optional<float> newShown;
  std::optional<float> newHidden;
  if (const std::string text = read(section, "fShownOpacityPercent"); !text.empty()) {
    newShown = ParseIniPercent(text);
  }
  if (const std::string text = read(section, "fHiddenOpacityPercent"); !text.empty()) {
    newHidden = ParseIniPercent(text);
  }
  if (!newShown && !newHidden) return;
  // Nothing is written before this verdict. With the section's shown opacity unset, a global one
  // of 80 and a file that gives only a hidden 90, the test is 80 >= 90, so the 90 is dropped and
  // both fields stay as they were.
  if (!JudgeOpacityPair(newShown, newHidden, shown, hidden, globalShown, globalHidden).taken) return;
  // Only values the file gave are stored. A side that fell back to [Global] keeps its
  // UseGlobalPercent mark, so it goes on following [Global] if that changes later.
  if (newShown) shown = *newShown;
  if (newHidden) hidden = *newHidden;
}

}  // namespace

std::optional<std::int32_t> TakenKeyCode(const SettingKey& row, std::string_view text,
                                         const GlobalSettings& global) {
  // A single key code is usable only as a virtual-key code, 1 to 255.
  if (text.empty()) return std::nullopt;
  const std::optional<std::uint32_t> code = ParseIniKeyCode(std::string(text));
  // Taken from AcceptedRange so the limits are stated once. As a constexpr it is evaluated while
  // compiling, so the build breaks if KeyCode ever loses its range.
  constexpr SettingRange accepted = *AcceptedRange(SettingKind::KeyCode);
  // Compared as unsigned, so a huge code cannot turn negative and slip under the upper limit.
  // Hexadecimal FF gives 255 and passes; 100 gives 256 and is refused, as is 0, so a file cannot
  // clear a key by writing 0.
  if (!code || *code < static_cast<std::uint32_t>(accepted.lowest) ||
      *code > static_cast<std::uint32_t>(accepted.highest))
    return std::nullopt;
  const auto taken = static_cast<std::int32_t>(*code);
  // Compares with the other key's current value only. If a file sets both keys to 70, the first is
  // stored as 112 and the second is refused, keeping its earlier code.
  if (row.differentFrom != nullptr && taken == global.*row.differentFrom) return std::nullopt;
  return taken;
}

std::optional<std::uint32_t> AddListedKeyCode(std::vector<std::uint32_t>& list, const std::string& item) {
  const std::optional<std::uint32_t> code = ParseIniKeyCode(item);
  // Unlike a single key code, a listed one has no upper limit here: hexadecimal 100 is stored as
  // 256.
  if (!code || *code == 0) return std::nullopt;
  // The search covers what earlier files added as well, so repeating a code in the second file
  // neither duplicates it nor reports it as added.
  if (std::find(list.begin(), list.end(), *code) != list.end()) return std::nullopt;
  list.push_back(*code);
  return code;
}

std::optional<std::int32_t> AddListedGunState(std::vector<std::int32_t>& list, const std::string& item) {
  const std::optional<std::int32_t> value = ParseIniDecimal(item);
  // Only -1 is refused by value; 0 is a usable state here, unlike 0 in a key code list.
  if (!value || *value == -1) return std::nullopt;
  if (std::find(list.begin(), list.end(), *value) != list.end()) return std::nullopt;
  list.push_back(*value);
  return value;
}

// Catches the clash TakenKeyCode cannot see. Say the first file sets the toggle to 70 and the peek
// key to 71, and the second only moves the toggle to 71: the peek key has no text there, so it is
// not judged again and both hold 113. Here the peek key becomes 0.
std::vector<const SettingKey*> DropTakenKeyCodes(GlobalSettings& global) {
  std::vector<const SettingKey*> dropped;
  for (const SettingKey& row : Keys) {
    if (row.differentFrom == nullptr || row.globalNumber == nullptr) continue;
    std::int32_t& code = global.*row.globalNumber;
    // Two keys that are both 0 are equal but do not clash, so a 0 is passed over and not reported
    // as dropped.
    if (code == 0 || code != global.*row.differentFrom) continue;
    code = 0;
    dropped.push_back(&row);
  }
  return dropped;
}

// Each side is settled separately in three steps: the file's value, then the section's own, then
// [Global]'s. The values compared are returned along with the verdict, so a caller can explain a
// refusal.
OpacityJudgement JudgeOpacityPair(std::optional<float> fileShown, std::optional<float> fileResting,
                                  float shown, float resting, float globalShown, float globalResting) {
  OpacityJudgement judged;
  // The exact float comparison works because UseGlobalPercent is a stored mark, not a computed
  // number.
  judged.shown = fileShown.value_or(shown == UseGlobalPercent ? globalShown : shown);
  judged.resting = fileResting.value_or(resting == UseGlobalPercent ? globalResting : resting);
  // Equal values are accepted, so an element may look the same shown and hidden. A file's shown 60
  // over a resting 30 is taken; a shown 20 over the same 30 is not.
  judged.taken = judged.shown >= judged.resting;
  return judged;
}

// The span views the constant table, which lasts as long as the program, so row pointers can be
// kept. Order is part of the contract: a key with differentFrom follows the key it names, and the
// shown opacity comes before the hidden one.
std::span<const SettingKey> SettingKeys() { return Keys; }

std::vector<const SettingKey*> ListedSettingKeys(SettingScope scope) {
  std::vector<const SettingKey*> rows;
  for (const SettingKey& row : Keys) {
    if (row.scope == scope) rows.push_back(&row);
  }
  return rows;
}

const char* ScopeSection(SettingScope scope) {
  switch (scope) {
    case SettingScope::Global:
      return "Global";
    case SettingScope::SitWaitMenu:
      return "SitWaitMenu";
    // Element has no single name, as its sections are listed in ElementSectionNames; callers have
    // to supply the section themselves.
    case SettingScope::Element:
      break;
  }
  return "";
}

// The scope is needed as well as the name, because names such as tFadeIn and fShownOpacityPercent
// have one row for [Global] and another for the elements.
const SettingKey* FindSettingKey(SettingScope scope, std::string_view key) {
  for (const SettingKey& row : Keys) {
    if (row.scope == scope && SameName(row.key, key)) return &row;
  }
  return nullptr;
}

// The outputs are written only on a match, and elementRecord only for an element section; after
// any other result it still holds what the caller put there.
bool FindSettingSection(std::string_view section, SettingScope& scope, std::size_t& elementRecord) {
  for (const SettingScope named : {SettingScope::Global, SettingScope::SitWaitMenu}) {
    if (SameName(section, ScopeSection(named))) {
      scope = named;
      return true;
    }
  }
  // The index found is the record number, so ElementSectionNames has to stay in the same order as
  // the element records.
  for (std::size_t record = 0; record < ElementSettingsCount; ++record) {
    if (SameName(section, ElementSectionNames[record])) {
      scope = SettingScope::Element;
      elementRecord = record;
      return true;
    }
  }
  return false;
}

void ReadSettingKey(const SettingKey& key, std::string_view section, GlobalSettings& global,
                    ElementSettings& element, const IniValueReader& read) {
  // The caller's section counts only for element rows. For the other scopes it is ignored and the
  // fixed name is used.
  const std::string_view from = key.scope == SettingScope::Element ? section : ScopeSection(key.scope);
  // Handled before the general read below, because a pair needs two texts and must be judged
  // before either field changes.
  if (key.kind == SettingKind::OpacityPair) {
    // The pair is one step, taken at its first row.
    if (key.globalPercent == &GlobalSettings::fShownOpacityPercent) {
      ReadOpacities(from, global.fShownOpacityPercent, global.fHiddenOpacityPercent,
                    global.fShownOpacityPercent, global.fHiddenOpacityPercent, read);
    } else if (key.percent == &ElementSettings::fShownOpacityPercent) {
      // The pair is judged against [Global] as it stands now, so the [Global] opacities have to be
      // read before those of the elements.
      ReadOpacities(from, element.fShownOpacityPercent, element.fHiddenOpacityPercent,
                    global.fShownOpacityPercent, global.fHiddenOpacityPercent, read);
    }
    // The hidden opacity's row matches neither test above and ends here; its value was already
    // taken along with the shown one.
    return;
  }
  const std::string text = read(from, key.key);
  switch (key.kind) {
    case SettingKind::Flag:
      // An absent key must stop here. ParseIniFlag turns on only for "1", so an empty text would
      // switch off a flag that an earlier file had set.
      if (text.empty()) return;
      if (key.globalFlag != nullptr) global.*key.globalFlag = ParseIniFlag(text);
      if (key.flag != nullptr) element.*key.flag = ParseIniFlag(text);
      return;
    case SettingKind::KeyCode:
      // Empty text needs no test of its own, since TakenKeyCode returns nothing for it.
      if (const auto code = TakenKeyCode(key, text, global)) global.*key.globalNumber = *code;
      return;
    case SettingKind::KeyCodeList:
      if (!text.empty()) AddKeyCodes(global.*key.globalKeyList, text);
      return;
    case SettingKind::Percent:
      if (text.empty()) return;
      if (const std::optional<float> value = ParseIniPercent(text)) {
        if (key.globalPercent != nullptr) global.*key.globalPercent = *value;
        if (key.percent != nullptr) element.*key.percent = *value;
      }
      return;
    case SettingKind::Time:
      // An absent key's empty text is passed on too, so leaving the field alone relies on
      // ParseIniTime returning nothing for it.
      if (const auto time = ParseIniTime(text)) {
        if (key.globalNumber != nullptr) global.*key.globalNumber = *time;
        if (key.time != nullptr) element.*key.time = *time;
      }
      return;
    case SettingKind::MenuList:
      // A value replaces the whole list, so a custom file's list wins outright.
      if (!text.empty()) element.*key.menuList = SplitIniList(text);
      return;
    case SettingKind::GunStateList:
      // Values add to the list, so both files' gun states apply.
      if (!text.empty()) AddGunStates(element.*key.gunStateList, text);
      return;
    // Already dealt with before the switch. Naming it avoids a default label, so a compiler that
    // checks enum switches can point out a newly added kind.
    case SettingKind::OpacityPair:
      return;
  }
}

}  // namespace Orlendi
