#include "scenario_player.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "config/element_motion.h"
#include "config/ini_watch.h"
#include "config/menu_name_table.h"
#include "fixed_strings.h"
#include "forms.h"
#include "game.h"
#include "game_answers.h"
#include "game_state.h"
#include "game_thread.h"
#include "hooks/menu_tracking.h"
#include "hud/hud_gate.h"
#include "ini_edit.h"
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

// Forms as a lookup that found every game object leaves them: none null.
PluginForms PresentForms() {
  static void* held = nullptr;
  static int present = 0;
  return {&present, &present, &present, &present, &present, &held, &present, &present};
}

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

Standin::GameSetup Setup(const PlayOptions& options) {
  Standin::GameSetup setup;
  setup.gameFolder = options.gameFolder;  // its plugin folder already holds the DLL
  return setup;
}

}  // namespace

class LivePlay::Player {
 public:
  Player(const Scenario& scenario, const PlayOptions& options, Timeline heading)
      : scenario_(scenario), options_(options), game_(Setup(options)), random_(scenario.cadence.seed) {
    timeline_ = std::move(heading);
    if (scenario.cadence.order == FrameOrder::Mixed) otherThread_.emplace();
  }

  void Start() {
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
    // Without its records the timeline says what the plugin wrote, never why.
    if (!reader_.attach(game_.module(), PluginsFolder(options_.gameFolder) + "Orlendi.dll",
                        options_.gameFolder))
      timeline_.recordsProblem = reader_.why();
    timeline_.plugin = reader_.plugin();
    Standin::KeepGameAnswers(true);
    plugin_ = reader_.read();
    if (reader_.attached()) NoteMissingValues(0, PresentForms());
    previous_ = plugin_;
    for (int element = 0; element < ElementCount; ++element) {
      timeline_.lanes[element].levelsKnown = reader_.attached();
      if (reader_.attached()) timeline_.lanes[element].initialLevels = LevelsOf(element);
    }
    NoteLookups(0);  // the start-up's own lookup
    Observe(0);
  }

  // Events, frames and key samples in time order, up to `until`.
  void PlayTo(std::int64_t until) {
    if (!result_.started) return;
    while (!timeline_.gameEnded) {
      const std::int64_t eventTime =
          nextEvent_ < scenario_.events.size() ? scenario_.events[nextEvent_].time : INT64_MAX;
      // The settings reader's wait for a saved file to be left alone ends on the play's clock too.
      const std::optional<std::int64_t> readerWakes = Standin::SettingsReaderDeadline();
      const std::int64_t readerTime = readerWakes ? *readerWakes - start_ : INT64_MAX;
      const std::int64_t now = std::min({eventTime, nextFrame_, nextPoll_, readerTime});
      if (now > until) break;
      // Reaching the reader's time, it reads before this returns, in no game time.
      Standin::SetVirtualNow(start_ + now);
      if (now == eventTime) {
        const ScenarioEvent& event = scenario_.events[nextEvent_++];
        if (HeldForTheFrame(event)) {
          held_.push_back(event);
        } else {
          Apply(event, now);
          eventSincePoll_ = true;
          Observe(now);
        }
      } else if (now == nextPoll_) {
        const std::int64_t following =
            nextEvent_ < scenario_.events.size() ? scenario_.events[nextEvent_].time : until;
        PollKeys(now, now + KeyPollInterval >= following);
        nextPoll_ += KeyPollInterval;
      } else if (now == nextFrame_) {
        Frame(now);
        Observe(now);
        nextFrame_ += FrameLength();
      }
    }
    playedTo_ = std::max(playedTo_, until);
  }

  void Add(ScenarioEvent event) {
    event.time = std::max(event.time, playedTo_);
    const auto after = std::upper_bound(
        scenario_.events.begin() + static_cast<std::ptrdiff_t>(nextEvent_), scenario_.events.end(),
        event.time, [](std::int64_t time, const ScenarioEvent& other) { return time < other.time; });
    scenario_.events.insert(after, std::move(event));
  }

  void Finish(std::int64_t end) {
    Standin::KeepGameAnswers(false);
    RestoreEditedFiles();
    timeline_.end = timeline_.gameEnded ? timeline_.gameEnded->time : end;
    result_.clockAtStart = start_;
    result_.global = plugin_.global;
    result_.elements = plugin_.elements;
  }

  PlayResult& result() { return result_; }
  std::int64_t playedTo() const { return playedTo_; }
  const PluginView& plugin() const { return plugin_; }
  const GameState& game() const { return state_; }

 private:
  // With the order mixed, what the game's other threads do (its UI's menus,
  // flags and alphas, a save, a load, a reset) comes in the frame, with its
  // menu-tracking call. The player's own state changes on the thread of the
  // updates, between them; the keys are the key thread's.
  bool HeldForTheFrame(const ScenarioEvent& event) const {
    if (scenario_.cadence.order != FrameOrder::Mixed) return false;
    switch (event.action.kind) {
      case ActionKind::OpenMenu:
      case ActionKind::CloseMenu:
      case ActionKind::SetHudFlag:
      case ActionKind::SetAlpha:
      case ActionKind::SaveLoad:
      case ActionKind::GameReset:
        return true;
      default:
        return false;
    }
  }

