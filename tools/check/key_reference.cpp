/*
 * Builds the markdown reference of the settings from the same table of keys the rest of the
 * program uses, so a new row there appears here without further work. An introduction first spells
 * out which sections "each element" stands for, because the rows use that phrase instead of naming
 * them. Then each scope's keys become table rows, with small helpers wording the section, kind and
 * default.
 */
#include "key_reference.h"

#include <cstdio>

#include "config_check.h"

namespace Orlendi::Check {
namespace {

std::string Hex(std::int32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(code));
  return text;
}

std::string Code(std::string_view text) { return "`" + std::string(text) + "`"; }
std::string SectionCode(std::string_view section) { return Code("[" + std::string(section) + "]"); }

// A table cell holds no "|" of its own.
std::string Cell(std::string_view text) {
  // A backslash goes before each bar, so "a|b" becomes "a\|b"; a bare bar would end the cell early
  // and shift the columns after it.
  std::string cell;
  for (const char c : text) {
    if (c == '|') cell += '\\';
    cell += c;
  }
  return cell;
}

// The built-in default: what a key is before any file sets it.
std::string DefaultText(const SettingKey& row) {
  // A key that falls back to a global one has no fixed default of its own, so the cell points to
  // the global section instead of showing a value.
  if (GlobalFallbackOf(row) != nullptr) return SectionCode(ScopeSection(SettingScope::Global)) + "'s";
  return SettingValueShown(row, GlobalSettings{}, ElementSettings{});
}

std::string SectionText(const SettingKey& row) {
  if (row.scope != SettingScope::Element) return SectionCode(ScopeSection(row.scope));
  // Keys that move the element are also read for the buttons' section, so their row names both.
  return MovesTheElement(row) ? "each element, and the buttons'" : "each element";
}

}  // namespace

std::string SettingKindWords(SettingKind kind) {
  const std::optional<SettingRange> range = AcceptedRange(kind);
  const std::string numbers =
      range ? std::to_string(range->lowest) + " to " + std::to_string(range->highest) : std::string();
  switch (kind) {
    case SettingKind::Flag:
      return "flag: on only when written 1";
    case SettingKind::KeyCode:
      // Unlike `numbers`, this reads the range without testing it: AcceptedRange must give one for
      // KeyCode.
      return "key code: hexadecimal, " + Hex(range->lowest) + " to " + Hex(range->highest);
    case SettingKind::KeyCodeList:
      return "key codes: hexadecimal, separated by commas; each file's are added";
    case SettingKind::Percent:
      return "percentage: " + numbers;
    case SettingKind::Time:
      return "time: whole milliseconds, " + numbers;
    case SettingKind::MenuList:
      return "menu names, separated by commas; a file's list replaces the one before";
    case SettingKind::GunStateList:
      return "gun states: whole numbers, separated by commas; each file's are added, -1 never";
    case SettingKind::OpacityPair:
      return "opacity: a percentage, " + numbers + "; a file's two opacities apply together or not at all";
  }
  return {};
}

std::string KeyReferenceMarkdown() {
  std::string sections;
  for (std::size_t record = 0; record < SitWaitMenuSettingsRecord; ++record) {
    // The separator goes before each name but the first, and the last element gets " and ": three
    // names read "A, B and C". The buttons' record, which follows the elements, is left out and
    // named separately below.
    if (!sections.empty()) sections += record + 1 == SitWaitMenuSettingsRecord ? " and " : ", ";
    sections += SectionCode(ElementSectionNames[record]);
    if (const HudElementInfo* element = FindHudElement(ElementSectionNames[record]))
      sections += std::string(" (") + element->shows + ")";
  }
  std::string out = "\"Each element\" is each of the sections " + sections + "; \"the buttons'\" is " +
                    SectionCode(ElementSectionNames[SitWaitMenuSettingsRecord]) +
                    ", which sets only how the sit-and-wait menu's buttons move.\n\n";
  out += "| section | key | kind | default | meaning |\n|---|---|---|---|---|\n";
  for (const SettingScope scope : {SettingScope::Global, SettingScope::Element, SettingScope::SitWaitMenu}) {
    for (const SettingKey* row : ListedSettingKeys(scope)) {
      out += "| " + SectionText(*row) + " | " + Code(row->key) + " | " + Cell(SettingKindWords(row->kind)) +
             " | " + Cell(DefaultText(*row)) + " | " + Cell(row->meaning) + " |\n";
    }
  }
  return out;
}

}  // namespace Orlendi::Check
