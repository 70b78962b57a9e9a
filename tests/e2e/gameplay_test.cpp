// The built Orlendi.dll in the stand-in game, loaded and played as the game
// and the loader would.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "host/addresses.h"
#include "standin/events.h"
#include "standin/forms.h"
#include "standin/game.h"
#include "standin/game_calls.h"
#include "standin/image.h"
#include "standin/platform.h"
#include "standin/sounds.h"

namespace {

using Orlendi::HudElement;
using Orlendi::HostOffset::MenuTrackingSite;
using Orlendi::HostOffset::VehicleBoostFirstSite;
using Orlendi::HostOffset::VehicleBoostSecondSite;

using HudAlphas =
    std::array<double, Orlendi::HudMenuElementCount>;  // the "HUDMenu" elements in element order
constexpr HudAlphas Each(double alpha) {
  HudAlphas alphas{};
  alphas.fill(alpha);
  return alphas;
}
constexpr HudAlphas AllShown = Each(1);
constexpr HudAlphas AllHidden = Each(0);
// These elements shown, the others hidden.
HudAlphas Showing(std::initializer_list<HudElement> shown) {
  HudAlphas alphas = AllHidden;
  for (const HudElement element : shown) alphas[static_cast<std::size_t>(element)] = 1;
  return alphas;
}
constexpr int HomeKey = 0x24;  // the shipped toggle key

// Follows the five-byte instruction at a site: the four bytes after the opcode are a displacement
// counted from the next instruction, at site + 5. With the site at 0x1000 and a displacement of
// 0x100 the target is 0x1105. The opcode is not checked, so the result means something only where
// a relative call or jump stands.
std::uintptr_t CallTargetOf(std::uintptr_t siteOffset) {
  const std::uintptr_t site = Standin::HostAddressOf(siteOffset);
  std::int32_t displacement = 0;
  std::memcpy(&displacement, reinterpret_cast<const void*>(site + 1), sizeof(displacement));
  // Widened through a signed type, so that a negative displacement subtracts; the trampoline slots
  // lie below the image, so a hooked site holds one.
  return site + 5 + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(displacement));
}

// For an address in a loaded module the allocation base is the module's base, which is also its
// HMODULE. An address in a plain allocation gives a base that equals no module's handle, and one
// that cannot be queried gives null.
HMODULE ModuleOf(std::uintptr_t address) {
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof(region)) == 0) return nullptr;
  return static_cast<HMODULE>(region.AllocationBase);
}

Standin::GameSetup WithBuiltPlugin() {
  Standin::GameSetup setup;
  setup.pluginDll = ORLENDI_DLL_PATH;
  return setup;
}

class Gameplay : public ::testing::Test {
 protected:
  Standin::StandinGame game{WithBuiltPlugin()};

  HudAlphas hud() {
    HudAlphas alphas{};
    for (std::size_t element = 0; element < alphas.size(); ++element)
      alphas[element] = game.alpha(static_cast<HudElement>(element));
    return alphas;
  }
  void setHud(double alpha) {
    for (const char* path : Standin::HudMenuAlphaPaths) game.hudMenu().movie().setNumber(path, alpha);
  }
  // Loaded, settings read, every waiting time over.
  void startPlaying() {
    ASSERT_TRUE(game.start()) << game.lastError();
    game.saveLoad();
    game.advancePastHoldOff();
    game.menuTrackingCall();  // the first pass sees "HUDMenu" open
  }
  // One evaluation and its application.
  void evaluateAndApply() { game.playerUpdates(2); }
  // Two seconds of updates: with the shipped ini, every linger (1 s) and fade
  // (at most 600 ms) that a change starts is over.
  void settle() { game.playerUpdates(80); }
};

// callLoad() stops short of start-up: the plugin has its listener, but dataLoaded() has not been
// sent. After these types each site must still lead to the game's own function, with no sink, form
// lookup, message box or key poll to be seen.
TEST_F(Gameplay, MessagesOfOtherTypesChangeNothing) {
  ASSERT_TRUE(game.callLoad()) << game.lastError();
  for (const std::uint32_t type : {0u, 1u, 3u, 7u, 0xFFFFFFFFu}) game.sendLoaderMessage(type);
  EXPECT_TRUE(Standin::SinkRegistrations().empty());
  EXPECT_EQ(CallTargetOf(MenuTrackingSite), Standin::MenuTrackingTriggerAddress());
  EXPECT_EQ(CallTargetOf(VehicleBoostFirstSite), Standin::VehicleBoostSourceAddress());
  EXPECT_EQ(CallTargetOf(VehicleBoostSecondSite), Standin::VehicleBoostSourceAddress());
  EXPECT_TRUE(Standin::LookedUpFormIds().empty());
  EXPECT_TRUE(Standin::MessageBoxes().empty());
  EXPECT_EQ(Standin::KeyPollSleeps(), 0);
}

