#include "scenario_player.h"

#include <windows.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "config_check.h"
#include "fixed_strings.h"
#include "forms.h"
#include "game.h"
#include "game_state.h"
#include "hud/element_fade.h"
#include "hud_rules.h"
#include "platform.h"
#include "player.h"
#include "sounds.h"

namespace Orlendi::Play {
namespace {

// The game's form of each looked-up object, by GameObject; the activation
// holder is no form (0).
constexpr std::uint32_t ObjectFormIds[GameObjectCount] = {
    Standin::GameFormIds[0],  // override
    Standin::GameFormIds[1],  // readiness
    Standin::GameFormIds[2],  // health
    Standin::GameFormIds[3],  // oxygen
    Standin::GameFormIds[4],  // boost pack
    0,                        // activation holder
    Standin::GameFormIds[5],  // HUD watch
    Standin::GameFormIds[6],  // presence check
};

// The stand-in keeps logs of every call for tests; a long play empties them now and then.
constexpr int FramesBetweenLogClears = 512;

// While keys are held and nothing else happens, a key sample publishes the
// same key states; only the weapon-usage time moves on, and the plugin's
// 3-second window needs it no fresher than this (a sample, an evaluation and
// the apply after it fit in the rest).
constexpr std::int64_t HeldKeySampleInterval = 2500 * NsPerMs;

// Menus whose opening hides every element at once.
constexpr std::string_view HideAllMenus[] = {"BSMissionMenu", "DataMenu",  "GalaxyStarMapMenu",
                                             "InventoryMenu", "PauseMenu", "PowersMenu",
                                             "ShipCrewMenu",  "SkillsMenu"};
// A change this soon after a toggle key release, or a hide-all menu opening, comes from it.
constexpr std::int64_t CauseWindow = 250 * NsPerMs;
// The plugin takes a toggle key held this long for a long press at the
// fastest evaluation rate.
constexpr std::int64_t LongPress = 750 * NsPerMs;

std::string KeyCode(int key) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", key);
  return text;
}

Standin::GameSetup Setup(const PlayOptions& options) {
  Standin::GameSetup setup;
  setup.gameFolder = options.gameFolder;  // its plugin folder already holds the DLL
  return setup;
}

class Player {
 public:
  Player(const Scenario& scenario, const PlayOptions& options, PlayResult& result)
      : scenario_(scenario),
        options_(options),
        result_(result),
        timeline_(result.timeline),
        game_(Setup(options)) {}

  void Run() {
    Standin::InstallUi().setDetailedLog(false);
    Standin::SetPlayerQueryLogKept(false);
    if (options_.answer == BoxAnswer::Yes) Standin::QueueMessageBoxAnswer(IDYES);
    if (!game_.start()) {
      result_.failure = game_.lastError();
      Observe(0);
      return;
    }
    result_.started = true;
    start_ = game_.now();
    NoteLookups(0);  // the start-up's own lookup
    Observe(0);

    const std::int64_t end = scenario_.end + PlayTail;
    std::size_t nextEvent = 0;
    std::int64_t nextFrame = 0;
    std::int64_t nextPoll = KeyPollInterval;
    while (!timeline_.gameEnded) {
      const std::int64_t eventTime =
          nextEvent < scenario_.events.size() ? scenario_.events[nextEvent].time : INT64_MAX;
      const std::int64_t now = std::min({eventTime, nextFrame, nextPoll});
      if (now > end) break;
      Standin::SetVirtualNow(start_ + now);
      if (now == eventTime) {
        Apply(scenario_.events[nextEvent++], now);
        eventSincePoll_ = true;
        CheckLingers(now);
        Observe(now);
      } else if (now == nextPoll) {
        const std::int64_t following =
            nextEvent < scenario_.events.size() ? scenario_.events[nextEvent].time : end;
        PollKeys(now, now + KeyPollInterval >= following);
        nextPoll += KeyPollInterval;
      } else {
        Frame();
        // The weapon-key window ends by time, not by an event.
        if (now >= windowEnds_) {
          windowEnds_ = INT64_MAX;
          CheckLingers(now);
        }
        Observe(now);
        nextFrame += FrameInterval;
      }
    }
    timeline_.end = timeline_.gameEnded ? timeline_.gameEnded->time : end;
  }