  std::int64_t FrameLength() {
    const Cadence& cadence = scenario_.cadence;
    if (cadence.longestFrame <= cadence.shortestFrame) return cadence.shortestFrame;
    return random_.Between(cadence.shortestFrame / 1000, cadence.longestFrame / 1000) * 1000;
  }

  // The values as the game holds them now, the ones the game moves where it
  // has moved them: each one that changed is handed to the stand-in game. The
  // vehicle's boost goes with the vehicle, at the frame's boost calls.
  void SendValues(std::int64_t now) {
    MoveNumbers(state_, now);
    for (const GameValueInfo& info : GameValues) {
      if (info.value == GameValue::VehicleBoost) continue;
      const float given = state_.Given(info.value);
      float& sent = sent_[IndexOf(info.value)];
      if (given == sent) continue;
      Standin::SetGameValue(info.value, sent = given);
    }
  }

  void Apply(const ScenarioEvent& event, std::int64_t now) {
    timeline_.events.push_back({event.time, event.line, event.text});
    const Action& action = event.action;
    NoteEvent(action, now);
    ApplyAction(state_, action, now);
    switch (action.kind) {
      case ActionKind::SetValue:
        SendValues(now);
        break;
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
        FlushPending(element);
        RecordMove(timeline_, element, now, action.number, action.number, 0, "set by the game", event.text);
        // The next pass says again what decides it.
        lanes_[element].restate = true;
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
      case ActionKind::EditIni:
        EditIni(event, now);
        break;
    }
  }

  // The file saved with the key set, as an editor saves it; the plugin sees
  // the save, or not, by itself. The play puts the file back when it ends.
  void EditIni(const ScenarioEvent& event, std::int64_t now) {
    const Action& action = event.action;
    const std::optional<std::string> bytes = game_.iniBytes(action.iniFile);
    originals_.try_emplace(action.iniFile, bytes);
    const std::optional<std::string> edited =
        SetIniKey(bytes.value_or(std::string()), action.iniSection, action.iniKey, action.iniValue);
    if (!edited) {
      timeline_.notes.push_back(action.iniFile +
                                ".ini is written in UTF-16, which the play does not edit: \"" + event.text +
                                "\" at " + FormatTime(now) + " changed nothing");
      return;
    }
    game_.saveIniAsEditor(action.iniFile, *edited);
    const std::vector<Standin::FolderWatchRecord> watches = Standin::FolderWatches();
    if (!unwatchedNoted_ &&
        std::none_of(watches.begin(), watches.end(), [](const auto& w) { return w.open; })) {
      unwatchedNoted_ = true;
      timeline_.notes.push_back(
          "the plugin watched no file when \"" + event.text + "\" at " + FormatTime(now) +
          " (bReloadOnFileChange is off, or no settings reader runs), so a saved file is "
          "read at the next save or load");
    }
  }