TEST_F(Gameplay, ASecondSiteWithoutACallIsFatalBeforeAnySink) {
  // 0xE9 is a relative jump where the plugin needs a relative call (0xE8). It has to be written
  // before start(), during which the sites are hooked.
  const std::uint8_t jump[5] = {0xE9, 0x00, 0x01, 0x00, 0x00};
  Standin::WriteSiteBytes(VehicleBoostFirstSite, jump);
  ASSERT_TRUE(game.start()) << game.lastError();

  const auto boxes = Standin::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(
      boxes[0].text,
      "Fatal error has occured in function Orlendi::HandleOnPostDataLoad at line 2828\n\n\nError text: \n"
      " -> couldn't install, error code: 5\n");
  ASSERT_EQ(Standin::Terminations().size(), 1u);
  EXPECT_TRUE(Standin::Terminations()[0].currentProcess);
  EXPECT_TRUE(Standin::SinkRegistrations().empty());
  // The first hook was in place before the failure; the broken site is as it was.
  EXPECT_NE(CallTargetOf(MenuTrackingSite), Standin::MenuTrackingTriggerAddress());
  EXPECT_EQ(
      std::memcmp(reinterpret_cast<const void*>(Standin::HostAddressOf(VehicleBoostFirstSite)), jump, 5), 0);
}

TEST_F(Gameplay, AfterStartUpTheSitesCallThroughTheBlockIntoThePlugin) {
  ASSERT_TRUE(game.start()) << game.lastError();
  const HMODULE image = GetModuleHandleA(nullptr);
  std::uintptr_t slots[3] = {};
  int index = 0;
  for (const std::uintptr_t site : {MenuTrackingSite, VehicleBoostFirstSite, VehicleBoostSecondSite}) {
    // Each slot is 14 bytes: FF 25 with a zero displacement jumps to the address stored right
    // after the instruction, so six bytes of jump are followed by eight of destination. The slots
    // lie 0, 14 and 28 bytes from the first, in the order of these sites.
    const std::uintptr_t slot = CallTargetOf(site);
    slots[index++] = slot;
    EXPECT_LT(slot, reinterpret_cast<std::uintptr_t>(image)) << std::hex << site;
    // A relative call reaches just under 0x80000000 bytes forwards. A slot at most 0x78000000
    // below the image base leaves 0x08000000 for the site's own offset within the image.
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(image) - slot, 0x78000000u) << std::hex << site;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(slot);
    const std::uint8_t jump[6] = {0xFF, 0x25, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, jump, 6), 0) << std::hex << site;
    std::uint64_t destination = 0;
    std::memcpy(&destination, bytes + 6, sizeof(destination));
    EXPECT_EQ(ModuleOf(destination), game.module()) << std::hex << site;
  }
  EXPECT_EQ(slots[1], slots[0] + 14);
  EXPECT_EQ(slots[2], slots[1] + 14);
  EXPECT_EQ(Standin::SinkRegistrations().size(), 3u);
  EXPECT_TRUE(Standin::MessageBoxes().empty());
}

