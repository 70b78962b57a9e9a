// The per-element sections: which key fills which field, the combination of
// the default and the custom file, and the complete reload.
#include "config/element_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/global_settings.h"
#include "game_folder.h"
#include "settings_fields.h"

namespace {

using Orlendi::elementSettings;
using Orlendi::ElementSettingsCount;
using Orlendi::LoadSettings;
using OrlendiTest::Describe;
using OrlendiTest::GameFolder;

// Position of the CenterGroup section among the records. Tests write the section by name and read
// the record by this index, so the two must stay in step with ElementSectionNames.
constexpr std::size_t CenterGroup = 3;

// The lines bring their own line ends; without a final one, a section appended after them would
// run into the last value.
std::string Section(const std::string& name, const std::string& lines) { return "[" + name + "]\n" + lines; }

// What a record looks like after a load that found nothing for it: all defaults, with only the
// section name filled in.
std::string DefaultRecord(std::size_t index) {
  Orlendi::ElementSettings record;
  record.sectionName = Orlendi::ElementSectionNames[index];
  return Describe(record);
}

TEST(ElementSettings, NoIniFileGivesDefaultsWithSectionNames) {
  GameFolder game;
  // Dirties a flag, both kinds of list and a percentage beforehand, so the test passes only if the
  // load resets them and does not merely leave untouched records alone.
  elementSettings[2].bShowAlways = true;
  elementSettings[2].eShowInGunState = {4};
  elementSettings[2].sShowWhileMenuOpen = {"ScopeMenu"};
  elementSettings[2].fShowBelowHealthPercent = 30.0f;
  LoadSettings();
  for (std::size_t index = 0; index < ElementSettingsCount; ++index) {
    EXPECT_EQ(Describe(elementSettings[index]), DefaultRecord(index));
  }
  EXPECT_EQ(elementSettings[Orlendi::SitWaitMenuSettingsRecord].sectionName, "SitWaitMenuSettings");
}

TEST(ElementSettings, EachFlagKeyFillsItsOwnFieldOfItsOwnSection) {
  // Writes one flag at a time and compares every record in full. A key wired to the wrong field,
  // or a section wired to the wrong record, shows up as a difference somewhere.
  for (const auto& [key, field] : OrlendiTest::FlagFields(Orlendi::SettingScope::Element)) {
    SCOPED_TRACE(key);
    GameFolder game;
    game.WriteIni("Orlendi", Section("CenterGroup", std::string(key) + "=1\n"));
    LoadSettings();
    for (std::size_t index = 0; index < ElementSettingsCount; ++index) {
      Orlendi::ElementSettings expected;
      expected.sectionName = Orlendi::ElementSectionNames[index];
      // The field is a pointer to member, so the same loop can set whichever flag the key belongs
      // to.
      if (index == CenterGroup) expected.*field = true;
      EXPECT_EQ(Describe(elementSettings[index]), Describe(expected));
    }
  }
}

TEST(ElementSettings, FlagsCombineKeyByKey) {
  // Only the exact text 1 switches a flag on, so "true" and "01" mean off. In the custom file a
  // value that is present always decides: 1 with custom "true" gives off. An empty custom value
  // decides nothing, so 1 with "" stays on.
  const struct {
    std::optional<std::string> defaultValue;
    std::optional<std::string> customValue;
    bool expected;
  } rows[] = {
      {"1", {}, true},   {"true", {}, false},  {"0", {}, false},    {"", {}, false},
      {"1", "0", false}, {"1", "true", false}, {"1", "", true},     {"0", "1", true},
      {{}, "1", true},   {"1", "01", false},   {"\x01", {}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("default=" + row.defaultValue.value_or("<none>") +
                 " custom=" + row.customValue.value_or("<none>"));
    GameFolder game;
    // No value leaves the key out altogether, while an empty string writes the key with nothing
    // after the equals sign. The rows need both forms.
    const auto text = [](const std::optional<std::string>& value) {
      return Section("CenterGroup", value ? "bShowInCombat=" + *value + "\n" : "");
    };
    game.WriteIni("Orlendi", text(row.defaultValue));
    game.WriteIni("OrlendiCustom", text(row.customValue));
    LoadSettings();
    EXPECT_EQ(elementSettings[CenterGroup].bShowInCombat, row.expected);
  }
}

TEST(ElementSettings, PercentagesKeepTheirValueUnlessAValidOneFrom0To100) {
  // A value counts only if the whole text is a plain number from 0 to 100; 50%, +50 and "5 0" are
  // refused outright and not cut down to a usable part. A refused default leaves 0, and a refused
  // custom value leaves the default file's: 50 with 150 stays 50. Custom 0 is valid and does
  // replace 50.
  const struct {
    std::optional<std::string> defaultValue;
    std::optional<std::string> customValue;
    float expected;
  } rows[] = {
      {"50", {}, 50.0f},    {"100", {}, 100.0f}, {"0", {}, 0.0f},     {"12.5", {}, 12.5f}, {"150", {}, 0.0f},
      {"-5", {}, 0.0f},     {"50%", {}, 0.0f},   {"+50", {}, 0.0f},   {"5 0", {}, 0.0f},   {"abc", {}, 0.0f},
      {"50", "150", 50.0f}, {"50", "-5", 50.0f}, {"50", "25", 25.0f}, {"50", "0", 0.0f},   {"50", "", 50.0f},
      {"50", "30%", 50.0f}, {{}, "75", 75.0f},
  };
  for (const auto& [key, field] : OrlendiTest::ThresholdFields()) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(key) + " default=" + row.defaultValue.value_or("<none>") +
                   " custom=" + row.customValue.value_or("<none>"));
      GameFolder game;
      const auto text = [&](const std::optional<std::string>& value) {
        return Section("CenterGroup", value ? std::string(key) + "=" + *value + "\n" : "");
      };
      game.WriteIni("Orlendi", text(row.defaultValue));
      game.WriteIni("OrlendiCustom", text(row.customValue));
      LoadSettings();
      EXPECT_FLOAT_EQ(elementSettings[CenterGroup].*field, row.expected);
      // The other thresholds must stay at 0, which catches two keys that share a field.
      for (const auto& other : OrlendiTest::ThresholdFields()) {
        if (other.field != field) {
          EXPECT_EQ(elementSettings[CenterGroup].*other.field, 0.0f) << other.key;
        }
      }
    }
  }
}

