// The closest known name for a misspelt one, against the checker's three
// tables (sections, keys, menus): the same suggestion as a plain search that
// fills the whole table of every candidate, for every slip of every name.
#include "closest_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/element_settings.h"
#include "config/menu_name_table.h"

namespace {

using Orlendi::Check::ClosestName;

// The whole table for every candidate, the first nearest within reach kept:
// the search as it was first written, the reference for the one that stops early.
std::optional<std::string> ClosestByFullTables(std::string_view written,
                                               const std::vector<std::string_view>& known) {
  const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  const auto distance = [&](std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      for (std::size_t j = 1; j <= b.size(); ++j) {
        const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
        d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
        if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
          d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
    return d[a.size()][b.size()];
  };
  const std::size_t allowed = std::max<std::size_t>(2, written.size() / 4);
  std::optional<std::string> best;
  std::size_t bestDistance = 0;
  for (const std::string_view candidate : known) {
    const std::size_t apart = written.size() > candidate.size() ? written.size() - candidate.size()
                                                                : candidate.size() - written.size();
    if (apart > allowed) continue;
    const std::size_t d = distance(written, candidate);
    if (!best || d < bestDistance) {
      best = std::string(candidate);
      bestDistance = d;
    }
  }
  if (!best || bestDistance > allowed) return std::nullopt;
  return best;
}

std::vector<std::string_view> SectionNames() {
  std::vector<std::string_view> names{"Global"};
  for (const char* name : Orlendi::ElementSectionNames) names.emplace_back(name);
  names.emplace_back("SitWaitMenu");
  return names;
}

// In the checker's order: [Global]'s, the element keys as the plugin reads them, the two button keys.
std::vector<std::string_view> KeyNames() {
  return {"iHUDToggle",
          "iVehicleAimKeyDown",
          "bPlayUIFeedbackSounds",
          "ePlayerWeaponUsageKeys",
          "tFadeIn",
          "tFadeOut",
          "tLinger",
          "bShowInCombat",
          "bShowAlways",
          "bShowWhileSneaking",
          "bShowWhileWeaponDrawn",
          "bShowIfOverencumbered",
          "bShowIfJumping",
          "bShowWhenHostilesAreNearby",
          "bShowInLandVehicle",
          "bShowInActivateMode",
          "bShowWhileVehicleAim",
          "bShowOnWeaponUsageEvents",
          "fShowBelowHealthPercent",
          "fShowBelowOxygenPercent",
          "fShowBelowBoostPackPercent",
          "fShowBelowVehicleBoostPackPercent",
          "sShowWhileMenuOpen",
          "eShowInGunState",
          "bShowIfTakingHealthDamageFromActiveEffect",
          "bShowIfHUDWatchShowsEnvironmentEffect",
          "tFadeIn",
          "tFadeOut",
          "tLinger",
          "fShownOpacityPercent",
          "fHiddenOpacityPercent",
          "bShowButtonBar",
          "bShowButtonBackground"};
}

std::vector<std::string_view> MenuNames() {
  std::vector<std::string_view> names;
  for (const auto& [name, index] : Orlendi::MenuNameTable) names.emplace_back(name);
  return names;
}

// Every name of the tables with each kind of slip at every place, and names
// that are near none of them.
std::vector<std::string> Written(const std::vector<std::vector<std::string_view>>& tables) {
  std::vector<std::string> written{"",
                                   "x",
                                   "ab",
                                   "Menu",
                                   "bShow",
                                   "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
                                   "MainMenuPauseMenuInventoryMenu",
                                   std::string(300, 'q')};
  for (const auto& table : tables) {
    for (const std::string_view known : table) {
      const std::string name(known);
      written.push_back(name);
      std::string upper = name;
      std::transform(upper.begin(), upper.end(), upper.begin(),
                     [](unsigned char c) { return std::toupper(c); });
      written.push_back(upper);
      written.push_back(name + "1");
      written.push_back(name + "12345");
      written.push_back(name.substr(0, name.size() / 2));
      for (std::size_t at = 0; at < name.size(); ++at) {
        written.push_back(name.substr(0, at) + name.substr(at + 1));        // a letter left out
        written.push_back(name.substr(0, at) + "e" + name.substr(at));      // one more
        written.push_back(name.substr(0, at) + "#" + name.substr(at + 1));  // one wrong
        if (at + 1 < name.size()) {
          std::string swapped = name;
          std::swap(swapped[at], swapped[at + 1]);
          written.push_back(swapped);                                          // two swapped
          written.push_back(name.substr(0, at) + "QZ" + name.substr(at + 2));  // two wrong
        }
        if (at + 3 < name.size())
          written.push_back(name.substr(0, at) + name.substr(at + 3));  // three left out
      }
    }
  }
  return written;
}

TEST(ClosestName, SuggestsWhatTheFullTableSearchSuggestsOnEveryTable) {
  const std::vector<std::vector<std::string_view>> tables{SectionNames(), KeyNames(), MenuNames()};
  const std::vector<std::string> written = Written(tables);
  int suggested = 0;
  for (const auto& table : tables) {
    for (const std::string& name : written) {
      const std::optional<std::string> expected = ClosestByFullTables(name, table);
      ASSERT_EQ(ClosestName(name, table), expected) << "written \"" << name << "\"";
      if (expected) ++suggested;
    }
  }
  // Not a comparison of nothings: the slips find names.
  EXPECT_GT(suggested, static_cast<int>(written.size()) / 2);
}

TEST(ClosestName, TheFirstOfTwoEquallyNearNamesWins) {
  const std::vector<std::string_view> known{"abcd", "abce", "abcf"};
  EXPECT_EQ(ClosestName("abcx", known), "abcd");
  EXPECT_EQ(ClosestName("ABCE", known), "abce");  // exact but for the case: nearest of all
  EXPECT_EQ(ClosestName("zzzz", known), std::nullopt);
}

}  // namespace