TEST_F(Gameplay, BothHookedCallsReturnTheGamesResultUnchanged) {
  ASSERT_TRUE(game.start()) << game.lastError();
  // Chosen so that a narrowed result shows: cut to 32 bits, 0x8000000000000000 would come back as
  // 0, and taken as a bool, all ones would come back as 1.
  const std::uint64_t results[] = {0, 1, 0xFFFF'FFFF'FFFF'FFFFull, 0x8000'0000'0000'0000ull,
                                   0x1234'5678'9ABC'DEF0ull};
  Standin::VehicleObject vehicle;
  for (const std::uint64_t result : results) {
    Standin::SetMenuTrackingResult(result);
    Standin::SetVehicleBoostResult(result);
    EXPECT_EQ(game.menuTrackingCall(nullptr, result, 0xFF), result);
    EXPECT_EQ(game.vehicleBoostCall(1, vehicle.bytes), result);
    EXPECT_EQ(game.vehicleBoostCall(2, nullptr), result);
  }
  EXPECT_EQ(Standin::MenuTrackingCalls(), 5);
  EXPECT_EQ(Standin::VehicleBoostCalls(), 10);
  const Standin::MenuTrackingCall last = Standin::LastMenuTrackingCall();
  EXPECT_EQ(last.second, results[4]);
  EXPECT_EQ(last.third & 0xFF, 0xFFu);
}

TEST_F(Gameplay, InventoryOpeningHidesEverythingWithinThatCall) {
  ASSERT_TRUE(game.start()) << game.lastError();
  game.menuTrackingCall();
  ASSERT_EQ(hud(), AllShown);
  // No save is loaded and no update is sent before the check, so the hiding has to happen inside
  // the menu event and cannot wait for an evaluation.
  game.openMenu("InventoryMenu");
  EXPECT_EQ(hud(), AllHidden);
  // The sit-and-wait menu is closed: its elements are left alone.
  EXPECT_EQ(game.alpha(HudElement::ButtonBar), 1.0);

  setHud(1.0);
  game.closeMenu("InventoryMenu");
  EXPECT_EQ(hud(), AllShown);
}

TEST_F(Gameplay, PhotoModeClosingHidesEverythingOnTheNextApply) {
  game.writeIni("Orlendi", "[TopCenterGroup]\nbShowAlways=1\n");
  startPlaying();
  game.openMenu("PhotoModeMenu");
  game.playerUpdates(4);  // suspended while photo mode is open
  EXPECT_EQ(hud(), AllShown);

  game.closeMenu("PhotoModeMenu");
  EXPECT_EQ(hud(), AllShown);
  game.playerUpdates(1);
  // TopCenterGroup is set to show always, so its zero here comes from the closing of photo mode
  // and not from the rules.
  EXPECT_EQ(hud(), AllHidden);
  // Then the rules again.
  evaluateAndApply();
  EXPECT_EQ(game.alpha(HudElement::TopCenterGroup), 1.0);
}

TEST_F(Gameplay, TheCreditsRestartTheHoldOffAndLookTheFormsUpAgainWhenTheyClose) {
  game.writeIni("Orlendi", "[TopCenterGroup]\nbShowAlways=1\n");
  startPlaying();
  setHud(0.0);
  game.openMenu("EndGameCreditsMenu");
  // Longer than the whole hold-off. That the element is still hidden 9.9 seconds after the close
  // shows that the time counts from the close, not from the opening.
  game.advanceMs(60'000);
  Standin::ClearFormLookups();
  game.closeMenu("EndGameCreditsMenu");
  EXPECT_FALSE(Standin::LookedUpFormIds().empty());
  EXPECT_EQ(Standin::FileFormLookups().size(), Standin::ConditionFormCount);

  // Brackets ten seconds: an update takes 25 ms (80 make settle()'s two seconds), so these two end
  // 9,950 ms after the close, still inside the hold-off. A further 100 ms puts the next two past
  // 10,000.
  game.advanceMs(9'900);
  evaluateAndApply();
  EXPECT_EQ(game.alpha(HudElement::TopCenterGroup), 0.0);
  game.advanceMs(100);
  evaluateAndApply();
  EXPECT_EQ(game.alpha(HudElement::TopCenterGroup), 1.0);
}

TEST_F(Gameplay, CursorMenuChangesNothing) {
  game.writeIni("Orlendi", "[TopCenterGroup]\nbShowAlways=1\n");
  startPlaying();
  evaluateAndApply();
  const HudAlphas before = hud();
  game.openMenu("CursorMenu");
  // Checked right after each event and again after updates, since a menu can act at once, as the
  // inventory does, or on the next apply, as photo mode does.
  EXPECT_EQ(hud(), before);
  game.playerUpdates(1);
  evaluateAndApply();
  game.closeMenu("CursorMenu");
  EXPECT_EQ(hud(), before);
  evaluateAndApply();
  EXPECT_EQ(hud(), before);
}

TEST_F(Gameplay, AVehicleBoostCallWithoutAnObjectCapturesNothing) {
  game.writeIni("Orlendi", "[TopCenterGroup]\nfShowBelowVehicleBoostPackPercent=50\n");
  startPlaying();
  Standin::SetGameFlag(Orlendi::GameValue::InLandVehicle, true);

  game.setVehicleBoost(80.0f);
  game.vehicleBoost();
  evaluateAndApply();
  EXPECT_EQ(game.alpha(HudElement::TopCenterGroup), 0.0);

  for (const int site : {1, 2}) game.vehicleBoostCall(site, nullptr);
  evaluateAndApply();
  EXPECT_EQ(game.alpha(HudElement::TopCenterGroup), 0.0);

  game.setVehicleBoost(20.0f);
  game.vehicleBoostCall(2, nullptr);
  game.vehicleBoostCall(1, nullptr);
  evaluateAndApply();
  EXPECT_EQ(game.alpha(HudElement::TopCenterGroup), 0.0);
  game.vehicleBoost();
  evaluateAndApply();
  EXPECT_EQ(game.alpha(HudElement::TopCenterGroup), 1.0);
}

TEST_F(Gameplay, ASecondDataLoadedMessageInstallsNothingTwice) {
  ASSERT_TRUE(game.start()) << game.lastError();
  const std::uintptr_t slot = CallTargetOf(MenuTrackingSite);
  game.dataLoaded();
  EXPECT_EQ(CallTargetOf(MenuTrackingSite), slot);
  EXPECT_EQ(Standin::SinkRegistrations().size(), 3u);
  // Hooked twice, the replacement would call itself for ever.
  Standin::SetMenuTrackingResult(0x42);
  EXPECT_EQ(game.menuTrackingCall(), 0x42u);
  EXPECT_EQ(Standin::MenuTrackingCalls(), 1);
  Standin::SetVehicleBoostResult(0x43);
  EXPECT_EQ(game.vehicleBoostCall(1, nullptr), 0x43u);
  EXPECT_EQ(Standin::VehicleBoostCalls(), 1);
  EXPECT_TRUE(Standin::MessageBoxes().empty());
}

TEST_F(Gameplay, APlaythroughWithTheShippedIniShowsWhatItPromises) {
  ASSERT_TRUE(game.copyShippedIni(ORLENDI_DIST_PATH));
  startPlaying();

  struct Scene {
    const char* name;
    bool combat;
    float health;
    bool weaponDrawn;
    const char* menu;  // open during the scene
    HudAlphas expected;
  };
  using enum HudElement;
  const HudAlphas inCombat = Showing({TopCenterGroup, BottomLeftGroup, RightMeters, CenterGroup,
                                      HitAndKillIndicator, EnemyHealthHolder, SocialCommandIcons});
  const Scene scenes[] = {
      {"exploring", false, 100, false, nullptr, AllHidden},
      {"combat", true, 100, false, nullptr, inCombat},
      {"low health", false, 35, false, nullptr, Showing({BottomLeftGroup})},
      // Healed: the health bar stays up a while to show it.
      {"healed", false, 100, false, nullptr, Showing({BottomLeftGroup})},
      {"weapon drawn", false, 100, true, nullptr,
       Showing({TopCenterGroup, BottomLeftGroup, RightMeters, CenterGroup, HitAndKillIndicator,
                EnemyHealthHolder})},
      {"scope", false, 100, false, "ScopeMenu",
       Showing({RightMeters, HitAndKillIndicator, EnemyHealthHolder})},
      {"quick-select", false, 100, false, "FavoritesMenu", Showing({BottomLeftGroup, RightMeters})},
      {"exploring again", false, 100, false, nullptr, AllHidden},
  };
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    Standin::SetGameFlag(Orlendi::GameValue::InCombat, scene.combat);
    Standin::SetGameValue(Orlendi::GameValue::Health, scene.health);
    Standin::SetGameFlag(Orlendi::GameValue::WeaponDrawn, scene.weaponDrawn);
    if (scene.menu != nullptr) game.openMenu(scene.menu);
    settle();
    EXPECT_EQ(hud(), scene.expected);
    if (scene.menu != nullptr) game.closeMenu(scene.menu);
  }

  // A hide-all menu in the middle of a fight.
  Standin::SetGameFlag(Orlendi::GameValue::InCombat, true);
  settle();
  game.openMenu("InventoryMenu");
  EXPECT_EQ(hud(), AllHidden);
  game.closeMenu("InventoryMenu");
  game.playerUpdates(1);  // the hidden decisions the menu left pending are applied once more
  EXPECT_EQ(hud(), AllHidden);
  settle();
  EXPECT_EQ(hud(), inCombat);
  Standin::SetGameFlag(Orlendi::GameValue::InCombat, false);
  settle();
  ASSERT_EQ(hud(), AllHidden);

  // A short press of the toggle key shows everything whatever the rules say.
  Standin::ClearPlayedSounds();
  game.keyDown(HomeKey);
  game.playerUpdates(1);
  game.keyUp(HomeKey);
  settle();
  EXPECT_EQ(hud(), AllShown);
  game.playerUpdates(6);
  EXPECT_EQ(hud(), AllShown);

  // A long press hands the HUD back to the rules, with the sound of an ended override.
  game.advanceMs(400);
  game.keyDown(HomeKey);
  game.playerUpdates(31);
  game.keyUp(HomeKey);
  game.playerUpdates(1);  // the release after a long press is swallowed
  EXPECT_EQ(hud(), AllShown);
  settle();
  EXPECT_EQ(hud(), AllHidden);
  EXPECT_EQ(Standin::PlayedSoundNames(), std::vector<std::string>{"UIMenuGeneralOK"});
  EXPECT_TRUE(Standin::MessageBoxes().empty());
}

// The shipped ini out of the box: a fight's HUD fades in over 150 ms, stays a
// second after the fight and fades out over 600 ms; the activate prompt does
// not linger.
TEST_F(Gameplay, TheShippedIniFadesInLingersAndFadesOut) {
  ASSERT_TRUE(game.copyShippedIni(ORLENDI_DIST_PATH));
  startPlaying();
  settle();
  ASSERT_EQ(hud(), AllHidden);

  const auto top = [&] { return game.alpha(HudElement::TopCenterGroup); };
  // The time and alpha after each of the next `count` updates.
  const auto trace = [&](int count) {
    std::vector<std::pair<std::int64_t, double>> samples;
    for (int update = 0; update < count; ++update) {
      game.playerUpdates(1);
      samples.emplace_back(game.now(), top());
    }
    return samples;
  };

  Standin::SetGameFlag(Orlendi::GameValue::InCombat, true);
  const std::int64_t combatOn = game.now();
  const auto fadeIn = trace(12);
  // Up in steps over 150 ms, the last one exactly 1.0.
  std::vector<double> ramp;
  for (const auto& [time, alpha] : fadeIn) {
    if (alpha > 0.0 && alpha < 1.0) ramp.push_back(alpha);
  }
  EXPECT_GE(ramp.size(), 4u);
  for (std::size_t at = 1; at < ramp.size(); ++at) EXPECT_GT(ramp[at], ramp[at - 1]);
  EXPECT_EQ(fadeIn.back().second, 1.0);
  for (const auto& [time, alpha] : fadeIn) {
    if (alpha == 1.0) {
      EXPECT_LE(time - combatOn, 250 * 1'000'000LL) << "arrived within the fade-in and two updates";
      break;
    }
  }

  Standin::SetGameFlag(Orlendi::GameValue::InCombat, false);
  const std::int64_t combatOff = game.now();
  const auto after = trace(100);
  std::int64_t fadeStart = 0;
  std::int64_t fadeEnd = 0;
  double previous = 1.0;
  for (const auto& [time, alpha] : after) {
    EXPECT_LE(alpha, previous);
    if (alpha < 1.0 && fadeStart == 0) fadeStart = time;
    if (alpha == 0.0 && fadeEnd == 0) fadeEnd = time;
    previous = alpha;
  }
  ASSERT_NE(fadeStart, 0);
  ASSERT_NE(fadeEnd, 0);
  // Held for the 1 s linger (from the last evaluation in combat), then 600 ms down.
  EXPECT_GE(fadeStart - combatOff, 1000 * 1'000'000LL);
  EXPECT_LE(fadeStart - combatOff, 1100 * 1'000'000LL);
  EXPECT_GE(fadeEnd - fadeStart, 550 * 1'000'000LL);
  EXPECT_LE(fadeEnd - fadeStart, 650 * 1'000'000LL);
  EXPECT_EQ(top(), 0.0);
}

// With the shipped ini the plugin folder is watched: a change saved to
// OrlendiCustom.ini, as an editor saves it, shows within a second with no
// save or load, and the game's sound says it was taken.
TEST_F(Gameplay, AChangeSavedToTheCustomFileShowsWithinASecond) {
  ASSERT_TRUE(game.copyShippedIni(ORLENDI_DIST_PATH));
  startPlaying();
  settle();
  ASSERT_EQ(hud(), AllHidden);
  const std::vector<Standin::FolderWatchRecord> watches = Standin::FolderWatches();
  ASSERT_EQ(watches.size(), 1u);
  EXPECT_EQ(watches[0].folder, ".\\Data\\Kelvar\\Plugins\\");
  EXPECT_FALSE(watches[0].subtree);
  Standin::ClearPlayedSounds();

  const std::int64_t saved = game.now();
  game.saveIniAsEditor("OrlendiCustom", "[TopCenterGroup]\nbShowAlways=1\n");
  while (game.alpha(HudElement::TopCenterGroup) != 1.0 && game.now() - saved < 2'000'000'000) {
    game.playerUpdates(1);
  }
  EXPECT_EQ(hud(), (HudAlphas{1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_LE(game.now() - saved, 1'000'000'000);
  EXPECT_EQ(Standin::PlayedSoundNames(), std::vector<std::string>{"UIMenuGeneralOK"});

  // Taken out again: the compass goes as it came.
  game.saveIniAsEditor("OrlendiCustom", "");
  settle();
  EXPECT_EQ(hud(), AllHidden);
  EXPECT_EQ(Standin::PlayedSoundNames(), (std::vector<std::string>{"UIMenuGeneralOK", "UIMenuGeneralOK"}));
  EXPECT_TRUE(Standin::MessageBoxes().empty());
}

// A fade running when a saved change is taken goes on to where it was heading
// from where it stands, at the new speed: the compass's fade-out, slowed
// from 600 ms to 3 s when it is a good part of the way down.
TEST_F(Gameplay, AFadeRunningWhenAChangeIsTakenGoesOnAtTheNewSpeed) {
  ASSERT_TRUE(game.copyShippedIni(ORLENDI_DIST_PATH));
  startPlaying();
  const auto top = [&] { return game.alpha(HudElement::TopCenterGroup); };
  game.saveIniAsEditor("OrlendiCustom", "[TopCenterGroup]\nbShowAlways=1\ntLinger=0\n");
  settle();
  ASSERT_EQ(top(), 1.0);
  game.saveIniAsEditor("OrlendiCustom", "[TopCenterGroup]\ntLinger=0\n");
  for (int update = 0; update < 40 && top() == 1.0; ++update) game.playerUpdates(1);
  ASSERT_LT(top(), 1.0) << "the fade-out began";
  game.saveIniAsEditor("OrlendiCustom", "[TopCenterGroup]\ntLinger=0\ntFadeOut=3000\n");
  const std::int64_t saved = game.now();
  double previous = top();
  std::int64_t arrived = 0;
  for (int update = 0; update < 120 && arrived == 0; ++update) {
    game.playerUpdates(1);
    EXPECT_LE(top(), previous) << "never back up";
    previous = top();
    if (top() == 0.0) arrived = game.now();
  }
  ASSERT_NE(arrived, 0);
  // Taken 250 ms after the save, a share of the way down: the rest of 600 ms
  // would end well within 600 ms of the save; the share of 3 s, not.
  EXPECT_GT(arrived - saved, 900'000'000);
  EXPECT_LT(arrived - saved, 3'000'000'000);
}

// Turned off, the plugin asks nothing of the folder: no watch, no file call
// beyond the reads of a save or load, and a saved change waits for the next.
TEST_F(Gameplay, WithTheKeyOffNothingWatchesTheFolder) {
  ASSERT_TRUE(game.copyShippedIni(ORLENDI_DIST_PATH));
  game.writeIni("OrlendiCustom", "[Global]\nbReloadOnFileChange=0\n");
  startPlaying();
  game.saveIniAsEditor("OrlendiCustom", "[Global]\nbReloadOnFileChange=0\n[TopCenterGroup]\nbShowAlways=1\n");
  settle();
  EXPECT_EQ(hud(), AllHidden);
  EXPECT_TRUE(Standin::FolderWatches().empty());
  EXPECT_TRUE(Standin::FileInfoQueries().empty());
  EXPECT_TRUE(Standin::FileOpens().empty());

  game.saveLoad();
  game.advancePastGrace();
  settle();
  EXPECT_EQ(hud(), (HudAlphas{1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
