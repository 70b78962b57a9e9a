#include "scenario_player.h"

#include <windows.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "fixed_strings.h"
#include "forms.h"
#include "game.h"
#include "game_state.h"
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
        Observe(now);
      } else if (now == nextPoll) {
        PollKeys();
        nextPoll += KeyPollInterval;
      } else {
        Frame();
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
    if (++frames_ % FramesBetweenLogClears == 0) {
      Standin::ClearFixedStringLog();
      Standin::ClearKeyStateQueries();
      Standin::ClearFormLookups();
      Standin::ClearPlayerQueryLog();
    }
  }

  // A sample of the key thread. With every key up and the last sample seeing
  // them up, a sample changes nothing the plugin publishes, so it is skipped.
  void PollKeys() {
    if (!keyThreadRuns_) return;
    const bool anyDown = !state_.keysDown.empty();
    if (!anyDown && !lastPollSawKeys_) return;
    if (!game_.pollKeys(1)) {
      keyThreadRuns_ = false;
      timeline_.notes.push_back("the plugin's key thread did not run, so no key press reached it");
      return;
    }
    lastPollSawKeys_ = anyDown;
  }

  void Observe(std::int64_t now) {
    std::array<float, ElementCount> alphas;
    bool changed = false;
    for (int element = 0; element < ElementCount; ++element) {
      alphas[element] = static_cast<float>(game_.alpha(static_cast<Orlendi::HudElement>(element)));
      const float current = CurrentAlpha(timeline_, element);
      if (alphas[element] != current && !(std::isnan(alphas[element]) && std::isnan(current))) changed = true;
    }
    if (changed) {
      std::string state = DescribeState(state_);
      if (!timeline_.events.empty())
        state += "  (after \"" + timeline_.events.back().text + "\" at " +
                 FormatTime(timeline_.events.back().time) + ")";
      RecordAlphas(timeline_, now, alphas, state);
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
      timeline_.sounds.push_back({now, sounds[soundsSeen_].name});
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
