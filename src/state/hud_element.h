// The elements the plugin drives, one row each: its name, the game menu and
// movie variable it lives in, and the settings record that configures it.
// Everything that goes over the elements (the alphas, the settings, the
// rules, the tools) iterates this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Orlendi {

// By index from 0, in the table's order below.
enum class HudElement : std::int32_t {
  TopCenterGroup,
  BottomLeftGroup,
  RightMeters,
  CenterGroup,
  HitAndKillIndicator,
  RolloverWidget,
  EnemyHealthHolder,
  FloatingQuestMarkerBase,
  SocialCommandIcons,
  ButtonBar,
  ButtonBackground,
};

enum class VisibilityState : std::int32_t { Undecided = -1, Hide = 0, Show = 1 };

struct HudElementInfo {
  const char* name;       // also the section of its settings, for the elements of "HUDMenu"
  const char* menu;       // the game menu whose movie holds it
  const char* alphaPath;  // its alpha variable in that movie
  std::size_t writeRank;  // its place among its menu's elements when they are written
  const char* shows;      // what the player sees of it, in their words
  // Lower-case words a player may call it by, separated by commas: how the
  // config doctor finds the section a name such as [Healthbar] means.
  const char* calledBy;
  // The ElementSettings record that configures it: its own for an element of
  // "HUDMenu" (its index), the buttons' for the sit-and-wait menu's two. Set
  // from the table's order below, not by a row.
  std::size_t settingsRecord = 0;
};

// In HudElement order, the elements of "HUDMenu" first. The quest marker's
// display object is the only one named without "_mc" in the game's movie;
// RightMeters is written before BottomLeftGroup.
inline constexpr auto HudElementRows = std::to_array<HudElementInfo>({
    {"TopCenterGroup", "HUDMenu", "root1.TopCenterGroup_mc.alpha", 0, "the compass",
     "compass,heading,bearing"},
    {"BottomLeftGroup", "HUDMenu", "root1.BottomLeftGroup_mc.alpha", 2, "the health bar and the oxygen meter",
     "healthbar,health,oxygenmeter,oxygen,o2meter,o2"},
    {"RightMeters", "HUDMenu", "root1.RightMeters_mc.alpha", 1,
     "the ammunition count and the meters on the right", "ammunition,ammo,meters"},
    {"CenterGroup", "HUDMenu", "root1.CenterGroup_mc.alpha", 3, "the crosshair",
     "crosshair,reticule,reticle"},
    {"HitAndKillIndicator", "HUDMenu", "root1.HitAndKillIndicator_mc.alpha", 4,
     "the hit and kill markers around the crosshair", "hitmarker,killmarker,hitandkill"},
    {"RolloverWidget", "HUDMenu", "root1.RolloverWidget_mc.alpha", 5, "the activate prompt",
     "interact,activate,rollover,prompt"},
    {"EnemyHealthHolder", "HUDMenu", "root1.EnemyHealthHolder_mc.alpha", 6, "an enemy's health bar",
     "enemyhealth,enemy,target"},
    {"FloatingQuestMarkerBase", "HUDMenu", "root1.FloatingQuestMarkerBase.alpha", 7, "the quest markers",
     "questmarker,objective,waypoint,quest,marker"},
    {"SocialCommandIcons", "HUDMenu", "root1.SocialCommandIcons_mc.alpha", 8, "the companion commands",
     "companion,follower,command,social"},
    {"ButtonBar", "SitWaitMenu", "root1.ButtonBar_mc.alpha", 0, "the sit-and-wait menu's buttons",
     "buttonbar,buttons"},
    {"ButtonBackground", "SitWaitMenu", "root1.ButtonBackground_mc.alpha", 1,
     "the background behind the sit-and-wait menu's buttons", "background"},
});
inline constexpr std::size_t HudElementCount = HudElementRows.size();
static_assert(static_cast<std::size_t>(HudElement::ButtonBackground) + 1 == HudElementCount,
              "HudElement: one entry per row of the table, the sit-and-wait menu's two last");
// The elements of "HUDMenu", which come first: each has a settings section and a
// condition form of its own, and every rule applies to it.
inline constexpr std::size_t HudMenuElementCount = [] {
  std::size_t count = 0;
  while (count < HudElementCount && std::string_view(HudElementRows[count].menu) == "HUDMenu") ++count;
  return count;
}();
// The record and section of the sit-and-wait menu's two buttons, after the HUD's.
inline constexpr std::size_t SitWaitMenuSettingsRecord = HudMenuElementCount;
inline constexpr std::size_t ElementSettingsCount = HudMenuElementCount + 1;

inline constexpr std::array<HudElementInfo, HudElementCount> HudElements = [] {
  std::array<HudElementInfo, HudElementCount> rows = HudElementRows;
  for (std::size_t element = 0; element < HudElementCount; ++element)
    rows[element].settingsRecord = element < HudMenuElementCount ? element : SitWaitMenuSettingsRecord;
  return rows;
}();
// Each menu's elements are written in an order of their own: each place once.
static_assert(
    [] {
      for (std::size_t element = 0; element < HudElementCount; ++element) {
        const bool hud = element < HudMenuElementCount;
        const std::size_t count = hud ? HudMenuElementCount : HudElementCount - HudMenuElementCount;
        if (HudElements[element].writeRank >= count) return false;
        for (std::size_t other = hud ? 0 : HudMenuElementCount; other < element; ++other)
          if (HudElements[other].writeRank == HudElements[element].writeRank) return false;
      }
      return true;
    }(),
    "HudElements: each element's writeRank is a place of its own within its menu's elements");

// The sections of the settings records, in record order: each HUD element's
// own, then the buttons' record.
inline constexpr std::array<const char*, ElementSettingsCount> ElementSectionNames = [] {
  std::array<const char*, ElementSettingsCount> names{};
  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    names[HudElements[element].settingsRecord] = HudElements[element].name;
  }
  names[SitWaitMenuSettingsRecord] = "SitWaitMenuSettings";
  return names;
}();

// The elements of the HUD's menu and of the buttons' menu, each in the order
// they are written.
template <std::size_t First, std::size_t Count>
inline constexpr std::array<HudElement, Count> WriteOrder = [] {
  std::array<HudElement, Count> order{};
  for (std::size_t element = First; element < First + Count; ++element) {
    order[HudElements[element].writeRank] = static_cast<HudElement>(element);
  }
  return order;
}();
inline constexpr auto HudMenuWriteOrder = WriteOrder<0, HudMenuElementCount>;
inline constexpr auto SitWaitWriteOrder =
    WriteOrder<HudMenuElementCount, HudElementCount - HudMenuElementCount>;

inline constexpr const HudElementInfo& InfoOf(HudElement element) {
  return HudElements[static_cast<std::size_t>(element)];
}
// The element named `name` (as the table spells it), or nothing.
inline constexpr const HudElementInfo* FindHudElement(std::string_view name) {
  for (const HudElementInfo& info : HudElements) {
    if (name == info.name) return &info;
  }
  return nullptr;
}

}  // namespace Orlendi
