// The settings load as the profile reader sees it: which file, section and key
// are asked for, in which order, with which default and buffer. The reader is
// watched through the test executable's import table and still answers.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "config/element_settings.h"
#include "config/settings_table.h"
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

// The keys the load has always read first, in their fixed order; every other
// key of the table follows them, once, in the table's order.
constexpr const char* FixedGlobalKeys[] = {"iHUDToggle", "iVehicleAimKeyDown", "bPlayUIFeedbackSounds",
                                           "ePlayerWeaponUsageKeys"};
// Each element key with the section it is read from; nullptr: the record's own.
constexpr struct {
  const char* key;
  const char* section;
} FixedElementKeys[] = {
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
};

// A part's keys as the load asks them: the fixed ones, then the table's others in its order.
template <class Fixed, class Key>
std::vector<std::pair<const char*, const char*>> PartKeys(const Fixed& fixed, bool global, Key keyOf) {
  std::vector<std::pair<const char*, const char*>> keys;
  for (const auto& entry : fixed) keys.push_back(keyOf(entry));
  for (const Orlendi::SettingKey& row : Orlendi::SettingKeys()) {
    if ((row.scope == Orlendi::SettingScope::Global) != global) continue;
    const auto sameKey = [&](const auto& key) {
      return std::string(key.first) == row.key &&
             (key.second == nullptr) == (row.scope != Orlendi::SettingScope::SitWaitMenu);
    };
    if (std::none_of(keys.begin(), keys.end(), sameKey))
      keys.emplace_back(row.key, row.scope == Orlendi::SettingScope::SitWaitMenu ? "SitWaitMenu" : nullptr);
  }
  return keys;
}

constexpr const char* DefaultPath = ".\\Data\\Kelvar\\Plugins\\Orlendi.ini";
constexpr const char* CustomPath = ".\\Data\\Kelvar\\Plugins\\OrlendiCustom.ini";

// The whole load: the global section of the default file, then of the custom
// file; every record from the default file, then every record from the custom
// file. An absent file is never asked for anything.
std::vector<ReaderCall> ExpectedCalls(bool defaultPresent, bool customPresent) {
  const auto globalKeys = PartKeys(FixedGlobalKeys, true, [](const char* key) {
    return std::pair<const char*, const char*>{key, nullptr};
  });
  const auto elementKeys = PartKeys(FixedElementKeys, false, [](const auto& entry) {
    return std::pair<const char*, const char*>{entry.key, entry.section};
  });
  std::vector<ReaderCall> expected;
  const auto global = [&](bool present, const char* path) {
    if (!present) return;
    for (const auto& [key, unused] : globalKeys) expected.push_back({path, "Global", key});
  };
  const auto records = [&](bool present, const char* path) {
    if (!present) return;
    // The records in their order (state/hud_element.h).
    for (const char* section : Orlendi::ElementSectionNames) {
      for (const auto& [key, from] : elementKeys)
        expected.push_back({path, from != nullptr ? from : section, key});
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
