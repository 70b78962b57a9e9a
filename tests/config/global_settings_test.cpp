// The section "Global" of both files: conversion, the combination of the
// default and the custom file, and the lock the polling thread relies on.
#include "config/global_settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/element_settings.h"
#include "game_folder.h"
#include "hud/key_poll.h"
#include "settings_fields.h"
#include "state/locks.h"

namespace {

using Orlendi::globalSettings;
using Orlendi::LoadSettings;
using OrlendiTest::GameFolder;

// One key's value in each file; nullopt leaves the key out of that file.
struct KeyInFiles {
  std::optional<std::string> defaultValue;
  std::optional<std::string> customValue;
};

void WriteGlobalKey(const GameFolder& game, const std::string& key, const KeyInFiles& values) {
  const auto text = [&](const std::optional<std::string>& value) {
    return "[Global]\n" + (value ? key + "=" + *value + "\n" : std::string());
  };
  game.WriteIni("Orlendi", text(values.defaultValue));
  game.WriteIni("OrlendiCustom", text(values.customValue));
}

TEST(GlobalSettings, NoIniFileGivesTheDefaults) {
  GameFolder game;
  globalSettings.iHUDToggle = 7;
  globalSettings.iVehicleAimKeyDown = 8;
  globalSettings.bPlayUIFeedbackSounds = false;
  globalSettings.ePlayerWeaponUsageKeys = {1, 2};
  globalSettings.bReloadOnFileChange = true;
  LoadSettings();
  // Without a file saying so, the folder is not watched: the files are read
  // only at a save, a load or a reset.
  EXPECT_FALSE(globalSettings.bReloadOnFileChange);
  EXPECT_EQ(globalSettings.iHUDToggle, 0);
  EXPECT_EQ(globalSettings.iVehicleAimKeyDown, 0);
  EXPECT_TRUE(globalSettings.bPlayUIFeedbackSounds);
  EXPECT_TRUE(globalSettings.ePlayerWeaponUsageKeys.empty());
}

TEST(GlobalSettings, SingleKeyCodesAreHexadecimalFrom1To255) {
  const struct {
    KeyInFiles values;
    std::int32_t expected;
  } rows[] = {
      {{"45", {}}, 69},
      {{"2D", {}}, 45},
      {{"0x2D", {}}, 45},
      {{"FF", {}}, 255},
      {{"1", {}}, 1},
      {{"100", {}}, 0},  // 256 is no virtual-key code
      {{"0", {}}, 0},
      {{"-1", {}}, 0},
      {{"-FF", {}}, 0},
      {{"zz", {}}, 0},
      {{"", {}}, 0},
      // The custom file wins with a usable code only: its "0" cannot remove
      // the default file's key.
      {{"2D", "FF"}, 255},
      {{"2D", "0"}, 45},
      {{"2D", "100"}, 45},
      {{"2D", "zz"}, 45},
      {{"2D", ""}, 45},
      {{"2D", {}}, 45},
      {{{}, "2D"}, 45},
      {{"zz", "2D"}, 45},
  };
  for (const char* key : {"iHUDToggle", "iVehicleAimKeyDown"}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(key) + " default=" + row.values.defaultValue.value_or("<none>") +
                   " custom=" + row.values.customValue.value_or("<none>"));
      GameFolder game;
      WriteGlobalKey(game, key, row.values);
      LoadSettings();
      const bool isToggle = std::string(key) == "iHUDToggle";
      EXPECT_EQ(isToggle ? globalSettings.iHUDToggle : globalSettings.iVehicleAimKeyDown, row.expected);
      EXPECT_EQ(isToggle ? globalSettings.iVehicleAimKeyDown : globalSettings.iHUDToggle, 0);
    }
  }
}