TEST(ElementSettings, ButtonFlagsComeFromTheSitWaitMenuSectionIntoEveryRecord) {
  // The two names differ only in their ending but act differently: SitWaitMenu sets the button
  // flags in every record, while the same keys under SitWaitMenuSettings, an element or Global
  // have no effect.
  const struct {
    const char* section;
    bool counts;
  } rows[] = {
      {"SitWaitMenu", true}, {"SitWaitMenuSettings", false}, {"CenterGroup", false}, {"Global", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.section);
    GameFolder game;
    game.WriteIni("Orlendi", Section(row.section, "bShowButtonBar=1\nbShowButtonBackground=1\n"));
    LoadSettings();
    for (std::size_t index = 0; index < ElementSettingsCount; ++index) {
      EXPECT_EQ(elementSettings[index].bShowButtonBar, row.counts) << index;
      EXPECT_EQ(elementSettings[index].bShowButtonBackground, row.counts) << index;
    }
  }
  // The custom file switches them key by key like any flag.
  GameFolder game;
  game.WriteIni("Orlendi", Section("SitWaitMenu", "bShowButtonBar=1\nbShowButtonBackground=1\n"));
  // Only the background is named here, so the bar keeps the 1 from the default file.
  game.WriteIni("OrlendiCustom", Section("SitWaitMenu", "bShowButtonBackground=0\n"));
  LoadSettings();
  EXPECT_TRUE(elementSettings[Orlendi::SitWaitMenuSettingsRecord].bShowButtonBar);
  EXPECT_FALSE(elementSettings[Orlendi::SitWaitMenuSettingsRecord].bShowButtonBackground);
}

