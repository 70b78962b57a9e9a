// Menu names as the game matches them: in any letter case. The check's notes
// on a name written in another case rest on this.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "config/menu_name_table.h"
#include "hud/movie_access.h"
#include "standin/ui.h"

namespace {

using Orlendi::SameMenuName;

TEST(MenuNameMatch, LettersMatchInAnyCaseAndNothingElseDoes) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } rows[] = {
      {"ScopeMenu", "ScopeMenu", true},
      {"ScopeMenu", "scopemenu", true},
      {"ScopeMenu", "SCOPEMENU", true},
      {"Workshop_BlueprintMenu", "workshop_blueprintMENU", true},
      {"", "", true},
      {"ScopeMenu", "ScopeMenus", false},
      {"ScopeMenu", "Scope Menu", false},
      {"Console", "Consol", false},
      // Only A to Z fold: the bytes beside them in ASCII, and any above it, do not.
      {"[", "{", false},
      {"@", "`", false},
      {"_", "\x7F", false},
      {"Caf\xC9Menu", "caf\xE9menu", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SameMenuName(row.a, row.b), row.same) << row.a << " / " << row.b;
    EXPECT_EQ(SameMenuName(row.b, row.a), row.same) << row.b << " / " << row.a;
  }
  static_assert(SameMenuName("HUDMenu", "hudmenu"));
}

TEST(MenuNameMatch, NoTwoOfTheGamesMenusDifferOnlyInCase) {
  // So a name in another case stands for exactly one menu.
  for (const auto& [first, firstIndex] : Orlendi::MenuNameTable) {
    for (const auto& [second, secondIndex] : Orlendi::MenuNameTable) {
      if (firstIndex == secondIndex) continue;
      EXPECT_FALSE(SameMenuName(first, second)) << first << " / " << second;
    }
  }
}

TEST(MenuNameMatch, TheGameFindsEveryMenuWrittenInAnotherCase) {
  Standin::Ui& ui = Standin::InstallUi();
  for (const auto& [name, index] : Orlendi::MenuNameTable) {
    std::string lower = name;
    std::string upper = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ui.setOpen(name, true);
    for (const std::string& written : {lower, upper}) {
      SCOPED_TRACE(written);
      EXPECT_TRUE(SameMenuName(written, name));
      EXPECT_TRUE(Orlendi::IsMenuOpenByName(written.c_str()));
    }
    ui.setOpen(name, false);
    EXPECT_FALSE(Orlendi::IsMenuOpenByName(lower.c_str())) << lower;
  }
}

}  // namespace