 private:
  void Apply(const ScenarioEvent& event, std::int64_t now) {
    timeline_.events.push_back({now, event.line, event.text});
    const Action& action = event.action;
    NoteCauses(action, now);
    ApplyAction(state_, action);
    Standin::PlayerState& player = game_.player();
    switch (action.kind) {
      case ActionKind::SetFlag:
        switch (action.flag) {
          case PlayerFlag::Combat:
            player.inCombat = action.on;
            break;
          case PlayerFlag::Sneaking:
            player.sneaking = action.on;
            break;
          case PlayerFlag::WeaponDrawn:
            game_.setWeaponDrawn(action.on);
            break;
          case PlayerFlag::Jumping:
            player.jumping = action.on;
            break;
          case PlayerFlag::Overencumbered:
            player.overencumbered = action.on;
            break;
          case PlayerFlag::HostilesNear:
            player.hostilesNearby = action.on;
            break;
          case PlayerFlag::DamagingEffect:
            player.damagingActiveEffect = action.on;
            break;
          case PlayerFlag::HudWatch:
            game_.setHudWatchEffect(action.on);
            break;
          case PlayerFlag::ActivateMode:
            Standin::SetActivateMode(action.on);
            break;
          case PlayerFlag::InWorld:
            Standin::SetPlayerInWorld(action.on);
            break;
          case PlayerFlag::LandVehicle:
            player.inLandVehicle = action.on;
            break;
        }
        break;
      case ActionKind::SetMeter:
        if (action.meter == PlayerMeter::Health) game_.setHealthPercent(action.number);
        if (action.meter == PlayerMeter::Oxygen) game_.setOxygenPercent(action.number);
        if (action.meter == PlayerMeter::BoostPack) game_.setBoostPackPercent(action.number);
        break;
      case ActionKind::SetGunState:
        Standin::SetGunState(action.number);
        break;
      case ActionKind::SetVehicleBoost:
        break;  // the game hands it over at every frame's vehicle-boost call
      case ActionKind::OpenMenu:
      case ActionKind::CloseMenu:
        // The next frame's menu-tracking call sees it, as in the game.
        game_.ui().setOpen(action.menu, action.kind == ActionKind::OpenMenu);
        break;
      case ActionKind::KeyDown:
      case ActionKind::KeyUp:
        Standin::SetKeyDown(action.key, action.kind == ActionKind::KeyDown);
        break;
      case ActionKind::SaveLoad:
        game_.saveLoad();
        break;
      case ActionKind::GameReset:
        game_.gameReset(1);
        break;
      case ActionKind::SetFormPresent:
        if (action.object == GameObject::Activation)
          Standin::SetActivationHolderPresent(action.on);
        else if (action.on)
          Standin::AddGameForm(ObjectFormIds[static_cast<int>(action.object)]);
        else
          Standin::RemoveGameForm(ObjectFormIds[static_cast<int>(action.object)]);
        break;
      case ActionKind::SetCondition:
        Standin::SetConditionResult(
            Standin::FileForm(Standin::PluginDataFile,
                              Standin::FirstConditionFormId + static_cast<std::uint32_t>(action.element)),
            action.on);
        break;
    }
  }

