#include "scenario_player.h"

#include <windows.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "config/element_motion.h"
#include "config/menu_name_table.h"
#include "fixed_strings.h"
#include "forms.h"
#include "game.h"
#include "game_answers.h"
#include "game_state.h"
#include "game_thread.h"
#include "hooks/menu_tracking.h"
#include "platform.h"
#include "player.h"
#include "plugin_view.h"
#include "recorded_rules.h"
#include "seeded_random.h"
#include "sounds.h"
#include "visibility/rule_reading.h"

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

// A menu's hide of everything reaches the HUD within this long: in the
// tracking call that sees it, or at the next player update (photo mode).
constexpr std::int64_t HideAllReach = 100 * NsPerMs;

// Where a frame's menu-tracking call comes (order mixed draws one per frame).
enum class TrackingAt { BeforeUpdate, AfterUpdate, DuringUpdate };

// The update's game calls inside which another game thread may act, once
// the update has asked whether it may write: a suspending menu's question,
// the rules' first read and the health read among them.
enum class DuringCall { PhotoModeQuery, CreditsQuery, GunState, Health };
constexpr int DuringCallCount = 4;

// The plugin's index of a game menu, or -1.
std::int32_t MenuIndexOf(const std::string& name) {
  const auto found = MenuNameTable.find(name);
  return found == MenuNameTable.end() ? -1 : found->second;
}

std::string RulesText(RuleSet set, int element, const PluginView& plugin, const JudgedPass& pass,
                      bool ended) {
  const RuleSnapshot& snapshot = pass.snapshot;
  const RuleOutcome& outcome = pass.outcome;
  std::string text;
  const ElementSettings& own = plugin.elements[HudElements[static_cast<std::size_t>(element)].settingsRecord];
  const auto id = static_cast<HudElement>(element);
  for (std::size_t rule = 0; rule < RuleCount; ++rule) {
    if (!Holds(set, static_cast<Rule>(rule))) continue;
    if (!text.empty()) text += ", ";
    text += ended ? RuleEndedText(static_cast<Rule>(rule), id, own, snapshot, outcome)
                  : RuleHoldsText(static_cast<Rule>(rule), id, own, snapshot, outcome);
  }
  return text;
}

std::string KeyCode(int key) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", key);
  return text;
}

std::string PluginsFolder(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder + "Data\\Kelvar\\Plugins\\";
}

