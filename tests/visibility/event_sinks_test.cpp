// The three game event sinks, called as the game calls them: through raw slot
// 1 of the sink's table with (sink, event, source), the result read at 32 bits.
#include "visibility/event_sinks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "config/global_settings.h"
#include "hooks/menu_tracking.h"
#include "hud/key_poll.h"
#include "standin/iat.h"
#include "state/key_poll_state.h"
#include "visibility/manual_toggle.h"
#include "visibility_scene.h"

namespace {

using namespace OrlendiTest;
using Orlendi::VisibilityState;
using Orlendi::OrlendiEvents::gameResetSink;
using Orlendi::OrlendiEvents::playerUpdateSink;
using Orlendi::OrlendiEvents::saveLoadSink;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Holds a lock on a thread of its own until released, as another game thread would.
class LockHeldElsewhere {
 public:
  template <class Lockable>
  explicit LockHeldElsewhere(Lockable& lock) {
    std::unique_lock release(handOver_);
    thread_ = std::thread([this, &lock] {
      std::lock_guard held(lock);
      holding_ = true;
      std::lock_guard wait(handOver_);
    });
    release.release();  // the thread waits for handOver_, which this object unlocks
    while (!holding_) std::this_thread::yield();
  }
  ~LockHeldElsewhere() { Release(); }
  void Release() {
    if (!thread_.joinable()) return;
    handOver_.unlock();
    thread_.join();
  }

 private:
  std::mutex handOver_;
  std::atomic<bool> holding_{false};
  std::thread thread_;
};

// Runs `call` on a thread of its own; the test watches it in real time (the
// steady clock is the stand-in's virtual one, so no standard timed wait is used).
class Delivery {
 public:
  explicit Delivery(std::function<std::uint32_t()> call)
      : thread_([this, call] {
          result_ = call();
          done_ = true;
        }) {}
  ~Delivery() {
    if (thread_.joinable()) thread_.join();
  }
  // Waits up to `ms` of real time for the call to return.
  bool DoneWithin(int ms) {
    for (int waited = 0; !done_ && waited < ms; waited += 5) Sleep(5);
    return done_;
  }
  std::uint32_t Result() {
    thread_.join();
    return result_;
  }

 private:
  std::atomic<bool> done_{false};
  std::uint32_t result_ = 0xFFFFFFFF;
  std::thread thread_;
};

// The profile reader as the settings load meets it, swapped in the test
// executable's import table: every read takes 1 ms of game time and checks,
// from a thread of its own, whether StateLock is held meanwhile (it must not
// be: a game thread may be waiting for it). While held, a read waits in real
// time until let go, as a slow disk would keep the reader.
class SlowWatchedReader {
 public:
  SlowWatchedReader() {
    reads = 0;
    readsWithStateLockFree = 0;
    held = false;
    real = reinterpret_cast<decltype(real)>(Standin::SwapImport(GetModuleHandleA(nullptr), "kernel32.dll",
                                                                "GetPrivateProfileStringA",
                                                                reinterpret_cast<const void*>(&Read)));
  }
  ~SlowWatchedReader() {
    if (real != nullptr) {
      Standin::SwapImport(GetModuleHandleA(nullptr), "kernel32.dll", "GetPrivateProfileStringA",
                          reinterpret_cast<const void*>(real));
    }
  }
  SlowWatchedReader(const SlowWatchedReader&) = delete;
  SlowWatchedReader& operator=(const SlowWatchedReader&) = delete;
  bool Installed() const { return real != nullptr; }

  static inline decltype(&GetPrivateProfileStringA) real = nullptr;
  static inline std::atomic<int> reads{0};
  static inline std::atomic<int> readsWithStateLockFree{0};
  static inline std::atomic<bool> held{false};