  // What the timeline needs to name causes: the settings the plugin reads at a
  // load, the toggle key's presses, the menus that hide everything.
  void NoteCauses(const Action& action, std::int64_t now) {
    const int toggle = rules_.global.iHUDToggle;
    switch (action.kind) {
      case ActionKind::SaveLoad:
      case ActionKind::GameReset: {
        // The plugin reads the files with its own code; so does the check.
        const Check::CheckReport report = Check::CheckPluginIni();
        if (report.status == Check::CheckStatus::Checked) {
          rules_.global = report.global;
          rules_.elements = report.elements;
        }
        if (action.kind == ActionKind::GameReset || state_.MenuOpen("PauseMenu") ||
            state_.MenuOpen("MainMenu"))
          manual_ = false;
        break;
      }
      case ActionKind::KeyDown:
        if (toggle > 0 && action.key == toggle) toggleDown_ = now;
        break;
      case ActionKind::KeyUp:
        if (toggle > 0 && action.key == toggle) {
          toggleReleased_ = now;
          toggleHeldLong_ = toggleDown_ >= 0 && now - toggleDown_ >= LongPress;
        }
        break;
      case ActionKind::SetFlag:
        if (action.flag == PlayerFlag::InWorld && action.on) backInWorld_ = now;
        break;
      case ActionKind::OpenMenu:
        if (std::find(std::begin(HideAllMenus), std::end(HideAllMenus), action.menu) !=
            std::end(HideAllMenus)) {
          hideAllMenu_ = action.menu;
          hideAllOpened_ = now;
        }
        break;
      default:
        break;
    }
  }

  // The plugin looks up its game objects only at certain moments; the
  // objects' presence it then sees is what counts until the next lookup.
  void NoteLookups(std::int64_t now) {
    const std::size_t lookups = Standin::FileFormLookups().size();
    if (lookups == lookupsSeen_) return;
    lookupsSeen_ = lookups;
    lookedUpMissing_ = state_.objectMissing;
    timeline_.events.push_back({now, 0, "the plugin looks up its game objects"});
  }

  // What the toggle key did to the elements that change now, once for all of them.
  enum class ToggleEffect { None, ByHand, BackToTheRules };
  ToggleEffect TakeToggleEffect(std::int64_t now) {
    const int toggle = rules_.global.iHUDToggle;
    const bool held = toggle > 0 && std::find(state_.keysDown.begin(), state_.keysDown.end(), toggle) !=
                                        state_.keysDown.end();
    // A short press acts at its release; a long one ends the manual setting
    // while held, and the rules decide again once it is released.
    if (!held && toggleReleased_ >= 0 && now - toggleReleased_ <= CauseWindow) {
      toggleReleased_ = -1;
      if (toggleHeldLong_) {
        if (!manual_) return ToggleEffect::None;
        manual_ = false;
        return ToggleEffect::BackToTheRules;
      }
      manual_ = true;
      return ToggleEffect::ByHand;
    }
    if (held && manual_ && now - toggleDown_ >= LongPress) {
      manual_ = false;
      return ToggleEffect::BackToTheRules;
    }
    return ToggleEffect::None;
  }

  std::string Cause(int element, bool shown, const std::vector<HoldingRule>& rules, std::int64_t now,
                    ToggleEffect toggled) {
    const std::vector<HoldingRule>& before = rulesAtChange_[element];
    const bool rulesShow = !rules.empty();
    const std::string toggle = "toggle key " + KeyCode(rules_.global.iHUDToggle);
    if (!shown && hideAllOpened_ >= 0 && now - hideAllOpened_ <= CauseWindow)
      return hideAllMenu_ + " hides all";
    if (toggled == ToggleEffect::ByHand) return "by hand (" + toggle + ")";
    if (toggled == ToggleEffect::BackToTheRules) return "back to the rules (" + toggle + " held)";
    if (manual_ && shown != rulesShow) return "by hand (" + toggle + ")";
    // A new trigger the plugin had not seen yet when the linger ran out does not hold it.
    const Linger& linger = lingers_[element];
    if (!shown && linger.since >= 0 && now - linger.since <= linger.ns + CauseWindow &&
        (linger.retriggered < 0 || now - linger.retriggered <= CauseWindow))
      return "the linger after " + linger.ended + " is over";
    // Out of the world the plugin decides all shown, and applies it on the way back.
    if (shown && !rulesShow && backInWorld_ >= 0 && now - backInWorld_ <= CauseWindow)
      return "not in the world: all shown";
    std::string named;
    if (shown) {
      for (const HoldingRule& rule : rules)
        if (std::find(before.begin(), before.end(), rule) == before.end())
          named += (named.empty() ? "" : ", ") + rule.name;
    } else {
      for (const HoldingRule& rule : before)
        if (std::find(rules.begin(), rules.end(), rule) == rules.end())
          named += (named.empty() ? "" : ", ") + rule.ended;
    }
    if (!named.empty() && shown == rulesShow) return named;
    if (shown == rulesShow) {
      if (LastMove(timeline_.lanes[element]) == nullptr) return "the start-up wait is over: the rules apply";
      return "back to the rules";
    }
    if (!timeline_.events.empty())
      return "after \"" + timeline_.events.back().text + "\" at " + FormatTime(timeline_.events.back().time);
    return {};
  }

