#include "random_play.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "config/menu_name_table.h"
#include "host/game_values.h"
#include "seeded_random.h"
#include "state/hud_element.h"

namespace Orlendi::Soak {
namespace {

using Play::SeededRandom;

constexpr const char* ToggleKey = "0x24";  // the shipped iHUDToggle
constexpr const char* PeekKey = "0x2E";    // set by every play's ini
constexpr std::array<const char*, 8> HideAllMenus = {"InventoryMenu",     "PauseMenu",    "DataMenu",
                                                     "GalaxyStarMapMenu", "PowersMenu",   "SkillsMenu",
                                                     "ShipCrewMenu",      "BSMissionMenu"};
// The plugin's suspending menus but the credits, which have an episode of their own.
constexpr auto SuspendingMenus = [] {
  std::array<const char*, std::size(Orlendi::SuspendingMenus) - 1> names{};
  std::size_t count = 0;
  for (const char* menu : Orlendi::SuspendingMenus)
    if (std::string_view(menu) != "EndGameCreditsMenu") names[count++] = menu;
  return names;
}();
// Menus the shipped rules show elements for, and one the plugin ignores.
constexpr std::array<const char*, 4> RuleMenus = {"ScopeMenu", "FavoritesMenu", "MonocleMenu", "CursorMenu"};
// The game's values as the plugin declares them, so that a new one is played
// too: every flag but those with episodes of their own, and every percentage
// but the vehicle's boost, which only a ride gives.
constexpr bool HasEpisodeOfItsOwn(Orlendi::GameValue value) {
  using Orlendi::GameValue;
  return value == GameValue::WeaponDrawn || value == GameValue::InLandVehicle ||
         value == GameValue::InWorld || value == GameValue::VehicleBoost;
}
template <Orlendi::ValueKind Kind>
constexpr std::size_t CountOfKind() {
  std::size_t count = 0;
  for (const Orlendi::GameValueInfo& info : Orlendi::GameValues)
    if (info.kind == Kind && !HasEpisodeOfItsOwn(info.value)) ++count;
  return count;
}
template <Orlendi::ValueKind Kind>
constexpr auto ValuesOfKind() {
  std::array<const Orlendi::GameValueInfo*, CountOfKind<Kind>()> values{};
  std::size_t count = 0;
  for (const Orlendi::GameValueInfo& info : Orlendi::GameValues)
    if (info.kind == Kind && !HasEpisodeOfItsOwn(info.value)) values[count++] = &info;
  return values;
}
constexpr auto Flags = ValuesOfKind<Orlendi::ValueKind::Flag>();
constexpr auto Meters = ValuesOfKind<Orlendi::ValueKind::Percent>();
// Every element, as the plugin's table names them.
constexpr auto Elements = [] {
  std::array<const char*, Orlendi::HudElementCount> names{};
  for (std::size_t element = 0; element < names.size(); ++element)
    names[element] = Orlendi::HudElements[element].name;
  return names;
}();
constexpr std::array<const char*, 6> OddAlphas = {"-1", "nan", "inf", "-inf", "2", "0.5"};
// The files a player saves mid-play, the sections and the rules' keys an edit
// changes: not the levels, times or reveals, which the judge takes from the
// settings the play ends with.
constexpr std::array<const char*, 3> EditedFiles = {"OrlendiCustom.ini", "OrlendiCustom.ini", "Orlendi.ini"};
// Each HUD element's own section (the rules' keys stand in no other).
constexpr auto EditedSections = [] {
  std::array<const char*, Orlendi::HudMenuElementCount> names{};
  for (std::size_t element = 0; element < names.size(); ++element)
    names[element] = Orlendi::ElementSectionNames[element];
  return names;
}();
constexpr std::array<const char*, 6> EditedRules = {"bShowAlways",
                                                    "bShowInCombat",
                                                    "bShowWhileSneaking",
                                                    "bShowWhileWeaponDrawn",
                                                    "bShowWhenHostilesAreNearby",
                                                    "bShowIfJumping"};

struct Line {
  std::int64_t ms;
  std::string text;
};

class Writer {
 public:
  Writer(std::uint64_t seed, std::int64_t lengthMs, SavedFiles saves)
      : random_(seed), lengthMs_(lengthMs), saves_(saves) {}