TEST(ElementSettings, TheSitWaitMenuSettingsSectionFillsItsOwnRecord) {
  GameFolder game;
  game.WriteIni("Orlendi", Section("SitWaitMenuSettings", "bShowAlways=1\neShowInGunState=4\n"));
  LoadSettings();
  EXPECT_TRUE(elementSettings[Orlendi::SitWaitMenuSettingsRecord].bShowAlways);
  EXPECT_EQ(elementSettings[Orlendi::SitWaitMenuSettingsRecord].eShowInGunState,
            std::vector<std::int32_t>{4});
  // A neighbouring record, to show that this section does not spread to the others as the button
  // flags do.
  EXPECT_FALSE(elementSettings[8].bShowAlways);
}

TEST(ElementSettings, AMenuListIsReplacedWholeByTheCustomFile) {
  using Names = std::vector<std::string>;
  // A custom value that is not empty replaces the list and adds nothing to it. Spaces are dropped
  // even inside a name, so "Scope Menu" becomes ScopeMenu. The text is split at every comma and
  // empty pieces are kept, which is why a single comma gives two empty names.
  const struct {
    std::optional<std::string> defaultValue;
    std::optional<std::string> customValue;
    Names expected;
  } rows[] = {
      {"InventoryMenu, MonocleMenu", {}, {"InventoryMenu", "MonocleMenu"}},
      {"InventoryMenu,MonocleMenu", "ScopeMenu", {"ScopeMenu"}},
      {"InventoryMenu,MonocleMenu", "MonocleMenu", {"MonocleMenu"}},
      // A key without a value keeps the default file's list.
      {"InventoryMenu,MonocleMenu", "", {"InventoryMenu", "MonocleMenu"}},
      // Quoted blanks reach the load as spaces only: nothing is left, the list empties.
      {"InventoryMenu,MonocleMenu", "\"   \"", {}},
      {"InventoryMenu,MonocleMenu", ",", {"", ""}},
      // Items stay as written: repeats, letter case, empty items, unknown names.
      {"ScopeMenu,scopemenu,ScopeMenu,,NoSuchMenu,",
       {},
       {"ScopeMenu", "scopemenu", "ScopeMenu", "", "NoSuchMenu", ""}},
      {"Scope Menu", {}, {"ScopeMenu"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("default=" + row.defaultValue.value_or("<none>") +
                 " custom=" + row.customValue.value_or("<none>"));
    GameFolder game;
    const auto text = [](const std::optional<std::string>& value) {
      // RightMeters is the section of record 2, the one read after the load.
      return Section("RightMeters", value ? "sShowWhileMenuOpen=" + *value + "\n" : "");
    };
    game.WriteIni("Orlendi", text(row.defaultValue));
    game.WriteIni("OrlendiCustom", text(row.customValue));
    LoadSettings();
    EXPECT_EQ(elementSettings[2].sShowWhileMenuOpen, row.expected);
  }
}

TEST(ElementSettings, GunStatesAreTheUnionOfBothFiles) {
  using States = std::vector<std::int32_t>;
  // The default file's states come first, then those of the custom file not yet present, unsorted:
  // 3,1 with 1,0,-1 gives 3, 1, 0. The value -1 is dropped, but -2 is kept. Each item is read up
  // to the first character that does not fit, so 2.9 gives 2 and 0x10 gives 0. An item with no
  // number, or one beyond 32 bits such as 2147483648, is skipped without losing those after it.
  const struct {
    std::optional<std::string> defaultValue;
    std::optional<std::string> customValue;
    States expected;
  } rows[] = {
      {"1,2", "2,3", {1, 2, 3}},
      {"1, 2", {}, {1, 2}},
      {"-1", {}, {}},
      {"0", {}, {0}},
      {"-1,-2", {}, {-2}},
      {"1,x,2", {}, {1, 2}},
      {"2.9", {}, {2}},
      {"1,1,,1", {}, {1}},
      {"0x10", {}, {0}},
      {"2147483648,5", {}, {5}},
      {"3,1", "1,0,-1", {3, 1, 0}},
      {"1,2", "", {1, 2}},
      {{}, "7", {7}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("default=" + row.defaultValue.value_or("<none>") +
                 " custom=" + row.customValue.value_or("<none>"));
    GameFolder game;
    const auto text = [](const std::optional<std::string>& value) {
      // EnemyHealthHolder is the section of record 6.
      return Section("EnemyHealthHolder", value ? "eShowInGunState=" + *value + "\n" : "");
    };
    game.WriteIni("Orlendi", text(row.defaultValue));
    game.WriteIni("OrlendiCustom", text(row.customValue));
    LoadSettings();
    EXPECT_EQ(elementSettings[6].eShowInGunState, row.expected);
  }
}

TEST(ElementSettings, TheLoadLeavesTheConditionFormAlone) {
  GameFolder game;
  game.WriteIni("Orlendi", Section("TopCenterGroup", "bShowAlways=1\n"));
  int form = 0;
  // Any address that is not null will do, as the test compares the pointer and never looks through
  // it. The section is also given a flag, so the record is really filled during the load.
  elementSettings[0].conditionForm = &form;
  LoadSettings();
  EXPECT_EQ(elementSettings[0].conditionForm, &form);
  EXPECT_EQ(elementSettings[1].conditionForm, nullptr);
}

TEST(ElementSettings, LoadingTwiceEqualsLoadingOnce) {
  GameFolder game;
  game.WriteIni("Orlendi", Section("Global", "iHUDToggle=2D\nePlayerWeaponUsageKeys=01,02\n") +
                               Section("TopCenterGroup",
                                       "bShowInCombat=1\nsShowWhileMenuOpen=A,B\neShowInGunState=1,2\n") +
                               Section("SitWaitMenu", "bShowButtonBar=1\n"));
  game.WriteIni("OrlendiCustom", Section("TopCenterGroup", "sShowWhileMenuOpen=C\neShowInGunState=3\n") +
                                     Section("RightMeters", "fShowBelowHealthPercent=40\n"));
  LoadSettings();
  // Taken after the first load as the measure for the second. Lists are the likeliest to differ,
  // since a load that added to what it found could repeat or reorder their items.
  const std::vector<std::string> once = OrlendiTest::DescribeAll();
  LoadSettings();
  EXPECT_EQ(OrlendiTest::DescribeAll(), once);
  // The two lists combine differently: the custom C replaces A and B, while state 3 joins 1 and 2.
  EXPECT_EQ(elementSettings[0].sShowWhileMenuOpen, std::vector<std::string>{"C"});
  EXPECT_EQ(elementSettings[0].eShowInGunState, (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(ElementSettings, AValueTakenOutOfTheCustomFileFallsBackAtTheNextLoad) {
  GameFolder game;
  game.WriteIni("Orlendi",
                Section("CenterGroup", "bShowInCombat=1\nfShowBelowHealthPercent=40\neShowInGunState=1\n"));
  game.WriteIni("OrlendiCustom",
                Section("CenterGroup", "bShowInCombat=0\nfShowBelowHealthPercent=60\neShowInGunState=2\n"));
  LoadSettings();
  EXPECT_FALSE(elementSettings[CenterGroup].bShowInCombat);
  EXPECT_FLOAT_EQ(elementSettings[CenterGroup].fShowBelowHealthPercent, 60.0f);
  // The section stays but loses its keys. A load that only laid new values over the old record
  // would keep the flag off, the 60 and the state 2; starting afresh brings back on, 40 and the
  // single state 1.
  game.WriteIni("OrlendiCustom", Section("CenterGroup", ""));
  LoadSettings();
  EXPECT_TRUE(elementSettings[CenterGroup].bShowInCombat);
  EXPECT_FLOAT_EQ(elementSettings[CenterGroup].fShowBelowHealthPercent, 40.0f);
  EXPECT_EQ(elementSettings[CenterGroup].eShowInGunState, std::vector<std::int32_t>{1});
}

// An array and not a pointer, so that sizeof counts past the zero byte in the middle. The use
// below takes off 1 for the terminator.
constexpr char ZeroBytes[] = "bShowInCombat=1\0junk\nbShowAlways=1\n";

TEST(ElementSettings, BadInputNeverBreaksTheLoad) {
  // 4000 items of three characters, 12000 in all, which is more than the 9999 characters a value
  // is expected to keep.
  const std::string longList = [] {
    std::string text;
    while (text.size() < 12000) text += "01,";
    return text;
  }();
  // Every text pairs its bad lines with a plain flag set to 1, so the loop can tell that the load
  // got through the damage and still read good settings.
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"long values",
       Section("Global", "ePlayerWeaponUsageKeys=" + longList + "\n") +
           Section("CenterGroup", "sShowWhileMenuOpen=" + std::string(12000, 'M') +
                                      "\neShowInGunState=" + longList + "\nbShowInCombat=1\n")},
      {"control bytes", Section("CenterGroup",
                                "bShowInCombat=\x01\nfShowBelowHealthPercent=5\x07\n"
                                "eShowInGunState=\x1B,2\nbShowAlways=1\n")},
      {"high bytes", Section("CenterGroup",
                             "bShowInCombat=\xFF\nfShowBelowHealthPercent=\xC3\xA9\n"
                             "sShowWhileMenuOpen=Men\xFC\nbShowAlways=1\n")},
      {"zero bytes", Section("CenterGroup", std::string(ZeroBytes, sizeof ZeroBytes - 1))},
      {"no newline at the end", Section("CenterGroup", "bShowAlways=1")},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    GameFolder game;
    game.WriteIni("Orlendi", file.bytes);
    LoadSettings();
    // Which flag is the good one differs from row to row, so either will do.
    EXPECT_TRUE(elementSettings[CenterGroup].bShowAlways || elementSettings[CenterGroup].bShowInCombat);
    // The damaged percentages, 5 followed by a control byte and a letter outside ASCII, are
    // refused whole. The other rows set none.
    EXPECT_EQ(elementSettings[CenterGroup].fShowBelowHealthPercent, 0.0f);
    for (const std::string& name : elementSettings[CenterGroup].sShowWhileMenuOpen)
      EXPECT_LE(name.size(), 9999u);
  }
  // The long values once more, now with exact results.
  GameFolder game;
  game.WriteIni("Orlendi", files[0].bytes);
  LoadSettings();
  // The cut at 9999 characters falls after 3333 whole items, so no half item is left at the end.
  // All of them are the same number, and repeats collapse into one.
  EXPECT_EQ(Orlendi::globalSettings.ePlayerWeaponUsageKeys, std::vector<std::uint32_t>{1});
  EXPECT_EQ(elementSettings[CenterGroup].eShowInGunState, std::vector<std::int32_t>{1});
  // 12000 letters without a comma make one name, cut to 9999 and not thrown away.
  EXPECT_EQ(elementSettings[CenterGroup].sShowWhileMenuOpen,
            std::vector<std::string>{std::string(9999, 'M')});
  // This line follows the long ones in the file, so the part cut off did not spill into the next
  // key.
  EXPECT_TRUE(elementSettings[CenterGroup].bShowInCombat);
}

TEST(ElementSettings, UnreadableFilesGiveTheDefaults) {
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; they get the folder
    // as an argument.
    void (*prepare)(const GameFolder&);
  } cases[] = {
      {"directories named like the files",
       [](const GameFolder& game) {
         game.MakeIniDirectory("Orlendi");
         game.MakeIniDirectory("OrlendiCustom");
       }},
      {"no plugin folder", [](const GameFolder& game) { game.RemovePluginFolder(); }},
      {"a file that is no text",
       [](const GameFolder& game) {
         std::string bytes;
         // Computed and not random, so every run writes the same 70000 bytes. The largest product,
         // 69999 times 7919, still fits in an int.
         for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>((i * 7919) >> 3));
         game.WriteIni("Orlendi", bytes);
         game.WriteIni("OrlendiCustom", std::string(1000, '\0'));
       }},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    GameFolder game;
    testCase.prepare(game);
    // Old values are planted in one record and in the global settings, so a load that gave up
    // early on unreadable files and left everything as it was would fail.
    elementSettings[4].bShowAlways = true;
    Orlendi::globalSettings.iHUDToggle = 9;
    LoadSettings();
    for (std::size_t index = 0; index < ElementSettingsCount; ++index) {
      EXPECT_EQ(Describe(elementSettings[index]), DefaultRecord(index));
    }
    EXPECT_EQ(Describe(Orlendi::globalSettings), Describe(Orlendi::GlobalSettings{}));  // the defaults
  }
}

}  // namespace