  std::string SoundReason(const std::string& name) const {
    const std::string key = "toggle key " + KeyCode(rules_.global.iHUDToggle) + " held";
    if (name == "UIMenuGeneralOK") return key + ": the manual setting ends, the rules decide again";
    if (name == "UIMenuGeneralActivateFailure") return key + ": there was no manual setting to end";
    return {};
  }

  // One frame of the game: its menu-tracking call, its vehicle-boost calls and a player update.
  void Frame() {
    game_.menuTrackingCall();
    if (state_.Flag(PlayerFlag::LandVehicle)) {
      game_.setVehicleBoost(state_.vehicleBoostNone ? FLT_MIN : state_.vehicleBoost);
      game_.vehicleBoost();
    } else {
      game_.vehicleBoostCall(1, nullptr);
    }
    game_.playerUpdate();
    const std::int64_t now = Standin::VirtualNow() - start_;
    NoteLookups(now);
    if (++frames_ % FramesBetweenLogClears == 0) {
      Standin::ClearFixedStringLog();
      Standin::ClearKeyStateQueries();
      Standin::ClearFormLookups();
      lookupsSeen_ = 0;
      Standin::ClearPlayerQueryLog();
    }
  }

  // A sample of the key thread. With every key up and the last sample seeing
  // them up, a sample changes nothing the plugin publishes, so it is skipped.
  // With keys held it changes nothing either, but for the weapon-usage time:
  // the first sample after an event runs, the last one before the next event
  // (a key's release among them) runs, and with a weapon key held one every
  // 2.5 s keeps the time fresh.
  // Each sample is a round trip to the plugin's thread, which costs what
  // hundreds of frames cost.
  void PollKeys(std::int64_t now, bool lastBeforeEvent) {
    if (!keyThreadRuns_) return;
    const bool anyDown = !state_.keysDown.empty();
    if (!anyDown && !lastPollSawKeys_) return;
    const std::vector<std::uint32_t>& weaponKeys = rules_.global.ePlayerWeaponUsageKeys;
    const bool weaponKeyDown = std::any_of(state_.keysDown.begin(), state_.keysDown.end(), [&](int key) {
      return std::find(weaponKeys.begin(), weaponKeys.end(), static_cast<std::uint32_t>(key)) !=
             weaponKeys.end();
    });
    if (anyDown && lastPollSawKeys_ && !eventSincePoll_ && !lastBeforeEvent &&
        (!weaponKeyDown || now - lastPoll_ < HeldKeySampleInterval))
      return;
    eventSincePoll_ = false;
    lastPoll_ = now;
    // The plugin stamps a weapon key seen down with the sample's time.
    if (weaponKeyDown) {
      lastWeaponKeyDown_ = now;
      windowEnds_ = now + WeaponUsageWindow;
    }
    if (!game_.pollKeys(1)) {
      keyThreadRuns_ = false;
      timeline_.notes.push_back("the plugin's key thread did not run, so no key press reached it");
      return;
    }
    lastPollSawKeys_ = anyDown;
  }

  GameState SeenState() const {
    GameState seen = state_;
    seen.objectMissing = lookedUpMissing_;
    return seen;
  }

  static ElementLevels LevelsOf(const ElementMotion& motion) {
    return {motion.shownAlpha, motion.restingAlpha};
  }