  void RestoreEditedFiles() {
    for (const auto& [baseName, bytes] : originals_) {
      if (bytes)
        game_.writeIni(baseName, *bytes);
      else
        game_.removeIni(baseName);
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
          hideAllWaits_ = true;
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

  // Whether the game lets the HUD be written, by its own state.
  bool HudWritable() const {
    return !state_.hudBlocked && !state_.hudSuspended && state_.hudReady && state_.MenuOpen("HUDMenu");
  }
  // Whether a player update may write it: the game lets it, and no menu while which the plugin
  // leaves the HUD alone is open. A kept hide is written by an update, so it waits for this too.
  bool UpdateMayWrite() const {
    if (!HudWritable()) return false;
    for (const std::string& open : state_.openMenus)
      for (const char* suspending : SuspendingMenus)
        if (SameMenuName(open, suspending)) return false;
    return true;
  }

  std::string ToggleKey() const { return "toggle key " + KeyCode(plugin_.global.iHUDToggle); }
  std::string PeekKey() const { return "peek key " + KeyCode(plugin_.global.iHUDPeekKey); }

  std::string SoundReason(const std::string& name) const {
    const std::string key = ToggleKey() + " held";
    // While the key stays down the plugin decides nothing: the HUD stays as the hand left it.
    if (name == "UIMenuGeneralOK")
      return key + ": the manual setting ends; the rules decide again once the key is let go";
    if (name == "UIMenuGeneralActivateFailure") return key + ": there was no manual setting to end";
    return {};
  }

  // The game's side of a frame: its changes of the moment that wait for the
  // frame (order mixed), its menu-tracking call and its vehicle-boost calls.
  void GameSide(std::int64_t now) {
    for (const ScenarioEvent& event : std::exchange(held_, {})) Apply(event, now);
    game_.menuTrackingCall();
    if (state_.On(GameValue::InLandVehicle)) {
      game_.setVehicleBoost(state_.Given(GameValue::VehicleBoost));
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
    auto during = [this, &ran, &side, call] {
      if (std::exchange(ran, true)) return;
      // Inside the rules' reads the pass has taken the boost value already.
      if (call == DuringCall::GunState || call == DuringCall::Health) NoteTheBoostThePassTook();
      otherThread_->Run(side);
    };
    const char* query =
        InfoOf(call == DuringCall::GunState ? GameValue::GunState : GameValue::Health).function;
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
    if (!ran) {
      NoteTheBoostThePassTook();
      otherThread_->Run(side);
    }
  }

  // The game's side is about to come after the update's pass took the boost value: its boost calls
  // hand over the next one, which that pass did not see.
  void NoteTheBoostThePassTook() { boostAsThePassTook_ = reader_.vehicleBoost(); }

  // One frame of the game: its menu-tracking call, its vehicle-boost calls and
  // a player update, in the scenario's order; the numbers the game moves are
  // sampled first, and a menu that flashes is open for the update only.
  void Frame(std::int64_t now) {
    SendValues(now);
    const TrackingAt at = DrawTrackingAt();
    if (at == TrackingAt::BeforeUpdate) GameSide(now);
    const std::vector<std::string> flashes = std::exchange(flashes_, {});
    for (const std::string& menu : flashes) {
      // Only a tracking call during the update sees it open: a menu that hides everything does then.
      if (at == TrackingAt::DuringUpdate && HidesAllOnOpen(MenuIndexOf(menu))) {
        Action opens;
        opens.kind = ActionKind::OpenMenu;
        opens.menu = menu;
        NoteEvent(opens, now);
        // It hides in this frame, or never: kept for a HUD that cannot be written, it is spent,
        // the menu closed by then.
        hideAllWaits_ = false;
        if (!HudWritable()) hideAll_.clear();
      }
      game_.ui().setOpen(menu, true);
    }
    if (at == TrackingAt::DuringUpdate) {
      UpdateWithGameSideDuring(now);
    } else {
      game_.playerUpdate();
    }
    for (const std::string& menu : flashes) {
      if (state_.MenuOpen(menu)) continue;
      game_.ui().setOpen(menu, false);
      // Seen open by the tracking during the update, photo mode is left at the next tracking call.
      if (at == TrackingAt::DuringUpdate && HidesAllOnClose(MenuIndexOf(menu))) {
        Action closes;
        closes.kind = ActionKind::CloseMenu;
        closes.menu = menu;
        NoteEvent(closes, now);
      }
    }
    if (at == TrackingAt::AfterUpdate) {
      NoteTheBoostThePassTook();
      GameSide(now);
    }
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
    // A play told its events as they come cannot know the next one: every sample runs.
    if (options_.everyKeySample) lastBeforeEvent = true;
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
  ElementLevels LevelsOf(int element) const {
    const ElementMotion motion = MotionOfElement(element);
    return {motion.shownAlpha, motion.restingAlpha};
  }

  // What decides an element, as the plugin's last decided pass left it.
  enum class HoldKind {
    Start,     // nothing decided yet: the start-up wait
    Rules,     // rules hold it
    Linger,    // no rule holds it; its linger keeps it shown
    Nothing,   // no rule holds it: at rest
    AllShown,  // a state of the game shows everything
    Hand,      // the toggle key's manual setting
    Peek,      // the peek key, held
    HideAll,   // a menu hid everything at once
  };
  struct Hold {
    HoldKind kind = HoldKind::Start;
    RuleSet rules = 0;
    AllShownReason allShown = AllShownReason::None;
    bool handShows = false;
    std::string state = "at the start";  // in the words of the timeline
    std::string cause;                   // why it came
    bool Same(const Hold& other) const {
      return kind == other.kind && rules == other.rules && allShown == other.allShown &&
             handShows == other.handShows && state == other.state;
    }
    bool WantsShown() const {
      return kind == HoldKind::Rules || kind == HoldKind::Linger || kind == HoldKind::AllShown ||
             kind == HoldKind::Peek || (kind == HoldKind::Hand && handShows);
    }
  };

  // A change of what decides an element, waiting for the write it brings
  // (or for the apply that brings none: then it is a line of its own).
  struct Pending {
    std::int64_t time = 0;
    ChangeKind still = ChangeKind::Still;
    std::string state, cause;
    bool byHand = false;
    bool towardsShown = true;
  };

  // The rules whose words change while they hold: the menu that is open, the gun state, the values a
  // reveal saw.
  static constexpr RuleSet WordedRules = Bit(Rule::MenuOpen) | Bit(Rule::GunState) |
                                         Bit(Rule::HealthChanged) | Bit(Rule::OxygenChanged) |
                                         Bit(Rule::BoostPackChanged) | Bit(Rule::VehicleBoostChanged);

  Hold RulesHold(int element, RuleSet rules, const JudgedPass& pass) const {
    Hold hold;
    hold.kind = HoldKind::Rules;
    hold.rules = rules;
    const Lane& lane = lanes_[element];
    // The words of rules that say the same while they hold are not made again at every pass.
    hold.state = lane.hold.kind == HoldKind::Rules && lane.hold.rules == rules && (rules & WordedRules) == 0
                     ? lane.hold.state
                     : RulesText(rules, element, plugin_, pass, false);
    return hold;
  }
  static Hold SimpleHold(HoldKind kind, std::string state) {
    Hold hold;
    hold.kind = kind;
    hold.state = std::move(state);
    return hold;
  }

  // Whether the peek key shows everything in this frame's pass: held, set,
  // and no menu open that hides everything (which wins), as the plugin
  // decides it, from the game's answers to this frame's menu queries.
  bool PeekShows(const std::vector<Standin::GameAnswer>& answers) const {
    if (plugin_.global.iHUDPeekKey == 0 || !plugin_.keys.peekKeyDown) return false;
    return !AnyHideAllMenuOpen([&answers](const std::string& name) {
      return std::any_of(answers.begin(), answers.end(), [&name](const Standin::GameAnswer& answer) {
        return answer.query == "UiIsMenuOpen" && !answer.inTracking && answer.name == name &&
               answer.value != 0.0;
      });
    });
  }

  // The plugin took the settings of a saved file since the last look: the
  // changes that follow, until the rules decided with them are applied, are
  // its doing.
  void NoteFileReload(std::int64_t now) {
    if (plugin_.fileReloads.adopted == previous_.fileReloads.adopted) return;
    const std::uint8_t files = plugin_.fileReloads.changedFiles;
    std::string named;
    if (files & DefaultIniChanged) named = "Orlendi.ini";
    if (files & CustomIniChanged) named += named.empty() ? "OrlendiCustom.ini" : " and OrlendiCustom.ini";
    reloadCause_ = "settings reloaded (" + named + " changed)";
    reload_ = Reload::Taken;
    reloadedNow_ = true;
    timeline_.events.push_back({now, 0, reloadCause_});
  }
  // Whether a change of the element's hold from `before` to `next` (none: its
  // levels or times changed under it) is the reload's: from and to what the
  // rules decide, not what a key, a state of the game or the start-up does.
  bool ReloadDecides(HoldKind before, const std::optional<HoldKind>& next) const {
    const auto ruled = [](HoldKind kind) { return kind == HoldKind::Rules || kind == HoldKind::Nothing; };
    return reload_ != Reload::None && (ruled(before) || before == HoldKind::Linger) &&
           (!next || ruled(*next));
  }

  // Why the element's hold changes from the one in force to `next`.
  std::string CauseOf(int element, const Hold& next) const {
    const Lane& lane = lanes_[element];
    const Hold& before = lane.hold;
    if (next.kind == HoldKind::Peek) return next.state;
    if (before.kind == HoldKind::Peek) return PeekKey() + " released";
    if (next.kind == HoldKind::Hand) return ToggleKey() + " pressed";
    if (next.kind == HoldKind::AllShown) return AllShownText(next.allShown);
    if (next.kind == HoldKind::Linger)
      return "lingers " + Duration(MotionOfElement(element).lingerMs) + " after " + lane.lastRulesEnded;
    // The first pass that decides, whatever came before it (a menu that hid everything meanwhile).
    if (!lane.decided) return "the start-up wait is over: the rules apply";
    switch (before.kind) {
      case HoldKind::Start:
        return "the start-up wait is over: the rules apply";
      case HoldKind::Hand:
        return "back to the rules: " + manualEndWhy_;
      case HoldKind::AllShown: {
        std::string cause = AllShownEndedText(before.allShown);
        if (lane.beforeAllShown == HoldKind::Linger && next.kind == HoldKind::Nothing)
          cause += "; the linger after " + lane.lastRulesEnded + " ran out meanwhile";
        return cause;
      }
      case HoldKind::HideAll:
        return "back to the rules";
      case HoldKind::Linger:
        if (next.kind == HoldKind::Nothing) return "the linger after " + lane.lastRulesEnded + " is over";
        break;
      default:
        break;
    }
    // Rules took over from rules, or let go.
    const RuleSet old = before.kind == HoldKind::Rules ? before.rules : 0;
    const RuleSet added = next.rules & ~old;
    const RuleSet ended = old & ~next.rules;
    std::string cause = RulesText(added, element, plugin_, pass_, false);
    const std::string endedWords = RulesText(ended, element, plugin_, lane.rulesPass, true);
    if (!endedWords.empty()) cause += (cause.empty() ? "" : ", ") + endedWords;
    return cause.empty() ? next.state : cause;
  }

  // The hold of the element changes: its line waits for the write it brings.
  void ChangeHold(int element, Hold next, std::int64_t now) {
    Lane& lane = lanes_[element];
    const bool restate = std::exchange(lane.restate, false);
    if (next.Same(lane.hold) && !restate) return;
    FlushPending(element);
    next.cause = ReloadDecides(lane.hold.kind, next.kind) ? reloadCause_ : CauseOf(element, next);
    if (next.kind == HoldKind::Rules) {
      lane.rulesPass = pass_;
      lane.lastRulesEnded = RulesText(next.rules, element, plugin_, pass_, true);
    }
    if (next.kind == HoldKind::AllShown && lane.hold.kind != HoldKind::AllShown)
      lane.beforeAllShown = lane.hold.kind;
    lane.pending = Pending{now,
                           next.kind == HoldKind::Linger ? ChangeKind::Linger : ChangeKind::Still,
                           next.state,
                           next.cause,
                           next.kind == HoldKind::Hand,
                           next.WantsShown()};
    lane.hold = std::move(next);
    lane.decided = true;
  }

  // A change that brought no write of its own is a line that writes nothing.
  void FlushPending(int element) {
    Lane& lane = lanes_[element];
    if (!lane.pending) return;
    const Pending& pending = *lane.pending;
    if (pending.still == ChangeKind::Linger)
      RecordLinger(timeline_, element, pending.time, pending.state, pending.cause);
    else
      RecordStill(timeline_, element, pending.time, pending.state, pending.cause);
    AlphaChange& change = timeline_.lanes[element].changes.back();
    change.byHand = pending.byHand;
    change.towardsShown = pending.towardsShown;
    change.levels = LevelsOf(element);
    lane.pending.reset();
  }

  // The manual setting ended: by the key held, or by a load or a reset.
  // A long press leaves its release to be swallowed; the end a load or a reset
  // brings does not, and may come passes after it (once its forms are in).
  void NoteToggle() {
    const ManualToggleState& before = previous_.toggle;
    const ManualToggleState& after = plugin_.toggle;
    if (!before.manualOverride || after.manualOverride) return;
    manualEndWhy_ = after.longPressLatched || lastManualEnd_.empty() ? ToggleKey() + " held" : lastManualEnd_;
    lastManualEnd_.clear();
  }

  // What the pass of this frame decided, if it decided anything: each element's hold.
  void NoteDecided(std::int64_t now, const std::optional<JudgedPass>& judged,
                   const std::vector<Standin::GameAnswer>& answers, void* player) {
    const auto& decisions = plugin_.decisions;
    const bool allShow = std::all_of(decisions.begin(), decisions.end(),
                                     [](VisibilityState d) { return d == VisibilityState::Show; });
    const bool allHide = std::all_of(decisions.begin(), decisions.end(),
                                     [](VisibilityState d) { return d == VisibilityState::Hide; });
    if (judged) {
      const RuleOutcome& outcome = judged->outcome;
      for (int element = 0; element < ElementCount; ++element) {
        Hold next;
        if (outcome.allShown != AllShownReason::None) {
          next = SimpleHold(HoldKind::AllShown, AllShownText(outcome.allShown));
          next.allShown = outcome.allShown;
        } else if (decisions[element] != VisibilityState::Show) {
          next = SimpleHold(HoldKind::Nothing, "no rule");
        } else if (outcome.holding[element] != 0) {
          next = RulesHold(element, outcome.holding[element], *judged);
        } else {
          next = SimpleHold(HoldKind::Linger, "no rule");
        }
        ChangeHold(element, std::move(next), now);
      }
      if (reload_ == Reload::Taken) reload_ = Reload::RulesDecided;
      if (options_.keepPasses) KeepPass(now, &*judged);
      return;
    }
    if (options_.keepPasses) KeepPass(now, nullptr);
    Hold next;
    if (allShow && player != nullptr && !PlayerInWorld(player)) {
      next = SimpleHold(HoldKind::AllShown, AllShownText(AllShownReason::NotInWorld));
      next.allShown = AllShownReason::NotInWorld;
    } else if (allShow && PeekShows(answers)) {
      next = SimpleHold(HoldKind::Peek, PeekKey() + " held: all shown");
    } else if (plugin_.toggle.manualOverride && (allShow || allHide)) {
      next =
          SimpleHold(HoldKind::Hand, plugin_.toggle.manualShow ? "all shown by hand" : "all hidden by hand");
      next.handShows = plugin_.toggle.manualShow;
    } else {
      return;  // the hide-all menus' set: their writes name them
    }
    for (int element = 0; element < ElementCount; ++element) ChangeHold(element, next, now);
  }

  void KeepPass(std::int64_t now, const JudgedPass* judged, bool stored = true) {
    DecidedPass record;
    record.time = now;
    record.stored = stored;
    if (stored) {
      record.decisions = plugin_.decisions;
    } else {
      record.decisions.fill(VisibilityState::Undecided);
    }
    record.peekKeyDown = plugin_.keys.peekKeyDown;
    void* player = Standin::PlayerObject();
    record.inWorld = player != nullptr && PlayerInWorld(player);
    record.manualOverride = plugin_.toggle.manualOverride;
    record.manualShow = plugin_.toggle.manualShow;
    record.lingering = plugin_.linger.holding;
    if (judged != nullptr) {
      record.snapshot = judged->snapshot;
      record.rulesRead = true;
      record.allShown = judged->outcome.allShown;
      record.holding = judged->outcome.holding;
      for (int element = 0; element < ElementCount; ++element)
        record.rules[element] = RulesText(record.holding[element], element, plugin_, *judged, false);
    }
    result_.passes.push_back(std::move(record));
  }

  // The values the DLL wrote since the last look: each goes on a running
  // fade, or is a change of its own with the hold that brought it.
  void NoteWrites(std::int64_t now) {
    for (int element = 0; element < ElementCount; ++element) {
      const float written = static_cast<float>(game_.alpha(static_cast<Orlendi::HudElement>(element)));
      const float current = CurrentAlpha(timeline_, element);
      if (written == current || (std::isnan(written) && std::isnan(current))) continue;
      timeline_.lanes[element].writes.push_back({now, written});
      if (!reader_.attached()) {
        // Without the records the fades' targets are not known: steps of one way join.
        if (JoinFadeStep(timeline_, element, now, written)) continue;
        RecordMove(timeline_, element, now, written, written, 0, {}, {});
        timeline_.lanes[element].changes.back().levelsKnown = false;
        continue;
      }
      if (ContinueFade(timeline_, element, now, written)) continue;
      const ElementMotion motion = MotionOfElement(element);
      const ElementFade& fade = plugin_.fades[element];
      // A fade that runs on, or one that arrived in this very step, heads to its target.
      const bool fading =
          fade.running || (previous_.fades[element].running && previous_.fades[element].to == written);
      const float target = fading ? fade.to : written;
      bool towardsShown = std::isfinite(target) && std::isfinite(motion.shownAlpha) &&
                          std::fabs(target - motion.shownAlpha) <= std::fabs(target - motion.restingAlpha);
      Lane& lane = lanes_[element];
      // A step between the levels with no fade running (the hide of a menu stopped it in this
      // very frame) goes the way of what decided it.
      if (!fading && written != motion.shownAlpha && written != motion.restingAlpha)
        towardsShown = lane.pending ? lane.pending->towardsShown : lane.hold.WantsShown();
      Pending line;
      if (!fading && written == motion.restingAlpha && !hideAll_.empty() &&
          now - hideAllAt_ <= HideAllReach) {
        // A menu hid everything at once: whatever a pass decided before it never reaches the HUD,
        // though it held until then.
        FlushPending(element);
        Hold hidden = SimpleHold(HoldKind::HideAll, hideAll_);
        hidden.cause = hideAll_;
        lane.hold = std::move(hidden);
        line.state = line.cause = hideAll_;
      } else if (lane.pending) {
        line = *lane.pending;
        lane.pending.reset();
      } else {
        line.state = lane.hold.state;
        // No new hold: the levels or times changed under it.
        line.cause = ReloadDecides(lane.hold.kind, std::nullopt) ? reloadCause_ : lane.hold.cause;
        line.byHand = lane.hold.kind == HoldKind::Hand;
      }
      RecordMove(timeline_, element, now, written, target, fade.running ? fade.durationNs : 0,
                 std::move(line.state), std::move(line.cause));
      AlphaChange& change = timeline_.lanes[element].changes.back();
      change.byHand = line.byHand;
      change.towardsShown = towardsShown;
      change.levels = {motion.shownAlpha, motion.restingAlpha};
    }
  }

  // A game object the plugin's last lookup did not find, or found again: what
  // the rules do without it, as an event of the play.
  void NoteMissingValues(std::int64_t now, const PluginForms& before) {
    const PluginForms& after = plugin_.forms;
    const struct {
      const GameObjectCode& code;
      bool was, is;
    } objects[] = {
        {GameObjectCodes::Override, before.overrideForm != nullptr, after.overrideForm != nullptr},
        {GameObjectCodes::Readiness, before.readinessForm != nullptr, after.readinessForm != nullptr},
        {GameObjectCodes::Health, before.healthValueForm != nullptr, after.healthValueForm != nullptr},
        {GameObjectCodes::Oxygen, before.oxygenValueForm != nullptr, after.oxygenValueForm != nullptr},
        {GameObjectCodes::BoostPack, before.boostPackValueForm != nullptr,
         after.boostPackValueForm != nullptr},
        {GameObjectCodes::Activation, before.activationHolder != nullptr, after.activationHolder != nullptr},
        {GameObjectCodes::HudWatch, before.hudWatchValueForm != nullptr, after.hudWatchValueForm != nullptr},
        {GameObjectCodes::PresenceCheck, before.presenceCheckForm != nullptr,
         after.presenceCheckForm != nullptr},
    };
    for (const auto& object : objects) {
      if (object.was == object.is) continue;
      const std::string code = " (code " + std::to_string(object.code.code) + ")";
      timeline_.events.push_back({now, 0,
                                  object.is ? std::string(object.code.what) + " can be read again" + code
                                            : std::string(object.code.what) + " could not be read" + code +
                                                  ": " + object.code.whenMissing});
    }
  }

  // What the page draws beside the plugin's writes: the meters as the game
  // holds them, and whether each element's menu is open, at each change.
  void NoteMetersAndMenus(std::int64_t now) {
    MeterReading reading;
    reading.time = now;
    reading.health = state_.Value(GameValue::Health);
    reading.oxygen = state_.Value(GameValue::Oxygen);
    reading.boostPack = state_.Value(GameValue::BoostPack);
    if (state_.On(GameValue::InLandVehicle) && !state_.none[IndexOf(GameValue::VehicleBoost)])
      reading.vehicleBoost = state_.Value(GameValue::VehicleBoost);
    if (timeline_.meters.empty() || !(timeline_.meters.back() == reading))
      timeline_.meters.push_back(reading);
    for (int element = 0; element < ElementCount; ++element) {
      ElementLane& lane = timeline_.lanes[element];
      const bool open = game_.ui().isOpen(HudElements[static_cast<std::size_t>(element)].menu);
      if (now == 0 && lane.menu.empty()) lane.menuOpenAtStart = open;
      const bool was = lane.menu.empty() ? lane.menuOpenAtStart : lane.menu.back().open;
      if (open != was) lane.menu.push_back({now, open});
    }
  }

  void Observe(std::int64_t now) {
    plugin_ = reader_.read();
    if (reader_.attached()) NoteMissingValues(now, previous_.forms);
    reloadedNow_ = false;
    if (reader_.attached()) NoteFileReload(now);
    const std::vector<Standin::GameAnswer> answers = Standin::TakeGameAnswers();
    void* player = Standin::PlayerObject();
    std::optional<JudgedPass> judged;
    if (reader_.attached()) {
      const float boost = std::exchange(boostAsThePassTook_, std::nullopt).value_or(plugin_.vehicleBoost);
      judged = JudgeRecordedPass(answers, player, plugin_, boost, previous_.reveals, start_ + now);
      if (judged) pass_ = *judged;
      NoteToggle();
    }
    // The hide comes in the first frame an update may write the HUD: it may have kept it.
    if (hideAllWaits_ && UpdateMayWrite()) {
      hideAllWaits_ = false;
      // Kept for a menu that hides everything, which has closed again meanwhile: it is spent.
      const bool spent =
          hideAll_.rfind("leaving ", 0) != 0 &&
          std::none_of(state_.openMenus.begin(), state_.openMenus.end(),
                       [](const std::string& menu) { return HidesAllOnOpen(MenuIndexOf(menu)); });
      if (spent) {
        hideAll_.clear();
      } else {
        hideAllAt_ = now;
      }
    }
    // The writes first: they carry what the passes before this one decided.
    NoteWrites(now);
    if (reader_.attached()) {
      const bool decided = std::any_of(plugin_.decisions.begin(), plugin_.decisions.end(),
                                       [](VisibilityState d) { return d != VisibilityState::Undecided; });
      // A menu that hides everything, come since the last look and seen in this frame (during the
      // pass, or after it), set all hidden over whatever the pass found: the set is the menu's.
      const bool hideAllOverThePass =
          judged && hideAllAt_ >= lastObserve_ &&
          std::all_of(plugin_.decisions.begin(), plugin_.decisions.end(),
                      [](VisibilityState d) { return d == VisibilityState::Hide; });
      if (hideAllOverThePass && options_.keepPasses) KeepPass(now, &*judged, false);
      if (hideAllOverThePass) judged.reset();
      if (decided && plugin_.decisionGeneration != previous_.decisionGeneration) {
        NoteDecided(now, judged, answers, player);
      } else if (judged && options_.keepPasses) {
        KeepPass(now, &*judged, false);  // a pass that dropped its set: what it found, it stored nothing
      }
      // Nothing waits to be applied: what the last set brought is written.
      if (!decided) {
        for (int element = 0; element < ElementCount; ++element) FlushPending(element);
        if (reload_ == Reload::RulesDecided) reload_ = Reload::None;
      }
    }
    previous_ = plugin_;
    lastObserve_ = now;

    const std::vector<Standin::MessageBoxRecord> boxes = Standin::MessageBoxes();
    for (; boxesSeen_ < boxes.size(); ++boxesSeen_) {
      const Standin::MessageBoxRecord& box = boxes[boxesSeen_];
      const bool yesNo = (box.style & 0xF) == MB_YESNO;
      timeline_.boxes.push_back({now, box.caption, box.text, yesNo, yesNo && box.answer == IDYES});
      // Every box takes the queued answer; keep one waiting for the next.
      if (options_.answer == BoxAnswer::Yes) Standin::QueueMessageBoxAnswer(IDYES);
    }
    const std::vector<Standin::SoundPlay> sounds = Standin::PlayedSounds();
    for (; soundsSeen_ < sounds.size(); ++soundsSeen_) {
      const std::string& name = sounds[soundsSeen_].name;
      std::string reason;
      if (reloadedNow_)
        reason = reloadCause_ + ": the saved change is taken";
      else if (reader_.attached())
        reason = SoundReason(name);
      timeline_.sounds.push_back({now, name, std::move(reason)});
    }
    NoteMetersAndMenus(now);
    const std::vector<Standin::TerminateRecord> ends = Standin::Terminations();
    if (!ends.empty() && !timeline_.gameEnded) timeline_.gameEnded = GameEnd{now, ends.front().exitCode};
  }

  // What the causes remember of each element.
  struct Lane {
    Hold hold;  // what decides it now
    std::optional<Pending> pending;
    JudgedPass rulesPass;        // the pass that found the rules of its last rules hold
    std::string lastRulesEnded;  // those rules' words once they end: what a linger lingers after
    HoldKind beforeAllShown = HoldKind::Start;
    bool restate = false;  // the game wrote its alpha: the next pass says again what decides it
    bool decided = false;  // a pass of the plugin decided it
  };

  Scenario scenario_;
  PlayOptions options_;
  PlayResult result_;
  Timeline& timeline_ = result_.timeline;
  std::size_t nextEvent_ = 0;
  std::int64_t nextFrame_ = 0;
  std::int64_t nextPoll_ = KeyPollInterval;
  std::int64_t playedTo_ = 0;
  Standin::StandinGame game_;
  GameState state_ = InitialGameState();
  // Each value as the stand-in game holds it: from its start (GameSetup's game data).
  std::array<float, GameValueCount> sent_ = InitialGameState().values;
  SeededRandom random_;
  std::optional<Standin::GameThread> otherThread_;
  std::vector<ScenarioEvent> held_;   // the game's changes waiting for the next frame
  std::vector<std::string> flashes_;  // menus open for the next frame's update only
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
  // The boost value the frame's pass took, when the game's side came after it.
  std::optional<float> boostAsThePassTook_;
  // The plugin's last rules pass, judged again from the game's answers.
  JudgedPass pass_;
  std::array<Lane, ElementCount> lanes_;
  std::string hideAll_;
  std::int64_t hideAllAt_ = -1;
  bool hideAllWaits_ = false;  // not yet in a frame where the HUD could be written
  std::int64_t lastObserve_ = 0;
  std::string lastManualEnd_;  // a load's or a reset's end of the manual setting, until it comes
  std::string manualEndWhy_;   // what ended the last manual setting
  // A saved file's settings, taken: the cause of what changes until the rules
  // decided with them are applied.
  enum class Reload { None, Taken, RulesDecided };
  Reload reload_ = Reload::None;
  bool reloadedNow_ = false;  // taken since the last look
  std::string reloadCause_;
  // The files the scenario edited, as they were before: put back at the end.
  std::map<std::string, std::optional<std::string>> originals_;
  bool unwatchedNoted_ = false;  // an edit the plugin did not watch for was noted
};

LivePlay::LivePlay(const Scenario& scenario, const PlayOptions& options, Timeline heading)
    : player_(std::make_unique<Player>(scenario, options, std::move(heading))) {
  player_->Start();
}
LivePlay::~LivePlay() = default;

const PlayResult& LivePlay::result() const { return player_->result(); }
void LivePlay::PlayTo(std::int64_t time) { player_->PlayTo(time); }
void LivePlay::Add(ScenarioEvent event) { player_->Add(std::move(event)); }
std::int64_t LivePlay::playedTo() const { return player_->playedTo(); }
const PluginView& LivePlay::plugin() const { return player_->plugin(); }
const GameState& LivePlay::game() const { return player_->game(); }
PlayResult LivePlay::Finish(std::int64_t end) {
  player_->Finish(end);
  return std::move(player_->result());
}

PlayResult PlayScenario(const Scenario& scenario, const PlayOptions& options) {
  PlayResult result;
  result.timeline.title = scenario.file;
  const std::string plugins = PluginsFolder(options.gameFolder);
  result.timeline.gameFolder = options.gameFolder;
  for (const char* file : {"Orlendi.ini", "OrlendiCustom.ini"})
    if (GameFileExists(plugins + file)) result.timeline.iniFiles.push_back(file);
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
  LivePlay play(scenario, options, std::move(result.timeline));
  const std::int64_t end = scenario.end + PlayTail;
  play.PlayTo(end);
  return play.Finish(end);
}

}  // namespace Orlendi::Play
