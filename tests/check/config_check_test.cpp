// Each row: a default and a custom ini text and every finding expected of
// them, by kind, file, line and key. Each row also checks that the settings
// the doctor reports are the ones the plugin's own load produces.
#include "config_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "check_folder.h"
#include "config/element_settings.h"
#include "config/global_settings.h"

namespace {

using Orlendi::Check::CheckReport;
using Orlendi::Check::CheckStatus;
using Orlendi::Check::DiagnosticKind;
using Orlendi::Check::IniFile;
using K = DiagnosticKind;
using namespace std::string_view_literals;
// Short names for the two files, so that a finding in a row fits on one line. A finding that comes
// from both files together is booked to the file whose line brings the clash about: a peek key in
// the custom file equal to the default file's toggle is expected as C with the custom line.
constexpr IniFile D = IniFile::Default;
// As D, for the custom file. A value that merely restates the default file's is also booked here,
// at the custom line, since that is the line a player could drop.
constexpr IniFile C = IniFile::Custom;

// One finding reduced to the parts a row pins down. The message is left out on purpose of the
// comparison, so its wording can change without touching the table; the FindingWords rows look at
// the words instead. Rows fill this by position, as in {K::DuplicateKey, D, 3, "IHUDTOGGLE"}, so
// reordering the fields means rewriting the rows.
struct Expected {
  DiagnosticKind kind;
  IniFile file;
  int line;
  // The key as it is spelt in the file, not as the plugin spells it: "IHUDTOGGLE" stays in
  // capitals. It is empty for findings about a section header, about a whole file, or about a line
  // with nothing before its "=". For a list it is the key and not the item, so three bad items on
  // one line give three findings with the same key.
  std::string key;
  // Compares all four fields. EXPECT_EQ on two vectors of Expected needs it, and a field added to
  // the struct joins the comparison by itself.
  bool operator==(const Expected&) const = default;
};

// Found by argument-dependent lookup, so it has to stay in the namespace of Expected. GoogleTest
// uses it to print the elements of both vectors when a row fails; without it a failure would show
// raw bytes instead of kinds and lines.
std::ostream& operator<<(std::ostream& out, const Expected& e) {
  // The order follows the fields of a row, so a printed finding can be compared with the table by
  // eye. A key that is empty leaves just the space at the end.
  return out << Orlendi::Check::DiagnosticKindName(e.kind) << " " << Orlendi::Check::IniFileName(e.file)
             << ":" << e.line << " " << e.key;
}

// A default file that gives the plugin a value, for rows about the custom file.
constexpr std::string_view AnyDefault = "[Global]\niHUDToggle=0x24\n";
constexpr std::string_view ShortDefault = "[Global]\r\niHUDToggle=45\r\n[RightMeters]\r\nbShowAlways=1\r\n";

// Bytes kept for the whole run, for the rows that build their text.
std::string_view Stored(std::string bytes) {
  // Holds pointers rather than strings. When the vector grows it moves the pointers and the
  // strings stay where they are, so views handed out earlier remain valid. With a plain vector of
  // strings, a short string that keeps its characters inside the object would move on growth and
  // leave its view dangling. Nothing is ever removed, for the same reason.
  static std::vector<std::unique_ptr<std::string>> kept;
  // The string moves to the heap before a view of it is taken; a view of the parameter itself
  // would end with this call.
  kept.push_back(std::make_unique<std::string>(std::move(bytes)));
  // The view carries the length of the string, so the zero bytes of UTF-16 text do not cut it
  // short. It must not be turned back into a plain C string on its way to the file.
  return *kept.back();
}

// Builds the oversized rows. Repeated("ScopeMenu,", 1100) is 10 * 1100 = 11000 characters, more
// than the 9,999 that the reader takes of a value, while Repeated("0x52,", 1500) is 7500 and is
// read whole. A count of zero or less gives an empty string.
std::string Repeated(std::string_view text, int times) {
  std::string out;
  // The text is appended as it stands, with no separator added or trimmed. A list built from
  // "0x52," therefore ends in a comma, and that is why the bloated row expects an EmptyListItem
  // after its RepeatedListItem.
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// ASCII text as UTF-16 with its byte-order mark.
std::string_view Utf16(std::string_view ascii, bool bigEndian) {
  // The byte-order mark is U+FEFF in the chosen byte order: FE FF for big endian, FF FE for little
  // endian. It has no zero byte, so building the string from a C literal keeps both of its bytes.
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // Each char becomes one 16-bit unit with a zero high byte. That is right just for ASCII: the
  // bytes of a UTF-8 letter such as C3 BC would turn into two separate characters. Text with other
  // letters goes through Utf16LeText.
  for (const char c : ascii) {
    // The zero high byte comes first in big endian and last in little endian. For '[' (0x5B) these
    // two lines append 00 5B or 5B 00, so their order must not change.
    bytes += bigEndian ? '\0' : c;
    // Appends the other half of the unit, which keeps the byte count even: n characters give 2 +
    // 2n bytes with the mark.
    bytes += bigEndian ? c : '\0';
  }
  // The local string ends with this function, so it is handed to Stored and the caller gets a view
  // that outlives the row table.
  return Stored(std::move(bytes));
}
// Names the byte order in the row, where a bare true or false would say nothing.
std::string_view Utf16Le(std::string_view ascii) { return Utf16(ascii, false); }
// Any UTF-16 text, little endian with its mark, and bytes after it.
std::string_view Utf16LeText(std::u16string_view text, std::string_view after = {}) {
  // The little-endian mark, FF FE. The units below have to be written low byte first to agree with
  // it.
  std::string bytes = "\xFF\xFE";
  // Goes by UTF-16 units, not by characters, so a character outside the basic plane would pass
  // through as its two surrogates, in order.
  for (const char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  // The extra bytes are appended raw and not widened. With "e" after the text the file has 2 + 2n
  // + 1 bytes, so it ends in half a unit; that is the odd last byte the row Utf16OddLastByteIsRead
  // is about.
  return Stored(bytes + std::string(after));
}
// The same ASCII text as Utf16Le takes, with the two bytes of each unit exchanged. The Notepad row
// uses one order for each file, so the encoding has to be told file by file.
std::string_view Utf16Be(std::string_view ascii) { return Utf16(ascii, true); }

// One row of the diagnostics table, run by both DiagnosticsTable tests: the first compares the
// findings, the second the settings. A row added for its findings therefore also has to load in
// the plugin to the values that the checker reports.
struct Case {
  // Becomes the last part of the test's name. GoogleTest accepts just letters, digits and
  // underscores there and refuses two equal names within one suite, so a new row needs a name of
  // its own without spaces or hyphens.
  const char* name;
  // No value and an empty text are different cases: std::nullopt in the row OnlyTheCustomFile
  // expects DefaultFileMissing, "" in EmptyDefaultFile expects DefaultFileEmpty. The view owns
  // nothing, so it must refer to a literal or to something kept by Stored. A literal with zero
  // bytes needs the sv suffix, as in BinaryFile; without it the text would end at the first zero,
  // after "MZ\x90".
  std::optional<std::string_view> defaultIni;
  // std::nullopt where a row is about the default file alone. The ownership rule of the field
  // above holds here too: a text put together in the row has to go through Stored.
  std::optional<std::string_view> customIni;
  // The complete list, in the order of the report: the default file's findings before the custom
  // file's, by rising line, and items of one line from left to right. For "0x10, 0, 0x10, xyz,"
  // that is the skipped 0, the repeated 0x10, the skipped xyz and the empty item after the last
  // comma. An empty list states that the checker must say nothing at all.
  std::vector<Expected> expected;
};

// GoogleTest prints a parameter through this when it finds it beside the type. The ini texts can
// hold zero bytes, carriage returns and tens of thousands of characters, so just the name of the
// row is written.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The table is built inside a function, on the first call, because some rows run code: they call
// Stored, Repeated and the UTF-16 helpers. Many rows pair a fault with a neighbour that must stay
// silent. In CustomZeroCannotRemoveToggleKey a custom 0 over the default 2D is a finding, while a
// custom 0 over a default 0 is not, so the expected list has one entry and not two.
const std::vector<Case>& Cases() {
  // Built once and kept until the program ends. An example of a row worked through both files:
  // [TopCenterGroup] has shown 50 and hidden 10 in the default file, and the custom file sets
  // hidden to 70. Judged together, 50 is below 70, so ShownBelowResting is expected at C, 2, the
  // one line the custom file has for the pair. [CenterGroup] with 20 and 20 is silent, since equal
  // is not below.
  static const std::vector<Case> cases{
      {"Clean", "[Global]\niHUDToggle=0x2D\n[TopCenterGroup]\nbShowAlways=1\n", std::nullopt, {}},
      {"FlagWordsReadAsOff",
       AnyDefault,
       "[TopCenterGroup]\nbShowAlways=true\nbShowInCombat=yes\nbShowIfJumping=on\nbShowWhileSneaking=false\n"
       "bShowInLandVehicle=01\nbShowIfOverencumbered=1 ; on\n",
       {{K::FlagNotOne, C, 2, "bShowAlways"},
        {K::FlagNotOne, C, 3, "bShowInCombat"},
        {K::FlagNotOne, C, 4, "bShowIfJumping"},
        {K::CustomRepeatsDefault, C, 5, "bShowWhileSneaking"},
        {K::FlagNotOne, C, 6, "bShowInLandVehicle"},
        {K::FlagNotOne, C, 7, "bShowIfOverencumbered"}}},
      // Turned on by the custom file alone: watched from the next save or load;
      // turned off there: taken at once, nothing to say.
      {"ReloadOnFileChangeOnInTheCustomFile",
       "[Global]\nbReloadOnFileChange=0\n",
       "[Global]\nbReloadOnFileChange=1\n",
       {{K::WatchFromNextLoad, C, 2, "bReloadOnFileChange"}}},
      {"ReloadOnFileChangeOffInTheCustomFile",
       "[Global]\nbReloadOnFileChange=1\n",
       "[Global]\nbReloadOnFileChange=0\n",
       {}},
      {"FlagInGlobalAndButtonSections",
       "[Global]\nbPlayUIFeedbackSounds=yes\n[SitWaitMenu]\nbShowButtonBar=true\n",
       std::nullopt,
       {{K::FlagNotOne, D, 2, "bPlayUIFeedbackSounds"}, {K::FlagNotOne, D, 4, "bShowButtonBar"}}},
      {"KeyCodeOutOfRangeOrWithoutDigits",
       "[Global]\niHUDToggle=100\niVehicleAimKeyDown=zz\nePlayerWeaponUsageKeys=0x10\n",
       std::nullopt,
       {{K::KeyCodeOutOfRange, D, 2, "iHUDToggle"}, {K::KeyCodeNoDigits, D, 3, "iVehicleAimKeyDown"}}},
      {"KeyCodeNegativeOrTooLarge",
       "[Global]\niHUDToggle=-1\niVehicleAimKeyDown=123456789A\n",
       std::nullopt,
       {{K::KeyCodeOutOfRange, D, 2, "iHUDToggle"}, {K::KeyCodeOutOfRange, D, 3, "iVehicleAimKeyDown"}}},
      {"CustomZeroCannotRemoveToggleKey",
       "[Global]\niHUDToggle=2D\niVehicleAimKeyDown=0\n",
       "[Global]\niHUDToggle=0\niVehicleAimKeyDown=0\n",
       {{K::CustomZeroKeyCode, C, 2, "iHUDToggle"}}},
      {"ZeroWhereThereIsNoKeyIsWhatWasMeant", "[Global]\niHUDToggle=0\n", std::nullopt, {}},
      {"PercentWithSignBlankOrPercentSign",
       AnyDefault,
       "[RightMeters]\nfShowBelowHealthPercent=+50\nfShowBelowOxygenPercent=5 "
       "0\nfShowBelowBoostPackPercent=50%\n"
       "fShowBelowVehicleBoostPackPercent=150\n",
       {{K::PercentBadCharacter, C, 2, "fShowBelowHealthPercent"},
        {K::PercentBadCharacter, C, 3, "fShowBelowOxygenPercent"},
        {K::PercentBadCharacter, C, 4, "fShowBelowBoostPackPercent"},
        {K::PercentOutOfRange, C, 5, "fShowBelowVehicleBoostPackPercent"}}},
      {"PercentNegativeOrNotANumber",
       "[CenterGroup]\nfShowBelowHealthPercent=-5\nfShowBelowOxygenPercent=--5\n",
       std::nullopt,
       {{K::PercentOutOfRange, D, 2, "fShowBelowHealthPercent"},
        {K::PercentNotANumber, D, 3, "fShowBelowOxygenPercent"}}},
      {"PercentReadInPart",
       "[CenterGroup]\nfShowBelowHealthPercent=50.5.5\nfShowBelowOxygenPercent=100\n",
       std::nullopt,
       {{K::ValuePartlyRead, D, 2, "fShowBelowHealthPercent"}}},
      {"WeaponKeyItemsSkipped",
       "[Global]\nePlayerWeaponUsageKeys=0x10, 0, 0x10, xyz,\n",
       std::nullopt,
       {{K::ListItemSkipped, D, 2, "ePlayerWeaponUsageKeys"},
        {K::RepeatedListItem, D, 2, "ePlayerWeaponUsageKeys"},
        {K::ListItemSkipped, D, 2, "ePlayerWeaponUsageKeys"},
        {K::EmptyListItem, D, 2, "ePlayerWeaponUsageKeys"}}},
      {"WeaponKeyFromDefaultRepeatedInCustom",
       "[Global]\nePlayerWeaponUsageKeys=0x01,0x02\n",
       "[Global]\nePlayerWeaponUsageKeys=0x02,0x52\n",
       {{K::CustomRepeatsDefault, C, 2, "ePlayerWeaponUsageKeys"}}},
      {"GunStateItemsSkipped",
       "[CenterGroup]\neShowInGunState=-1,abc,3,3,0\n",
       "[CenterGroup]\neShowInGunState=3,4\n",
       {{K::ListItemSkipped, D, 2, "eShowInGunState"},
        {K::ListItemSkipped, D, 2, "eShowInGunState"},
        {K::RepeatedListItem, D, 2, "eShowInGunState"},
        {K::CustomRepeatsDefault, C, 2, "eShowInGunState"}}},
      {"GunStateReadInPart",
       "[CenterGroup]\neShowInGunState=2.5,7x\n",
       std::nullopt,
       {{K::ValuePartlyRead, D, 2, "eShowInGunState"}, {K::ValuePartlyRead, D, 2, "eShowInGunState"}}},
      {"DecimalLookingKeyCodes",
       "[Global]\niHUDToggle=45\niVehicleAimKeyDown=0x45\nePlayerWeaponUsageKeys=10,20,9\n",
       std::nullopt,
       // "10" is 0x10 (Shift); decimal 10 is no key, so only "45" and "20" warn.
       {{K::DecimalKeyCode, D, 2, "iHUDToggle"}, {K::DecimalKeyCode, D, 4, "ePlayerWeaponUsageKeys"}}},
      {"KeyCodeWithTrailingText",
       "[Global]\niHUDToggle=2D ; Insert\niVehicleAimKeyDown=  0x02\n",
       std::nullopt,
       {{K::KeyCodePartlyRead, D, 2, "iHUDToggle"}}},
      {"KeyCodeOfNoKey",
       "[Global]\niVehicleAimKeyDown=07\nePlayerWeaponUsageKeys=1FF\n",
       std::nullopt,
       {{K::NoSuchKey, D, 2, "iVehicleAimKeyDown"}, {K::NoSuchKey, D, 3, "ePlayerWeaponUsageKeys"}}},
      {"MenuNamesNotOfTheGame",
       AnyDefault,
       "[TopCenterGroup]\nsShowWhileMenuOpen=pausemenu, InventryMenu, XyzzyFoo, "
       "PauseMenu,Workshop_BlueprintMenu\n",
       {{K::MenuNameCase, C, 2, "sShowWhileMenuOpen"},
        {K::UnknownMenuName, C, 2, "sShowWhileMenuOpen"},
        {K::UnknownMenuName, C, 2, "sShowWhileMenuOpen"}}},
      // The game finds a menu by its name in any letter case: only a note, but a
      // menu that leaves the HUD alone does nothing in any case.
      {"MenuNamesInAnotherLetterCase",
       AnyDefault,
       "[RightMeters]\nsShowWhileMenuOpen=scopemenu, PHOTOMODEMENU, workshop_blueprintMenu, ScopeMenu\n"
       "[CenterGroup]\nsShowWhileMenuOpen=Scopemenu;x, SCOPEMENUS\n",
       {{K::MenuNameCase, C, 2, "sShowWhileMenuOpen"},
        {K::MenuHasNoEffect, C, 2, "sShowWhileMenuOpen"},
        {K::MenuNameCase, C, 2, "sShowWhileMenuOpen"},
        {K::UnknownMenuName, C, 4, "sShowWhileMenuOpen"},
        {K::UnknownMenuName, C, 4, "sShowWhileMenuOpen"}}},
      {"MenuListEmptiedOrWithEmptyName",
       "[TopCenterGroup]\nsShowWhileMenuOpen=ScopeMenu,\n",
       "[TopCenterGroup]\nsShowWhileMenuOpen=\" \"\n",
       {{K::EmptyListItem, D, 2, "sShowWhileMenuOpen"}, {K::EmptiesMenuList, C, 2, "sShowWhileMenuOpen"}}},
      {"UnknownSectionAndKey",
       "[TopCentreGroup]\nbShowAlways=1\n[Global]\niHUDToggel=2D\n[Foo]\n",
       std::nullopt,
       // Nothing of it reaches the plugin: as good as an empty Orlendi.ini.
       {{K::DefaultFileEmpty, D, 0, ""},
        {K::UnknownSection, D, 1, ""},
        {K::UnknownKey, D, 4, "iHUDToggel"},
        {K::UnknownSection, D, 5, ""}}},
      {"KeysInTheWrongSection",
       "[TopCenterGroup]\nbShowButtonBar=1\niHUDToggle=2D\n[SitWaitMenu]\nbShowInCombat=1\n["
       "SitWaitMenuSettings]\n"
       "bShowButtonBar=1\nbShowAlways=1\n[Global]\nbShowAlways=1\n",
       std::nullopt,
       {{K::WrongSection, D, 2, "bShowButtonBar"},
        {K::WrongSection, D, 3, "iHUDToggle"},
        {K::WrongSection, D, 5, "bShowInCombat"},
        {K::WrongSection, D, 7, "bShowButtonBar"},
        {K::WrongSection, D, 8, "bShowAlways"},
        {K::WrongSection, D, 10, "bShowAlways"}}},
      {"KeyAndSectionWrittenTwice",
       "[Global]\niHUDToggle=2D\nIHUDTOGGLE=24\n[RightMeters]\nbShowAlways=1\n[global]\niVehicleAimKeyDown="
       "02\n",
       std::nullopt,
       {{K::DuplicateKey, D, 3, "IHUDTOGGLE"}, {K::DuplicateSection, D, 6, ""}}},
      {"LinesBeforeTheFirstSection",
       "iHUDToggle=2D\n; a comment\n\nbShowAlways\n[Global]\n",
       std::nullopt,
       {{K::DefaultFileEmpty, D, 0, ""},
        {K::LineBeforeSection, D, 1, "iHUDToggle"},
        {K::LineBeforeSection, D, 4, "bShowAlways"}}},
      {"LineWithoutEquals",
       "[Global]\nbPlayUIFeedbackSounds\nbPlayUIFeedbackSounds=0\n",
       std::nullopt,
       {{K::DefaultFileEmpty, D, 0, ""},
        {K::LineWithoutEquals, D, 2, "bPlayUIFeedbackSounds"},
        {K::DuplicateKey, D, 3, "bPlayUIFeedbackSounds"}}},
      {"CustomRepeatsDefaultValues",
       "[Global]\niHUDToggle=2D\n[RightMeters]\nfShowBelowHealthPercent=40\nsShowWhileMenuOpen=ScopeMenu\n"
       "bShowInCombat=1\n",
       "[Global]\niHUDToggle=0x2D\n[RightMeters]\nfShowBelowHealthPercent=40.0\nsShowWhileMenuOpen="
       "ScopeMenu\n"
       "bShowInCombat=0\n",
       {{K::CustomRepeatsDefault, C, 2, "iHUDToggle"},
        {K::CustomRepeatsDefault, C, 4, "fShowBelowHealthPercent"},
        {K::CustomRepeatsDefault, C, 5, "sShowWhileMenuOpen"}}},
      {"OnlyTheCustomFile", std::nullopt, "[Global]\niHUDToggle=2D\n", {{K::DefaultFileMissing, D, 0, ""}}},
      {"NamesMatchInAnyLetterCase",
       "[global]\nihudtoggle=2D\n[topcentergroup]\nBSHOWALWAYS=1\n",
       std::nullopt,
       {}},
      {"MarkLineEndsAndQuotes",
       "\xEF\xBB\xBF[Global]\r\niHUDToggle=\"45\"\r\niVehicleAimKeyDown=  '02'  \r\n",
       std::nullopt,
       {{K::DecimalKeyCode, D, 2, "iHUDToggle"}}},
      // Notepad's "Unicode" and "Unicode big endian": read as the game reads them, lines as the editor
      // counts.
      {"Utf16FilesOfNotepad",
       Utf16Le(ShortDefault),
       Utf16Be("[Global]\r\niHUDToggle=2D\r\n\r\nbPlayUIFeedbackSounds=true\r\n"),
       {{K::DecimalKeyCode, D, 2, "iHUDToggle"}, {K::FlagNotOne, C, 4, "bPlayUIFeedbackSounds"}}},
      {"Utf8WithMarkAndLetters",
       "\xEF\xBB\xBF; Einstellungen f\xC3\xBCr das HUD\n[Global]\niHUDToggle=45\n",
       std::nullopt,
       {{K::DecimalKeyCode, D, 3, "iHUDToggle"}}},
      {"BareCarriageReturnsEndLines",
       "[Global]\riHUDToggle=45\r\rbPlayUIFeedbackSounds=true\r",
       std::nullopt,
       {{K::DecimalKeyCode, D, 2, "iHUDToggle"}, {K::FlagNotOne, D, 4, "bPlayUIFeedbackSounds"}}},
      {"MixedLineEnds",
       "[Global]\r\niHUDToggle=2D\n\rbPlayUIFeedbackSounds=yes\r\n",
       std::nullopt,
       {{K::FlagNotOne, D, 4, "bPlayUIFeedbackSounds"}}},
      {"EmptyDefaultFile", "", "[Global]\niHUDToggle=2D\n", {{K::DefaultFileEmpty, D, 0, ""}}},
      {"DefaultFileOfCommentsOnly", "; nothing here\n\n", std::nullopt, {{K::DefaultFileEmpty, D, 0, ""}}},
      {"BinaryFile",
       "MZ\x90\0\x03\0\0\0[Global]\0iHUDToggle=45\0"sv,
       AnyDefault,
       {{K::NotText, D, 0, ""}, {K::DefaultFileEmpty, D, 0, ""}}},
      {"ValueLongerThanTheReaderTakes",
       Stored("[CenterGroup]\nsShowWhileMenuOpen=" + Repeated("ScopeMenu,", 1100) + "\n"),
       std::nullopt,
       {{K::ValueTooLong, D, 2, "sShowWhileMenuOpen"}}},
      {"BloatedFileFoldsIdenticalFindings",
       Stored("[TopCenterGroup]\nbShowAlways=1\n" + Repeated("bShowAlways=1\n", 5000)),
       Stored("[Global]\nePlayerWeaponUsageKeys=" + Repeated("0x52,", 1500) + "\n"),
       {{K::DuplicateKey, D, 3, "bShowAlways"},
        {K::RepeatedListItem, C, 2, "ePlayerWeaponUsageKeys"},
        {K::EmptyListItem, C, 2, "ePlayerWeaponUsageKeys"}}},
      {"RepeatsInsideAListAreNotes",
       "[Global]\nePlayerWeaponUsageKeys=0x01,0x02,0x01\n[CenterGroup]\neShowInGunState=2,2\n",
       std::nullopt,
       {{K::RepeatedListItem, D, 2, "ePlayerWeaponUsageKeys"},
        {K::RepeatedListItem, D, 4, "eShowInGunState"}}},
      // Times: whole milliseconds, digits only, at most 10000.
      {"TimeWithLettersSignOrPoint",
       "[Global]\ntFadeIn=150ms\ntFadeOut=-5\ntLinger=+100\n[CenterGroup]\ntLinger=1.5\ntFadeIn=1 s\n",
       std::nullopt,
       {{K::TimeBadCharacter, D, 2, "tFadeIn"},
        {K::TimeBadCharacter, D, 3, "tFadeOut"},
        {K::TimeBadCharacter, D, 4, "tLinger"},
        {K::TimeBadCharacter, D, 6, "tLinger"},
        {K::TimeBadCharacter, D, 7, "tFadeIn"}}},
      {"TimeOverTheLimit",
       "[Global]\ntLinger=10001\ntFadeOut=10000\n[RightMeters]\ntFadeIn=99999999999999999999\ntFadeOut=0\n",
       "[RightMeters]\ntFadeOut=0\n",
       {{K::TimeOutOfRange, D, 2, "tLinger"},
        {K::TimeOutOfRange, D, 5, "tFadeIn"},
        {K::CustomRepeatsDefault, C, 2, "tFadeOut"}}},
      {"OpacityOutsideZeroToHundred",
       "[BottomLeftGroup]\nfShownOpacityPercent=150\nfHiddenOpacityPercent=-5\n"
       "[SocialCommandIcons]\nfHiddenOpacityPercent=20%\n",
       std::nullopt,
       {{K::PercentOutOfRange, D, 2, "fShownOpacityPercent"},
        {K::PercentOutOfRange, D, 3, "fHiddenOpacityPercent"},
        {K::PercentBadCharacter, D, 5, "fHiddenOpacityPercent"}}},
      // A file's pair is judged whole, with the value in effect for the half it leaves out.
      {"ShownOpacityBelowTheRestingOne",
       "[BottomLeftGroup]\nfShownOpacityPercent=40\nfHiddenOpacityPercent=60\n"
       "[TopCenterGroup]\nfShownOpacityPercent=50\nfHiddenOpacityPercent=10\n"
       "[RightMeters]\nfShownOpacityPercent=30\nfHiddenOpacityPercent=150\n",
       "[TopCenterGroup]\nfHiddenOpacityPercent=70\n[CenterGroup]\nfShownOpacityPercent=20\n"
       "fHiddenOpacityPercent=20\n",
       {{K::ShownBelowResting, D, 2, "fShownOpacityPercent"},
        {K::ShownBelowResting, D, 3, "fHiddenOpacityPercent"},
        {K::PercentOutOfRange, D, 9, "fHiddenOpacityPercent"},
        {K::ShownBelowResting, C, 2, "fHiddenOpacityPercent"}}},
      // The buttons' motion is read from [SitWaitMenuSettings]; nothing else of it is.
      {"MotionKeysOfTheSitWaitMenuButtons",
       AnyDefault,
       "[SitWaitMenuSettings]\ntFadeIn=100\ntLinger=x\nfHiddenOpacityPercent=10\nbShowAlways=1\n"
       "[SitWaitMenu]\ntFadeOut=100\n",
       {{K::TimeBadCharacter, C, 3, "tLinger"},
        {K::WrongSection, C, 5, "bShowAlways"},
        {K::WrongSection, C, 7, "tFadeOut"}}},
      // What the reader makes of odd text, and the lines the findings then name.
      {"MarkFollowedByItsOwnCharacters",
       "\xEF\xBB\xBF\xC3\xAF\xC2\xBB\xC2\xBF[Global]\niHUDToggle=2D\n",
       std::nullopt,
       // The reader sees "ï»¿[Global]" on line 1: no header, so nothing below it counts.
       {{K::DefaultFileEmpty, D, 0, ""},
        {K::LineBeforeSection, D, 1, "\xEF\xBB\xBF[Global]"},
        {K::LineBeforeSection, D, 2, "iHUDToggle"}}},
      {"Utf16TypesettingSpacesStayInTheValue",
       AnyDefault,
       Utf16LeText(u"[RightMeters]\r\nfShowBelowHealthPercent=\u200250\r\nbShowAlways=1\u3000\r\n"),
       {{K::PercentBadCharacter, C, 2, "fShowBelowHealthPercent"}, {K::FlagNotOne, C, 3, "bShowAlways"}}},
      {"Utf16OddLastByteIsRead",
       AnyDefault,
       Utf16LeText(u"[Global]\r\nbPlayUIFeedbackSounds=tru", "e"),
       {{K::FlagNotOne, C, 2, "bPlayUIFeedbackSounds"}}},
      {"LineWithoutAKeyName",
       AnyDefault,
       "[Global]\n=0\n  = 2D\n[]\nbShowAlways=1\n",
       {{K::KeyNameMissing, C, 2, ""}, {K::KeyNameMissing, C, 3, ""}, {K::UnknownSection, C, 4, ""}}},
      // Accepted, but not what was meant.
      {"PercentWrittenAsAFraction",
       AnyDefault,
       "[BottomLeftGroup]\nfHiddenOpacityPercent=0.2\n[RightMeters]\nfShowBelowHealthPercent=.5\n"
       "fShownOpacityPercent=1\n",
       {{K::PercentAsFraction, C, 2, "fHiddenOpacityPercent"},
        {K::PercentAsFraction, C, 4, "fShowBelowHealthPercent"}}},
      {"TimeInSecondsOrWithAPoint",
       "[Global]\ntLinger=3s\ntFadeIn=1.5 s\ntFadeOut=0.25sec\n",
       std::nullopt,
       {{K::TimeBadCharacter, D, 2, "tLinger"},
        {K::TimeBadCharacter, D, 3, "tFadeIn"},
        {K::TimeBadCharacter, D, 4, "tFadeOut"}}},
      // [Global]'s opacities are a pair of their own, taken per file as an element's are.
      {"GlobalOpacityPairTakenWhole",
       "[Global]\nfShownOpacityPercent=90\nfHiddenOpacityPercent=20\n",
       "[Global]\nfHiddenOpacityPercent=20\n",
       {{K::CustomRepeatsDefault, C, 2, "fHiddenOpacityPercent"}}},
      {"GlobalOpacitiesShownBelowResting",
       "[Global]\nfShownOpacityPercent=30\nfHiddenOpacityPercent=60\n",
       "[Global]\nfShownOpacityPercent=10\nfHiddenOpacityPercent=20\n",
       {{K::ShownBelowResting, D, 2, "fShownOpacityPercent"},
        {K::ShownBelowResting, D, 3, "fHiddenOpacityPercent"},
        {K::ShownBelowResting, C, 2, "fShownOpacityPercent"},
        {K::ShownBelowResting, C, 3, "fHiddenOpacityPercent"}}},
      // The custom file's one value is judged with the default file's other.
      {"GlobalOpacityJudgedWithTheOtherFilesHalf",
       "[Global]\nfShownOpacityPercent=80\nfHiddenOpacityPercent=20\n",
       "[Global]\nfShownOpacityPercent=10\n",
       {{K::ShownBelowResting, C, 2, "fShownOpacityPercent"}}},
      {"GlobalOpacityOneOfThemBad",
       "[Global]\nfShownOpacityPercent=80%\nfHiddenOpacityPercent=20\n",
       "[Global]\nfHiddenOpacityPercent=150\n",
       {{K::PercentBadCharacter, D, 2, "fShownOpacityPercent"},
        {K::PercentOutOfRange, C, 2, "fHiddenOpacityPercent"}}},
      // An element's own pair wins over [Global]'s; a half it leaves out is [Global]'s.
      {"ElementOpacitiesAgainstGlobals",
       "[Global]\nfShownOpacityPercent=50\nfHiddenOpacityPercent=10\n"
       "[RightMeters]\nfShownOpacityPercent=90\nfHiddenOpacityPercent=60\n"
       "[CenterGroup]\nfHiddenOpacityPercent=60\n[TopCenterGroup]\nfShownOpacityPercent=5\n",
       std::nullopt,
       {{K::ShownBelowResting, D, 8, "fHiddenOpacityPercent"},
        {K::ShownBelowResting, D, 10, "fShownOpacityPercent"}}},
      // One key cannot both peek and toggle: the peek key gives way, in one
      // file or across the two.
      {"PeekKeyIsTheToggleKey",
       "[Global]\niHUDToggle=0x2D\niHUDPeekKey=2D\n",
       std::nullopt,
       {{K::KeyCodeInUse, D, 3, "iHUDPeekKey"}}},
      {"CustomPeekKeyIsTheDefaultsToggle",
       "[Global]\niHUDToggle=0x24\n",
       "[Global]\niHUDPeekKey=0x24\n",
       {{K::KeyCodeInUse, C, 2, "iHUDPeekKey"}}},
      {"CustomToggleMovesOntoTheDefaultsPeekKey",
       "[Global]\niHUDToggle=0x24\niHUDPeekKey=0x2E\n",
       "[Global]\niHUDToggle=0x2E\n",
       {{K::KeyCodeInUse, C, 2, "iHUDToggle"}}},
      // Both at once: the custom peek key is ignored, and its toggle drops the default's.
      {"CustomTakesThePeekKeyForItsToggleAndPeeksWithIt",
       "[Global]\niHUDToggle=0x24\niHUDPeekKey=0x2E\n",
       "[Global]\niHUDToggle=0x2E\niHUDPeekKey=0x2E\n",
       {{K::KeyCodeInUse, C, 2, "iHUDToggle"}, {K::KeyCodeInUse, C, 3, "iHUDPeekKey"}}},
      {"PeekKeyHintsAsForTheToggle",
       "[Global]\niHUDToggle=0x24\niHUDPeekKey=46\n",
       "[Global]\niHUDPeekKey=2E ; Delete\n",
       {{K::DecimalKeyCode, D, 3, "iHUDPeekKey"}, {K::KeyCodePartlyRead, C, 2, "iHUDPeekKey"}}},
      {"PeekKeyOutOfRange",
       "[Global]\niHUDPeekKey=100\n",
       std::nullopt,
       {{K::KeyCodeOutOfRange, D, 2, "iHUDPeekKey"}}},
      {"CustomZeroCannotRemoveThePeekKey",
       "[Global]\niHUDPeekKey=2E\n",
       "[Global]\niHUDPeekKey=0\n",
       {{K::CustomZeroKeyCode, C, 2, "iHUDPeekKey"}}},
      // The reveal keys by their kinds, in [Global] and in an element section.
      {"RevealKeysJudgedByTheirKinds",
       "[Global]\nfRevealChangePercent=150\ntRevealTime=2.5s\n"
       "[BottomLeftGroup]\nbRevealOnHealthChange=yes\nfRevealChangePercent=5%\ntRevealTime=-1\n"
       "bRevealOnDropOnly=1\n",
       "[Global]\ntRevealTime=2500\n[BottomLeftGroup]\nbRevealOnDropOnly=1\n",
       {{K::PercentOutOfRange, D, 2, "fRevealChangePercent"},
        {K::TimeBadCharacter, D, 3, "tRevealTime"},
        {K::FlagNotOne, D, 5, "bRevealOnHealthChange"},
        {K::PercentBadCharacter, D, 6, "fRevealChangePercent"},
        {K::TimeBadCharacter, D, 7, "tRevealTime"},
        {K::CustomRepeatsDefault, C, 2, "tRevealTime"},
        {K::CustomRepeatsDefault, C, 4, "bRevealOnDropOnly"}}},
      // Half a point is a sensible change to reveal on: no fraction hint there.
      {"RevealChangeInFractionsOfAPoint",
       AnyDefault,
       "[Global]\nfRevealChangePercent=0.5\n[BottomLeftGroup]\nfRevealChangePercent=.25\n",
       {}},
      // The buttons are decided by [SitWaitMenu]: no reveal in their own section.
      {"RevealKeysOfTheSitWaitMenuButtons",
       AnyDefault,
       "[SitWaitMenuSettings]\nbRevealOnHealthChange=1\nfRevealChangePercent=5\ntRevealTime=1000\n"
       "tFadeIn=100\n",
       {{K::WrongSection, C, 2, "bRevealOnHealthChange"},
        {K::WrongSection, C, 3, "fRevealChangePercent"},
        {K::WrongSection, C, 4, "tRevealTime"}}},
      // A section named for what it shows, and a typo of a real one.
      {"SectionsNamedForWhatTheyShow",
       AnyDefault,
       "[Healthbar]\nbShowAlways=1\n[Compass]\n[EnemyHealthBar]\n[Crosshair]\n[BottomLeftGrup]\n",
       {{K::UnknownSection, C, 1, ""},
        {K::UnknownSection, C, 3, ""},
        {K::UnknownSection, C, 4, ""},
        {K::UnknownSection, C, 5, ""},
        {K::UnknownSection, C, 6, ""}}},
      {"MenuListWithCommentAndPhotoMode",
       AnyDefault,
       "[TopCenterGroup]\nsShowWhileMenuOpen=PhotoModeMenu, TakeoffMenu, InventoryMenu ; my menus\n",
       {{K::MenuHasNoEffect, C, 2, "sShowWhileMenuOpen"},
        {K::MenuHasNoEffect, C, 2, "sShowWhileMenuOpen"},
        {K::UnknownMenuName, C, 2, "sShowWhileMenuOpen"}}},
  };
  // A reference to the one table, with no copy made here. The views inside the rows point to
  // literals and to strings kept by Stored, so a row that is copied later still refers to valid
  // text.
  return cases;
}

// Holds no state; it exists to carry a row to the tests. Both TEST_P bodies below name it, so a
// single instantiation runs each row through both of them.
class DiagnosticsTable : public testing::TestWithParam<Case> {};

// Writes the two files of the row, runs the checker on the folder, reduces its diagnostics to
// Expected and compares the lists whole. The messages get two general checks at the end; their
// exact content is the business of FindingWords.
TEST_P(DiagnosticsTable, FindsExactlyTheExpectedProblems) {
  const Case& c = GetParam();
  // Made anew for each run of the body. It is const because WriteIni and Check can be called on a
  // const folder; what changes is on disk and not in the object.
  const OrlendiTest::CheckFolder folder;
  // The optional is passed on as it is, so that a missing file and an empty one stay distinct up
  // to here. Unwrapping it with a default of "" would merge the two cases and break the rows that
  // expect DefaultFileMissing.
  folder.WriteIni("Orlendi", c.defaultIni);
  folder.WriteIni("OrlendiCustom", c.customIni);
  // Comes after both writes. A check between them would judge the default file without the custom
  // one, and findings that need both, such as CustomRepeatsDefault, could not come up.
  const CheckReport report = folder.Check();
  // Stops the row when the check did not run to its end. Otherwise a row that expects no findings,
  // such as Clean, could pass on a report that is empty because nothing was checked. The problem
  // text is printed to say why.
  ASSERT_EQ(report.status, CheckStatus::Checked) << report.problem;
  std::vector<Expected> found;
  // Keeps the order and the repeats of the report. Sorting or removing duplicates here would hide
  // a wrong order, or a finding reported twice.
  for (const auto& d : report.diagnostics) found.push_back({d.kind, d.file, d.line, d.key});
  // Vector equality, so a finding too many fails just as a missing one does, and so does the right
  // set in another order. EXPECT lets the message checks below run even when the lists differ.
  EXPECT_EQ(found, c.expected);
  for (const auto& d : report.diagnostics) {
    // An empty message cannot say where it came from, so the finding is rebuilt as an Expected
    // just to be printed through its operator<<.
    EXPECT_FALSE(d.message.empty()) << Expected{d.kind, d.file, d.line, d.key};
    // Orlendi.ini is replaced by every update: advice goes to OrlendiCustom.ini.
    EXPECT_EQ(d.message.find("in Orlendi.ini"), std::string::npos) << d.message;
  }
}

// The checker's idea of the settings against the plugin's own load of the same two files. This
// catches a checker that words its findings rightly but parses a value differently, say one that
// takes "45" for decimal where the plugin reads 0x45. A rule for reading values that changes on
// one side fails here until the other side follows.
TEST_P(DiagnosticsTable, ReportsTheSettingsThePluginLoads) {
  const Case& c = GetParam();
  // Set up as in the test above and not shared with it, because each TEST_P body runs as a test of
  // its own and can be filtered or run alone.
  const OrlendiTest::CheckFolder folder;
  folder.WriteIni("Orlendi", c.defaultIni);
  folder.WriteIni("OrlendiCustom", c.customIni);
  // The report keeps its own copy of the outcome in a const local, and it is taken before the
  // plugin's load below runs.
  const CheckReport report = folder.Check();
  // The load leaves its result in Orlendi::globalSettings and Orlendi::elementSettings, which all
  // tests of this process share. It has to run in each test and before the comparisons; without it
  // the report would be held against whatever an earlier row had loaded.
  folder.LoadPluginSettings();
  // Compared through DescribeFields on both sides, so the test sees exactly the fields that
  // function describes. A new setting has to be added there before a difference in it can fail
  // this test.
  EXPECT_EQ(OrlendiTest::DescribeFields(report.global), OrlendiTest::DescribeFields(Orlendi::globalSettings));
  // One index serves both arrays, so report.elements must have the same order and at least the
  // same length as the plugin's elementSettings. A section out of place shows up as a difference
  // at its index.
  for (std::size_t i = 0; i < Orlendi::ElementSettingsCount; ++i) {
    // EXPECT and not ASSERT, so one run shows each element that differs. A wrong value in [Global]
    // often carries over to elements that leave the key out, and then the pattern of failures
    // points to it.
    EXPECT_EQ(OrlendiTest::DescribeFields(report.elements[i]),
              OrlendiTest::DescribeFields(Orlendi::elementSettings[i]));
  }
}

INSTANTIATE_TEST_SUITE_P(Check, DiagnosticsTable, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           // Without this function GoogleTest would number the rows, and adding
                           // one in the middle would rename those after it.
                           return std::string(info.param.name);
                         });

// The words of a finding carry what a player needs: the suggestion, the key
// the code selects, the value that stays.
struct MessageCase {
  // Follows the same rules as the name of a Case: unique in its suite, with letters, digits and
  // underscores only.
  const char* name;
  // Not optional, unlike in Case: both files are written in these rows, and "" means an empty
  // file, not a missing one. EmptyDefaultFileMeansBuiltInDefaults depends on that.
  std::string_view defaultIni;
  // Often "" where the fault is in the default file. Several texts name a line of Orlendi.ini as
  // the source of the value that stays, so changing the line count of a row's default text means
  // changing its mentions as well.
  std::string_view customIni;
  // Picks the finding whose words are read. Others may be present and are ignored: a default file
  // that holds nothing but an unknown section is also reported as empty, as the row
  // UnknownSectionAndKey shows, and the kind is what tells the two apart.
  DiagnosticKind kind;
  // Pieces that must each occur somewhere in the message, matched exactly, letter case included.
  // Their order and the words between them are free, so a message can be rephrased as long as
  // these pieces survive.
  std::vector<std::string> mentions;
  // The empty default lets a row leave this off. It is for advice that would mislead: for "24" the
  // message may mention 0x18 (IME Final) as the decimal reading, but it must not contain "write
  // 18".
  std::vector<std::string> never = {};  // what it must not advise
};

// Keeps the ini texts out of the output, as for Case; the long-value rows alone would print
// thousands of characters.
void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

// A fixture of its own because its parameter is another type; TestWithParam takes one type per
// fixture.
class FindingWords : public testing::TestWithParam<MessageCase> {};

// Looks at one finding per row, the first of the wanted kind, and searches its message for the
// pieces that must and must not be there. How many findings there are and on which lines is left
// to DiagnosticsTable.
TEST_P(FindingWords, NameWhatThePlayerNeeds) {
  const MessageCase& c = GetParam();
  const OrlendiTest::CheckFolder folder;
  folder.WriteIni("Orlendi", c.defaultIni);
  folder.WriteIni("OrlendiCustom", c.customIni);
  // The status is not asserted separately. What the row needs is a finding of its kind, and the
  // ASSERT_NE below stops the test when the report has none.
  const CheckReport report = folder.Check();
  // Takes the first match in the order of the report. A row whose text causes two findings of its
  // kind therefore tests the earlier one, which matters when a line is added to a row.
  const auto found = std::find_if(report.diagnostics.begin(), report.diagnostics.end(),
                                  [&](const auto& d) { return d.kind == c.kind; });
  // Has to be an ASSERT: the loops below dereference the iterator, and the end iterator must not
  // be dereferenced.
  ASSERT_NE(found, report.diagnostics.end());
  // Each piece is tried on its own, so one run lists all that are missing. The whole message is
  // printed with a failure, because the piece alone would not show what was said instead.
  for (const std::string& word : c.mentions)
    EXPECT_NE(found->message.find(word), std::string::npos) << found->message;
  // The reverse test, on the same message: finding the piece is the failure. For a row without
  // such pieces the loop does nothing.
  for (const std::string& word : c.never)
    EXPECT_EQ(found->message.find(word), std::string::npos) << found->message;
}

INSTANTIATE_TEST_SUITE_P(
    Check, FindingWords,
    testing::Values(
        MessageCase{"DecimalNamesBothKeys",
                    "[Global]\niHUDToggle=45\n",
                    "",
                    K::DecimalKeyCode,
                    {"0x45 (E)", "0x2D (Insert)"}},
        // F1 in decimal is too large a code in hexadecimal: say what F1's code is.
        MessageCase{"DecimalOutOfRangeSaysWhatToWrite",
                    "[Global]\niHUDPeekKey=112\n",
                    "",
                    K::KeyCodeOutOfRange,
                    {"read as 0x112, outside", "112 in decimal is 0x70 (F1), so write 0x70 for that key"}},
        // 24 in decimal is a key for typing East Asian scripts: 0x24 (Home) is meant, not it.
        MessageCase{"DecimalReadingNobodyBindsIsNotAdvised",
                    "[Global]\niHUDPeekKey=24\n",
                    "",
                    K::DecimalKeyCode,
                    {"\"24\" is 0x24 (Home)", "0x18 (IME Final), a key no player binds",
                     "Home is likely the key meant: write 0x24 to say so"},
                    {"write 18"}},
        MessageCase{"CustomZeroNamesTheKeyThatStays",
                    "[Global]\niHUDToggle=2D\n",
                    "[Global]\niHUDToggle=0\n",
                    K::CustomZeroKeyCode,
                    {"0x2D (Insert)", "Orlendi.ini line 2"}},
        MessageCase{"MenuInAnotherCaseIsFoundAllTheSame",
                    "[RightMeters]\nsShowWhileMenuOpen=scopemenu\n",
                    "",
                    K::MenuNameCase,
                    {"\"scopemenu\"", "the game's ScopeMenu", "regardless of case",
                     "shows the element while ScopeMenu is open"}},
        MessageCase{"ReloadOnFileChangeTurnedOnInTheCustomFileWaitsForALoad",
                    "[Global]\nbReloadOnFileChange=0\n",
                    "[Global]\nbReloadOnFileChange=1\n",
                    K::WatchFromNextLoad,
                    {"the next save or load reads this line"}},
        MessageCase{"MenuInAnotherCaseThatLeavesTheHud",
                    "[RightMeters]\nsShowWhileMenuOpen=takeoffmenu\n",
                    "",
                    K::MenuHasNoEffect,
                    {"while TakeoffMenu is open", "leaves the HUD as it is"}},
        MessageCase{"MenuWithACommentSuggestsTheGamesSpelling",
                    "[TopCenterGroup]\nsShowWhileMenuOpen=pausemenu;x\n",
                    "",
                    K::UnknownMenuName,
                    {"did you mean \"PauseMenu\"?"}},
        MessageCase{"MenuTypoSuggestsTheClosest",
                    "[TopCenterGroup]\nsShowWhileMenuOpen=InventryMenu\n",
                    "",
                    K::UnknownMenuName,
                    {"\"InventoryMenu\""}},
        MessageCase{
            "SectionTypoSuggestsTheClosest", "[RightMeter]\n", "", K::UnknownSection, {"[RightMeters]"}},
        MessageCase{"KeyTypoSuggestsTheClosest",
                    "[CenterGroup]\nbShowInComabt=1\n",
                    "",
                    K::UnknownKey,
                    {"bShowInCombat"}},
        MessageCase{"ButtonKeyNamesItsSection",
                    "[SitWaitMenuSettings]\nbShowButtonBar=1\n",
                    "",
                    K::WrongSection,
                    {"[SitWaitMenu]"}},
        MessageCase{"DuplicateSaysWhichLineIsRead",
                    "[Global]\niHUDToggle=2D\niHUDToggle=24\n",
                    "",
                    K::DuplicateKey,
                    {"line 2", "\"2D\""}},
        MessageCase{"FlagSaysOnlyOneTurnsItOn",
                    "[Global]\nbPlayUIFeedbackSounds=true\n",
                    "",
                    K::FlagNotOne,
                    {"only 1 turns a flag on"}},
        MessageCase{"PercentNamesTheCharacter",
                    "[Global]\n",
                    "[RightMeters]\nfShowBelowHealthPercent=50%\n",
                    K::PercentBadCharacter,
                    {"percent sign"}},
        MessageCase{"InlineCommentExplained",
                    "[Global]\nbPlayUIFeedbackSounds=1 ; sounds\n",
                    "",
                    K::FlagNotOne,
                    {"comments must stand on their own line"}},
        MessageCase{"PercentInTheIniFilesWords",
                    AnyDefault,
                    "[RightMeters]\nfShowBelowHealthPercent=+5\n",
                    K::PercentBadCharacter,
                    {"digits and a decimal point only", "a plus sign"}},
        MessageCase{"CustomZeroAdvisesTheCustomFile",
                    "[Global]\niHUDToggle=2D\n",
                    "[Global]\niHUDToggle=0\n",
                    K::CustomZeroKeyCode,
                    {"set it in OrlendiCustom.ini", "87 (F24)"}},
        MessageCase{"CommentInAMenuListNamesTheMenu",
                    AnyDefault,
                    "[RightMeters]\nsShowWhileMenuOpen=ScopeMenu, "
                    "InventryMenu ; while aiming\n",
                    K::UnknownMenuName,
                    {"comments must stand on their own line", "\"InventoryMenu\""}},
        MessageCase{"PhotoModeDoesNothingInAList",
                    "[RightMeters]\nsShowWhileMenuOpen=PhotoModeMenu\n",
                    "",
                    K::MenuHasNoEffect,
                    {"PhotoModeMenu", "leaves the HUD as it is"}},
        MessageCase{"EmptyDefaultFileMeansBuiltInDefaults",
                    "",
                    "[Global]\niHUDToggle=2D\n",
                    K::DefaultFileEmpty,
                    {"built-in default", "reinstall Orlendi.ini"}},
        MessageCase{"LongValueSaysWhatTheGameReads",
                    Stored("[Global]\nePlayerWeaponUsageKeys=" + Repeated("0x01,", 2500) + "\n"),
                    "",
                    K::ValueTooLong,
                    {"12500 characters", "only its first 9,999"}},
        MessageCase{"LongValueIsCutInMessages",
                    Stored("[Global]\niHUDToggle=" + Repeated("z", 300) + "\n"),
                    "",
                    K::KeyCodeNoDigits,
                    {"zzz...\" (300 characters)"}},
        MessageCase{"TimeWithAUnitSaysWhatToWrite",
                    "[Global]\ntFadeIn=200\n",
                    "[CenterGroup]\ntFadeIn=150ms\n",
                    K::TimeBadCharacter,
                    {"digits only", "the letter \"m\"", "(write 150)",
                     "[CenterGroup] keeps [Global]'s tFadeIn, 200 ms (from Orlendi.ini line 2)"}},
        MessageCase{"TimeWithASignNamesIt",
                    "[Global]\ntLinger=-1\n",
                    "",
                    K::TimeBadCharacter,
                    {"a minus sign", "tLinger keeps 0 (at once) (its built-in default)"}},
        MessageCase{"TimeOverTheLimitSaysTheLimit",
                    "[Global]\ntFadeOut=600\n",
                    "[Global]\ntFadeOut=20000\n",
                    K::TimeOutOfRange,
                    {"\"20000\" is over 10000 ms", "tFadeOut keeps 600 ms (from Orlendi.ini line 2)"}},
        MessageCase{"ShownBelowRestingNamesTheValuesInEffect",
                    "[BottomLeftGroup]\nfHiddenOpacityPercent=10\n",
                    "[BottomLeftGroup]\nfShownOpacityPercent=5\n",
                    K::ShownBelowResting,
                    {"show at 5 but rest at 10", "both opacities OrlendiCustom.ini gives this section",
                     "[BottomLeftGroup] keeps [Global]'s fShownOpacityPercent, 100 (its built-in default)",
                     "fHiddenOpacityPercent keeps 10 (from Orlendi.ini line 2)"}},
        MessageCase{"FractionOfAPercentSaysWhatToWrite",
                    AnyDefault,
                    "[BottomLeftGroup]\nfHiddenOpacityPercent=0.2\n",
                    K::PercentAsFraction,
                    {"0.2 is a fifth of one percent; write 20"}},
        MessageCase{"FractionWithoutItsZero",
                    AnyDefault,
                    "[RightMeters]\nfShowBelowHealthPercent=.75\n",
                    K::PercentAsFraction,
                    {".75 is three quarters of one percent; write 75"}},
        MessageCase{"FractionWithoutAShortName",
                    AnyDefault,
                    "[RightMeters]\nfShowBelowHealthPercent=0.333\n",
                    K::PercentAsFraction,
                    {"0.333 is less than one percent; write 33.3"}},
        MessageCase{"TimeInSecondsSaysWhatToWrite",
                    AnyDefault,
                    "[Global]\ntLinger=3s\n",
                    K::TimeBadCharacter,
                    {"the letter \"s\"", "(write 3000)"}},
        MessageCase{"TimeWithAPointAndSeconds",
                    AnyDefault,
                    "[Global]\ntLinger=1.5 s\n",
                    K::TimeBadCharacter,
                    {"a decimal point", "(write 1500)"}},
        MessageCase{"TimeInSecondsOverTheLimit",
                    AnyDefault,
                    "[Global]\ntLinger=12s\n",
                    K::TimeBadCharacter,
                    {"that is 12000 ms, over the longest time accepted, 10000"}},
        MessageCase{"LineWithoutKeySaysSo",
                    AnyDefault,
                    "[Global]\n=0\n",
                    K::KeyNameMissing,
                    {"no key before its \"=\"", "the value \"0\" belongs to no key"}},
        MessageCase{"MarkSavedAsTextSaysWhatToDelete",
                    AnyDefault,
                    "\xEF\xBB\xBF\xC3\xAF\xC2\xBB\xC2\xBF[Global]\niHUDToggle=2D\n",
                    K::LineBeforeSection,
                    {"begins with the characters", "no section header", "delete those three characters"}},
        MessageCase{
            "ShownBelowRestingNamesGlobalsValue",
            "[Global]\nfShownOpacityPercent=50\n[CenterGroup]\nfHiddenOpacityPercent=60\n",
            "",
            K::ShownBelowResting,
            {"[CenterGroup] would show at 50 ([Global]'s fShownOpacityPercent) but rest at 60",
             "[CenterGroup] keeps [Global]'s fShownOpacityPercent, 50 (from Orlendi.ini line 2)",
             "(from Orlendi.ini line 2) and [Global]'s fHiddenOpacityPercent, 0 (its built-in default)"}},
        MessageCase{"GlobalShownBelowRestingSaysWhatStays",
                    "[Global]\nfShownOpacityPercent=80\nfHiddenOpacityPercent=20\n",
                    "[Global]\nfShownOpacityPercent=10\n",
                    K::ShownBelowResting,
                    {"[Global] would show at 10 but rest at 20",
                     "both opacities OrlendiCustom.ini gives this section",
                     "fShownOpacityPercent keeps 80 (from Orlendi.ini line 2)",
                     "fHiddenOpacityPercent keeps 20 (from Orlendi.ini line 3)"}},
        MessageCase{"UnsetElementPercentKeepsGlobals",
                    "[Global]\nfRevealChangePercent=2\n",
                    "[BottomLeftGroup]\nfRevealChangePercent=5%\n",
                    K::PercentBadCharacter,
                    {"[BottomLeftGroup] keeps [Global]'s fRevealChangePercent, 2 (from Orlendi.ini line 2)"}},
        MessageCase{"PeekKeyOnTheToggleSaysWhichKeyStays",
                    "[Global]\niHUDToggle=0x2D\niHUDPeekKey=2D\n",
                    "",
                    K::KeyCodeInUse,
                    {"0x2D (Insert) is the key of iHUDToggle (from Orlendi.ini line 2)",
                     "the plugin ignores it here", "iHUDPeekKey keeps 0 (none) (its built-in default)",
                     "write another key for iHUDPeekKey, such as 0x2E (Delete), or remove the line"}},
        MessageCase{"CustomPeekKeyOnTheDefaultsToggle",
                    "[Global]\niHUDToggle=0x24\n",
                    "[Global]\niHUDPeekKey=0x24\n",
                    K::KeyCodeInUse,
                    {"0x24 (Home) is the key of iHUDToggle (from Orlendi.ini line 2)"}},
        MessageCase{"ToggleMovedOntoThePeekKeyDropsIt",
                    "[Global]\niHUDToggle=0x24\niHUDPeekKey=0x2E\n",
                    "[Global]\niHUDToggle=0x2E\n",
                    K::KeyCodeInUse,
                    {"0x2E (Delete)", "iHUDPeekKey (from Orlendi.ini line 3)",
                     "iHUDToggle stays 0x2E (Delete) and iHUDPeekKey is dropped to 0 (none)",
                     "to keep a iHUDPeekKey, write iHUDPeekKey=0x2D in this file's [Global] too"}},
        MessageCase{"AGlobalKeyAboveEverySectionSuggestsGlobal",
                    "iHUDToggle=0x2D\n[Global]\nbPlayUIFeedbackSounds=1\n",
                    "",
                    K::LineBeforeSection,
                    {"above the first section header",
                     "iHUDToggle is a key of [Global]: write the line [Global] above it"}},
        MessageCase{"AnElementKeyAboveEverySectionSaysWhere",
                    "bShowAlways=1\n[TopCenterGroup]\n",
                    "",
                    K::LineBeforeSection,
                    {"bShowAlways is a key of each element's section", "such as [TopCenterGroup]"}},
        MessageCase{"RevealTimeHasNoEffectForTheButtons",
                    AnyDefault,
                    "[SitWaitMenuSettings]\ntRevealTime=1000\n",
                    K::WrongSection,
                    {"tRevealTime has no effect in [SitWaitMenuSettings]", "[SitWaitMenu]",
                     "and fHiddenOpacityPercent are read, for how they move"}},
        MessageCase{
            "HealthbarIsTheBottomLeftGroup",
            "[Healthbar]\n",
            "",
            K::UnknownSection,
            {"[Healthbar]", "[BottomLeftGroup] is the section of the health bar and the oxygen meter"}},
        MessageCase{"CompassIsTheTopCenterGroup",
                    "[compass]\n",
                    "",
                    K::UnknownSection,
                    {"[TopCenterGroup] is the section of the compass"}},
        MessageCase{"CrosshairIsTheCenterGroup",
                    "[Crosshair]\n",
                    "",
                    K::UnknownSection,
                    {"[CenterGroup] is the section of the crosshair"}},
        MessageCase{"EnemyHealthBarTakesTheLongestWord",
                    "[EnemyHealthBar]\n",
                    "",
                    K::UnknownSection,
                    {"[EnemyHealthHolder] is the section of an enemy's health bar"}},
        MessageCase{"AnOxygenMeterIsNotTheRightMeters",
                    "[O2Meter]\n",
                    "",
                    K::UnknownSection,
                    {"[BottomLeftGroup] is the section of the health bar and the oxygen meter"}},
        MessageCase{"ButtonsAreShownBySitWaitMenu",
                    "[ButtonBar]\n",
                    "",
                    K::UnknownSection,
                    {"[SitWaitMenu] is the section that shows the sit-and-wait menu's buttons",
                     "[SitWaitMenuSettings]"}},
        MessageCase{"SectionTypoStillSuggestsTheClosest",
                    "[BottomLeftGrup]\n",
                    "",
                    K::UnknownSection,
                    {"did you mean [BottomLeftGroup]?"}},
        MessageCase{"FoldedFindingsSayHowMany",
                    Stored("[TopCenterGroup]\nbShowAlways=1\n" + Repeated("bShowAlways=1\n", 5000)),
                    "",
                    K::DuplicateKey,
                    {"4999 more like it, up to line 5002"}}),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

}  // namespace
