// The settings load as the profile reader sees it: which file, section and key
// are asked for, in which order, with which default and buffer. The reader is
// watched through the test executable's import table and still answers.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "config/element_settings.h"
#include "game_folder.h"
#include "standin/iat.h"

namespace {

using OrlendiTest::GameFolder;

struct ReaderCall {
  std::string path;
  std::string section;
  std::string key;
  bool operator==(const ReaderCall&) const = default;
};

std::vector<ReaderCall> calls;
std::vector<std::string> badArguments;  // anything but "", a zeroed buffer and 10000
decltype(&GetPrivateProfileStringA) realReader = nullptr;

std::string TextOf(const char* text) { return text != nullptr ? text : "<null>"; }

DWORD WINAPI RecordingReader(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size,
                             LPCSTR path) {
  const ReaderCall call{TextOf(path), TextOf(section), TextOf(key)};
  calls.push_back(call);
  const std::string where = call.path + " [" + call.section + "] " + call.key;
  if (fallback == nullptr || *fallback != '\0') badArguments.push_back(where + ": default not empty");
  if (size != 10000) badArguments.push_back(where + ": size " + std::to_string(size));
  for (DWORD at = 0; buffer != nullptr && at < size; ++at) {
    if (buffer[at] != '\0') {
      badArguments.push_back(where + ": buffer not zeroed");
      break;
    }
  }
  return realReader(section, key, fallback, buffer, size, path);
}

class WatchedReader {
 public:
  WatchedReader() {
    realReader = reinterpret_cast<decltype(realReader)>(
        Standin::SwapImport(GetModuleHandleA(nullptr), "kernel32.dll", "GetPrivateProfileStringA",
                            reinterpret_cast<const void*>(&RecordingReader)));
    calls.clear();
    badArguments.clear();
  }
  ~WatchedReader() {
    if (realReader != nullptr) {
      Standin::SwapImport(GetModuleHandleA(nullptr), "kernel32.dll", "GetPrivateProfileStringA",
                          reinterpret_cast<const void*>(realReader));
    }
  }
  WatchedReader(const WatchedReader&) = delete;
  WatchedReader& operator=(const WatchedReader&) = delete;
  bool Installed() const { return realReader != nullptr; }
};

constexpr const char* GlobalKeys[] = {"iHUDToggle",
                                      "iVehicleAimKeyDown",
                                      "bPlayUIFeedbackSounds",
                                      "ePlayerWeaponUsageKeys",
                                      "tFadeIn",
                                      "tFadeOut",
                                      "tLinger",
                                      "iHUDPeekKey",
                                      "fShownOpacityPercent",
                                      "fHiddenOpacityPercent",
                                      "fRevealChangePercent",
                                      "tRevealTime",
                                      "bReloadOnFileChange"};

constexpr const char* Sections[] = {"TopCenterGroup",     "BottomLeftGroup",         "RightMeters",
                                    "CenterGroup",        "HitAndKillIndicator",     "RolloverWidget",
                                    "EnemyHealthHolder",  "FloatingQuestMarkerBase", "SocialCommandIcons",
                                    "SitWaitMenuSettings"};

// Each element key with the section it is read from; nullptr: the record's own.
constexpr struct {
  const char* key;
  const char* section;
} ElementKeys[] = {
    {"bShowInCombat", nullptr},
    {"bShowAlways", nullptr},
    {"bShowWhileSneaking", nullptr},
    {"bShowWhileWeaponDrawn", nullptr},
    {"bShowIfOverencumbered", nullptr},
    {"bShowIfJumping", nullptr},
    {"bShowWhenHostilesAreNearby", nullptr},
    {"bShowInLandVehicle", nullptr},
    {"bShowInActivateMode", nullptr},
    {"bShowWhileVehicleAim", nullptr},
    {"bShowOnWeaponUsageEvents", nullptr},
    {"fShowBelowHealthPercent", nullptr},
    {"fShowBelowOxygenPercent", nullptr},
    {"fShowBelowBoostPackPercent", nullptr},
    {"fShowBelowVehicleBoostPackPercent", nullptr},
    {"sShowWhileMenuOpen", nullptr},
    {"eShowInGunState", nullptr},
    {"bShowButtonBar", "SitWaitMenu"},
    {"bShowButtonBackground", "SitWaitMenu"},
    {"bShowIfTakingHealthDamageFromActiveEffect", nullptr},
    {"bShowIfHUDWatchShowsEnvironmentEffect", nullptr},
    {"tFadeIn", nullptr},
    {"tFadeOut", nullptr},
    {"tLinger", nullptr},
    {"fShownOpacityPercent", nullptr},
    {"fHiddenOpacityPercent", nullptr},
    {"bRevealOnHealthChange", nullptr},
    {"bRevealOnOxygenChange", nullptr},
    {"bRevealOnBoostPackChange", nullptr},
    {"bRevealOnVehicleBoostChange", nullptr},
    {"bRevealOnDropOnly", nullptr},
    {"fRevealChangePercent", nullptr},
    {"tRevealTime", nullptr},
};

constexpr const char* DefaultPath = ".\\Data\\Kelvar\\Plugins\\Orlendi.ini";
constexpr const char* CustomPath = ".\\Data\\Kelvar\\Plugins\\OrlendiCustom.ini";

// The whole load: the global section of the default file, then of the custom
// file; every record from the default file, then every record from the custom
// file. An absent file is never asked for anything.
std::vector<ReaderCall> ExpectedCalls(bool defaultPresent, bool customPresent) {
  std::vector<ReaderCall> expected;
  const auto global = [&](bool present, const char* path) {
    if (!present) return;
    for (const char* key : GlobalKeys) expected.push_back({path, "Global", key});
  };
  const auto records = [&](bool present, const char* path) {
    if (!present) return;
    for (const char* section : Sections) {
      for (const auto& key : ElementKeys) {
        expected.push_back({path, key.section != nullptr ? key.section : section, key.key});
      }
    }
  };
  global(defaultPresent, DefaultPath);
  global(customPresent, CustomPath);
  records(defaultPresent, DefaultPath);
  records(customPresent, CustomPath);
  return expected;
}

std::string Listing(const std::vector<ReaderCall>& list) {
  std::string out;
  for (const ReaderCall& call : list)
    out.append(call.path).append(" [").append(call.section).append("] ").append(call.key).append("\n");
  return out;
}

TEST(SettingsLoadOrder, EachFileIsAskedForEveryKeyInTheLoadsOrder) {
  const struct {
    bool defaultPresent;
    bool customPresent;
  } rows[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("default ") + (row.defaultPresent ? "present" : "absent") + ", custom " +
                 (row.customPresent ? "present" : "absent"));
    GameFolder game;
    if (row.defaultPresent) game.WriteIni("Orlendi", "[Global]\niHUDToggle=2D\n");
    if (row.customPresent) game.WriteIni("OrlendiCustom", "[CenterGroup]\nbShowAlways=1\n");
    WatchedReader reader;
    ASSERT_TRUE(reader.Installed()) << "the test executable does not import GetPrivateProfileStringA";
    Orlendi::LoadSettings();
    EXPECT_EQ(Listing(calls), Listing(ExpectedCalls(row.defaultPresent, row.customPresent)));
    EXPECT_TRUE(badArguments.empty()) << badArguments.front();
    // The reader still answered: the values arrived.
    EXPECT_EQ(Orlendi::elementSettings[3].bShowAlways, row.customPresent);
  }
}

}  // namespace
