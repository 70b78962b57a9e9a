// The shipped Orlendi.ini yields what its comments promise a player, field by
// field, so that the comments and the values cannot drift apart.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "config/element_motion.h"
#include "config/element_settings.h"
#include "config/global_settings.h"
#include "config/ini_file.h"
#include "config/settings_table.h"
#include "game_folder.h"
#include "settings_fields.h"

namespace {

using Orlendi::elementSettings;
using OrlendiTest::Describe;
using OrlendiTest::GameFolder;

std::string ReadShippedIni() {
  std::ifstream file(ORLENDI_DIST_PATH "\\Orlendi.ini", std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

struct ExpectedElement {
  std::initializer_list<const char*> flagsOn;
  float health, oxygen, boostPack, vehicleBoost;
  std::vector<std::string> menus;
  std::int32_t linger = Orlendi::UseGlobalTime;  // the section's own tLinger
};

Orlendi::ElementSettings Expected(std::size_t index, const ExpectedElement& element) {
  Orlendi::ElementSettings record;
  record.sectionName = Orlendi::ElementSectionNames[index];
  for (const char* key : element.flagsOn) {
    bool found = false;
    const auto turnOn = [&](const auto& flags) {
      for (const auto& flag : flags) {
        if (std::string(flag.key) == key) {
          record.*flag.field = true;
          found = true;
        }
      }
    };
    turnOn(OrlendiTest::FlagFields(Orlendi::SettingScope::Element));
    EXPECT_TRUE(found) << key;
  }
  // The sit-and-wait menu's buttons are shown: [SitWaitMenu] fills every record.
  record.bShowButtonBar = true;
  record.bShowButtonBackground = true;
  record.fShowBelowHealthPercent = element.health;
  record.fShowBelowOxygenPercent = element.oxygen;
  record.fShowBelowBoostPackPercent = element.boostPack;
  record.fShowBelowVehicleBoostPackPercent = element.vehicleBoost;
  record.sShowWhileMenuOpen = element.menus;
  record.tLinger = element.linger;
  return record;
}

class ShippedIni : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bytes = ReadShippedIni();
    ASSERT_FALSE(bytes.empty()) << "dist/Orlendi.ini not found";
    game_.WriteIni("Orlendi", bytes);
    Orlendi::LoadSettings();
  }
  GameFolder game_;
};

TEST_F(ShippedIni, GlobalSettingsAreTheDocumentedKeys) {
  // Home toggles the HUD, the right mouse button aims a vehicle weapon, sounds
  // are on, and fire, aim and reload (left and right mouse button, R) count as
  // using a weapon.
  EXPECT_EQ(Orlendi::globalSettings.iHUDToggle, 0x24);
  EXPECT_EQ(Orlendi::globalSettings.iVehicleAimKeyDown, 0x02);
  EXPECT_TRUE(Orlendi::globalSettings.bPlayUIFeedbackSounds);
  EXPECT_EQ(Orlendi::globalSettings.ePlayerWeaponUsageKeys, (std::vector<std::uint32_t>{0x01, 0x02, 0x52}));
  // The peek key is documented but unset; the whole HUD shows fully and rests
  // hidden; a change of a point reveals for two and a half seconds.
  EXPECT_EQ(Orlendi::globalSettings.iHUDPeekKey, 0);
  EXPECT_EQ(Orlendi::globalSettings.fShownOpacityPercent, 100.0f);
  EXPECT_EQ(Orlendi::globalSettings.fHiddenOpacityPercent, 0.0f);
  EXPECT_EQ(Orlendi::globalSettings.fRevealChangePercent, 1.0f);
  EXPECT_EQ(Orlendi::globalSettings.tRevealTime, 2500);
  // A saved change is read at once, without a save or load.
  EXPECT_TRUE(Orlendi::globalSettings.bReloadOnFileChange);
}

TEST_F(ShippedIni, ElementSettingsAreTheDocumentedDefaults) {
  const ExpectedElement expected[Orlendi::ElementSettingsCount] = {
      // TopCenterGroup
      {{"bShowInCombat", "bShowWhileWeaponDrawn", "bShowWhenHostilesAreNearby", "bShowInLandVehicle"},
       0,
       0,
       0,
       0,
       {"MonocleMenu"}},
      // BottomLeftGroup
      {{"bShowInCombat", "bShowWhileWeaponDrawn", "bShowIfOverencumbered", "bShowInLandVehicle",
        "bShowIfTakingHealthDamageFromActiveEffect", "bShowIfHUDWatchShowsEnvironmentEffect",
        "bRevealOnHealthChange"},
       50,
       40,
       25,
       30,
       {"FavoritesMenu"}},
      // RightMeters
      {{"bShowInCombat", "bShowWhileWeaponDrawn", "bShowWhileVehicleAim", "bShowOnWeaponUsageEvents"},
       0,
       0,
       0,
       0,
       {"FavoritesMenu", "ScopeMenu"}},
      // CenterGroup
      {{"bShowInCombat", "bShowWhileWeaponDrawn", "bShowInActivateMode", "bShowWhileVehicleAim",
        "bShowOnWeaponUsageEvents"},
       0,
       0,
       0,
       0,
       {}},
      // HitAndKillIndicator
      {{"bShowInCombat", "bShowWhileWeaponDrawn", "bShowOnWeaponUsageEvents"}, 0, 0, 0, 0, {"ScopeMenu"}},
      // RolloverWidget: a prompt for what you no longer point at does not linger.
      {{"bShowInActivateMode"}, 0, 0, 0, 0, {}, 0},
      // EnemyHealthHolder
      {{"bShowInCombat", "bShowWhileWeaponDrawn", "bShowWhenHostilesAreNearby"}, 0, 0, 0, 0, {"ScopeMenu"}},
      // FloatingQuestMarkerBase
      {{"bShowInLandVehicle"}, 0, 0, 0, 0, {"MonocleMenu"}},
      // SocialCommandIcons
      {{"bShowInCombat", "bShowWhenHostilesAreNearby"}, 0, 0, 0, 0, {}},
      // SitWaitMenuSettings: nothing of its own.
      {{}, 0, 0, 0, 0, {}},
  };
  for (std::size_t index = 0; index < Orlendi::ElementSettingsCount; ++index) {
    EXPECT_EQ(Describe(elementSettings[index]), Describe(Expected(index, expected[index])));
  }
}

TEST_F(ShippedIni, ElementsFadeInQuicklyLingerASecondAndFadeOutGently) {
  // [Global]: 150 ms in, 600 ms out, 1 s of linger; every section leaves its
  // times empty but the activate prompt's linger, and shows fully, rests at 0.
  EXPECT_EQ(Orlendi::globalSettings.tFadeIn, 150);
  EXPECT_EQ(Orlendi::globalSettings.tFadeOut, 600);
  EXPECT_EQ(Orlendi::globalSettings.tLinger, 1000);
  for (std::size_t index = 0; index < Orlendi::HudElementCount; ++index) {
    const auto element = static_cast<Orlendi::HudElement>(index);
    SCOPED_TRACE(index);
    const Orlendi::ElementMotion motion = Orlendi::MotionOf(element);
    EXPECT_EQ(motion.fadeInMs, 150);
    EXPECT_EQ(motion.fadeOutMs, 600);
    EXPECT_EQ(motion.lingerMs, element == Orlendi::HudElement::RolloverWidget ? 0 : 1000);
    EXPECT_EQ(motion.shownAlpha, 1.0f);
    EXPECT_EQ(motion.restingAlpha, 0.0f);
  }
}

TEST_F(ShippedIni, EverySectionListsEveryKeyTheLoadReads) {
  // Comments and blank lines aside, each element section names each key, so a
  // player finds every option where it applies.
  for (std::size_t index = 0; index + 1 < Orlendi::ElementSettingsCount; ++index) {
    const char* section = Orlendi::ElementSectionNames[index];
    SCOPED_TRACE(section);
    char keys[16384] = {};
    GetPrivateProfileSectionA(section, keys, sizeof keys, game_.IniPath("Orlendi").c_str());
    std::vector<std::string> names;
    for (const char* entry = keys; *entry; entry += std::string(entry).size() + 1) {
      const std::string line(entry);
      names.push_back(line.substr(0, line.find('=')));
    }
    std::vector<std::string> wanted;
    for (const Orlendi::SettingKey* row : Orlendi::ListedSettingKeys(Orlendi::SettingScope::Element))
      wanted.push_back(row->key);
    for (const std::string& key : wanted) {
      EXPECT_EQ(std::count(names.begin(), names.end(), key), 1) << key;
    }
    for (const std::string& name : names) {
      EXPECT_NE(std::find(wanted.begin(), wanted.end(), name), wanted.end()) << "unknown key " << name;
    }
  }
}

// The key names of a section as the profile reader lists them, in file order.
std::vector<std::string> KeysOfSection(const std::string& path, const char* section) {
  std::vector<char> keys(65536, '\0');
  GetPrivateProfileSectionA(section, keys.data(), static_cast<DWORD>(keys.size()), path.c_str());
  std::vector<std::string> names;
  for (const char* entry = keys.data(); *entry; entry += std::string(entry).size() + 1) {
    const std::string line(entry);
    names.push_back(line.substr(0, line.find('=')));
  }
  return names;
}

TEST_F(ShippedIni, EachSectionStandsOnceInTheLoadsOrder) {
  // A repeated header would hide every key below it from the reader.
  std::istringstream lines(ReadShippedIni());
  std::string line;
  std::vector<std::string> headers;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') headers.push_back(line);
  }
  // [Global], each HUD element's section in the table's order, then the
  // sit-and-wait menu's two.
  std::vector<std::string> expected{std::string("[") + Orlendi::ScopeSection(Orlendi::SettingScope::Global) +
                                    "]"};
  for (std::size_t record = 0; record < Orlendi::SitWaitMenuSettingsRecord; ++record)
    expected.push_back(std::string("[") + Orlendi::ElementSectionNames[record] + "]");
  expected.push_back(std::string("[") + Orlendi::ScopeSection(Orlendi::SettingScope::SitWaitMenu) + "]");
  expected.push_back(std::string("[") + Orlendi::ElementSectionNames[Orlendi::SitWaitMenuSettingsRecord] +
                     "]");
  EXPECT_EQ(headers, expected);
}