  static std::string Duration(std::int32_t ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
  }

  // After the game's state changed: an element the rules showed and no longer
  // show stays up for its linger, which the timeline notes when it begins. A
  // rule that holds again meanwhile keeps it up; one that stops again starts
  // a new linger.
  void CheckLingers(std::int64_t now) {
    const GameState seen = SeenState();
    for (int element = 0; element < ElementCount; ++element) {
      std::vector<HoldingRule> rules = HoldingRules(rules_, element, seen, now, lastWeaponKeyDown_);
      // What shows everything holds nothing up once it ends.
      if (!rules.empty() && rules.front().allShown) rules.clear();
      Linger& linger = lingers_[element];
      const bool held = !rules.empty();
      if (held && linger.since >= 0 && linger.retriggered < 0) linger.retriggered = now;
      const ElementMotion motion = MotionIn(rules_, element);
      const AlphaChange* last = LastMove(timeline_.lanes[element]);
      const bool shownByRules = !manual_ && last != nullptr && last->alpha == motion.shownAlpha &&
                                last->alpha > last->from && last->cause.rfind("by hand", 0) != 0;
      if (!held && !lastRules_[element].empty() && shownByRules && motion.lingerMs > 0) {
        std::string ended;
        for (const HoldingRule& rule : lastRules_[element]) ended += (ended.empty() ? "" : ", ") + rule.ended;
        linger = {ended, now, -1, motion.lingerMs * NsPerMs};
        RecordLinger(timeline_, element, now, RuleList(rules),
                     "lingers " + Duration(motion.lingerMs) + " after " + ended);
      }
      lastRules_[element] = std::move(rules);
    }
  }

  void Observe(std::int64_t now) {
    std::array<float, ElementCount> alphas;
    std::array<bool, ElementCount> starts{};
    bool anyStart = false;
    for (int element = 0; element < ElementCount; ++element) {
      alphas[element] = static_cast<float>(game_.alpha(static_cast<Orlendi::HudElement>(element)));
      const float current = CurrentAlpha(timeline_, element);
      if (alphas[element] == current || (std::isnan(alphas[element]) && std::isnan(current))) continue;
      // A fade's next step is part of the change that started it.
      if (ExtendFade(timeline_, element, now, alphas[element], LevelsOf(MotionIn(rules_, element)))) continue;
      starts[element] = true;
      anyStart = true;
    }
    if (anyStart) {
      const GameState seen = SeenState();
      const ToggleEffect toggled = TakeToggleEffect(now);
      for (int element = 0; element < ElementCount; ++element) {
        if (!starts[element]) continue;
        const float current = CurrentAlpha(timeline_, element);
        const float written = alphas[element];
        const ElementMotion motion = MotionIn(rules_, element);
        const float target = MoveTarget(current, written, LevelsOf(motion));
        const bool towardsShown =
            std::isfinite(current) && std::isfinite(written) ? target > current : written > 0.0f;
        std::vector<HoldingRule> rules = HoldingRules(rules_, element, seen, now, lastWeaponKeyDown_);
        std::string cause = Cause(element, towardsShown, rules, now, toggled);
        // The plugin's own rule: a fade takes its share of the time by the distance it covers.
        const std::int64_t fadeNs =
            std::isfinite(current) ? FadeDurationNs(towardsShown ? motion.fadeInMs : motion.fadeOutMs,
                                                    current, target, motion.shownAlpha, motion.restingAlpha)
                                   : 0;
        RecordMove(timeline_, element, now, written, target, fadeNs, RuleList(rules), std::move(cause));
        lingers_[element] = {};
        lastRules_[element] = rules;
        rulesAtChange_[element] = std::move(rules);
      }
    }

    const std::vector<Standin::MessageBoxRecord> boxes = Standin::MessageBoxes();
    for (; boxesSeen_ < boxes.size(); ++boxesSeen_) {
      const Standin::MessageBoxRecord& box = boxes[boxesSeen_];
      const bool yesNo = (box.style & 0xF) == MB_YESNO;
      timeline_.boxes.push_back({now, box.caption, box.text, yesNo, yesNo && box.answer == IDYES});
      // Every box takes the queued answer; keep one waiting for the next.
      if (options_.answer == BoxAnswer::Yes) Standin::QueueMessageBoxAnswer(IDYES);
    }
    const std::vector<Standin::SoundPlay> sounds = Standin::PlayedSounds();
    for (; soundsSeen_ < sounds.size(); ++soundsSeen_)
      timeline_.sounds.push_back({now, sounds[soundsSeen_].name, SoundReason(sounds[soundsSeen_].name)});
    const std::vector<Standin::TerminateRecord> ends = Standin::Terminations();
    if (!ends.empty() && !timeline_.gameEnded) timeline_.gameEnded = GameEnd{now, ends.front().exitCode};
  }

