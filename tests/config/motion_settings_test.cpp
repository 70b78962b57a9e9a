// The fade, linger and opacity settings: the time conversion, how the two
// files combine them, how an element's own values stand against [Global]'s,
// and the pairs of opacities a file may give.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "config/element_motion.h"
#include "config/element_settings.h"
#include "config/global_settings.h"
#include "config/ini_values.h"
#include "game_folder.h"
#include "settings_fields.h"

namespace {

using Orlendi::elementSettings;
using Orlendi::globalSettings;
using Orlendi::HudElement;
using Orlendi::LoadSettings;
using Orlendi::MotionOf;
using OrlendiTest::GameFolder;

TEST(IniValues, TimeIsDigitsOnlyUpTo10000) {
  const struct {
    std::string text;
    std::optional<std::int32_t> expected;
  } rows[] = {
      {"0", 0},
      {"150", 150},
      {"0600", 600},  // leading zeros are digits too
      {"10000", 10000},
      {"10001", std::nullopt},
      {"99999999999999999999", std::nullopt},  // no wrap-around back into the range
      {std::string(9999, '9'), std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {"1.5", std::nullopt},
      {" 150", std::nullopt},
      {"150 ", std::nullopt},
      {"150ms", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text.substr(0, 30));
    EXPECT_EQ(Orlendi::ParseIniTime(row.text), row.expected);
  }
}

std::string TimeLine(const char* key, const std::optional<std::string>& value) {
  return value ? std::string(key) + "=" + *value + "\n" : "";
}

TEST(MotionSettings, TimesCombineKeyByKeyInGlobalAndInEachSection) {
  const struct {
    std::optional<std::string> defaultValue;
    std::optional<std::string> customValue;
    std::int32_t global;   // [Global]'s after the load
    std::int32_t element;  // the section's, -1: not set
  } rows[] = {
      {{}, {}, 0, -1},
      {"250", {}, 250, 250},
      {{}, "250", 250, 250},
      {"250", "900", 900, 900},
      {"250", "", 250, 250},       // empty: not written
      {"250", "10001", 250, 250},  // over the limit: ignored
      {"250", "1s", 250, 250},     // letters: ignored
      {"250", "0", 0, 0},          // 0 is a time: at once
      {"10001", {}, 0, -1},
      {"-5", "7", 7, 7},
  };
  for (const auto& row : rows) {
    for (const auto& time : OrlendiTest::GlobalMotionTimeFields()) {
      SCOPED_TRACE(std::string(time.key) + " default=" + row.defaultValue.value_or("<none>") +
                   " custom=" + row.customValue.value_or("<none>"));
      GameFolder game;
      const auto file = [&](const std::optional<std::string>& value) {
        return "[Global]\n" + TimeLine(time.key, value) + "[RightMeters]\n" + TimeLine(time.key, value);
      };
      game.WriteIni("Orlendi", file(row.defaultValue));
      game.WriteIni("OrlendiCustom", file(row.customValue));
      LoadSettings();
      EXPECT_EQ(globalSettings.*time.field, row.global);
      for (const auto& field : OrlendiTest::MotionTimeFields()) {
        const std::int32_t expected =
            std::string(field.key) == time.key ? row.element : Orlendi::UseGlobalTime;
        EXPECT_EQ(elementSettings[2].*field.field, expected) << field.key;
        EXPECT_EQ(elementSettings[3].*field.field, Orlendi::UseGlobalTime) << field.key;
      }
    }
  }
}

TEST(MotionSettings, AnElementsOwnTimeWinsOverGlobalFromEitherFile) {
  GameFolder game;
  game.WriteIni("Orlendi",
                "[Global]\ntFadeIn=100\ntFadeOut=400\ntLinger=2000\n"
                "[RolloverWidget]\ntLinger=0\n"
                "[SitWaitMenuSettings]\ntFadeIn=0\n");
  // The custom file's [Global] changes every element that sets no time of its
  // own, whichever file that own time stands in.
  game.WriteIni("OrlendiCustom", "[Global]\ntFadeOut=800\n[CenterGroup]\ntFadeIn=50\n");
  LoadSettings();
  const struct {
    HudElement element;
    std::int32_t fadeIn, fadeOut, linger;
  } rows[] = {
      {HudElement::TopCenterGroup, 100, 800, 2000},
      {HudElement::CenterGroup, 50, 800, 2000},
      {HudElement::RolloverWidget, 100, 800, 0},
      // The sit-and-wait buttons move as "SitWaitMenuSettings" says.
      {HudElement::ButtonBar, 0, 800, 2000},
      {HudElement::ButtonBackground, 0, 800, 2000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.element));
    const Orlendi::ElementMotion motion = MotionOf(row.element);
    EXPECT_EQ(motion.fadeInMs, row.fadeIn);
    EXPECT_EQ(motion.fadeOutMs, row.fadeOut);
    EXPECT_EQ(motion.lingerMs, row.linger);
  }
}

TEST(MotionSettings, OpacityPairsFromBothFiles) {
  const struct {
    const char* name;
    std::string defaultLines;
    std::string customLines;
    float shown, resting;
  } rows[] = {
      {"NoneAnywhere", "", "", 100, 0},
      {"AFaintRest", "fHiddenOpacityPercent=20\n", "", 100, 20},
      {"HalfShown", "fShownOpacityPercent=50\n", "", 50, 0},
      {"CustomWinsKeyByKey", "fShownOpacityPercent=80\nfHiddenOpacityPercent=10\n",
       "fHiddenOpacityPercent=30\n", 80, 30},
      {"EqualIsAllowed", "fShownOpacityPercent=40\nfHiddenOpacityPercent=40\n", "", 40, 40},
      {"FullRange", "fShownOpacityPercent=0\n", "", 0, 0},
      // Percent rules: out of range, signs and blanks are ignored key by key.
      {"OverHundred", "fShownOpacityPercent=120\nfHiddenOpacityPercent=10\n", "", 100, 10},
      {"Negative", "fHiddenOpacityPercent=-5\n", "", 100, 0},
      {"PercentSign", "fHiddenOpacityPercent=20%\n", "", 100, 0},
      {"Fraction", "fHiddenOpacityPercent=12.5\n", "", 100, 12.5f},
      // A file whose pair would show the element fainter than it rests has
      // both values ignored; the other file's stay.
      {"ShownBelowResting", "fShownOpacityPercent=20\nfHiddenOpacityPercent=30\n", "", 100, 0},
      {"CustomRestAboveDefaultShown", "fShownOpacityPercent=60\n", "fHiddenOpacityPercent=80\n", 60, 0},
      {"CustomShownBelowDefaultRest", "fHiddenOpacityPercent=30\n", "fShownOpacityPercent=20\n", 100, 30},
      // Both in one file are judged together, whatever the other file holds.
      {"CustomPairBelowDefaultRest", "fHiddenOpacityPercent=50\n",
       "fShownOpacityPercent=40\nfHiddenOpacityPercent=20\n", 40, 20},
      {"CustomPairAboveDefaultShown", "fShownOpacityPercent=60\n",
       "fShownOpacityPercent=90\nfHiddenOpacityPercent=80\n", 90, 80},
      // An unusable value does not count in the pair.
      {"BadShownGoodRest", "fShownOpacityPercent=50\n", "fShownOpacityPercent=x\nfHiddenOpacityPercent=40\n",
       50, 40},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    GameFolder game;
    game.WriteIni("Orlendi", "[EnemyHealthHolder]\n" + row.defaultLines);
    game.WriteIni("OrlendiCustom", "[EnemyHealthHolder]\n" + row.customLines);
    LoadSettings();
    const Orlendi::ElementMotion motion = MotionOf(HudElement::EnemyHealthHolder);
    EXPECT_FLOAT_EQ(motion.shownAlpha, row.shown / 100.0f);
    EXPECT_FLOAT_EQ(motion.restingAlpha, row.resting / 100.0f);
    // Only its own section.
    const Orlendi::ElementMotion other = MotionOf(HudElement::RolloverWidget);
    EXPECT_EQ(other.shownAlpha, 1.0f);
    EXPECT_EQ(other.restingAlpha, 0.0f);
  }
}

// [Global]'s two opacities are every element's that sets none of its own,
// with the same pair rule in each file; a section's own pair wins, and one
// value of its own goes with [Global]'s other.
TEST(MotionSettings, GlobalOpacitiesAreTheDefaultOfEveryElement) {
  const struct {
    const char* name;
    std::string defaultLines;
    std::string customLines;
    float shown, resting;            // EnemyHealthHolder's
    float otherShown, otherResting;  // RolloverWidget's, which sets nothing
  } rows[] = {
      {"GlobalRest", "[Global]\nfHiddenOpacityPercent=20\n", "", 100, 20, 100, 20},
      {"GlobalPair", "[Global]\nfShownOpacityPercent=90\nfHiddenOpacityPercent=10\n", "", 90, 10, 90, 10},
      {"OwnPairWins",
       "[Global]\nfHiddenOpacityPercent=20\n[EnemyHealthHolder]\nfShownOpacityPercent="
       "70\nfHiddenOpacityPercent=5\n",
       "", 70, 5, 100, 20},
      {"OwnShownWithGlobalRest",
       "[Global]\nfHiddenOpacityPercent=20\n[EnemyHealthHolder]\nfShownOpacityPercent=60\n", "", 60, 20, 100,
       20},
      {"CustomGlobalOnTop", "[Global]\nfHiddenOpacityPercent=20\n", "[Global]\nfHiddenOpacityPercent=40\n",
       100, 40, 100, 40},
      // A [Global] pair fainter shown than resting is ignored whole.
      {"GlobalShownBelowRest", "[Global]\nfShownOpacityPercent=10\nfHiddenOpacityPercent=30\n", "", 100, 0,
       100, 0},
      // An own shown opacity below [Global]'s rest is judged against it in its file.
      {"OwnShownBelowGlobalRest",
       "[Global]\nfHiddenOpacityPercent=30\n[EnemyHealthHolder]\nfShownOpacityPercent=20\n", "", 100, 30, 100,
       30},
      // [Global] is read from both files before any section, so the section's
      // pair is judged against the custom file's rest too.
      {"OwnShownBelowTheCustomGlobalRest", "[EnemyHealthHolder]\nfShownOpacityPercent=40\n",
       "[Global]\nfHiddenOpacityPercent=60\n", 100, 60, 100, 60},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    GameFolder game;
    game.WriteIni("Orlendi", row.defaultLines);
    game.WriteIni("OrlendiCustom", row.customLines);
    LoadSettings();
    const Orlendi::ElementMotion own = MotionOf(HudElement::EnemyHealthHolder);
    EXPECT_FLOAT_EQ(own.shownAlpha, row.shown / 100.0f);
    EXPECT_FLOAT_EQ(own.restingAlpha, row.resting / 100.0f);
    const Orlendi::ElementMotion other = MotionOf(HudElement::RolloverWidget);
    EXPECT_FLOAT_EQ(other.shownAlpha, row.otherShown / 100.0f);
    EXPECT_FLOAT_EQ(other.restingAlpha, row.otherResting / 100.0f);
  }
}

TEST(MotionSettings, BuiltInDefaultsAreTodaysFullAlphasAtOnce) {
  GameFolder game;
  game.WriteIni("Orlendi", "[Global]\ntFadeIn=300\n[TopCenterGroup]\nfHiddenOpacityPercent=25\ntLinger=9\n");
  LoadSettings();
  // A reload without the keys goes back to the defaults, exactly 1.0 and 0.0.
  game.RemoveIni("Orlendi");
  LoadSettings();
  for (int index = 0; index < static_cast<int>(Orlendi::HudElementCount); ++index) {
    SCOPED_TRACE(index);
    const Orlendi::ElementMotion motion = MotionOf(static_cast<HudElement>(index));
    EXPECT_EQ(motion.shownAlpha, 1.0f);
    EXPECT_EQ(motion.restingAlpha, 0.0f);
    EXPECT_EQ(motion.fadeInMs, 0);
    EXPECT_EQ(motion.fadeOutMs, 0);
    EXPECT_EQ(motion.lingerMs, 0);
  }
}

}  // namespace