// Where orlendi-play itself lies: the debug file of a shipped DLL may be there.
std::string ToolFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  const std::size_t slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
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
        game_(Setup(options)),
        random_(scenario.cadence.seed) {
    if (scenario.cadence.order == FrameOrder::Mixed) otherThread_.emplace();
  }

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
    if (!reader_.attach(game_.module(), PluginsFolder(options_.gameFolder) + "Orlendi.dll", ToolFolder())) {
      timeline_.notes.push_back("the plugin's own records could not be read (" + reader_.why() +
                                "), so the timeline shows what it wrote but not why");
    }
    Standin::KeepGameAnswers(true);
    plugin_ = reader_.read();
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
        const ScenarioEvent& event = scenario_.events[nextEvent++];
        if (HeldForTheFrame(event)) {
          held_.push_back(&event);
        } else {
          Apply(event, now);
          eventSincePoll_ = true;
          Observe(now);
        }
      } else if (now == nextPoll) {
        const std::int64_t following =
            nextEvent < scenario_.events.size() ? scenario_.events[nextEvent].time : end;
        PollKeys(now, now + KeyPollInterval >= following);
        nextPoll += KeyPollInterval;
      } else {
        Frame(now);
        Observe(now);
        nextFrame += FrameLength();
      }
    }
    Standin::KeepGameAnswers(false);
    timeline_.end = timeline_.gameEnded ? timeline_.gameEnded->time : end;
  }

 private:
  // With the order mixed, the game's own changes (all but the keys, which the
  // key thread samples) come in the frame, with its menu-tracking call.
  bool HeldForTheFrame(const ScenarioEvent& event) const {
    return scenario_.cadence.order == FrameOrder::Mixed && event.action.kind != ActionKind::KeyDown &&
           event.action.kind != ActionKind::KeyUp;
  }

  std::int64_t FrameLength() {
    const Cadence& cadence = scenario_.cadence;
    if (cadence.longestFrame <= cadence.shortestFrame) return cadence.shortestFrame;
    return random_.Between(cadence.shortestFrame / 1000, cadence.longestFrame / 1000) * 1000;
  }

  // The numbers the scenario moves, as the game holds them now.
  void SendNumbers(std::int64_t now) {
    MoveNumbers(state_, now);
    const float health = state_.Meter(PlayerMeter::Health);
    const float oxygen = state_.Meter(PlayerMeter::Oxygen);
    const float boostPack = state_.Meter(PlayerMeter::BoostPack);
    if (health != sent_[0]) game_.setHealthPercent(sent_[0] = health);
    if (oxygen != sent_[1]) game_.setOxygenPercent(sent_[1] = oxygen);
    if (boostPack != sent_[2]) game_.setBoostPackPercent(sent_[2] = boostPack);
  }

  void Apply(const ScenarioEvent& event, std::int64_t now) {
    timeline_.events.push_back({event.time, event.line, event.text});
    const Action& action = event.action;
    NoteEvent(action, now);
    ApplyAction(state_, action, now);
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
        SendNumbers(now);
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
      case ActionKind::FlashMenu:
        flashes_.push_back(action.menu);
        break;
      case ActionKind::SetHudFlag:
        if (action.hudFlag == HudFlag::Blocked) game_.ui().setHudBlocked(action.on);
        if (action.hudFlag == HudFlag::Suspended) game_.ui().setHudSuspended(action.on);
        if (action.hudFlag == HudFlag::Ready) game_.ui().setHudReady(action.on);
        break;
      case ActionKind::SetAlpha: {
        // The game's own write: the timeline shows it as such, not as the plugin's.
        const int element = action.element;
        Standin::Menu& menu =
            element < static_cast<int>(HudMenuElementCount) ? game_.hudMenu() : game_.sitWaitMenu();
        menu.movie().setNumber(HudElements[static_cast<std::size_t>(element)].alphaPath, action.number);
        timeline_.lanes[element].writes.push_back({now, action.number});
        RecordMove(timeline_, element, now, action.number, action.number, 0, "set by the game", event.text);
        break;
      }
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

  // What the causes need to know of the scenario's own events: the menus
  // that hide everything, and what ends a manual setting.
  void NoteEvent(const Action& action, std::int64_t now) {
    switch (action.kind) {
      case ActionKind::SaveLoad:
        lastManualEnd_ = "the load ends the manual setting";
        break;
      case ActionKind::GameReset:
        lastManualEnd_ = "the game reset ends the manual setting";
        break;
      case ActionKind::OpenMenu:
      case ActionKind::CloseMenu: {
        const bool opening = action.kind == ActionKind::OpenMenu;
        const std::int32_t index = MenuIndexOf(action.menu);
        if (opening ? HidesAllOnOpen(index) : HidesAllOnClose(index)) {
          hideAll_ = opening ? action.menu + " hides all" : "leaving " + action.menu + " hides all";
          hideAllAt_ = now;
        }
        break;
      }
      default:
        break;
    }
  }

  // The plugin looks up its game objects only at certain moments.
  void NoteLookups(std::int64_t now) {
    const std::size_t lookups = Standin::FileFormLookups().size();
    if (lookups == lookupsSeen_) return;
    lookupsSeen_ = lookups;
    timeline_.events.push_back({now, 0, "the plugin looks up its game objects"});
  }

  std::string ToggleKey() const { return "toggle key " + KeyCode(plugin_.global.iHUDToggle); }
  std::string PeekKey() const { return "peek key " + KeyCode(plugin_.global.iHUDPeekKey); }

  // Whether the peek key shows everything now: held, and no menu open that
  // hides everything (such a menu wins).
  bool PeekShows() const {
    if (plugin_.global.iHUDPeekKey == 0 || !plugin_.keys.peekKeyDown) return false;
    return std::none_of(state_.openMenus.begin(), state_.openMenus.end(),
                        [](const std::string& menu) { return HidesAllOnOpen(MenuIndexOf(menu)); });
  }

  std::string SoundReason(const std::string& name) const {
    const std::string key = ToggleKey() + " held";
    if (name == "UIMenuGeneralOK") return key + ": the manual setting ends, the rules decide again";
    if (name == "UIMenuGeneralActivateFailure") return key + ": there was no manual setting to end";
    return {};
  }

  // The game's side of a frame: its changes of the moment that wait for the
  // frame (order mixed), its menu-tracking call and its vehicle-boost calls.
  void GameSide(std::int64_t now) {
    for (const ScenarioEvent* event : std::exchange(held_, {})) Apply(*event, now);
    game_.menuTrackingCall();
    if (state_.Flag(PlayerFlag::LandVehicle)) {
      game_.setVehicleBoost(state_.vehicleBoostNone ? FLT_MIN : state_.Meter(PlayerMeter::VehicleBoost));
      game_.vehicleBoost();
    } else {
      game_.vehicleBoostCall(1, nullptr);
    }
  }

  TrackingAt DrawTrackingAt() {
    switch (scenario_.cadence.order) {
      case FrameOrder::TrackingFirst:
        return TrackingAt::BeforeUpdate;
      case FrameOrder::UpdateFirst:
        return TrackingAt::AfterUpdate;
      case FrameOrder::Mixed:
        break;
    }
    return static_cast<TrackingAt>(random_.Below(3));
  }

  // The game's side runs on the other thread from inside the update's `call`;
  // an update that never makes that call has it after.
  void UpdateWithGameSideDuring(std::int64_t now) {
    const auto call = static_cast<DuringCall>(random_.Below(DuringCallCount));
    bool ran = false;
    const std::function<void()> side = [this, now] { GameSide(now); };
    auto during = [this, &ran, &side] {
      if (std::exchange(ran, true)) return;
      otherThread_->Run(side);
    };
    const char* query = call == DuringCall::GunState ? "GunStateQuery" : "ActorValuePercentQuery";
    const char* menu = call == DuringCall::PhotoModeQuery ? "PhotoModeMenu" : "EndGameCreditsMenu";
    const bool aMenuQuery = call == DuringCall::PhotoModeQuery || call == DuringCall::CreditsQuery;
    if (aMenuQuery) {
      game_.ui().onOpenQuery(menu, during);
    } else {
      Standin::OnPlayerQuery(query, during);
    }
    game_.playerUpdate();
    if (aMenuQuery) {
      game_.ui().onOpenQuery(menu, nullptr);
    } else {
      Standin::OnPlayerQuery(query, nullptr);
    }
    if (!ran) otherThread_->Run(side);
  }

  // One frame of the game: its menu-tracking call, its vehicle-boost calls and
  // a player update, in the scenario's order; the numbers the game moves are
  // sampled first, and a menu that flashes is open for the update only.
  void Frame(std::int64_t now) {
    SendNumbers(now);
    const TrackingAt at = DrawTrackingAt();
    if (at == TrackingAt::BeforeUpdate) GameSide(now);
    const std::vector<std::string> flashes = std::exchange(flashes_, {});
    for (const std::string& menu : flashes) game_.ui().setOpen(menu, true);
    if (at == TrackingAt::DuringUpdate) {
      UpdateWithGameSideDuring(now);
    } else {
      game_.playerUpdate();
    }
    for (const std::string& menu : flashes)
      if (!state_.MenuOpen(menu)) game_.ui().setOpen(menu, false);
    if (at == TrackingAt::AfterUpdate) GameSide(now);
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
    const std::vector<std::uint32_t>& weaponKeys = plugin_.global.ePlayerWeaponUsageKeys;
    const bool weaponKeyDown = std::any_of(state_.keysDown.begin(), state_.keysDown.end(), [&](int key) {
      return std::find(weaponKeys.begin(), weaponKeys.end(), static_cast<std::uint32_t>(key)) !=
             weaponKeys.end();
    });
    if (anyDown && lastPollSawKeys_ && !eventSincePoll_ && !lastBeforeEvent &&
        (!weaponKeyDown || now - lastPoll_ < HeldKeySampleInterval))
      return;
    eventSincePoll_ = false;
    lastPoll_ = now;
    if (!game_.pollKeys(1)) {
      keyThreadRuns_ = false;
      timeline_.notes.push_back("the plugin's key thread did not run, so no key press reached it");
      return;
    }
    lastPollSawKeys_ = anyDown;
  }

  static std::string Duration(std::int32_t ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
  }

  ElementMotion MotionOfElement(int element) const {
    return MotionOf(plugin_.elements[HudElements[static_cast<std::size_t>(element)].settingsRecord],
                    plugin_.global);
  }

  // What shows the element by the plugin's last decision: its rules, or a
  // reason that shows everything.
  RuleSet RulesOf(int element) const { return havePass_ ? pass_.outcome.holding[element] : 0; }
  std::string StateText(int element) const {
    if (PeekShows()) return PeekKey() + " held: all shown";
    if (allShown_ != AllShownReason::None) return AllShownText(allShown_);
    const std::string rules = havePass_ ? RulesText(RulesOf(element), element, plugin_, pass_, false) : "";
    return rules.empty() ? std::string("no rule") : rules;
  }

  // Why the element moves now, from what the plugin holds.
  std::string Cause(int element, bool towardsShown, bool atOnce, std::int64_t now) {
    Lane& lane = lanes_[element];
    if (!towardsShown && atOnce && !hideAll_.empty() && now - hideAllAt_ <= HideAllReach) return hideAll_;
    if (towardsShown && PeekShows()) return PeekKey() + " held";
    if (!lane.peekBack.empty() && now - lane.peekBackAt <= HideAllReach) {
      return std::exchange(lane.peekBack, std::string());
    }
    if (plugin_.toggle.manualOverride) return "by hand (" + ToggleKey() + ")";
    if (!lane.handBack.empty()) return std::exchange(lane.handBack, std::string());
    const RuleSet rules = RulesOf(element);
    if (towardsShown && rules == 0 && allShown_ != AllShownReason::None) return AllShownText(allShown_);
    if (!towardsShown && lane.allShownAtChange != AllShownReason::None && allShown_ == AllShownReason::None) {
      return AllShownEndedText(lane.allShownAtChange);
    }
    if (!towardsShown && !lane.lingerEnded.empty()) {
      return "the linger after " + std::exchange(lane.lingerEnded, std::string()) + " is over";
    }
    if (havePass_) {
      const RuleSet changed = towardsShown ? rules & ~lane.rulesAtChange : lane.rulesAtChange & ~rules;
      const std::string named =
          RulesText(changed, element, plugin_, towardsShown ? pass_ : lane.passAtChange, !towardsShown);
      if (!named.empty()) return named;
    }
    if (LastMove(timeline_.lanes[element]) == nullptr) return "the start-up wait is over: the rules apply";
    return "back to the rules";
  }

  // The plugin's manual setting began or flipped, or ended: the elements it
  // leaves where the rules want them get a line of their own.
  void NoteToggle(std::int64_t now) {
    const ManualToggleState& before = previous_.toggle;
    const ManualToggleState& after = plugin_.toggle;
    if (before.manualOverride && !after.manualOverride) {
      const std::string why = after.lastToggleTime != before.lastToggleTime && lastManualEnd_.empty()
                                  ? ToggleKey() + " held"
                                  : lastManualEnd_;
      for (Lane& lane : lanes_) {
        lane.handBack = "back to the rules (" + why + ")";
        lane.handBackAt = now;
      }
    }
    lastManualEnd_.clear();
  }

  // The peek key let go: what the rules (or the manual setting) want next is
  // the release's doing.
  void NotePeek(std::int64_t now) {
    if (plugin_.global.iHUDPeekKey == 0 || !previous_.keys.peekKeyDown || plugin_.keys.peekKeyDown) return;
    for (Lane& lane : lanes_) {
      lane.peekBack = PeekKey() + " released";
      lane.peekBackAt = now;
    }
  }

  // At a rules pass: an element the rules let go and the plugin keeps up
  // lingers; one whose linger ran out is to fade; one back in the rules'
  // hands after a manual setting, and already where they want it, says so.
  void NoteRulesPass(std::int64_t now) {
    for (int element = 0; element < ElementCount; ++element) {
      Lane& lane = lanes_[element];
      const RuleSet rules = RulesOf(element);
      const bool held = plugin_.linger.holding[element];
      if (rules != 0) {
        lane.lastHeld = rules;
        lane.lastHeldPass = pass_;
        lane.lingering = false;
      } else if (held && !lane.lingering && lane.lastHeld != 0 && !plugin_.toggle.manualOverride &&
                 allShown_ == AllShownReason::None) {
        const std::string ended = RulesText(lane.lastHeld, element, plugin_, lane.lastHeldPass, true);
        RecordLinger(timeline_, element, now, StateText(element),
                     "lingers " + Duration(MotionOfElement(element).lingerMs) + " after " + ended);
        lane.lingering = true;
        lane.lingerText = ended;
      } else if (!held && lane.lingering) {
        lane.lingering = false;
        lane.lingerEnded = lane.lingerText;
      }
      if (!lane.handBack.empty() && !plugin_.toggle.manualOverride) {
        const ElementMotion motion = MotionOfElement(element);
        const bool wanted = rules != 0 || held || allShown_ != AllShownReason::None;
        const float level = wanted ? motion.shownAlpha : motion.restingAlpha;
        if (CurrentAlpha(timeline_, element) == level) {
          RecordRules(timeline_, element, lane.handBackAt, StateText(element), lane.handBack);
          timeline_.lanes[element].changes.back().towardsShown = wanted;
          lane.handBack.clear();
        }
      }
    }
  }

  void Observe(std::int64_t now) {
    plugin_ = reader_.read();
    const std::vector<Standin::GameAnswer> answers = Standin::TakeGameAnswers();
    void* player = Standin::PlayerObject();
    bool rulesPass = false;
    if (reader_.attached()) {
      if (std::optional<JudgedPass> judged =
              JudgeRecordedPass(answers, player, plugin_, previous_.reveals, start_ + now)) {
        pass_ = std::move(*judged);
        havePass_ = rulesPass = true;
        allShown_ = pass_.outcome.allShown;
      }
      if (player != nullptr && !PlayerInWorld(player)) allShown_ = AllShownReason::NotInWorld;
      NoteToggle(now);
      NotePeek(now);
      if (rulesPass) NoteRulesPass(now);
    }

    for (int element = 0; element < ElementCount; ++element) {
      const float written = static_cast<float>(game_.alpha(static_cast<Orlendi::HudElement>(element)));
      const float current = CurrentAlpha(timeline_, element);
      if (written == current || (std::isnan(written) && std::isnan(current))) continue;
      timeline_.lanes[element].writes.push_back({now, written});
      if (ContinueFade(timeline_, element, now, written)) continue;
      const ElementMotion motion = MotionOfElement(element);
      const ElementFade& fade = plugin_.fades[element];
      // A fade that runs on, or one that arrived in this very step, heads to its target.
      const bool fading =
          fade.running || (previous_.fades[element].running && previous_.fades[element].to == written);
      const float target = fading ? fade.to : written;
      const bool towardsShown =
          std::isfinite(target) && std::isfinite(motion.shownAlpha) &&
          std::fabs(target - motion.shownAlpha) <= std::fabs(target - motion.restingAlpha);
      const std::int64_t durationNs = fade.running ? fade.durationNs : 0;
      std::string cause = reader_.attached() ? Cause(element, towardsShown, !fading, now) : std::string();
      RecordMove(timeline_, element, now, written, target, durationNs,
                 reader_.attached() ? StateText(element) : std::string(), std::move(cause));
      AlphaChange& change = timeline_.lanes[element].changes.back();
      change.byHand = plugin_.toggle.manualOverride;
      change.towardsShown = towardsShown;
      Lane& lane = lanes_[element];
      lane.rulesAtChange = RulesOf(element);
      lane.allShownAtChange = allShown_;
      if (havePass_) lane.passAtChange = pass_;
      lane.lingering = false;
    }
    previous_ = plugin_;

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

  // What the causes remember of each element.
  struct Lane {
    RuleSet rulesAtChange = 0;  // the rules holding at its last change
    AllShownReason allShownAtChange = AllShownReason::None;
    JudgedPass passAtChange;
    RuleSet lastHeld = 0;  // the last rules that held it, and what they read
    JudgedPass lastHeldPass;
    bool lingering = false;
    std::string lingerText;   // the rules whose ending it lingers after
    std::string lingerEnded;  // that linger is over: the next fade-out's cause
    std::string handBack;     // the manual setting ended: the next change's cause
    std::int64_t handBackAt = 0;
    std::string peekBack;  // the peek key was let go: the next change's cause, soon after
    std::int64_t peekBackAt = 0;
  };

  const Scenario& scenario_;
  const PlayOptions& options_;
  PlayResult& result_;
  Timeline& timeline_;
  Standin::StandinGame game_;
  GameState state_ = InitialGameState();
  std::array<float, 3> sent_{100, 100, 100};  // health, oxygen, boost pack as the stand-in holds them
  SeededRandom random_;
  std::optional<Standin::GameThread> otherThread_;
  std::vector<const ScenarioEvent*> held_;  // the game's changes waiting for the next frame
  std::vector<std::string> flashes_;        // menus open for the next frame's update only
  std::int64_t start_ = 0;
  std::size_t boxesSeen_ = 0;
  std::size_t soundsSeen_ = 0;
  long long frames_ = 0;
  bool keyThreadRuns_ = true;
  bool lastPollSawKeys_ = true;  // the first sample always runs
  bool eventSincePoll_ = true;
  std::int64_t lastPoll_ = 0;
  std::size_t lookupsSeen_ = 0;
  // The plugin's own records, at this look and at the one before.
  PluginReader reader_;
  PluginView plugin_;
  PluginView previous_;
  // The plugin's last rules pass, judged again from the game's answers.
  JudgedPass pass_;
  bool havePass_ = false;
  AllShownReason allShown_ = AllShownReason::None;
  std::array<Lane, ElementCount> lanes_;
  std::string hideAll_;
  std::int64_t hideAllAt_ = -1;
  std::string lastManualEnd_;
};

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

PlayResult PlayScenario(const Scenario& scenario, const PlayOptions& options) {
  PlayResult result;
  result.timeline.title = scenario.file;
  const std::string plugins = PluginsFolder(options.gameFolder);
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