 private:
  static DWORD WINAPI Read(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size,
                           LPCSTR path) {
    // At most 5 s: a read on the game thread then fails the test instead of hanging it.
    for (int waited = 0; held && waited < 5000; ++waited) Sleep(1);
    held = false;
    ++reads;
    bool free = false;
    std::thread([&free] {
      if (Orlendi::StateLock.try_lock()) {
        free = true;
        Orlendi::StateLock.unlock();
      }
    }).join();
    if (free) ++readsWithStateLockFree;
    Standin::AdvanceClockMs(1);
    return real(section, key, fallback, buffer, size, path);
  }
};

using SinkTest = VisibilityScene;

// ---------------------------------------------------------------------------
// The table the game calls.

TEST_F(SinkTest, SlotZeroIsTheDeletingDestructorAndFreesNothing) {
  void* sinks[] = {&playerUpdateSink, &saveLoadSink, &gameResetSink};
  for (void* sink : sinks) {
    EXPECT_EQ(Standin::DestroySink(sink, 1), reinterpret_cast<std::uintptr_t>(sink));
    EXPECT_EQ(Standin::DestroySink(sink, 0), reinterpret_cast<std::uintptr_t>(sink));
  }
  // The static objects are still whole and answer through slot 1.
  EXPECT_EQ(PlayerUpdate(), 0u);
  EXPECT_EQ(SaveLoad(), 0u);
  EXPECT_EQ(GameReset(1), 0u);
  EXPECT_TRUE(Orlendi::evaluationState.resetPending);
}

TEST_F(SinkTest, SlotOneIsEachSinksOwnHandler) {
  const int before = ui->hudBlockingQueries();
  PlayerUpdate();
  EXPECT_GT(ui->hudBlockingQueries(), before);  // the evaluation ran
  SaveLoad();
  EXPECT_TRUE(Orlendi::evaluationState.graceActive);
  GameReset(1);
  EXPECT_TRUE(Orlendi::evaluationState.resetPending);
}

TEST_F(SinkTest, EveryPathReturnsContinueAtThirtyTwoBits) {
  const std::vector<std::function<std::uint32_t()>> paths{
      [] { return PlayerUpdate(); },  // evaluates
      [] { return PlayerUpdate(); },  // throttled
      [] {
        Standin::AdvanceClockMs(25);
        return PlayerUpdate();  // applies
      },
      [] { return SaveLoad(); },
      [this] {
        ui->setOpen("PauseMenu", true);
        return SaveLoad();
      },
      [] { return GameReset(0); },
      [] { return GameReset(0xFF); },
  };
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(paths[i](), 0u);
  }
}

// ---------------------------------------------------------------------------
// Player update: at most one evaluation per 25 ms, counted from the end of the last.

TEST_F(SinkTest, PlayerUpdatesAreThrottledTo25Ms) {
  struct Row {
    std::int64_t gapNs;
    bool evaluates;
  };
  for (const Row& row :
       {Row{24'900'000, false}, Row{24'999'999, false}, Row{25'000'000, true}, Row{40'000'000, true}}) {
    SCOPED_TRACE(row.gapNs);
    Standin::AdvanceClockMs(25);  // past the last row's interval
    int before = ui->hudBlockingQueries();
    PlayerUpdate();
    ASSERT_GT(ui->hudBlockingQueries(), before);
    const std::int64_t end = Orlendi::evaluationState.lastEvaluationTime;
    EXPECT_EQ(end, Orlendi::MonotonicNow());
    Standin::AdvanceClock(row.gapNs);
    before = ui->hudBlockingQueries();
    EXPECT_EQ(PlayerUpdate(), 0u);
    EXPECT_EQ(ui->hudBlockingQueries() > before, row.evaluates);
    EXPECT_EQ(Orlendi::evaluationState.lastEvaluationTime, row.evaluates ? Orlendi::MonotonicNow() : end);
  }
}