TEST(GlobalSettings, FeedbackSoundsAreOnOnlyForOne) {
  const struct {
    KeyInFiles values;
    bool expected;
  } rows[] = {
      {{{}, {}}, true},       {{"1", {}}, true},  {{"0", {}}, false}, {{"false", {}}, false},
      {{"true", {}}, false},  {{"", {}}, true},   {{"0", "1"}, true}, {{"1", "0"}, false},
      {{"1", "true"}, false}, {{"0", ""}, false}, {{{}, "0"}, false}, {{"01", {}}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("default=" + row.values.defaultValue.value_or("<none>") +
                 " custom=" + row.values.customValue.value_or("<none>"));
    GameFolder game;
    WriteGlobalKey(game, "bPlayUIFeedbackSounds", row.values);
    LoadSettings();
    EXPECT_EQ(globalSettings.bPlayUIFeedbackSounds, row.expected);
  }
}

TEST(GlobalSettings, WeaponUsageKeysAreTheUnionInFirstOrder) {
  using Keys = std::vector<std::uint32_t>;
  const struct {
    KeyInFiles values;
    Keys expected;
  } rows[] = {
      {{"01,02", {}}, {1, 2}},
      {{"01, 02 ,  52", {}}, {1, 2, 0x52}},
      // Items are hexadecimal and not limited to 1..255.
      {{"10", {}}, {16}},
      {{"100,0x1FF", {}}, {256, 511}},
      // Repeats, 0 and items without a digit are skipped; the rest keep order.
      {{"02,01,02,0,zz,,01,10", {}}, {2, 1, 16}},
      {{"0,0x0", {}}, {}},
      {{",", {}}, {}},
      // The custom file adds its new keys after the default file's.
      {{"01,02", "02,52"}, {1, 2, 0x52}},
      {{"01,02", "52,01"}, {1, 2, 0x52}},
      {{"01,02", "0"}, {1, 2}},
      {{"01,02", ""}, {1, 2}},
      {{{}, "52"}, {0x52}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("default=" + row.values.defaultValue.value_or("<none>") +
                 " custom=" + row.values.customValue.value_or("<none>"));
    GameFolder game;
    WriteGlobalKey(game, "ePlayerWeaponUsageKeys", row.values);
    LoadSettings();
    EXPECT_EQ(globalSettings.ePlayerWeaponUsageKeys, row.expected);
  }
}

TEST(GlobalSettings, EveryLoadStartsAgainFromTheDefaults) {
  GameFolder game;
  game.WriteIni("Orlendi",
                "[Global]\niHUDToggle=2D\nePlayerWeaponUsageKeys=01,02\nbPlayUIFeedbackSounds=0\n");
  game.WriteIni("OrlendiCustom", "[Global]\niHUDToggle=FF\nePlayerWeaponUsageKeys=52\n");
  LoadSettings();
  const std::string once = OrlendiTest::Describe(globalSettings);
  LoadSettings();
  EXPECT_EQ(OrlendiTest::Describe(globalSettings), once);
  EXPECT_EQ(globalSettings.ePlayerWeaponUsageKeys, (std::vector<std::uint32_t>{1, 2, 0x52}));

  // A key taken out of the custom file falls back to the default file's value.
  game.WriteIni("OrlendiCustom", "[Global]\n");
  LoadSettings();
  EXPECT_EQ(globalSettings.iHUDToggle, 45);
  EXPECT_EQ(globalSettings.ePlayerWeaponUsageKeys, (std::vector<std::uint32_t>{1, 2}));
  game.RemoveIni("Orlendi");
  game.RemoveIni("OrlendiCustom");
  LoadSettings();
  EXPECT_EQ(OrlendiTest::Describe(globalSettings),
            OrlendiTest::Describe(Orlendi::GlobalSettings{}));  // the defaults
}

TEST(GlobalSettings, KeySettingsChangeOnlyUnderKeyPollLockAndTheLoadNeverWaitsForIt) {
  GameFolder game;
  game.WriteIni("Orlendi", "[Global]\niHUDToggle=2D\niVehicleAimKeyDown=02\nePlayerWeaponUsageKeys=01\n");
  LoadSettings();
  game.WriteIni("Orlendi", "[Global]\niHUDToggle=FF\niVehicleAimKeyDown=03\nePlayerWeaponUsageKeys=52\n");

  // While the polling thread holds its lock the load may not touch the key
  // settings, not even to reset them, and it may not wait for the thread
  // either: it returns, and the settings wait for the next adoption.
  std::unique_lock<std::mutex> polling(Orlendi::KeyPollLock);
  std::atomic<bool> loaded{false};
  std::thread load([&] {
    LoadSettings();
    loaded = true;
  });
  for (int waited = 0; waited < 1000 && !loaded; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(loaded) << "the load waited for the polling thread";
  EXPECT_EQ(globalSettings.iHUDToggle, 45);
  EXPECT_EQ(globalSettings.iVehicleAimKeyDown, 2);
  EXPECT_EQ(globalSettings.ePlayerWeaponUsageKeys, (std::vector<std::uint32_t>{1}));
  polling.unlock();
  load.join();

  // The next pass adopts what was staged.
  {
    std::lock_guard pass(Orlendi::PassLock);
    EXPECT_TRUE(Orlendi::AdoptStagedSettings());
  }
  EXPECT_EQ(globalSettings.iHUDToggle, 255);
  EXPECT_EQ(globalSettings.iVehicleAimKeyDown, 3);
  EXPECT_EQ(globalSettings.ePlayerWeaponUsageKeys, (std::vector<std::uint32_t>{0x52}));
  // The load leaves the lock free for the polling thread.
  ASSERT_TRUE(Orlendi::KeyPollLock.try_lock());
  Orlendi::KeyPollLock.unlock();
}

}  // namespace