  const Scenario& scenario_;
  const PlayOptions& options_;
  PlayResult& result_;
  Timeline& timeline_;
  Standin::StandinGame game_;
  GameState state_ = InitialGameState();
  std::int64_t start_ = 0;
  std::size_t boxesSeen_ = 0;
  std::size_t soundsSeen_ = 0;
  long long frames_ = 0;
  bool keyThreadRuns_ = true;
  bool lastPollSawKeys_ = true;  // the first sample always runs
  bool eventSincePoll_ = true;
  std::int64_t lastPoll_ = 0;
  // For naming causes.
  RuleSettings rules_;  // the built-in defaults until the first load
  std::array<std::vector<HoldingRule>, ElementCount> rulesAtChange_;
  // The rules at the last look (a change, an event, the weapon-key window's end).
  std::array<std::vector<HoldingRule>, ElementCount> lastRules_;
  struct Linger {
    std::string ended;              // the rules that stopped holding
    std::int64_t since = -1;        // when they stopped; -1: no linger
    std::int64_t retriggered = -1;  // when a rule held again within it
    std::int64_t ns = 0;            // its time
  };
  std::array<Linger, ElementCount> lingers_;
  std::int64_t windowEnds_ = INT64_MAX;
  std::array<bool, GameObjectCount> lookedUpMissing_{};
  std::size_t lookupsSeen_ = 0;
  std::int64_t lastWeaponKeyDown_ = -1;
  std::int64_t toggleReleased_ = -1;
  std::int64_t toggleDown_ = -1;
  bool toggleHeldLong_ = false;
  std::int64_t backInWorld_ = -1;
  std::int64_t hideAllOpened_ = -1;
  std::string hideAllMenu_;
  bool manual_ = false;
};

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

PlayResult PlayScenario(const Scenario& scenario, const PlayOptions& options) {
  PlayResult result;
  result.timeline.title = scenario.file;
  std::string plugins = options.gameFolder;
  if (!plugins.empty() && plugins.back() != '\\' && plugins.back() != '/') plugins += '\\';
  plugins += "Data\\Kelvar\\Plugins\\";
  result.timeline.gameFolder = options.gameFolder;
  for (const char* file : {"Orlendi.ini", "OrlendiCustom.ini"})
    if (FileExists(plugins + file)) result.timeline.iniFiles.push_back(file);
  if (result.timeline.iniFiles.empty())
    result.timeline.notes.push_back("there is no Orlendi.ini or OrlendiCustom.ini in " + plugins +
                                    ", so every setting keeps its built-in default");
  const bool readsSettings =
      std::any_of(scenario.events.begin(), scenario.events.end(), [](const ScenarioEvent& e) {
        return e.action.kind == ActionKind::SaveLoad || e.action.kind == ActionKind::GameReset;
      });
  if (!readsSettings)
    result.timeline.notes.push_back(
        "the scenario never loads, saves or resets the game, and the plugin reads its ini files only then: "
        "every setting kept its built-in default (start the scenario with a line \"load\")");
  Player(scenario, options, result).Run();
  return result;
}

}  // namespace Orlendi::Play