  SeededRandom& random() { return random_; }
  std::int64_t length() const { return lengthMs_; }

  void At(std::int64_t ms, std::string text) {
    if (ms <= lengthMs_) lines_.push_back({ms, std::move(text)});
  }
  // A file the player saves: left out of a play without them, which draws
  // the same numbers all the same, so that the rest of the play stays.
  void Saved(std::int64_t ms, std::string text) {
    if (saves_ == SavedFiles::Mixed) At(ms, std::move(text));
  }
  template <typename T, std::size_t N>
  T Pick(const std::array<T, N>& words) {
    return words[random_.Below(N)];
  }
  std::int64_t Ms(std::int64_t low, std::int64_t high) { return random_.Between(low, high); }
  std::string Percent() { return std::to_string(random_.Between(0, 100)); }

  std::string Text() {
    std::stable_sort(lines_.begin(), lines_.end(), [](const Line& a, const Line& b) { return a.ms < b.ms; });
    std::string text;
    for (const Line& line : lines_) text += "at " + std::to_string(line.ms) + "ms " + line.text + "\n";
    return text;
  }

 private:
  SeededRandom random_;
  std::int64_t lengthMs_;
  SavedFiles saves_;
  std::vector<Line> lines_;
};

std::string Rate(SeededRandom& random, bool slow) {
  char text[32];
  const double rate = slow ? 0.05 + static_cast<double>(random.Below(46)) / 100.0  // 0.05 to 0.5 a second
                           : 1.0 + static_cast<double>(random.Below(200)) / 10.0;  // 1 to 21 a second
  std::snprintf(text, sizeof text, "%s%.2f/s", random.OneIn(2) ? "+" : "-", rate);
  return text;
}

std::string Seconds(std::int64_t ms) { return std::to_string(ms) + "ms"; }

// A number the game changes: a jump, a ramp, a slow drift or a quick one, or
// steps a little apart.
void NumberEpisode(Writer& w, std::int64_t at, const std::string& name) {
  SeededRandom& r = w.random();
  switch (r.Below(5)) {
    case 0:
      w.At(at, name + " " + w.Percent());
      break;
    case 1:
      w.At(at, name + " " + w.Percent() + " to " + w.Percent() + " over " + Seconds(w.Ms(200, 30000)));
      break;
    case 2:
      w.At(at, name + " " + Rate(r, true));  // regeneration or a slow drain
      break;
    case 3:
      w.At(at, name + " " + w.Percent() + " " + Rate(r, false));
      break;
    default: {
      // A few steps of a point or two, seconds apart.
      int value = static_cast<int>(r.Between(20, 80));
      const int step = static_cast<int>(r.Between(1, 3)) * (r.OneIn(2) ? 1 : -1);
      const std::int64_t every = w.Ms(500, 2500);
      for (int n = 0; n < 6; ++n, value += step) w.At(at + n * every, name + " " + std::to_string(value));
      break;
    }
  }
}

// A menu that hides everything: sometimes the game blocks the HUD as it
// opens, closes the HUD menu under it and opens it again before or after.
void HideAllEpisode(Writer& w, std::int64_t at) {
  SeededRandom& r = w.random();
  const std::string menu = w.Pick(HideAllMenus);
  const std::int64_t open = w.Ms(100, 4000);
  w.At(at, "menu open " + menu);
  w.At(at + open, "menu close " + menu);
  if (r.OneIn(3)) {
    w.At(at, "hud blocked on");
    w.At(at + w.Ms(20, open + 500), "hud blocked off");
  }
  if (r.OneIn(3)) {
    const std::int64_t gone = w.Ms(0, open);
    w.At(at + gone, "menu close HUDMenu");
    w.At(at + gone + w.Ms(20, 2 * open), "menu open HUDMenu");
  }
}

// A player saves one of the files with a rule turned on, and later off or
// out again; now and then saved twice before it was read, with a save or load
// coming while the plugin waits for the file or reads it, or with the
// watching turned off for a while (then only a save or load reads the files).
void EditEpisode(Writer& w, std::int64_t at) {
  SeededRandom& r = w.random();
  const std::string file = w.Pick(EditedFiles);
  const std::string edit = "edit " + file + " [" + w.Pick(EditedSections) + "] " + w.Pick(EditedRules) + "=";
  w.Saved(at, edit + "1");
  switch (r.Below(5)) {
    case 0:
      w.Saved(at + w.Ms(0, 240), edit + "0");  // saved again within the quiet time
      break;
    case 1:
      w.At(at + w.Ms(0, 400), r.OneIn(2) ? "save" : "load");
      w.Saved(at + w.Ms(500, 8000), edit);
      break;
    case 2: {
      const std::string watch = "edit " + file + " [Global] bReloadOnFileChange=";
      w.Saved(at + w.Ms(300, 2000), watch + "0");
      w.Saved(at + w.Ms(2500, 6000), watch);
      w.At(at + w.Ms(6500, 9000), "save");
      break;
    }
    default:
      w.Saved(at + w.Ms(300, 8000), edit + (r.OneIn(2) ? "0" : ""));
      break;
  }
}

void KeyEpisode(Writer& w, std::int64_t at) {
  SeededRandom& r = w.random();
  switch (r.Below(5)) {
    case 0:
      w.At(at, std::string("key press ") + ToggleKey);  // a short press: all by hand
      break;
    case 1:
      w.At(at, std::string("key press ") + ToggleKey + " " + Seconds(w.Ms(1100, 1800)));  // back to the rules
      break;
    case 2:
      w.At(at, std::string("key press ") + PeekKey + " " + Seconds(w.Ms(50, 3000)));
      break;
    case 3:
      w.At(at, std::string("key press ") + (r.OneIn(2) ? "0x01 " : "0x52 ") + Seconds(w.Ms(30, 600)));
      break;
    default:
      w.At(at, "key press 0x02 " + Seconds(w.Ms(100, 3000)));  // the vehicle-aim key
      break;
  }
}

void Episode(Writer& w, std::int64_t at) {
  SeededRandom& r = w.random();
  const std::uint64_t kind = r.Below(100);
  if (kind < 20) {  // the player's state
    const Orlendi::GameValueInfo* flag = w.Pick(Flags);
    w.At(at, std::string(flag->word) + " " + flag->onWord);
    w.At(at + w.Ms(100, 8000), std::string(flag->word) + " " + flag->offWord);
  } else if (kind < 22) {
    EditEpisode(w, at);
  } else if (kind < 28) {
    w.At(at, "weapon drawn");
    w.At(at + w.Ms(200, 6000), "weapon sheathed");
    if (r.OneIn(2)) w.At(at + w.Ms(0, 600), "gunstate " + std::string(r.OneIn(2) ? "2" : "-2.5"));
  } else if (kind < 40) {
    NumberEpisode(w, at, w.Pick(Meters)->word);
  } else if (kind < 44) {
    const std::int64_t ride = w.Ms(1000, 15000);
    w.At(at, "vehicle on");
    NumberEpisode(w, at + w.Ms(0, ride), "vehicle boost");
    if (r.OneIn(4)) w.At(at + w.Ms(0, ride), "vehicle boost none");
    w.At(at + ride, "vehicle off");
  } else if (kind < 52) {
    HideAllEpisode(w, at);
  } else if (kind < 56) {
    const std::string menu = r.OneIn(2) ? "PhotoModeMenu" : w.Pick(SuspendingMenus);
    w.At(at, "menu open " + menu);
    w.At(at + w.Ms(200, 6000), "menu close " + menu);
  } else if (kind < 62) {
    const std::string menu = r.OneIn(3) ? "SitWaitMenu" : w.Pick(RuleMenus);
    w.At(at, "menu open " + menu);
    w.At(at + w.Ms(100, 5000), "menu close " + menu);
  } else if (kind < 65) {
    const std::uint64_t which = r.Below(3);
    const std::string menu = which == 0   ? w.Pick(HideAllMenus)
                             : which == 1 ? std::string("PhotoModeMenu")
                                          : std::string(w.Pick(RuleMenus));
    w.At(at, "menu flash " + menu);
  } else if (kind < 71) {
    const char* flag = r.Below(3) == 0 ? "suspended" : r.OneIn(2) ? "ready" : "blocked";
    const bool ready = std::string_view(flag) == "ready";
    w.At(at, std::string("hud ") + flag + (ready ? " off" : " on"));
    w.At(at + w.Ms(10, 2000), std::string("hud ") + flag + (ready ? " on" : " off"));
  } else if (kind < 86) {
    KeyEpisode(w, at);
  } else if (kind < 92) {
    w.At(at, r.OneIn(2) ? "save" : "load");
  } else if (kind < 93) {
    w.At(at, "reset");
  } else if (kind < 94) {
    w.At(at, "menu open EndGameCreditsMenu");
    w.At(at + w.Ms(500, 3000), "menu close EndGameCreditsMenu");
  } else if (kind < 96) {
    w.At(at, "world off");
    w.At(at + w.Ms(100, 2000), "world on");
  } else {
    const std::string element = w.Pick(Elements);
    const std::string alpha = w.Pick(OddAlphas);
    w.At(at, "hud alpha " + element + " " + alpha);
    if (alpha == "-1") w.At(at + w.Ms(500, 10000), "hud alpha " + element + " 1");
  }
}

template <std::size_t N>
std::string OneOf(SeededRandom& random, const std::array<const char*, N>& values) {
  return values[random.Below(N)];
}

std::string CustomIni(SeededRandom& r) {
  std::string ini = "[Global]\n";
  ini += std::string("iHUDPeekKey=") + PeekKey + "\n";
  ini += "tFadeIn=" + OneOf(r, std::array{"0", "150", "150", "300"}) + "\n";
  ini += "tFadeOut=" + OneOf(r, std::array{"0", "600", "600", "1200"}) + "\n";
  ini += "tLinger=" + OneOf(r, std::array{"0", "1000", "1000", "2500"}) + "\n";
  ini += "fHiddenOpacityPercent=" + OneOf(r, std::array{"0", "0", "20"}) + "\n";
  ini += "fShownOpacityPercent=" + OneOf(r, std::array{"100", "100", "90"}) + "\n";
  ini += "fRevealChangePercent=" + OneOf(r, std::array{"1", "1", "5"}) + "\n";
  ini += "tRevealTime=" + OneOf(r, std::array{"1500", "2500", "2500"}) + "\n";
  ini += "\n[CenterGroup]\nbShowAlways=" + OneOf(r, std::array{"0", "1"}) + "\n";
  ini += "\n[BottomLeftGroup]\nbRevealOnDropOnly=" + OneOf(r, std::array{"0", "1"}) + "\n";
  ini += "bRevealOnOxygenChange=" + OneOf(r, std::array{"0", "1"}) + "\n";
  ini += "\n[RightMeters]\nbRevealOnBoostPackChange=" + OneOf(r, std::array{"0", "1"}) + "\n";
  ini += "fShowBelowBoostPackPercent=" + OneOf(r, std::array{"0", "25"}) + "\n";
  ini += "\n[TopCenterGroup]\nbRevealOnVehicleBoostChange=" + OneOf(r, std::array{"0", "1"}) + "\n";
  ini += "tFadeOut=" + OneOf(r, std::array{"", "", "0", "300"}) + "\n";
  return ini;
}

}  // namespace

RandomPlay MakeRandomPlay(std::uint64_t seed, int minutes, SavedFiles saves) {
  Writer writer(seed, static_cast<std::int64_t>(minutes) * 60'000, saves);
  SeededRandom& random = writer.random();
  RandomPlay play;
  play.customIni = CustomIni(random);
  play.scenario = "# seed " + std::to_string(seed) + ", " + std::to_string(minutes) + " min\n" +
                  "frames 8ms to 50ms\norder mixed\nseed " + std::to_string(seed) + "\nload\n";
  // An episode begins every 0 to 2 s; they overlap as the game's do.
  for (std::int64_t at = 2000 + writer.Ms(0, 2000); at < writer.length(); at += writer.Ms(0, 2000))
    Episode(writer, at);
  play.scenario += writer.Text();
  return play;
}

}  // namespace Orlendi::Soak