TEST_F(SinkTest, ThrottleCountsFromTheEndOfTheEvaluation) {
  // The evaluation itself takes 10 ms of game time.
  Standin::OnPlayerQuery("GunStateQuery", [] { Standin::AdvanceClockMs(10); });
  const std::int64_t start = Orlendi::MonotonicNow();
  PlayerUpdate();
  EXPECT_EQ(Orlendi::evaluationState.lastEvaluationTime, start + 10 * Ms);
  Standin::OnPlayerQuery("GunStateQuery", nullptr);

  Standin::AdvanceClock(24'900'000);  // 34.9 ms after the start, 24.9 ms after the end
  const int before = ui->hudBlockingQueries();
  PlayerUpdate();
  EXPECT_EQ(ui->hudBlockingQueries(), before);
  Standin::AdvanceClock(100'000);
  PlayerUpdate();
  EXPECT_GT(ui->hudBlockingQueries(), before);
}

TEST_F(SinkTest, AcceptedUpdatesEvaluateThenApply) {
  LoadIni("[TopCenterGroup]\nbShowAlways=1\n");
  PlayerUpdate();
  EXPECT_EQ(Decisions(), ShownOnly(Bit(Orlendi::HudElement::TopCenterGroup)));
  EXPECT_EQ(MovieWrites(), 0);
  Standin::AdvanceClockMs(25);
  PlayerUpdate();
  EXPECT_EQ(Decisions(), AllDecisions(-1));
  EXPECT_EQ(Alpha(0), 1.0);
  EXPECT_EQ(Alpha(1), 0.0);
}

// ---------------------------------------------------------------------------
// Save/load: discard, reload, forms only from a menu, grace.

struct SaveLoadCase {
  const char* name;
  const char* openMenu;  // nullptr: none
  bool uiPresent;
  bool formsLoad;  // all game forms present
  std::vector<std::string> asked;
  bool formsLookedUp;
  bool overrideEnded;
};

std::ostream& operator<<(std::ostream& out, const SaveLoadCase& row) { return out << row.name; }

std::vector<SaveLoadCase> SaveLoadCases() {
  return {
      {"OutsideMenus", nullptr, true, true, {"PauseMenu", "MainMenu"}, false, false},
      {"OutsideMenusWithMissingForms", nullptr, true, false, {"PauseMenu", "MainMenu"}, false, false},
      {"FromPauseMenu", "PauseMenu", true, true, {"PauseMenu"}, true, true},
      {"FromMainMenu", "MainMenu", true, true, {"PauseMenu", "MainMenu"}, true, true},
      {"FromMainMenuWithFailedFormLoad", "MainMenu", true, false, {"PauseMenu", "MainMenu"}, true, false},
      {"WithoutUi", "MainMenu", false, true, {}, false, false},
  };
}

class SaveLoadTest : public VisibilityScene, public ::testing::WithParamInterface<SaveLoadCase> {};

TEST_P(SaveLoadTest, ReloadsDiscardsAndStartsTheGrace) {
  const SaveLoadCase& row = GetParam();
  folder.WriteIni("Orlendi", "[TopCenterGroup]\nbShowAlways=1\n");
  SetPending(VisibilityState::Show);
  Orlendi::manualToggleState.manualOverride = true;
  Orlendi::manualToggleState.manualShow = true;
  if (row.openMenu != nullptr) ui->setOpen(row.openMenu, true);
  ui->setPresent(row.uiPresent);
  if (!row.formsLoad) Standin::RemoveGameForm(OxygenFormId);
  void* oxygenBefore = Orlendi::pluginForms.oxygenValueForm;
  ui->clearLog();

  const std::int64_t now = Orlendi::MonotonicNow();
  EXPECT_EQ(SaveLoad(), 0u);

  EXPECT_EQ(ui->openQueries(), row.asked);
  EXPECT_EQ(Decisions(), AllDecisions(-1));
  EXPECT_FALSE(Orlendi::elementSettings[0].bShowAlways) << "read and staged: the next pass adopts them";
  AdoptAsAPassDoes();
  EXPECT_TRUE(Orlendi::elementSettings[0].bShowAlways);
  EXPECT_TRUE(Orlendi::evaluationState.graceActive);
  EXPECT_EQ(Orlendi::evaluationState.graceStart, now);
  EXPECT_EQ(Standin::LookedUpFormIds().empty(), !row.formsLookedUp);
  EXPECT_EQ(Orlendi::manualToggleState.manualOverride, !row.overrideEnded);
  if (row.overrideEnded) {
    EXPECT_EQ(Orlendi::manualToggleState.lastToggleTime, now);
  }
  if (!row.formsLookedUp) {
    EXPECT_EQ(Orlendi::pluginForms.oxygenValueForm, oxygenBefore);
  }
  // A failed lookup asks its question once; declining keeps the game running.
  EXPECT_EQ(Standin::MessageBoxes().size(), row.formsLookedUp && !row.formsLoad ? 1u : 0u);
  EXPECT_THAT(Standin::Terminations(), IsEmpty());
  EXPECT_EQ(MovieWrites(), 0);
  EXPECT_TRUE(Orlendi::StateLock.try_lock());
  Orlendi::StateLock.unlock();
}

INSTANTIATE_TEST_SUITE_P(SaveLoad, SaveLoadTest, ::testing::ValuesIn(SaveLoadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SinkTest, SaveLoadReturnsBeforeTheReadsWhichHoldNoLockAndRestartTheGraceOnceIn) {
  folder.WriteIni("Orlendi", "[TopCenterGroup]\nbShowAlways=1\n");
  ui->setOpen("MainMenu", true);
  Orlendi::manualToggleState.manualOverride = true;
  SlowWatchedReader reader;
  ASSERT_TRUE(reader.Installed()) << "the test executable does not import GetPrivateProfileStringA";
  SlowWatchedReader::held = true;
  const std::int64_t before = Orlendi::MonotonicNow();

  // The sink returns while the reader is held in its first read: the forms
  // are looked up here, on the game thread, the settings not yet read.
  EXPECT_EQ(DeliverSaveLoad(), 0u);
  EXPECT_FALSE(Orlendi::elementSettings[0].bShowAlways);
  EXPECT_TRUE(Orlendi::evaluationState.graceActive);
  EXPECT_EQ(Orlendi::evaluationState.graceStart, before);
  EXPECT_FALSE(Orlendi::manualToggleState.manualOverride);
  EXPECT_EQ(Orlendi::manualToggleState.lastToggleTime, before);

  SlowWatchedReader::held = false;
  ASSERT_TRUE(Standin::WaitForSettingsReader());
  EXPECT_GT(SlowWatchedReader::reads, 0);
  EXPECT_EQ(SlowWatchedReader::readsWithStateLockFree, SlowWatchedReader::reads);
  AdoptAsAPassDoes();
  EXPECT_TRUE(Orlendi::elementSettings[0].bShowAlways);
  // The reload took game time; the grace runs from its end.
  EXPECT_EQ(Orlendi::evaluationState.graceStart, Orlendi::MonotonicNow());
  EXPECT_EQ(Orlendi::evaluationState.graceStart, before + SlowWatchedReader::reads * Ms);
  EXPECT_EQ(Orlendi::manualToggleState.lastToggleTime, before);
}

TEST_F(SinkTest, ResetReloadReadsTheFilesOnTheReaderWithStateLockFree) {
  folder.WriteIni("Orlendi", "[TopCenterGroup]\nbShowAlways=1\n");
  GameReset(1);
  SlowWatchedReader reader;
  ASSERT_TRUE(reader.Installed()) << "the test executable does not import GetPrivateProfileStringA";
  SlowWatchedReader::held = true;
  const std::int64_t before = Orlendi::MonotonicNow();

  EXPECT_EQ(DeliverPlayerUpdate(), 0u);
  EXPECT_FALSE(Orlendi::evaluationState.resetPending);
  EXPECT_FALSE(Orlendi::elementSettings[0].bShowAlways);
  // The debounce runs from the forms' lookup, made by the pass.
  EXPECT_EQ(Orlendi::manualToggleState.lastToggleTime, before);

  SlowWatchedReader::held = false;
  ASSERT_TRUE(Standin::WaitForSettingsReader());
  EXPECT_GT(SlowWatchedReader::reads, 0);
  EXPECT_EQ(SlowWatchedReader::readsWithStateLockFree, SlowWatchedReader::reads);
  AdoptAsAPassDoes();
  EXPECT_TRUE(Orlendi::elementSettings[0].bShowAlways);
}

TEST_F(SinkTest, UpdatesWithinTheGraceAfterASaveDecideNothing) {
  LoadIni("[TopCenterGroup]\nbShowAlways=1\n");
  SaveLoad();
  Standin::AdvanceClockMs(499);
  PlayerUpdate();
  EXPECT_EQ(Decisions(), AllDecisions(-1));
  EXPECT_TRUE(Orlendi::evaluationState.graceActive);
  EXPECT_EQ(Standin::PlayerQueryCount("GunStateQuery"), 0);
  Standin::AdvanceClockMs(25);
  PlayerUpdate();
  EXPECT_FALSE(Orlendi::evaluationState.graceActive);
  EXPECT_EQ(Decisions(), ShownOnly(Bit(Orlendi::HudElement::TopCenterGroup)));
}

TEST_F(SinkTest, SaveLoadWaitsForStateLock) {
  LockHeldElsewhere held(Orlendi::StateLock);
  Delivery delivery([] { return SaveLoad(); });
  EXPECT_FALSE(delivery.DoneWithin(200));
  EXPECT_FALSE(Orlendi::evaluationState.graceActive);
  held.Release();
  ASSERT_TRUE(delivery.DoneWithin(10000));
  EXPECT_EQ(delivery.Result(), 0u);
  EXPECT_TRUE(Orlendi::evaluationState.graceActive);
}

// Another game thread takes StateLock while a pass reads the rules, and keeps
// it: the pass drops its outcome and returns; it never waits for the lock.
TEST_F(SinkTest, APassNeverWaitsForStateLockToStoreItsOutcome) {
  std::optional<LockHeldElsewhere> held;
  Standin::OnPlayerQuery("GunStateQuery", [&held] { held.emplace(Orlendi::StateLock); });
  Standin::AdvanceClockMs(25);
  Delivery delivery([] { return DeliverPlayerUpdate(); });
  const bool done = delivery.DoneWithin(2000);
  held.reset();
  ASSERT_TRUE(done) << "the pass waits for StateLock to store its outcome";
  EXPECT_TRUE(Standin::PlayerQueryCount("GunStateQuery") > 0);
  EXPECT_EQ(Decisions(), AllDecisions(-1)) << "the outcome is dropped";
}

// A reload read and staged while another thread holds StateLock: the pass
// leaves it staged and returns; the next pass adopts it.
TEST_F(SinkTest, APassNeverWaitsForStateLockToAdoptAReload) {
  folder.WriteIni("Orlendi", "[TopCenterGroup]\nbShowAlways=1\n");
  SaveLoad();  // read and staged
  Standin::AdvanceClockMs(600);
  std::optional<LockHeldElsewhere> held;
  held.emplace(Orlendi::StateLock);
  Delivery delivery([] { return DeliverPlayerUpdate(); });
  const bool done = delivery.DoneWithin(2000);
  held.reset();
  ASSERT_TRUE(done) << "the pass waits for StateLock to adopt";
  EXPECT_FALSE(Orlendi::elementSettings[0].bShowAlways) << "left staged";
  Standin::AdvanceClockMs(25);
  PlayerUpdate();
  EXPECT_TRUE(Orlendi::elementSettings[0].bShowAlways);
}

// ---------------------------------------------------------------------------
// Game reset: flag it; the next evaluation reloads once.

TEST_F(SinkTest, ResetWithAZeroFirstByteChangesNothingAndTakesNoLock) {
  LockHeldElsewhere held(Orlendi::StateLock);
  Delivery delivery([] { return GameReset(0); });
  const bool done = delivery.DoneWithin(10000);
  held.Release();
  ASSERT_TRUE(done);
  EXPECT_EQ(delivery.Result(), 0u);
  EXPECT_FALSE(Orlendi::evaluationState.resetPending);
}

TEST_F(SinkTest, ResetWaitsForStateLock) {
  LockHeldElsewhere held(Orlendi::StateLock);
  Delivery delivery([] { return GameReset(1); });
  EXPECT_FALSE(delivery.DoneWithin(200));
  EXPECT_FALSE(Orlendi::evaluationState.resetPending);
  held.Release();
  ASSERT_TRUE(delivery.DoneWithin(10000));
  EXPECT_EQ(delivery.Result(), 0u);
  EXPECT_TRUE(Orlendi::evaluationState.resetPending);
}

TEST_F(SinkTest, SeveralResetsCauseOneReload) {
  folder.WriteIni("Orlendi", "[TopCenterGroup]\nbShowAlways=1\n");
  Orlendi::manualToggleState.manualOverride = true;
  for (std::uint8_t first : {1, 0xFF, 0x80, 0}) EXPECT_EQ(GameReset(first), 0u);
  EXPECT_TRUE(Orlendi::evaluationState.resetPending);

  PlayerUpdate();  // the reload
  EXPECT_FALSE(Orlendi::evaluationState.resetPending);
  EXPECT_FALSE(Orlendi::manualToggleState.manualOverride);
  AdoptAsAPassDoes();
  EXPECT_TRUE(Orlendi::elementSettings[0].bShowAlways);
  const std::size_t lookups = Standin::LookedUpFormIds().size();
  EXPECT_EQ(lookups, std::size(Standin::GameFormIds));
  EXPECT_EQ(Decisions(), AllDecisions(-1));

  Standin::AdvanceClockMs(25);
  PlayerUpdate();  // the rules
  EXPECT_EQ(Decisions(), ShownOnly(Bit(Orlendi::HudElement::TopCenterGroup)));
  EXPECT_EQ(Standin::LookedUpFormIds().size(), lookups);
}

TEST_F(SinkTest, NullResetEventIsIgnored) {
  EXPECT_EQ(static_cast<std::uint32_t>(Standin::DeliverToSink(&gameResetSink, nullptr, nullptr)), 0u);
  EXPECT_FALSE(Orlendi::evaluationState.resetPending);
}

// ---------------------------------------------------------------------------
// A manual override and the forms lookups published after it: only a complete
// lookup from a save/load in a menu ends it, and nothing published later undoes
// that end.

class OverrideAndLookups : public VisibilityScene {
 protected:
  void SetUp() override {
    VisibilityScene::SetUp();
    LoadIni("[Global]\niHUDToggle=2D\n");  // and read again by every save/load
  }
  // Past a save's grace and the toggle's debounce: the key down for one
  // evaluation, then up.
  static void ShortPress() {
    Standin::AdvanceClockMs(600);
    SetToggleKey(true);
    PlayerUpdate();
    Standin::AdvanceClockMs(25);
    SetToggleKey(false);
    PlayerUpdate();
  }
  static void SetToggleKey(bool down) {
    std::lock_guard guard(Orlendi::KeyPollLock);
    Orlendi::keyPollState.toggleKeyDown = down;
  }
  void SaveLoadFromMainMenu() {
    ui->setOpen("MainMenu", true);
    SaveLoad();
    ui->setOpen("MainMenu", false);
  }
};

TEST_F(OverrideAndLookups, AFailedLookupFromAMenuKeepsTheOverrideAPressSetAfterAnEndedOne) {
  SaveLoadFromMainMenu();  // a complete lookup: its end of the override is served at once
  ShortPress();
  ASSERT_TRUE(Orlendi::manualToggleState.manualOverride);
  const std::int64_t pressed = Orlendi::manualToggleState.lastToggleTime;

  Standin::RemoveGameForm(OxygenFormId);
  SaveLoadFromMainMenu();  // its box is answered no

  EXPECT_EQ(Standin::MessageBoxes().size(), 1u);
  EXPECT_TRUE(Orlendi::manualToggleState.manualOverride);
  EXPECT_TRUE(Orlendi::manualToggleState.manualShow);
  EXPECT_EQ(Orlendi::manualToggleState.lastToggleTime, pressed);
  Standin::AdvanceClockMs(600);
  PlayerUpdate();  // the hand still decides
  EXPECT_EQ(Decisions(), AllDecisions(1));
}

// While a pass runs, lookups are staged for the next one; a later lookup that
// ends nothing replaces the forms staged before it, never the end they carry.
struct LaterPublish {
  const char* name;
  std::function<void(OverrideAndLookups&)> publish;
};
void PrintTo(const LaterPublish& row, std::ostream* out) { *out << row.name; }

class OverrideEndStagedDuringAPass : public OverrideAndLookups,
                                     public ::testing::WithParamInterface<LaterPublish> {
 public:
  void FailedSaveLoadFromMainMenu() {
    Standin::RemoveGameForm(OxygenFormId);
    SaveLoadFromMainMenu();
  }
};

TEST_P(OverrideEndStagedDuringAPass, IsServedByTheNextPass) {
  ShortPress();
  ASSERT_TRUE(Orlendi::manualToggleState.manualOverride);
  std::int64_t ended = 0;
  {
    LockHeldElsewhere pass(Orlendi::PassLock);
    SaveLoadFromMainMenu();  // complete: the override ends once adopted
    ended = Orlendi::MonotonicNow();
    Standin::AdvanceClockMs(100);
    GetParam().publish(*this);
    EXPECT_TRUE(Orlendi::manualToggleState.manualOverride);  // nothing adopted under a running pass
  }
  Standin::AdvanceClockMs(600);
  PlayerUpdate();  // adopts what was staged

  EXPECT_FALSE(Orlendi::manualToggleState.manualOverride);
  EXPECT_FALSE(Orlendi::manualToggleState.manualShow);
  EXPECT_EQ(Orlendi::manualToggleState.lastToggleTime, ended);
}

INSTANTIATE_TEST_SUITE_P(SaveLoad, OverrideEndStagedDuringAPass,
                         ::testing::Values(LaterPublish{"SaveLoadFromAMenuWithAFailedLookup",
                                                        [](OverrideAndLookups& test) {
                                                          static_cast<OverrideEndStagedDuringAPass&>(test)
                                                              .FailedSaveLoadFromMainMenu();
                                                        }},
                                           LaterPublish{"CreditsClosing",
                                                        [](OverrideAndLookups&) {
                                                          constexpr std::int32_t EndGameCreditsMenuIndex = 18;
                                                          Orlendi::HandleMenuTransition(
                                                              EndGameCreditsMenuIndex, false);
                                                        }}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Every writer at once, from threads of their own, for a bounded time.

TEST_F(SinkTest, ConcurrentSinksEvaluationsAndMenuTrackingStayWhole) {
  LoadIni("[TopCenterGroup]\nbShowAlways=1\n[RightMeters]\nbShowInCombat=1\n");
  ui->setDetailedLog(false);
  Standin::SetPlayerQueryLogKept(false);

  std::atomic<bool> stop{false};
  std::atomic<bool> allAtOnceOnly{true};  // phase 1: the player is out of the world
  std::atomic<int> torn{0};
  std::atomic<int> mixedWhileAllAtOnce{0};
  std::atomic<int> changedUnderLock{0};
  std::atomic<int> running{0};
  std::atomic<long> evaluations{0};
  std::atomic<long> checks{0};
  std::atomic<long> saves{0};
  std::atomic<long> resets{0};
  std::atomic<long> hides{0};
  Standin::SetPlayerInWorld(false);

  auto loop = [&](std::function<void()> body) {
    return std::thread([&, body] {
      ++running;
      while (!stop) body();
      --running;
    });
  };
  std::vector<std::thread> threads;
  // Two game threads delivering player updates.
  for (int i = 0; i < 2; ++i) {
    threads.push_back(loop([&] {
      Standin::AdvanceClockMs(13);
      PlayerUpdate();
      ++evaluations;
      Sleep(1);  // a frame's other work: let the waiting writers in
    }));
  }
  threads.push_back(loop([&] {
    SaveLoad();
    ++saves;
    Sleep(40);
  }));
  threads.push_back(loop([&] {
    GameReset(1);
    ++resets;
    Sleep(90);
  }));
  // Menu tracking: an inventory opening hides and applies; photo mode closing marks.
  threads.push_back(loop([&] {
    Orlendi::HideAllDecisionsAndApply();
    Orlendi::UnderStateLock([] { Orlendi::MarkAllDecisions(VisibilityState::Hide); });
    ++hides;
    Sleep(1);
  }));
  // The vehicle-boost capture stores its value; the key thread only tries its lock.
  threads.push_back(loop([&] {
    Orlendi::evaluationState.vehicleBoostValue = 20.0f;
    if (Orlendi::KeyPollLock.try_lock()) {
      Orlendi::keyPollState.lastWeaponUsageTime = Orlendi::MonotonicNow();
      Orlendi::KeyPollLock.unlock();
    }
    std::this_thread::yield();
  }));
  // The checker reads the set of decisions as its writers leave it.
  threads.push_back(loop([&] {
    std::unique_lock guard(Orlendi::StateLock);
    const DecisionValues values = Decisions();
    for (int value : values) {
      if (value < -1 || value > 1) ++torn;
    }
    if (allAtOnceOnly) {
      for (int value : values) {
        if (value != values[0]) ++mixedWhileAllAtOnce;
      }
    }
    // Nobody writes them while the lock is held here.
    std::this_thread::yield();
    if (Decisions() != values) ++changedUnderLock;
    guard.unlock();
    ++checks;
    std::this_thread::yield();
  }));

  Sleep(1000);
  {
    // Phase 2: the rules decide element by element.
    std::lock_guard guard(Orlendi::StateLock);
    allAtOnceOnly = false;
    Standin::SetPlayerInWorld(true);
  }
  Sleep(1000);
  stop = true;
  for (int waited = 0; running > 0 && waited < 200; ++waited) {
    Sleep(50);  // real time: Sleep(15) alone is the key thread's gated sleep
  }
  if (running > 0) {
    std::fprintf(stderr, "%d threads still running after 10 s: deadlock\n", running.load());
    std::fflush(stderr);
    std::_Exit(3);
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(torn, 0);
  EXPECT_EQ(mixedWhileAllAtOnce, 0);
  EXPECT_EQ(changedUnderLock, 0);
  EXPECT_GT(evaluations, 0);
  EXPECT_GT(checks, 0);
  EXPECT_GT(saves, 0);
  EXPECT_GT(resets, 0);
  EXPECT_GT(hides, 0);
  EXPECT_TRUE(Orlendi::StateLock.try_lock());
  Orlendi::StateLock.unlock();
  EXPECT_TRUE(Orlendi::KeyPollLock.try_lock());
  Orlendi::KeyPollLock.unlock();
  std::printf("concurrent run: %ld player updates, %ld saves, %ld resets, %ld hides, %ld checks\n",
              evaluations.load(), saves.load(), resets.load(), hides.load(), checks.load());
}

}  // namespace
