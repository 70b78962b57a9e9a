// A scene of play for the evaluation and the event sinks: the stand-in game
// with its UI (HUD and sit-and-wait menus, every alpha at 1.0), its forms, the
// player in the world with nothing going on, a game folder holding the ini
// files, and the start-up hold-off long over. In this scene no rule fires, so
// an evaluation stores all Hide.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "config/element_settings.h"
#include "config/game_folder.h"
#include "host/clock.h"
#include "standin/events.h"
#include "standin/fixed_strings.h"
#include "standin/forms.h"
#include "standin/image.h"
#include "standin/platform.h"
#include "standin/player.h"
#include "standin/sounds.h"
#include "standin/ui.h"
#include "state/evaluation_state.h"
#include "state/locks.h"
#include "visibility/evaluation.h"
#include "visibility/event_sinks.h"
#include "visibility/plugin_forms.h"

namespace OrlendiTest {

inline constexpr std::uint32_t OverrideFormId = 0x24EF9C;
inline constexpr std::uint32_t ReadinessFormId = 0x3448;
inline constexpr std::uint32_t HealthFormId = 0x2D4;
inline constexpr std::uint32_t OxygenFormId = 0x2D5;
inline constexpr std::uint32_t BoostPackFormId = 0x24021;
inline constexpr std::uint32_t HudWatchFormId = 0x24465D;

inline constexpr std::int64_t Ms = 1'000'000;

using DecisionValues = std::array<int, Orlendi::HudElementCount>;

inline DecisionValues AllDecisions(int value) {
  DecisionValues values;
  values.fill(value);
  return values;
}

// The decisions with Show for the elements in `shown` (a bit per element) and Hide elsewhere.
inline DecisionValues ShownOnly(unsigned shown) {
  DecisionValues values;
  for (std::size_t element = 0; element < values.size(); ++element) values[element] = (shown >> element) & 1u;
  return values;
}

inline constexpr unsigned Bit(Orlendi::HudElement element) { return 1u << static_cast<unsigned>(element); }
inline constexpr unsigned AllElementBits = (1u << Orlendi::HudElementCount) - 1;

inline const char* AlphaPath(std::size_t element) { return Orlendi::HudElements[element].alphaPath; }

// The game's deliveries to the three sinks: through raw slot 1 of the sink's
// table with (sink, event, source), the result read at 32 bits.
// PlayerUpdate and SaveLoad return once a settings reload they asked for is
// in (read on the plugin's own thread, in no game time); the Deliver forms
// return as the sink does.
inline std::uint32_t DeliverPlayerUpdate() {
  static const Standin::PlayerUpdateEventRecord event;
  return static_cast<std::uint32_t>(
      Standin::DeliverToSink(&Orlendi::OrlendiEvents::playerUpdateSink, &event,
                             Standin::EventSource(Standin::EventKind::PlayerUpdate)));
}

inline std::uint32_t DeliverSaveLoad() {
  static const Standin::SaveLoadEventRecord event;
  return static_cast<std::uint32_t>(Standin::DeliverToSink(
      &Orlendi::OrlendiEvents::saveLoadSink, &event, Standin::EventSource(Standin::EventKind::SaveLoad)));
}

inline std::uint32_t PlayerUpdate() {
  const std::uint32_t result = DeliverPlayerUpdate();
  EXPECT_TRUE(Standin::WaitForSettingsReader()) << "the settings reader is still reading after 10 s";
  return result;
}

inline std::uint32_t SaveLoad() {
  const std::uint32_t result = DeliverSaveLoad();
  EXPECT_TRUE(Standin::WaitForSettingsReader()) << "the settings reader is still reading after 10 s";
  return result;
}

inline std::uint32_t GameReset(std::uint8_t firstByte = 1) {
  Standin::GameResetEventRecord event;
  event.first = firstByte;
  return static_cast<std::uint32_t>(Standin::DeliverToSink(
      &Orlendi::OrlendiEvents::gameResetSink, &event, Standin::EventSource(Standin::EventKind::GameReset)));
}

// What every pass does first: the reloads read meanwhile (staged by the
// reader or a sink) become the settings and forms in use.
inline void AdoptAsAPassDoes() {
  const Orlendi::TryLockGuard pass(Orlendi::PassLock);
  Orlendi::AdoptStagedReloads();
}

class VisibilityScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Standin::AttachPlatform(GetModuleHandleA(nullptr));
    Standin::InstallHostImage();
    Standin::InstallFixedStrings();
    ui = &Standin::InstallUi();
    Standin::StandardHud standard = Standin::AddStandardHud(*ui);
    hud = &standard.hud;
    sitWait = &standard.sitWait;
    Standin::InstallForms();
    Standin::LoadGameForms();
    Standin::LoadPluginDataFile();
    Standin::InstallPlayer();
    Standin::InstallSounds();
    Standin::InstallEvents();

    // The game is ready and shows nothing by itself; the meters are half full.
    Standin::SetFormNumberCheck(Standin::GameForm(ReadinessFormId), 0, true);
    for (std::uint32_t form : {HealthFormId, OxygenFormId, BoostPackFormId}) {
      Standin::SetActorValue(Standin::GameForm(form), 50.0f);
    }
    ASSERT_TRUE(Orlendi::LoadStaticVariables());
    Orlendi::LoadSettings();
    Orlendi::evaluationState.holdOffStart = Orlendi::MonotonicNow() - 20'000 * Ms;
    ClearLogs();
  }

  void ClearLogs() {
    Standin::ClearPlayerQueryLog();
    Standin::ClearFormLookups();
    Standin::ClearFixedStringLog();
    ui->clearLog();
  }

  // Writes the default ini file and loads the settings, as a save/load would.
  void LoadIni(std::string_view text) {
    folder.WriteIni("Orlendi", text);
    std::lock_guard guard(Orlendi::StateLock);
    Orlendi::LoadSettings();
  }

  // An evaluation as the player-update sink makes it; returns once a settings
  // reload it asked for is in, as PlayerUpdate does.
  void Evaluate() {
    Orlendi::EvaluateVisibility(Orlendi::MonotonicNow());
    EXPECT_TRUE(Standin::WaitForSettingsReader()) << "the settings reader is still reading after 10 s";
  }

  static DecisionValues Decisions() {
    DecisionValues values;
    for (std::size_t element = 0; element < values.size(); ++element) {
      values[element] = static_cast<int>(Orlendi::evaluationState.decisions[element].load());
    }
    return values;
  }

  static void SetPending(Orlendi::VisibilityState state) {
    std::lock_guard guard(Orlendi::StateLock);
    Orlendi::MarkAllDecisions(state);
  }

  Standin::Movie& MovieOf(std::size_t element) {
    return element < Orlendi::HudMenuElementCount ? hud->movie() : sitWait->movie();
  }
  double Alpha(std::size_t element) { return MovieOf(element).number(AlphaPath(element)).value_or(-99.0); }
  void SetAllAlphas(double value) {
    for (std::size_t element = 0; element < Orlendi::HudElementCount; ++element) {
      MovieOf(element).setNumber(AlphaPath(element), value);
    }
  }
  int MovieWrites() {
    return static_cast<int>(hud->movie().writes().size() + sitWait->movie().writes().size());
  }

  GameFolder folder;
  Standin::Ui* ui = nullptr;
  Standin::Menu* hud = nullptr;
  Standin::Menu* sitWait = nullptr;
};

}  // namespace OrlendiTest