TEST_F(ShippedIni, GlobalAndSitWaitMenuHoldTheirKeysOnceEach) {
  // The reader takes the first of repeated keys, so a repeat would silently
  // win or lose against the line a player edits.
  // Each section's keys are the table's of its scope, in the table's order.
  const auto keysOf = [](Orlendi::SettingScope scope) {
    std::vector<std::string> keys;
    for (const Orlendi::SettingKey* key : Orlendi::ListedSettingKeys(scope)) keys.emplace_back(key->key);
    return keys;
  };
  const struct {
    const char* section;
    std::vector<std::string> keys;
  } rows[] = {
      {Orlendi::ScopeSection(Orlendi::SettingScope::Global), keysOf(Orlendi::SettingScope::Global)},
      {Orlendi::ScopeSection(Orlendi::SettingScope::SitWaitMenu), keysOf(Orlendi::SettingScope::SitWaitMenu)},
      // Nothing written there would change what the sit-and-wait menu shows;
      // its buttons move with [Global]'s times.
      {Orlendi::ElementSectionNames[Orlendi::SitWaitMenuSettingsRecord], {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.section);
    EXPECT_EQ(KeysOfSection(game_.IniPath("Orlendi"), row.section), row.keys);
  }
}

TEST_F(ShippedIni, ACustomFileOverridesItAsTheCommentsSay) {
  game_.WriteIni("OrlendiCustom",
                 "[Global]\n"
                 "iHUDToggle=0\n"
                 "ePlayerWeaponUsageKeys=0x45\n"
                 "[RightMeters]\n"
                 "sShowWhileMenuOpen=\" \"\n"
                 "eShowInGunState=2\n"
                 "bShowInCombat=0\n"
                 "[SitWaitMenuSettings]\n"
                 "bShowButtonBar=0\n");
  Orlendi::LoadSettings();
  EXPECT_EQ(Orlendi::globalSettings.iHUDToggle, 0x24);  // 0 in the custom file is ignored
  EXPECT_EQ(Orlendi::globalSettings.ePlayerWeaponUsageKeys,
            (std::vector<std::uint32_t>{0x01, 0x02, 0x52, 0x45}));
  EXPECT_TRUE(elementSettings[2].sShowWhileMenuOpen.empty());
  EXPECT_EQ(elementSettings[2].eShowInGunState, std::vector<std::int32_t>{2});
  EXPECT_FALSE(elementSettings[2].bShowInCombat);
  EXPECT_TRUE(elementSettings[2].bShowWhileWeaponDrawn);
  EXPECT_TRUE(elementSettings[Orlendi::SitWaitMenuSettingsRecord].bShowButtonBar);
}

TEST_F(ShippedIni, CommentsStandOnLinesOfTheirOwn) {
  // The profile reader keeps a trailing comment as part of the value; a value
  // line must hold nothing but the value.
  std::istringstream lines(ReadShippedIni());
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == ';' || line.front() == '[') continue;
    SCOPED_TRACE("line " + std::to_string(number) + ": " + line);
    EXPECT_EQ(line.find(';'), std::string::npos);
    EXPECT_NE(line.find('='), std::string::npos);
    EXPECT_EQ(line.find(' '), std::string::npos);
  }
}

}  // namespace
